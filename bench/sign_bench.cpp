// Printing, signing and taking in a signed statement as whole processes, each beside its floor: the same job
// done by the standard tools.
// - `esf print --part 5` (the additional information, its attachments' file names but not their contents)
//   against the part read from its stored pieces by SQLite, parsed by libxml2's streaming reader and its
//   shown text laid out into a PDF by pango (this program's own `--floor-print`, a process of its own);
// - `esf sign` of an approved statement against sqlite3 reading the statement, `xmlsec1 --sign` of a
//   template of the very signature esf makes (the same references, transforms and signed properties) and
//   sqlite3 storing the signed file;
// - `esf import-signed` of the signed file (which reads and verifies its signatures and compares its
//   content with the statement) against `xmlsec1 --verify` of it, trusting the signer's authority, and
//   sqlite3 storing it.
// The statements are Jednostka inna ones grown to 1, 16 and 96 MiB (or the sizes given), imported,
// approved and exported as the main job's road does; each esf run works in a fresh copy of the approved
// database. The table gives medians of the processor time (user and system), the medians of each run's
// time over that of its floor run just before it, and the peaks (a floor of several processes: the sum of
// their times, the largest of their peaks).
//
//   bench_sign_bench [--runs N] [--keep] [--mib 1,16,96] [LABEL...]   (labels: notes, user-rows)
//   ESF_BENCH_BIN=/other/build/bin/esf LD_LIBRARY_PATH=/other/build/lib bench_sign_bench   (another esf)
#include <cairo-pdf.h>
#include <libxml/xmlreader.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <pango/pangocairo.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_process.h"
#include "bench_runs.h"
#include "bench_statement.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;

const std::string kEsf = EsfBinary();

void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// A test authority and a signer's RSA key with its certificate from it, as PEM files; the signer's key and
// certificate together in the certificate folder, as the connector reads them.
struct Keys {
  std::string ca, key, cert, folder;
};

