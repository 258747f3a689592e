// Validation of a large Jednostka inna 1-2 statement against its schema set, beside xmllint on the
// same file. The schema cache is built once per process, as the module keeps it.
//
//   bench_xml_validate_bench --benchmark_min_time=5
// compares:
//   Load/LoadXML  this layer: parse + validate (file, or wide text as the module validates)
//   Xmllint       xmllint --noout --schema (a whole process: it also compiles the schemas every run)
//   XmllintSchema xmllint on a tiny document: its schema compilation alone
//   BuildCache    this layer's schema cache of the set (once per process in the module)
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_must.h"
#include "platform/base/resource.h"
#include "platform/com/comdef.h"
#include "platform/msxml/msxml.h"
#include "platform/msxml/xsd_catalog.h"

namespace {

// The schema xmllint is given, looked up under resources/xsd. The in-process benchmarks take their
// schemas from the module's resources through kSchemaSet instead, so both must describe the same
// statement kind for the times to be comparable.
const char kMainSchema[] = "JednostkaInnaWZlotych(1)_v1-2.xsd";
const int32_t kSchemaSet[] = {7012, 7013, 7010, 7009, 7014, 7037, 7036, 7041};

// Half go under assets and half under liabilities. With three sub-positions each, 60000 positions
// give 240000 name-and-amount groups.
constexpr int kPositions = 60000;  // detailed balance-sheet positions, each with sub-positions
constexpr int kAttachments = 12;   // attached files
constexpr int kAttachmentBytes = 512 * 1024;

// Derives both amounts from i alone, so every run produces the same document. For i = 15000,
// 105000 % 100000 gives 5000.00 for KwotaA and 15000 % 9000 gives 6000.00 for KwotaB.
std::string Amounts(int i) {
  char text[160];
  std::snprintf(text, sizeof text, "<dtsf:KwotaA>%d.%02d</dtsf:KwotaA><dtsf:KwotaB>%d.00</dtsf:KwotaB>", i * 7 % 100000,
                i % 100, i % 9000);
  return text;
}

// The element name goes into both the start and the end tag, so it must carry a prefix that the
// root element declares. Sub-position k takes the amounts of i + k, so the first one repeats its
// parent's amounts.
std::string Position(const char* element, int i) {
  std::string out = std::string("<") + element + "><dtsf:NazwaPozycji>Pozycja szczegółowa nr " + std::to_string(i) +
                    "</dtsf:NazwaPozycji><dtsf:KwotyPozycji>" + Amounts(i) + "</dtsf:KwotyPozycji>";
  for (int k = 0; k < 3; ++k)
    out += "<dtsf:Podpozycja><dtsf:NazwaPozycji>Podpozycja " + std::to_string(k) +
           "</dtsf:NazwaPozycji><dtsf:KwotyPozycji>" + Amounts(i + k) + "</dtsf:KwotyPozycji></dtsf:Podpozycja>";
  return out + "</" + element + ">";
}

// Makes up base64 text rather than encoding anything. Only whole groups of three bytes are
// produced, so no padding is needed and a remainder is dropped: 524288 bytes give 174762 groups,
// standing for 524286 bytes.
std::string Base64(size_t bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters per three bytes, plus a two-character line break per 57 bytes. For 524288
  // bytes that is 699048 + 18396 characters, exactly what the loop writes.
  out.reserve(bytes / 3 * 4 + bytes / 57 * 2);
  // A fixed seed keeps the text identical between runs, and unsigned arithmetic makes the
  // wrap-around in the multiplication well defined.
  unsigned seed = 12345;
  for (size_t i = 0; i < bytes / 3; ++i) {
    for (int k = 0; k < 4; ++k) {
      seed = seed * 1103515245 + 12345;
      // Takes bits 16 to 21, because the low bits of such a generator repeat after very short
      // periods.
      out += alphabet[(seed >> 16) & 63];
    }
    // Nineteen groups of four characters make a 76-character line.
    if (i % 19 == 18) out += "\r\n";
  }
  return out;
}

std::string LargeStatement() {
  std::string s;
  // Reserves 64 MiB up front so that the many small appends do not keep reallocating and copying
  // the text.
  s.reserve(64 << 20);
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<tns:JednostkaInna xmlns:dtsf=\"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/"
       "DefinicjeTypySprawozdaniaFinansowe/\" xmlns:etd=\"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/"
       "DefinicjeTypy/\" xmlns:jin=\"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/"
       "JednostkaInnaStruktury\" xmlns:tns=\"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/"
       "07/09/JednostkaInnaWZlotych\">\n"
       "<tns:Naglowek><dtsf:OkresOd>2020-01-01</dtsf:OkresOd><dtsf:OkresDo>2020-12-31</dtsf:OkresDo>"
       "<dtsf:DataSporzadzenia>2021-03-01</dtsf:DataSporzadzenia><jin:KodSprawozdania kodSystemowy=\"SFJINZ (1)\" "
       "wersjaSchemy=\"1-2\">SprFinJednostkaInnaWZlotych</jin:KodSprawozdania><jin:WariantSprawozdania>1"
       "</jin:WariantSprawozdania></tns:Naglowek>\n"
       "<tns:WprowadzenieDoSprawozdaniaFinansowego><tns:P_1><tns:P_1A><dtsf:NazwaFirmy>Firma</dtsf:NazwaFirmy>"
       "<dtsf:Siedziba><dtsf:Wojewodztwo>MAZOWIECKIE</dtsf:Wojewodztwo><dtsf:Powiat>Warszawa</dtsf:Powiat>"
       "<dtsf:Gmina>Warszawa</dtsf:Gmina><dtsf:Miejscowosc>Warszawa</dtsf:Miejscowosc></dtsf:Siedziba></tns:P_1A>"
       "<tns:P_1B><dtsf:Adres><dtsf:KodKraju>PL</dtsf:KodKraju><dtsf:Wojewodztwo>MAZOWIECKIE</dtsf:Wojewodztwo>"
       "<dtsf:Powiat>Warszawa</dtsf:Powiat><dtsf:Gmina>Warszawa</dtsf:Gmina><dtsf:NrDomu>1</dtsf:NrDomu>"
       "<dtsf:Miejscowosc>Warszawa</dtsf:Miejscowosc><dtsf:KodPocztowy>00-001</dtsf:KodPocztowy>"
       "<dtsf:Poczta>Warszawa</dtsf:Poczta></dtsf:Adres></tns:P_1B><tns:P_1C><dtsf:KodPKD>6201Z</dtsf:KodPKD>"
       "</tns:P_1C><tns:P_1D>5260250274</tns:P_1D></tns:P_1><tns:P_3><dtsf:DataOd>2020-01-01</dtsf:DataOd>"
       "<dtsf:DataDo>2020-12-31</dtsf:DataDo></tns:P_3><tns:P_4>false</tns:P_4><tns:P_5><tns:P_5A>true</tns:P_5A>"
       "<tns:P_5B>false</tns:P_5B></tns:P_5><tns:P_7><tns:P_7A>a</tns:P_7A><tns:P_7B>b</tns:P_7B>"
       "<tns:P_7C>c</tns:P_7C></tns:P_7></tns:WprowadzenieDoSprawozdaniaFinansowego>\n";
  // The amounts of assets and liabilities are plain sample values, not sums of the positions below
  // them.
  s += "<tns:Bilans><jin:Aktywa>" + Amounts(1);
  for (int i = 0; i < kPositions / 2; ++i) s += Position("jin:PozycjaUszczegolawiajaca_1", i) + "\n";
  s += "</jin:Aktywa><jin:Pasywa>" + Amounts(2);
  // Continues the numbering where the assets stopped, so position names stay distinct across both
  // sides.
  for (int i = kPositions / 2; i < kPositions; ++i) s += Position("jin:PozycjaUszczegolawiajaca_1", i) + "\n";
  s += "</jin:Pasywa></tns:Bilans>\n<tns:RZiS><jin:RZiSPor><jin:I>" + Amounts(3) + "</jin:I><jin:L>" + Amounts(4) +
       "</jin:L></jin:RZiSPor></tns:RZiS>\n<tns:DodatkoweInformacjeIObjasnieniaJednostkaInna>";
  // Generated once and repeated in every attachment; the attachments differ only in description
  // and file name.
  const std::string content = Base64(kAttachmentBytes);
  for (int i = 0; i < kAttachments; ++i)
    s += "<tns:DodatkoweInformacjeIObjasnienia><dtsf:Opis>Załącznik " + std::to_string(i) +
         "</dtsf:Opis><dtsf:Plik><dtsf:Nazwa>zalacznik_" + std::to_string(i) + ".pdf</dtsf:Nazwa><dtsf:Zawartosc>" +
         content + "</dtsf:Zawartosc></dtsf:Plik></tns:DodatkoweInformacjeIObjasnienia>\n";
  s += "</tns:DodatkoweInformacjeIObjasnieniaJednostkaInna>\n</tns:JednostkaInna>\n";
  return s;
}

HMODULE ModuleWithResources() {
  const char* path = ESF_LIB_DIR "/libvestrano.so";
  // RTLD_NOLOAD yields a handle only if the library is already in the process; otherwise the next
  // line loads it. The handle is never closed, so the library and its resources stay mapped for as
  // long as the benchmarks run.
  void* h = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (!h) h = dlopen(path, RTLD_NOW);
  struct link_map* map = nullptr;
  if (!h || dlinfo(h, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
  // l_ld points at the library's dynamic section, an address inside the library by which its
  // module is identified.
  return ModuleHandleOf(map->l_ld);
}

// Everything the benchmarks share, made once per process.
struct Fixture {
  std::string dir;
  std::string statement;  // path of the large statement
  std::string tiny;       // path of a one-element document
  std::wstring text;      // the statement as wide text
  IXMLDOMSchemaCollection* cache = nullptr;
  // Empty when the cache is ready. Benchmarks that use the cache must check it first and skip with
  // this text.
  std::string error;

  Fixture() {
    char tmpl[] = "/tmp/esf_xml_bench_XXXXXX";
    dir = mkdtemp(tmpl);
    statement = dir + "/statement.xml";
    tiny = dir + "/tiny.xml";
    std::string xml = LargeStatement();
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before anything reads it.
    std::ofstream(statement, std::ios::binary) << xml;
    std::ofstream(tiny) << "<a/>";
    text = _com_util::FromUtf8(xml);
    bench::Must(CreateXMLSchemaCache60(&cache), "CreateXMLSchemaCache60(&cache)");
    std::wstring why;
    HMODULE module = ModuleWithResources();
    BSTR reason = nullptr;
    // The first failing step sets the message and stops the chain, so compile runs only once the
    // whole set has been added.
    if (!module) {
      error = "the module's resources are not loaded";
    } else if (FAILED(AddXsdResources(cache, module, kSchemaSet, sizeof kSchemaSet / sizeof kSchemaSet[0], &why))) {
      error = "schemas not added";
    } else if (FAILED(cache->compile(&reason))) {
      error = "schemas do not compile";
    }
    SysFreeString(reason);
  }
  // The files go before the directory, since rmdir removes only an empty one.
  ~Fixture() {
    if (cache) cache->Release();
    std::remove(statement.c_str());
    std::remove(tiny.c_str());
    rmdir(dir.c_str());
  }
};

// Built on the first call and destroyed at process exit. Benchmarks call it before their timing
// loop, which keeps the set-up out of the measured time.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// The caller owns the returned document and must release it. Settings are made before any load,
// because they govern how that load parses and validates.
IXMLDOMDocument2* NewValidatingDocument(IXMLDOMSchemaCollection* cache) {
  IXMLDOMDocument2* doc = nullptr;
  bench::Must(CreateDOMDocument60(&doc), "CreateDOMDocument60(&doc)");
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  // The variant only borrows the cache pointer, with no added reference. It must not be passed to
  // VariantClear, which would release a reference the fixture still owns.
  v.pdispVal = cache;
  // With async off, load returns only when parsing and validation are finished, so its result can
  // be checked at once.
  if (FAILED(doc->putref_schemas(v)) || FAILED(doc->put_async(VARIANT_FALSE)) ||
      FAILED(doc->put_validateOnParse(VARIANT_TRUE)) || FAILED(doc->put_resolveExternals(VARIANT_FALSE))) {
    std::fprintf(stderr, "bench: the document refused its settings\n");
    std::exit(1);
  }
  return doc;
}

// Does nothing for a valid document; otherwise marks the benchmark as failed with the parser's
// reason. The document stays the caller's to release.
void Report(benchmark::State& state, IXMLDOMDocument2* doc, VARIANT_BOOL ok) {
  if (!ok) {
    IXMLDOMParseError* e = nullptr;
    BSTR reason = nullptr;
    if (FAILED(doc->get_parseError(&e)) || !e) return state.SkipWithError("not valid, and no reason given");
    if (FAILED(e->get_reason(&reason))) reason = nullptr;
    std::string text;
    // Characters outside ASCII become question marks, and a null reason gives an empty text.
    for (const wchar_t* p = reason; p && *p; ++p) text += *p < 0x80 ? char(*p) : '?';
    SysFreeString(reason);
    e->Release();
    state.SkipWithError(("not valid: " + text).c_str());
  }
}

void Load(benchmark::State& state) {
  Fixture& f = Shared();
  if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
  VARIANT path;
  VariantInit(&path);
  path.vt = VT_BSTR;
  path.bstrVal = SysAllocString(_com_util::FromUtf8(f.statement).c_str());
  for (auto _ : state) {
    IXMLDOMDocument2* doc = NewValidatingDocument(f.cache);
    VARIANT_BOOL ok = VARIANT_FALSE;
    // Compares with S_OK instead of using FAILED, because S_FALSE is a success code yet means the
    // document did not load.
    if (doc->load(path, &ok) != S_OK) ok = VARIANT_FALSE;
    Report(state, doc, ok);
    // Released inside the loop, so tearing down the tree is part of the measured time and
    // documents do not pile up.
    doc->Release();
  }
  VariantClear(&path);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.text.size()));
}
BENCHMARK(Load)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoadXML(benchmark::State& state) {
  Fixture& f = Shared();
  if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
  // Allocated once outside the loop, so no file reading or text conversion is timed, unlike in
  // Load.
  BSTR text = SysAllocStringLen(f.text.data(), UINT(f.text.size()));
  for (auto _ : state) {
    IXMLDOMDocument2* doc = NewValidatingDocument(f.cache);
    VARIANT_BOOL ok = VARIANT_FALSE;
    if (doc->loadXML(text, &ok) != S_OK) ok = VARIANT_FALSE;
    Report(state, doc, ok);
    doc->Release();
  }
  SysFreeString(text);
}
BENCHMARK(LoadXML)->Unit(benchmark::kMillisecond)->UseRealTime();

// Building the cache of the set, which a process does once.
void BuildCache(benchmark::State& state) {
  // Looked up before the loop, so loading the library is not timed; each iteration then fills and
  // releases a new cache of its own.
  HMODULE module = ModuleWithResources();
  if (!module) return state.SkipWithError("the module's resources are not loaded");
  for (auto _ : state) {
    IXMLDOMSchemaCollection* cache = nullptr;
    bench::Must(CreateXMLSchemaCache60(&cache), "CreateXMLSchemaCache60(&cache)");
    std::wstring why;
    if (FAILED(AddXsdResources(cache, module, kSchemaSet, sizeof kSchemaSet / sizeof kSchemaSet[0], &why)) ||
        FAILED(cache->compile(nullptr)))
      state.SkipWithError("schemas do not compile");
    cache->Release();
  }
}
BENCHMARK(BuildCache)->Unit(benchmark::kMillisecond)->UseRealTime();

void RunXmllint(benchmark::State& state, const std::string& document) {
  Fixture& f = Shared();
  // The quotes are needed because the schema's file name contains parentheses, which the shell
  // would otherwise interpret. The catalog and --nonet keep schema lookups local.
  std::string command = "XML_CATALOG_FILES='" ESF_SOURCE_DIR
                        "/resources/xsd/catalog.xml' xmllint --nonet --noout --schema '" ESF_SOURCE_DIR
                        "/resources/xsd/" +
                        std::string(kMainSchema) + "' '" + document + "' >/dev/null 2>&1";
  (void)f;
  for (auto _ : state) {
    // The result is a wait status, not the bare exit code: exit code 3 arrives as 768. Only 0 and
    // -1, meaning no child could be started, are therefore compared directly.
    int rc = std::system(command.c_str());
    // A tiny document is no statement: it fails validation (3); the statement must pass (0).
    if (rc == -1 || (document == f.statement && rc != 0)) state.SkipWithError("xmllint failed");
  }
}

void Xmllint(benchmark::State& state) { RunXmllint(state, Shared().statement); }
// Wall-clock time matters here, since the work happens in a child process that this process's CPU
// time does not include.
BENCHMARK(Xmllint)->Unit(benchmark::kMillisecond)->UseRealTime();

void XmllintSchema(benchmark::State& state) { RunXmllint(state, Shared().tiny); }
BENCHMARK(XmllintSchema)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
