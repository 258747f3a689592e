// What one client may hold of the loopback gateway: bodies it would have to inflate or could not measure
// are refused before they are read, the bodies held at once stay within one budget, a client that does
// not finish its headers in time loses its connection, and a package made to exhaust it is refused within
// bounds of time and memory.
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include "connector/core/gateway_protocol.h"
#include "connector/core/package.h"
#include "tests/connector/connector_fixture.h"
#include "tests/connector/outside_signing.h"

namespace connector_test {
namespace {

// A client that writes the bytes of its requests itself, over TLS to the gateway.
class RawClient {
 public:
  explicit RawClient(const std::string& url) {
    const size_t colon = url.rfind(':');
    const int port = colon == std::string::npos ? 0 : std::atoi(url.c_str() + colon + 1);
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A gateway that never answers fails the test instead of holding it.
    timeval wait{10, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    ctx_ = SSL_CTX_new(TLS_client_method());
    SSL_CTX_load_verify_locations(ctx_, Pki().caFile.c_str(), nullptr);
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd_);
    connected_ = SSL_connect(ssl_) == 1;
  }
  ~RawClient() {
    if (ssl_) SSL_free(ssl_);
    if (ctx_) SSL_CTX_free(ctx_);
    if (fd_ >= 0) close(fd_);
  }
  bool Send(const std::string& bytes) {
    return connected_ && SSL_write(ssl_, bytes.data(), int(bytes.size())) == int(bytes.size());
  }
  // The status code of the answer read until the gateway closes; 0 when it closes without one.
  int Status(std::string* answer = nullptr) {
    std::string all;
    char buffer[4096];
    for (int n; connected_ && (n = SSL_read(ssl_, buffer, sizeof buffer)) > 0;) all.append(buffer, size_t(n));
    if (answer) *answer = all;
    return all.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(all.c_str() + 9) : 0;
  }
  bool connected() const { return connected_; }

 private:
  int fd_ = -1;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  bool connected_ = false;
};

std::string Head(const std::string& headers) {
  return std::string("POST ") + esf::connector::kSendPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
         headers + "\r\n";
}

// One whole request with a body that is no package: the gateway reads it and refuses it (400).
int SmallRequest(const std::string& url) {
  RawClient client(url);
  const std::string body = "to nie jest paczka";
  client.Send(Head("Content-Length: " + std::to_string(body.size()) + "\r\n") + body);
  return client.Status();
}

TEST(GatewayLimits, BodiesItWouldInflateOrCannotMeasureAreRefusedUnread) {
  GatewayProcess gateway;
  ASSERT_FALSE(gateway.url.empty());
  const std::string over = std::to_string(esf::connector::kMaxPackageBytes + 1);
  const struct {
    const char* what;
    std::string request;
    int status;
  } cases[] = {
      {"gzip", Head("Content-Encoding: gzip\r\nContent-Length: 4\r\n") + "\x1f\x8b\x08\x00", 415},
      {"deflate", Head("Content-Encoding: deflate\r\nContent-Length: 0\r\n"), 415},
      {"chunked", Head("Transfer-Encoding: chunked\r\n") + "4\r\nabcd\r\n", 411},
      {"no length", Head("") + "abcd", 411},
      {"two lengths", Head("Content-Length: 4\r\nContent-Length: 4\r\n") + "abcd", 411},
      {"a length that is no number", Head("Content-Length: 4x\r\n") + "abcd", 400},
      // The body is never sent: the answer comes from the headers alone.
      {"longer than a package", Head("Content-Length: " + over + "\r\n"), 413},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RawClient client(gateway.url);
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.Send(c.request));
    std::string answer;
    EXPECT_EQ(c.status, client.Status(&answer)) << answer;
  }
  EXPECT_EQ(400, SmallRequest(gateway.url));
  // A body for an address no handler serves is not read: there is nothing there.
  for (const std::string& length : {std::string("4"), over}) {
    RawClient stray(gateway.url);
    ASSERT_TRUE(stray.Send("POST /nieznany HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
                           length + "\r\n\r\nabcd"));
    EXPECT_EQ(404, stray.Status()) << length;
  }
}

TEST(GatewayLimits, TheBodiesHeldAtOnceStayWithinOneBudget) {
  GatewayProcess gateway;
  ASSERT_FALSE(gateway.url.empty());
  // One client announces a package of the largest size and sends nothing more.
  auto large = std::make_unique<RawClient>(gateway.url);
  ASSERT_TRUE(large->Send(Head("Content-Length: " + std::to_string(esf::connector::kMaxPackageBytes) + "\r\n")));
  // Once the gateway has taken its headers, any other body waits for its turn. On a busy machine the
  // gateway may take a while to come to those headers: the wait is bounded by time, not by attempts.
  const auto asked = [&](auto until) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    do status = SmallRequest(gateway.url);
    while (!until(status) && std::chrono::steady_clock::now() < deadline);
    return status;
  };
  EXPECT_EQ(503, asked([](int status) { return status == 503; }));
  large.reset();
  // Its connection gone, the budget is free again.
  EXPECT_EQ(400, asked([](int status) { return status != 503; }));
}