Keys MakeKeys(const fs::path& dir) {
  const auto certificate = [](EVP_PKEY* key, const char* name, X509* issuer, EVP_PKEY* issuerKey, bool ca) {
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), ca ? 1 : 2);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 86400);
    X509_set_pubkey(cert, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
    X509_set_issuer_name(cert, X509_get_subject_name(issuer ? issuer : cert));
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
    for (const auto& [nid, value] :
         ca ? std::vector<std::pair<int, const char*>>{{NID_basic_constraints, "critical,CA:TRUE"},
                                                       {NID_key_usage, "critical,keyCertSign"}}
            : std::vector<std::pair<int, const char*>>{{NID_key_usage, "critical,digitalSignature,nonRepudiation"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
  };
  const auto pem = [](const fs::path& file, X509* cert, EVP_PKEY* key) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (cert) PEM_write_X509(f, cert);
    if (key) PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
  };
  Keys k{(dir / "ca.pem").string(), (dir / "signer.key").string(), (dir / "signer.pem").string(),
         (dir / "klucze").string()};
  fs::create_directories(k.folder);
  EVP_PKEY* caKey = EVP_RSA_gen(2048);
  EVP_PKEY* key = EVP_RSA_gen(2048);
  X509* ca = certificate(caKey, "Testowy urząd certyfikacji", nullptr, nullptr, true);
  X509* cert = certificate(key, "Jan Kowalski", ca, caKey, false);
  pem(k.ca, ca, nullptr);
  pem(k.key, nullptr, key);
  pem(k.cert, cert, nullptr);
  pem(fs::path(k.folder) / "jan-kowalski.pem", cert, key);
  X509_free(cert);
  X509_free(ca);
  EVP_PKEY_free(key);
  EVP_PKEY_free(caKey);
  return k;
}

// A statement of the shape whose first `element` (after `after`, when given) is repeated until the file
// holds about `bytes`.
std::string Grown(const fs::path& dir, const std::string& label, const Shape& shape, const std::string& element,
                  const std::string& after, size_t bytes) {
  Statement s(shape, (dir / label).string());
  const std::string text = Slurp(s.file);
  const std::string open = "<" + element + ">", close = "</" + element + ">";
  const size_t begin = text.find(open, after.empty() ? 0 : text.find(after));
  const size_t end = begin == std::string::npos ? begin : text.find(close, begin);
  if (end == std::string::npos) {
    std::fprintf(stderr, "the element to grow %s by is not in its file\n", label.c_str());
    std::exit(1);
  }
  const std::string_view copy(text.data() + begin, end + close.size() - begin);
  std::string grown(text, 0, end + close.size());
  for (size_t size = text.size(); size + copy.size() <= bytes; size += copy.size()) grown += copy;
  grown.append(text, end + close.size());
  const fs::path file = dir / (label + ".xml");
  WriteText(file, grown);
  return file.string();
}

// The statement with the signature of `signedFile` as an xmlsec1 template: its digests, value and
// certificate emptied, for xmlsec1 to fill in again.
std::string Template(const std::string& signedFile) {
  std::string text = Slurp(signedFile);
  const auto empty = [&](const std::string& name, size_t from, size_t to) {
    const std::string open = "<ds:" + name + ">", close = "</ds:" + name + ">";
    for (size_t at = text.find(open, from); at < to && at != std::string::npos; at = text.find(open, at)) {
      at += open.size();
      const size_t end = text.find(close, at);
      to -= end - at;
      text.erase(at, end - at);
    }
  };
  const size_t info = text.find("<ds:SignedInfo"), infoEnd = text.find("</ds:SignedInfo>");
  if (info == std::string::npos || infoEnd == std::string::npos) return std::string();
  empty("DigestValue", info, infoEnd);
  empty("SignatureValue", info, text.size());
  empty("X509Certificate", info, text.size());
  return text;
}

struct Measure {
  double cpuMs = 0, ms = 0, peakMiB = 0;
  double refCpuMs = 0, refMs = 0, refPeakMiB = 0;
  double cpuRatio = 0, wallRatio = 0;  // medians of each run's time over its floor run's
  bool ok = true;
};

// The processes of a floor one after another: the sum of their times, the largest peak, the first failure.
Run Floor(const fs::path& dir, const std::vector<std::vector<std::string>>& steps) {
  Run all;
  all.status = 0;
  for (const std::vector<std::string>& step : steps) {
    const Run r = Spawn(step, (dir / "ref.txt").string(), (dir / "ref.err").string());
    all.ms += r.ms;
    all.cpuMs += r.cpuMs;
    all.peakMiB = std::max(all.peakMiB, r.peakMiB);
    if (r.status != 0) {
      all.status = r.status;
      break;
    }
  }
  return all;
}

// Runs the floor's steps and then `args` (after `prepare`) that many times; `done` says whether the esf run
// did what it should.
template <typename Prepare, typename Done>
Measure Pair(int runs, const fs::path& dir, const std::vector<std::string>& args,
             const std::vector<std::vector<std::string>>& floor, Prepare prepare, Done done) {
  std::vector<double> cpu, wall, refCpu, refWall, cpuRatios, wallRatios;
  Measure m;
  const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
  for (int i = 0; i < runs; ++i) {
    const Run ref = Floor(dir, floor);
    prepare();
    const Run r = Spawn(args, out, err);
    if (ref.status != 0 || r.status != 0 || !done()) {
      std::fprintf(stderr, "%s: exit %d (floor %d): %s%s\n", args[5].c_str(), r.status, ref.status,
                   Slurp(err).substr(0, 400).c_str(), Slurp((dir / "ref.err").string()).substr(0, 400).c_str());
      m.ok = false;
    }
    cpu.push_back(r.cpuMs);
    wall.push_back(r.ms);
    refCpu.push_back(ref.cpuMs);
    refWall.push_back(ref.ms);
    if (ref.cpuMs > 0) cpuRatios.push_back(r.cpuMs / ref.cpuMs);
    if (ref.ms > 0) wallRatios.push_back(r.ms / ref.ms);
    m.peakMiB = std::max(m.peakMiB, r.peakMiB);
    m.refPeakMiB = std::max(m.refPeakMiB, ref.peakMiB);
  }
  m.cpuMs = Median(cpu);
  m.ms = Median(wall);
  m.refCpuMs = Median(refCpu);
  m.refMs = Median(refWall);
  m.cpuRatio = Median(cpuRatios);
  m.wallRatio = Median(wallRatios);
  return m;
}

// The status of the statement's sending row (-1 when there is none).
int SendingStatus(const std::string& db) {
  sqlite3* handle = nullptr;
  int status = -1;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT sfw_Status FROM es_WysylkaElektroniczna", -1, &query, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(query) == SQLITE_ROW)
      status = sqlite3_column_int(query, 0);
    sqlite3_finalize(query);
  }
  sqlite3_close(handle);
  return status;
}

