// Packages made to exhaust the loopback gateway, refused within bounds of time and memory; checks past their
// deadline or short of memory, answered as busy; and the manifest of a package, which binds every file of it.
#include <openssl/evp.h>
#include <sys/resource.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "connector/core/gateway_protocol.h"
#include "connector/core/package.h"
#include "tests/connector/connector_fixture.h"
#include "tests/connector/gateway_client.h"
#include "tests/connector/outside_signing.h"

namespace connector_test {
namespace {

// An entry of a package made for a test: its bytes, or that many zero bytes made as they are packed.
struct Entry {
  std::string name;
  std::string bytes;
  zip_uint64_t zeros = 0;
};

struct Zeros {
  zip_uint64_t size = 0, done = 0;
};

zip_int64_t ZeroSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* zeros = static_cast<Zeros*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      zeros->done = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const zip_uint64_t n = std::min(length, zeros->size - zeros->done);
      std::memset(data, 0, size_t(n));
      zeros->done += n;
      return zip_int64_t(n);
    }
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = zeros->size;
      st->valid |= ZIP_STAT_SIZE;
      return sizeof *st;
    }
    case ZIP_SOURCE_ERROR:
      std::memset(data, 0, 2 * sizeof(int));
      return 2 * sizeof(int);
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
      return 0;
    default:
      return -1;
  }
}

// The ZIP of the entries, each compressed; empty when libzip cannot make it.
std::string Zip(const std::vector<Entry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
  zip_error_fini(&error);
  if (!archive) return std::string();
  zip_source_keep(buffer);
  std::vector<std::unique_ptr<Zeros>> zeros;
  for (const Entry& e : entries) {
    zip_source_t* source = nullptr;
    if (e.zeros) {
      zeros.push_back(std::make_unique<Zeros>());
      zeros.back()->size = e.zeros;
      source = zip_source_function(archive, ZeroSource, zeros.back().get());
    } else {
      source = zip_source_buffer(archive, e.bytes.data(), e.bytes.size(), 0);
    }
    const zip_int64_t index = source ? zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0 || zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 9) != 0) {
      if (source && index < 0) zip_source_free(source);
      zip_discard(archive);
      zip_source_free(buffer);
      return std::string();
    }
  }
  std::string bytes;
  zip_stat_t st;
  if (zip_close(archive) == 0 && zip_source_open(buffer) == 0 && zip_source_stat(buffer, &st) == 0) {
    bytes.resize(size_t(st.size));
    if (zip_source_read(buffer, bytes.data(), st.size) != zip_int64_t(st.size)) bytes.clear();
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  return bytes;
}

std::string ZerosDigest(zip_uint64_t size) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> sha(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr);
  const std::string block(1 << 20, '\0');
  for (zip_uint64_t done = 0; done < size; done += block.size())
    EVP_DigestUpdate(sha.get(), block.data(), size_t(std::min<zip_uint64_t>(block.size(), size - done)));
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_DigestFinal_ex(sha.get(), md, &n);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned i = 0; i < n; ++i) hex += {kHex[md[i] >> 4], kHex[md[i] & 15]};
  return hex;
}

std::string Manifest(const std::string& entries) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Paczka wersja=\"1\">" + entries + "</Paczka>";
}

std::string Named(const char* element, const std::string& file, const std::string& digest) {
  return std::string("<") + element + (std::string(element) == "Zalacznik" ? " typ=\"1\" nazwa=\"z\"" : "") +
         " plik=\"" + file + "\" skrot=\"" + digest + "\"/>";
}

// What the gateway answers to the body, and how long it took and how much memory it came to at its peak.
struct Measured {
  int status = 0;
  std::string answer;
  double seconds = 0;
  double cpuSeconds = 0;  // the gateway's processor time
  long peakMiB = 0;       // over what it held once it had started
};