TEST(GatewayLimits, AClientThatDoesNotFinishItsHeadersInTimeIsLetGo) {
  GatewayProcess gateway({"--header-timeout", "300"});
  ASSERT_FALSE(gateway.url.empty());
  const auto start = std::chrono::steady_clock::now();
  // Slow clients: one stops in the middle of its headers, one sends nothing after the handshake, one
  // stops early in its body.
  RawClient partway(gateway.url), silent(gateway.url), body(gateway.url);
  ASSERT_TRUE(partway.Send("POST /wysylka HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Le"));
  ASSERT_TRUE(body.Send(Head("Content-Length: 100000\r\n") + "PK"));
  EXPECT_EQ(0, partway.Status());
  EXPECT_EQ(0, silent.Status());
  EXPECT_EQ(0, body.Status());
  const auto held = std::chrono::steady_clock::now() - start;
  EXPECT_GE(held, std::chrono::milliseconds(300));
  EXPECT_LT(held, std::chrono::seconds(3));  // well before the read timeout of each wait on the socket
  // Others are served as before.
  EXPECT_EQ(400, SmallRequest(gateway.url));
}

// A port another gateway listens on is an error at start, not a port shared by two that answer by turns.
TEST(GatewayLimits, APortInUseIsRefusedAtStart) {
  GatewayProcess first;
  ASSERT_FALSE(first.url.empty());
  const size_t colon = first.url.rfind(':');
  const std::string port = first.url.substr(colon + 1, first.url.size() - colon - 2);
  GatewayProcess second({"--port", port});
  EXPECT_TRUE(second.url.empty()) << second.url;
  EXPECT_EQ(400, SmallRequest(first.url));
}

// ---- hostile packages --------------------------------------------------------------------------------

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
  long peakMiB = 0;  // over what it held once it had started
};

Measured Send(const std::string& body) {
  const std::unique_ptr<GatewayProcess> gateway = GatewayOwningItsMemory();
  Measured m;
  if (gateway->url.empty()) return m;
  const long before = gateway->MemoryKiB("VmRSS:");
  RawClient client(gateway->url);
  const auto start = std::chrono::steady_clock::now();
  client.Send(Head("Content-Length: " + std::to_string(body.size()) + "\r\n") + body);
  m.status = client.Status(&m.answer);
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peakMiB = (gateway->MemoryKiB("VmHWM:") - before) / 1024;
  return m;
}

// Packages made to exhaust the gateway are refused with the reason, each within a bound of time and of memory
// far below what the package inflates to: no entry is read twice, none is held but the statement, and the
// statement is checked against the published forms as it is read, before any tree of it is built.
TEST(GatewayLimits, PackagesMadeToExhaustTheGatewayAreRefusedWithinBounds) {
  constexpr zip_uint64_t kEntry = 64u << 20;
  const std::string entryDigest = ZerosDigest(kEntry);
  const std::string small = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>";
  std::string flood = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>";
  for (int i = 0; i < 5'000'000; ++i) flood += "<a/>";
  flood += "</a>";
  const std::string sheet = Named("Sprawozdanie", "sprawozdanie.xml", esf::connector::Sha256Hex(small));
  const struct {
    const char* what;
    std::string body;
    int status;
    const char* reason;
  } cases[] = {
      {"an entry named four times",
       Zip({{"manifest.xml",
             Manifest(sheet + Named("Zalacznik", "z", entryDigest) + Named("Zalacznik", "z", entryDigest) +
                      Named("Zalacznik", "z", entryDigest) + Named("Zalacznik", "z", entryDigest))},
            {"sprawozdanie.xml", small},
            {"z", "", kEntry}}),
       400, "więcej niż raz"},
      {"inflating past the package cap",
       Zip({{"manifest.xml", Manifest(sheet)},
            {"sprawozdanie.xml", small},
            {"z", "", esf::connector::kMaxPackageBytes - kEntry},
            {"y", "", 2 * kEntry}}),
       400, "po rozpakowaniu jest zbyt duża"},
      {"a statement of 5,000,000 elements",
       Zip({{"manifest.xml", Manifest(Named("Sprawozdanie", "sprawozdanie.xml", esf::connector::Sha256Hex(flood)))},
            {"sprawozdanie.xml", flood}}),
       422, "żadnego z opublikowanych formularzy"},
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
    RecordProperty(std::string("MiB at the peak: ") + c.what, int(m.peakMiB));
    EXPECT_LT(m.seconds, 20.0);
    EXPECT_LT(m.peakMiB, 160);
  }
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

}  // namespace
}  // namespace connector_test