bool Execute(const std::string& db, const char* sql) {
  sqlite3* handle = nullptr;
  const bool ok = sqlite3_open(db.c_str(), &handle) == SQLITE_OK &&
                  sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(handle);
  return ok;
}

// The element id of the statement's part, or 0.
long PartElement(const std::string& db, int part) {
  sqlite3* handle = nullptr;
  long id = 0;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT sfe_Id FROM es_SprawozdanieFinElement WHERE sfe_Rodzaj = ?", -1, &query,
                           nullptr) == SQLITE_OK &&
        sqlite3_bind_int(query, 1, part) == SQLITE_OK && sqlite3_step(query) == SQLITE_ROW)
      id = sqlite3_column_int64(query, 0);
    sqlite3_finalize(query);
  }
  sqlite3_close(handle);
  return id;
}

// The printout's floor, as a process of its own: the part's stored pieces read by SQLite, the text parsed by
// libxml2's streaming reader keeping the texts the printout shows (all but the attachments' contents), and
// those laid out by pango into the PDF, a paragraph each. The stored form is a count of UTF-16 units and the
// text as UTF-16LE.
int PrintFloor(const std::string& db, long element, const std::string& pdf) {
  sqlite3* handle = nullptr;
  std::string stored;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
  sqlite3_stmt* query = nullptr;
  if (sqlite3_prepare_v2(handle,
                         "SELECT sfex_Dane FROM es_SprawozdanieFinElementXml WHERE sfex_IdElementu = ? "
                         "ORDER BY sfex_Numer",
                         -1, &query, nullptr) != SQLITE_OK ||
      sqlite3_bind_int64(query, 1, element) != SQLITE_OK)
    return 1;
  while (sqlite3_step(query) == SQLITE_ROW)
    stored.append(static_cast<const char*>(sqlite3_column_blob(query, 0)), size_t(sqlite3_column_bytes(query, 0)));
  sqlite3_finalize(query);
  sqlite3_close(handle);
  if (stored.size() < 4) return 1;
  xmlTextReaderPtr reader = xmlReaderForMemory(stored.data() + 4, int(stored.size() - 4), nullptr, "UTF-16LE",
                                               XML_PARSE_NONET | XML_PARSE_HUGE);
  std::vector<std::string> shown;
  bool content = false;  // inside an attachment's content
  int read = 0;
  while (reader && (read = xmlTextReaderRead(reader)) == 1) {
    const int type = xmlTextReaderNodeType(reader);
    const char* local = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader));
    if (type == XML_READER_TYPE_ELEMENT || type == XML_READER_TYPE_END_ELEMENT)
      content = type == XML_READER_TYPE_ELEMENT && !xmlTextReaderIsEmptyElement(reader) &&
                std::strcmp(local, "Zawartosc") == 0;
    else if (type == XML_READER_TYPE_TEXT && !content)
      shown.emplace_back(reinterpret_cast<const char*>(xmlTextReaderConstValue(reader)));
  }
  xmlFreeTextReader(reader);
  if (read != 0) return 1;
  constexpr double kWidth = 595, kHeight = 842, kMargin = 40;
  cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 9");
  pango_layout_set_font_description(layout, font);
  pango_layout_set_width(layout, int((kWidth - 2 * kMargin) * PANGO_SCALE));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  double y = kMargin;
  for (const std::string& text : shown) {
    pango_layout_set_text(layout, text.c_str(), int(text.size()));
    int width = 0, height = 0;
    pango_layout_get_size(layout, &width, &height);
    if (y + double(height) / PANGO_SCALE > kHeight - kMargin && y > kMargin) {
      cairo_show_page(cr);
      y = kMargin;
    }
    cairo_move_to(cr, kMargin, y);
    pango_cairo_show_layout(cr, layout);
    y += double(height) / PANGO_SCALE;
  }
  cairo_show_page(cr);
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok ? 0 : 1;
}