// The check has a minute by the gateway's clock, twice its default: what is measured is its work, not cut short
// into a 503 by a busy machine. A check that went on without end would show in the processor time, and as no
// answer when the client stops waiting.
Measured Send(const std::string& body) {
  const std::unique_ptr<GatewayProcess> gateway = GatewayOwningItsMemory({"--request-timeout", "60000"});
  Measured m;
  if (gateway->url.empty()) return m;
  const long before = gateway->MemoryKiB("VmRSS:");
  const double cpu = gateway->ProcessorSeconds();
  RawClient client(gateway->url);
  const auto start = std::chrono::steady_clock::now();
  client.Send(Head("Content-Length: " + std::to_string(body.size()) + "\r\n") + body);
  m.status = client.Status(&m.answer);
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.cpuSeconds = gateway->ProcessorSeconds() - cpu;
  m.peakMiB = (gateway->MemoryKiB("VmHWM:") - before) / 1024;
  return m;
}

// The fixture statement with a signature of content that no schema checks before the end of its root.
std::string WithSignatureHolding(const std::string& content) {
  std::string statement = ReadFile(std::string(ESF_TEST_DATA) + "/data/mikro.xml");
  const size_t end = statement.rfind("</");
  return statement.insert(
      end, "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\">" + content + "</ds:Signature>");
}

// Packages made to exhaust the gateway are refused with the reason, each within a bound of time and of memory
// far below what the package inflates to: no entry is read twice, none is held but the statement, and the
// statement is checked against the published forms as it is read, before any tree of it is built; a start
// tag of more attributes than a statement's elements carry is refused before any parser reads it.
TEST(GatewayLimits, PackagesMadeToExhaustTheGatewayAreRefusedWithinBounds) {
  constexpr zip_uint64_t kEntry = 64u << 20;
  const std::string entryDigest = ZerosDigest(kEntry);
  const std::string small = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>";
  std::string flood = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>";
  for (int i = 0; i < 1'000'000; ++i) flood += "<a/>";
  flood += "</a>";
  const std::string sheet = Named("Sprawozdanie", "sprawozdanie.xml", esf::connector::Sha256Hex(small));
  std::string crowded = ReadFile(std::string(ESF_TEST_DATA) + "/data/mikro.xml");
  std::string attributes;
  for (int i = 0; i < 100'000; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
  crowded.insert(crowded.find("<tns:JednostkaMikro") + 19, attributes);
  std::string empties;
  empties.reserve(99u << 20);
  while (empties.size() < (99u << 20)) empties += "<a/>";
  const std::string hollow = WithSignatureHolding(empties);
  empties.clear();
  empties.shrink_to_fit();
  // A reference canonicalising the statement 2,000 times, each of which would cost megabytes: refused by its
  // form before any is applied, so it need not be signed.
  OutsideSignature repeating;
  for (int i = 0; i < 2000; ++i)
    repeating.transforms += "<ds:Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>";
  const std::string repeated = WithTemplate(ReadFile(std::string(ESF_TEST_DATA) + "/data/mikro.xml"),
                                            SignatureTemplate(repeating, Pki().keyFolder + "/anna.pem"));
  const struct {
    const char* what;
    std::string body;
    int status;
    const char* reason;
    long maxMiB;  // memory at the peak, over the start
  } cases[] = {
      {"an entry named four times",
       Zip({{"manifest.xml",
             Manifest(sheet + Named("Zalacznik", "z", entryDigest) + Named("Zalacznik", "z", entryDigest) +
                      Named("Zalacznik", "z", entryDigest) + Named("Zalacznik", "z", entryDigest))},
            {"sprawozdanie.xml", small},
            {"z", "", kEntry}}),
       400, "więcej niż raz", 160},
      {"inflating past the package cap",
       Zip({{"manifest.xml", Manifest(sheet)},
            {"sprawozdanie.xml", small},
            {"z", "", esf::connector::kMaxPackageBytes - kEntry},
            {"y", "", 2 * kEntry}}),
       400, "po rozpakowaniu jest zbyt duża", 160},
      {"a statement of 1,000,000 elements",
       Zip({{"manifest.xml", Manifest(Named("Sprawozdanie", "sprawozdanie.xml", esf::connector::Sha256Hex(flood)))},
            {"sprawozdanie.xml", flood}}),
       422, "żadnego z opublikowanych formularzy", 160},
      {"a start tag of 100,000 attributes",
       Zip({{"manifest.xml", Manifest(Named("Sprawozdanie", "sprawozdanie.xml", esf::connector::Sha256Hex(crowded)))},
            {"sprawozdanie.xml", crowded}}),
       422, "Plik e-Sprawozdania nie jest przyjmowany: jeden z jego elementów ma więcej niż 256 atrybutów.", 160},
      // The tree of a signature no schema checks, counted before it is built: 26 million nodes would take
      // gigabytes. What is held is the statement's own bytes.
      {"a signature of 99 MiB of empty elements",
       Zip({{"manifest.xml", Manifest(Named("Sprawozdanie", "sprawozdanie.xml", esf::connector::Sha256Hex(hollow)))},
            {"sprawozdanie.xml", hollow}}),
       413, "zbyt wiele elementów", 2 * 99 + 64},
      {"a reference canonicalising 2,000 times",
       Zip({{"manifest.xml", Manifest(Named("Sprawozdanie", "sprawozdanie.xml", esf::connector::Sha256Hex(repeated)))},
            {"sprawozdanie.xml", repeated}}),
       422, "powtarza w jednym odwołaniu (Reference) przekształcenie", 160},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.body.empty());
    ASSERT_LT(c.body.size(), size_t(1) << 20);  // a small package, which inflates to the most
    const Measured m = Send(c.body);
    EXPECT_EQ(c.status, m.status) << m.answer;
    EXPECT_NE(std::string::npos, m.answer.find(c.reason)) << m.answer;
    // Measured with the sanitizers, which cost time and memory of their own.
    RecordProperty(std::string("ms: ") + c.what, int(m.seconds * 1000));
    RecordProperty(std::string("processor ms: ") + c.what, int(m.cpuSeconds * 1000));
    RecordProperty(std::string("MiB at the peak: ") + c.what, int(m.peakMiB));
    // Wall-clock time bounds nothing on a busy machine: the processor time does.
    EXPECT_LT(m.cpuSeconds, 10.0);
    EXPECT_LT(m.peakMiB, c.maxMiB);
  }
}

// A check past its deadline stops and gives its worker back. A package whose check takes long (an attachment
// of 448 MiB of zeros to inflate and digest) is first checked to its end by a gateway without a short
// deadline; then eight of them at once, as many as there are workers, are each answered 503 at a deadline of
// 100 ms, the gateway's processor time for all eight stays within a few times what one full check takes,
// and a request sent right after them is served.
TEST(GatewayLimits, ChecksPastTheirDeadlineStopAndGiveTheirWorkersBack) {
  const std::string statement = ReadFile(std::string(ESF_TEST_DATA) + "/data/mikro.xml");
  const std::string slow =
      Zip({{"manifest.xml", Manifest(Named("Sprawozdanie", "sprawozdanie.xml", esf::connector::Sha256Hex(statement)) +
                                     Named("Zalacznik", "z", std::string(64, '0')))},
           {"sprawozdanie.xml", statement},
           {"z", "", 448u << 20}});
  ASSERT_FALSE(slow.empty());
  const Measured whole = Send(slow);
  EXPECT_EQ(400, whole.status) << whole.answer;
  RecordProperty("processor ms: one slow check to its end", int(whole.cpuSeconds * 1000));

  GatewayProcess gateway({"--request-timeout", "100"});
  ASSERT_FALSE(gateway.url.empty());
  const double cpu = gateway.ProcessorSeconds();
  std::vector<std::thread> senders;
  std::vector<int> statuses(8);
  for (size_t i = 0; i < statuses.size(); ++i)
    senders.emplace_back([&, i] {
      RawClient client(gateway.url);
      client.Send(Head("Content-Length: " + std::to_string(slow.size()) + "\r\n") + slow);
      statuses[i] = client.Status();
    });
  for (std::thread& t : senders) t.join();
  for (int status : statuses) EXPECT_EQ(503, status);
  // Checks that went on past their deadlines would leave no worker for it.
  EXPECT_EQ(400, SmallRequest(gateway.url));
  const double spent = gateway.ProcessorSeconds() - cpu;
  RecordProperty("processor ms: eight slow checks stopped", int(spent * 1000));
  // Eight checks to their ends would take eight times one.
  EXPECT_LT(spent, 4 * whole.cpuSeconds);
}