// The sizes of --mib (a list of MiB, by commas); 1, 16 and 96 when not given.
std::vector<double> Sizes(int argc, char** argv) {
  std::vector<double> sizes;
  for (int i = 1; i + 1 < argc; ++i)
    if (!std::strcmp(argv[i], "--mib"))
      for (const char* p = argv[i + 1]; *p; p += *p == ',') sizes.push_back(std::strtod(p, const_cast<char**>(&p)));
  return sizes.empty() ? std::vector<double>{1, 16, 96} : sizes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && !std::strcmp(argv[1], "--floor-print")) return PrintFloor(argv[2], std::atol(argv[3]), argv[4]);
  const auto [runs, keep] = ParseRunOptions(argc, argv, 5);
  const std::vector<std::string> chosen = ChosenLabels(argc, argv);
  const fs::path dir = MakeWorkFolder("sign_bench");
  const std::string registry = (dir / "registry").string(), db = (dir / "run.db").string(),
                    out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
  const auto esf = [&](const std::string& database, const std::vector<std::string>& rest) {
    return EsfCommand(kEsf, registry, database, rest);
  };
  const auto must = [&](const std::vector<std::string>& args) {
    if (Spawn(args, out, err).status == 0) return;
    std::string command;
    for (const std::string& a : args) command += " " + a;
    std::fprintf(stderr, "bench:%s failed: %s%s\n", command.c_str(), Slurp(out).substr(0, 600).c_str(),
                 Slurp(err).substr(0, 600).c_str());
    std::exit(1);
  };
  const Keys keys = MakeKeys(dir);
  const std::string lib = fs::path(kEsf).parent_path().parent_path() / "lib";
  must({kEsf, "--registry", registry, "register"});
  must({kEsf, "--registry", registry, "register", "--module", lib + "/libconnector.so"});
  must({kEsf, "--registry", registry, "setting", "CertificateFolder", keys.folder});
  must({kEsf, "--registry", registry, "setting", "SignerCaFile", keys.ca});

  const struct {
    const char* label;
    Shape shape;
    const char* element;
    const char* after;
  } shapes[] = {
      // Many notes of the additional information, each with its small attachment.
      {"notes",
       {.userRowsPerPlace = 0, .listItems = 1, .attachments = 1, .attachmentBytes = 3 * 1024},
       "tns:DodatkoweInformacjeIObjasnienia",
       ""},
      // Many user rows of the tax note.
      {"user-rows",
       {.userRowsPerPlace = 1, .listItems = 1, .attachments = 0},
       "dtsf:PozycjaUzytkownika",
       "<tns:InformacjaDodatkowaDotyczacaPodatkuDochodowego>"},
  };
  std::printf("%-10s %5s | %-13s %8s %8s %6s %6s | %8s %8s %6s\n", "statement", "MiB", "command", "esf ms", "floor",
              "x", "(wall)", "esf MiB", "floor", "x");
  for (const double size : Sizes(argc, argv)) {
    for (const auto& shape : shapes) {
      if (!IsChosen(chosen, shape.label)) continue;
      const std::string label = std::string(shape.label) + "-" + std::to_string(int(size));
      const std::string file =
          Grown(dir, label, shape.shape, shape.element, shape.after, size_t(size * double(1 << 20)));
      // The road: imported, approved, filed with the tax administration, exported.
      const std::string approved = (dir / (label + ".db")).string();
      fs::remove(approved);
      must(esf(approved, {"init"}));
      must(esf(approved, {"import", file}));
      must(esf(approved, {"list"}));
      std::string id = Slurp(out);
      id = id.substr(id.find('\n') + 1);
      id.erase(id.find('\t'));
      must(esf(approved, {"approve", id, "--date", "2021-03-31", "--answer", "yes"}));
      if (!Execute(approved, "UPDATE es_SprawozdanieFinNaglowek SET sfn_MiejsceSkladania = 1")) return 1;
      const std::string exported = (dir / (label + "-eksport.xml")).string();
      fs::remove(exported);
      must(esf(approved, {"export", id, exported}));
      // The signed file esf makes, and from it xmlsec1's template of the same signature.
      const std::vector<std::string> sign = esf(db, {"sign", id, "--dialog", "30001:select=1000=0,ok"});
      CopyDatabase(approved, db);
      must(sign);
      const std::string signedFile = (dir / (label + "-podpisany.xml")).string();
      fs::remove(signedFile);
      must(esf(db, {"export-signed", id, signedFile}));
      const std::string tmpl = (dir / (label + "-szablon.xml")).string();
      WriteText(tmpl, Template(signedFile));
      const std::string xmlsecSigned = (dir / "xmlsec1-podpisany.xml").string();
      const std::vector<std::string> xmlsecSign{"xmlsec1",
                                                "--sign",
                                                "--privkey-pem",
                                                keys.key + "," + keys.cert,
                                                "--id-attr:Id",
                                                "SignedProperties",
                                                "--output",
                                                xmlsecSigned,
                                                tmpl};
      const std::vector<std::string> xmlsecVerify{"xmlsec1",      "--verify",         "--trusted-pem", keys.ca,
                                                  "--id-attr:Id", "SignedProperties", signedFile};
      must(xmlsecSign);
      must({"xmlsec1", "--verify", "--trusted-pem", keys.ca, "--id-attr:Id", "SignedProperties", xmlsecSigned});
      // The signing floor's database: the template as the statement to read, and a place for the signed file.
      const std::string floorDb = (dir / "floor.db").string();
      fs::remove(floorDb);
      must({"sqlite3", floorDb,
            "CREATE TABLE s (doc BLOB, signed BLOB); INSERT INTO s (doc) VALUES (readfile('" + tmpl + "'))"});
      const std::string floorRead = (dir / "floor-szablon.xml").string();
      std::vector<std::string> xmlsecSignRead(xmlsecSign.begin(), xmlsecSign.end() - 1);
      xmlsecSignRead.push_back(floorRead);
      const std::vector<std::vector<std::string>> signFloor{
          {"sqlite3", floorDb, "SELECT length(writefile('" + floorRead + "', doc)) FROM s"},
          xmlsecSignRead,
          {"sqlite3", floorDb, "UPDATE s SET signed = readfile('" + xmlsecSigned + "')"}};
      const std::string pdf = (dir / "wydruk.pdf").string(), floorPdf = (dir / "floor.pdf").string();
      const long element = PartElement(approved, 5);
      if (!element) return 1;
      const std::vector<std::vector<std::string>> printFloor{
          {argv[0], "--floor-print", approved, std::to_string(element), floorPdf}};

      const double mib = double(fs::file_size(exported)) / (1 << 20);
      const auto fresh = [&] { CopyDatabase(approved, db); };
      const auto signedNow = [&] { return SendingStatus(db) == 1; };
      const auto printed = [&] { return fs::exists(pdf) && fs::file_size(pdf) > 0; };
      const Measure printing = Pair(
          runs, dir, esf(approved, {"print", id, "--part", "5", "--out", pdf}), printFloor, [&] { fs::remove(pdf); },
          printed);
      const Measure signing = Pair(runs, dir, sign, signFloor, fresh, signedNow);
      // Taking in: the signed file verified, then stored as the signing floor stores it.
      const std::vector<std::vector<std::string>> takeFloor{
          xmlsecVerify, {"sqlite3", floorDb, "UPDATE s SET signed = readfile('" + signedFile + "')"}};
      const Measure taking = Pair(runs, dir, esf(db, {"import-signed", id, signedFile, "--dialog", "26259:ok"}),
                                  takeFloor, fresh, signedNow);
      for (const auto& [command, m] : {std::pair<const char*, const Measure&>{"print --part 5", printing},
                                       {"sign", signing},
                                       {"import-signed", taking}})
        std::printf("%-10s %5.2f | %-13s %8.0f %8.0f %6.2f %6.2f | %8.0f %8.0f %6.2f%s\n", shape.label, mib, command,
                    m.cpuMs, m.refCpuMs, m.cpuRatio, m.wallRatio, m.peakMiB, m.refPeakMiB, m.peakMiB / m.refPeakMiB,
                    m.ok ? "" : "  (a run failed)");
      std::fflush(stdout);
    }
  }
  EndWorkFolder(dir, keep);
  return 0;
}