// A genuine statement of any size is filed under its form's code: one grown past a quarter of a megabyte (by
// a note of its writer's) is taken like a small one.
TEST(GatewayLimits, AGenuineStatementOfMegabytesIsFiledUnderItsFormCode) {
  GatewayProcess gateway;
  ASSERT_FALSE(gateway.url.empty());
  std::string statement = ReadFile(std::string(ESF_TEST_DATA) + "/data/mikro.xml");
  statement.insert(statement.rfind("</"), "<!-- " + std::string(2 << 20, 'x') + " -->");
  const std::string signedStatement = SignedAtTheEnd(statement, Pki().keyFolder + "/anna.pem");
  ASSERT_FALSE(signedStatement.empty());
  const std::string zip =
      Zip({{"manifest.xml",
            Manifest(Named("Sprawozdanie", "sprawozdanie.xml", esf::connector::Sha256Hex(signedStatement)))},
           {"sprawozdanie.xml", signedStatement}});
  RawClient client(gateway.url);
  client.Send(Head("Content-Length: " + std::to_string(zip.size()) + "\r\n") + zip);
  std::string answer;
  ASSERT_EQ(201, client.Status(&answer)) << answer;
  esf::connector::GatewayAnswer filed;
  ASSERT_TRUE(esf::connector::ReadAnswer(answer.substr(answer.find("<?xml")), &filed)) << answer;
  RawClient asking(gateway.url);
  asking.Send(std::string("GET ") + esf::connector::kReceiptPath + filed.reference +
              " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  std::string receipt;
  EXPECT_EQ(200, asking.Status(&receipt)) << receipt;
  EXPECT_NE(std::string::npos, receipt.find("<KodFormularza>SprFinJednostkaMikroWZlotych</KodFormularza>")) << receipt;
}

// A check that runs out of memory has not judged the filing: it is answered 503 with its reason, never as a
// statement the gateway refuses (422) or as its own fault (500), whatever it ran short of, and the same package
// is filed once there is memory again. The gateway's memory is limited to a little more than it holds, by steps
// up to where the check fits.
TEST(GatewayLimits, ACheckShortOfMemoryIsAnsweredAsBusyAndTheSamePackageFiledLater) {
#if defined(__SANITIZE_ADDRESS__) || (defined(__has_feature) && __has_feature(address_sanitizer))
  GTEST_SKIP() << "the address sanitizer maps terabytes of shadow: no limit of the address space leaves it room";
#endif
  std::string statement = ReadFile(std::string(ESF_TEST_DATA) + "/data/mikro.xml");
  statement.insert(statement.rfind("</"), "<!-- " + std::string(8 << 20, 'x') + " -->");
  const std::string signedStatement = SignedAtTheEnd(statement, Pki().keyFolder + "/anna.pem");
  ASSERT_FALSE(signedStatement.empty());
  statement.clear();
  const std::string zip =
      Zip({{"manifest.xml",
            Manifest(Named("Sprawozdanie", "sprawozdanie.xml", esf::connector::Sha256Hex(signedStatement)))},
           {"sprawozdanie.xml", signedStatement}});
  GatewayProcess gateway({"--request-timeout", "60000"});
  ASSERT_FALSE(gateway.url.empty());
  const auto limit = [&](rlim_t bytes) {
    const rlimit to{bytes, RLIM_INFINITY};  // the soft limit alone, which may be raised again
    return prlimit(gateway.pid(), RLIMIT_AS, &to, nullptr) == 0;
  };
  {
    // Its workers are started as it begins to serve, after it gave its address: one answer means they are.
    RawClient asking(gateway.url);
    asking.Send(std::string("GET ") + esf::connector::kReceiptPath +
                "1-0000000000000000 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    std::string answer;
    ASSERT_EQ(404, asking.Status(&answer)) << answer;
  }
  const rlim_t mapped = rlim_t(gateway.MemoryKiB("VmSize:")) << 10;
  ASSERT_GT(mapped, 0u);
  int shortOfMemory = 0, filed = 0;
  // Finely where the package is read and inflated (what runs short there is libzip's and zlib's, not
  // libxml2's), then in larger steps to where the whole check fits.
  for (rlim_t more = 256u << 10; more <= (512u << 20) && !filed; more += more < (16u << 20) ? 512u << 10 : 8u << 20) {
    SCOPED_TRACE(std::to_string(more >> 10) + " KiB over what it had mapped");
    ASSERT_TRUE(limit(mapped + more));
    RawClient client(gateway.url);
    client.Send(Head("Content-Length: " + std::to_string(zip.size()) + "\r\n") + zip);
    std::string answer;
    const int status = client.Status(&answer);
    // 0: the connection itself could not be served; nothing was said about the filing.
    if (status == 0) continue;
    ASSERT_TRUE(status == 503 || status == 201) << status << " " << answer;
    if (status == 201) ++filed;
    // A check a busy machine kept past its deadline is answered 503 too, and says so: no verdict either way.
    if (status == 503 && answer.find("zabrakło teraz pamięci") != std::string::npos)
      ++shortOfMemory;
    else if (status == 503)
      EXPECT_NE(std::string::npos, answer.find("nie zdążyła sprawdzić")) << answer;
  }
  EXPECT_GT(shortOfMemory, 0);
  ASSERT_TRUE(limit(RLIM_INFINITY));
  if (!filed) {
    RawClient client(gateway.url);
    client.Send(Head("Content-Length: " + std::to_string(zip.size()) + "\r\n") + zip);
    std::string answer;
    EXPECT_EQ(201, client.Status(&answer)) << answer;
  }
}

// A check has the time its statement takes: each signature digests the statement once, and the statement is
// many times the size of its package. Under a deadline that reading the package fits ten times over and
// checking half a megabyte of elements under sixty signatures does not, the statement is filed: its check's
// deadline grew by the megabytes it digests. A busy machine stretches the reading, which the deadline's
// margin takes, and the digests, which their growth takes many times over.
TEST(GatewayLimits, AChecksDeadlineGrowsByTheStatementItDigestsForEachSignature) {
  std::string statement = ReadFile(std::string(ESF_TEST_DATA) + "/data/mikro.xml");
  std::string items;
  for (int i = 0; items.size() < (1u << 19); ++i)
    items += "<tns:InformacjeUzupelniajaceDoBilansu><dtsf:Opis>Pozycja " + std::to_string(i) +
             "</dtsf:Opis></tns:InformacjeUzupelniajaceDoBilansu>\n";
  const std::string next = "<tns:InformacjaDodatkowaDotyczacaPodatkuDochodowego>";
  statement = ReplaceFirst(statement, next, items + next);
  const std::string filter2 = "http://www.w3.org/2002/06/xmldsig-filter2";
  OutsideSignature signature;
  signature.transforms = "<ds:Transform Algorithm=\"" + filter2 + "\"><f:XPath xmlns:f=\"" + filter2 +
                         "\" Filter=\"subtract\">//ds:Signature</f:XPath></ds:Transform>";
  for (int i = 1; i <= 60; ++i) {
    signature.id = "Podpis-" + std::to_string(i);
    statement = SignedAtTheEnd(statement, Pki().keyFolder + "/anna.pem", signature);
    ASSERT_FALSE(statement.empty());
  }
  const std::string zip =
      Zip({{"manifest.xml", Manifest(Named("Sprawozdanie", "sprawozdanie.xml", esf::connector::Sha256Hex(statement)))},
           {"sprawozdanie.xml", statement}});
  // The package alone would give the check no more time.
  ASSERT_LT(zip.size(), size_t(1) << 20);
  GatewayProcess gateway({"--request-timeout", "400"});
  ASSERT_FALSE(gateway.url.empty());
  const double cpu = gateway.ProcessorSeconds();
  RawClient client(gateway.url);
  client.Send(Head("Content-Length: " + std::to_string(zip.size()) + "\r\n") + zip);
  std::string answer;
  EXPECT_EQ(201, client.Status(&answer)) << answer;
  RecordProperty("processor ms: the check", int((gateway.ProcessorSeconds() - cpu) * 1000));
}

// A package files one statement: a manifest that names a second (another, changed statement beside the
// first, which alone would be filed) is refused, not filed with the second left unread.
TEST(GatewayPackage, AManifestNamingTwoStatementsIsRefused) {
  const std::string statement = ReadFile(std::string(ESF_TEST_DATA) + "/data/mikro.xml");
  const std::string first = SignedAtTheEnd(statement, Pki().keyFolder + "/anna.pem");
  const std::string second = WithChangedAmount(first);
  const auto sheet = [](const std::string& file, const std::string& bytes) {
    return Named("Sprawozdanie", file, esf::connector::Sha256Hex(bytes));
  };
  const Measured refused =
      Send(Zip({{"manifest.xml", Manifest(sheet("sprawozdanie.xml", first) + sheet("drugie.xml", second))},
                {"sprawozdanie.xml", first},
                {"drugie.xml", second}}));
  EXPECT_EQ(400, refused.status) << refused.answer;
  EXPECT_NE(std::string::npos, refused.answer.find("Manifest paczki wskazuje więcej niż jedno e-Sprawozdanie."))
      << refused.answer;
}

// A package's manifest binds its files: each one it names is there with the digest it gives, and the archive
// holds no file it does not name, nor one name twice, nor one named outside the package's layout. The connector's
// reader and the gateway refuse alike.
TEST(GatewayPackage, AManifestBindsEveryFileOfItsPackage) {
  const std::string statement =
      SignedAtTheEnd(ReadFile(std::string(ESF_TEST_DATA) + "/data/mikro.xml"), Pki().keyFolder + "/anna.pem");
  const std::string document = "%PDF-1.4 opinia", file = "zalaczniki/01_opinia.pdf";
  const std::string sheet = Named("Sprawozdanie", "sprawozdanie.xml", esf::connector::Sha256Hex(statement));
  const std::string attached = Named("Zalacznik", file, esf::connector::Sha256Hex(document));
  // An archive that holds the statement's name twice, the second time for another statement (made with names of
  // one length, then the second renamed in place): no archive whose names are not each one file's.
  std::string twice = Zip({{"manifest.xml", Manifest(sheet)},
                           {"sprawozdanie.xml", statement},
                           {"sprawozdanie.xmx", WithChangedAmount(statement)}});
  for (size_t at; (at = twice.find("sprawozdanie.xmx")) != std::string::npos;)
    twice.replace(at, 16, "sprawozdanie.xml");
  // The package with its document under the name, the manifest naming it so.
  const auto namedAs = [&](const std::string& name) {
    return Zip({{"manifest.xml", Manifest(sheet + Named("Zalacznik", name, esf::connector::Sha256Hex(document)))},
                {"sprawozdanie.xml", statement},
                {name, document}});
  };
  const struct {
    const char* what;
    std::string body;
    const char* refusal;  // nullptr: taken
  } cases[] = {
      {"holding a name twice", twice, "Paczka nie jest poprawnym archiwum ZIP."},
      {"genuine",
       Zip({{"manifest.xml", Manifest(sheet + attached)}, {"sprawozdanie.xml", statement}, {file, document}}), nullptr},
      {"with a folder's own entry",
       Zip({{"manifest.xml", Manifest(sheet + attached)},
            {"zalaczniki/", ""},
            {"sprawozdanie.xml", statement},
            {file, document}}),
       nullptr},
      {"naming a file it lacks", Zip({{"manifest.xml", Manifest(sheet + attached)}, {"sprawozdanie.xml", statement}}),
       "Paczka nie zawiera pliku zalaczniki/01_opinia.pdf."},
      {"holding a file its manifest does not name",
       Zip({{"manifest.xml", Manifest(sheet)}, {"sprawozdanie.xml", statement}, {file, document}}),
       "Paczka zawiera plik zalaczniki/01_opinia.pdf, którego nie wskazuje manifest."},
      {"a statement of another digest",
       Zip({{"manifest.xml", Manifest(sheet + attached)},
            {"sprawozdanie.xml", WithChangedAmount(statement)},
            {file, document}}),
       "Skrót pliku sprawozdanie.xml nie zgadza się z manifestem paczki."},
      {"a document of another digest",
       Zip({{"manifest.xml", Manifest(sheet + attached)}, {"sprawozdanie.xml", statement}, {file, document + " "}}),
       "Skrót pliku zalaczniki/01_opinia.pdf nie zgadza się z manifestem paczki."},
      // A name outside the layout, bound by the manifest all the same: refused before anything is read.
      {"a document named up out of the package", namedAs("../../../tmp/opinia.pdf"),
       "Nazwa pliku ../../../tmp/opinia.pdf w paczce wskazuje folder nadrzędny (..)."},
      {"a document named up out of its folder", namedAs("zalaczniki/../../opinia.pdf"),
       "Nazwa pliku zalaczniki/../../opinia.pdf w paczce wskazuje folder nadrzędny (..)."},
      {"a document named from the root", namedAs("/tmp/opinia.pdf"),
       "Nazwa pliku /tmp/opinia.pdf w paczce jest ścieżką bezwzględną."},
      {"a document named with a backslash", namedAs("zalaczniki\\..\\opinia.pdf"),
       "Nazwa pliku zalaczniki\\..\\opinia.pdf w paczce zawiera ukośnik odwrotny (\\)."},
      // Dots within a name are the connector's own names of documents so named.
      {"a document whose name has two dots in it", namedAs("zalaczniki/01_opinia..pdf"), nullptr},
  };
  GatewayProcess gateway;
  ASSERT_FALSE(gateway.url.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.body.empty());
    esf::connector::Package package;
    std::string error;
    EXPECT_EQ(!c.refusal, esf::connector::ReadPackage(c.body, &package, &error));
    EXPECT_EQ(c.refusal ? c.refusal : "", error);
    RawClient client(gateway.url);
    ASSERT_TRUE(client.Send(Head("Content-Length: " + std::to_string(c.body.size()) + "\r\n") + c.body));
    std::string answer;
    // The same statement again is answered with its first filing's number.
    const int status = client.Status(&answer);
    if (c.refusal) {
      EXPECT_EQ(400, status) << answer;
      EXPECT_NE(std::string::npos, answer.find(c.refusal)) << answer;
    } else {
      EXPECT_TRUE(status == 201 || status == 200) << answer;
    }
  }
}

}  // namespace
}  // namespace connector_test
