// What one client may hold of the loopback gateway: bodies it would have to inflate or could not measure
// are refused before they are read, the bodies held at once stay within one budget, a client that does
// not finish its headers in time loses its connection, and a package made to exhaust it is refused within
// bounds of time and memory.
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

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
    // A gateway that answers before it has read all it was sent closes the connection under a write.
    std::signal(SIGPIPE, SIG_IGN);
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A gateway that never answers fails the test instead of holding it (a check of a hundred megabytes under
    // the sanitizers on a busy machine may take a while).
    timeval wait{120, 0};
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
  // Whether the gateway has answered or closed the connection by now. The socket is readable after the
  // handshake as well (TLS 1.3 sends its session tickets then): a peek that does not wait tells them apart.
  bool Answered() {
    if (!connected_) return true;
    if (SSL_pending(ssl_) > 0) return true;
    const int flags = fcntl(fd_, F_GETFL);
    fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    char byte;
    const int n = SSL_peek(ssl_, &byte, 1);
    const bool waiting = n <= 0 && SSL_get_error(ssl_, n) == SSL_ERROR_WANT_READ;
    fcntl(fd_, F_SETFL, flags);
    return !waiting;
  }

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

// A port another program listens on is refused with the system's reason, and the way round it.
TEST(GatewayLimits, APortInUseIsRefusedWithItsReason) {
  GatewayProcess first;
  ASSERT_FALSE(first.url.empty());
  const std::string port = first.url.substr(first.url.rfind(':') + 1, first.url.size() - first.url.rfind(':') - 2);
  const TestPki& pki = Pki();
  std::string output;
  EXPECT_EQ(1, connector_test::Run({ESF_BIN_DIR "/esf-gateway", "--cert", pki.serverCert, "--key", pki.serverKey,
                                    "--signer-ca", pki.caFile, "--port", port},
                                   &output));
  EXPECT_EQ("esf-gateway: cannot listen on 127.0.0.1:" + port +
                ": Address already in use (another program listens there; --port 0 takes any free port)\n",
            output);
}

// A certificate, key or authority the gateway cannot use stops it at start with OpenSSL's own reason, and
// nothing left in OpenSSL's queue by an earlier read is given as a later one's.
TEST(GatewayLimits, FilesItCannotUseAreRefusedWithOpenSslsReason) {
  const TestPki& pki = Pki();
  std::string tmpl = std::filesystem::temp_directory_path().string() + "/esf-gateway-files-XXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl.data()));
  const std::string dir = tmpl;
  const std::string garbled = dir + "/zepsuty.pem", cut = dir + "/urwany.pem", authorities = dir + "/urzedy.pem";
  WriteFile(garbled, "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
  WriteFile(cut, "-----BEGIN PRIVATE KEY-----\nMIIB\n");
  // A good authority, then one that is broken: the second would be left out unsaid.
  WriteFile(authorities, ReadFile(pki.caFile) + ReadFile(garbled));
  const struct {
    const char* what;
    std::string cert, key, signerCa;
    std::string said;    // what the output starts with
    const char* reason;  // OpenSSL's, somewhere after it
  } cases[] = {
      {"a missing certificate, named", dir + "/brak.pem", pki.serverKey, pki.caFile,
       "esf-gateway: the certificate " + dir + "/brak.pem cannot be read: ", "No such file or directory"},
      {"a missing key, named", pki.serverCert, dir + "/brak.key", pki.caFile,
       "esf-gateway: the key " + dir + "/brak.key cannot be read: ", "No such file or directory"},
      {"a missing certificate whose name acts on a terminal, named escaped", dir + "/\x1b[2J.pem", pki.serverKey,
       pki.caFile, "esf-gateway: the certificate " + dir + "/\\e[2J.pem cannot be read: ", "No such file or directory"},
      {"a garbled certificate", garbled, pki.serverKey, pki.caFile,
       "esf-gateway: the certificate or key cannot be used: ", "(asn1"},
      {"a key cut short", pki.serverCert, cut, pki.caFile, "esf-gateway: the certificate or key cannot be used: ", "("},
      {"the key of another certificate", pki.serverCert, pki.strangerPem, pki.caFile,
       "esf-gateway: the certificate or key cannot be used: ", "key values mismatch"},
      {"a broken authority after a good one", pki.serverCert, pki.serverKey, authorities,
       "esf-gateway: Nie można odczytać zaufanych wystawców certyfikatów podpisu z pliku " + authorities +
           ". Certyfikatu nr 2 w pliku nie można odczytać: ",
       "dane są uszkodzone: nie mają postaci ASN.1 (DER)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string output;
    EXPECT_EQ(1,
              connector_test::Run(
                  {ESF_BIN_DIR "/esf-gateway", "--cert", c.cert, "--key", c.key, "--signer-ca", c.signerCa}, &output));
    EXPECT_EQ(0u, output.rfind(c.said, 0)) << output;
    EXPECT_NE(std::string::npos, output.find(c.reason, c.said.size())) << output;
  }
  std::filesystem::remove_all(dir);
}

// A command line the gateway cannot take names the option at fault in one line, and then the usage.
TEST(GatewayLimits, ACommandLineItCannotTakeNamesTheOptionAtFault) {
  const TestPki& pki = Pki();
  const std::vector<std::string> files = {"--cert", pki.serverCert, "--key", pki.serverKey, "--signer-ca", pki.caFile};
  const auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = {ESF_BIN_DIR "/esf-gateway"};
    args.insert(args.end(), files.begin(), files.end());
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string first;  // the line before the usage
  } cases[] = {
      {"a missing --key",
       {ESF_BIN_DIR "/esf-gateway", "--cert", pki.serverCert, "--signer-ca", pki.caFile},
       "esf-gateway: --key FILE is missing"},
      {"a missing --signer-ca",
       {ESF_BIN_DIR "/esf-gateway", "--cert", pki.serverCert, "--key", pki.serverKey},
       "esf-gateway: --signer-ca FILE is missing"},
      {"a mistyped option", with({"--prot", "8443"}), "esf-gateway: unknown option --prot"},
      {"a value left out", with({"--port"}), "esf-gateway: --port needs a value"},
      {"a number past its field", with({"--port", "70000"}), "esf-gateway: --port 70000: expected a number 0 to 65535"},
      {"no number", with({"--request-timeout", "0"}), "esf-gateway: --request-timeout 0: expected a number 1 to 65535"},
      {"no reference number", with({"--receipt-reference", "a b"}),
       "esf-gateway: --receipt-reference a b: no reference number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string output;
    EXPECT_EQ(2, connector_test::Run(c.args, &output));
    EXPECT_EQ(0u, output.rfind(c.first + "\nusage: esf-gateway ", 0)) << output;
  }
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

// The status of a request sent again and again until the answer is as wanted or 60 seconds have passed: on a busy
// machine the gateway may take a while to come to another client's bytes.
template <typename Until>
int AskedUntil(const std::function<int()>& ask, Until until) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  do status = ask();
  while (!until(status) && std::chrono::steady_clock::now() < deadline);
  return status;
}

// The status of a POST of that many bytes that are no package.
int RequestOf(const std::string& url, size_t bytes) {
  RawClient client(url);
  client.Send(Head("Content-Length: " + std::to_string(bytes) + "\r\n") + std::string(bytes, 'x'));
  return client.Status();
}

// Bodies take from the budget of bodies held at once by the bytes that came, not by the length they announce:
// a client that announces the largest package and sends a few megabytes of it keeps out only what those
// megabytes leave no room for.
TEST(GatewayLimits, BodiesHoldTheBudgetByTheBytesThatCame) {
  // A long time for headers: the slow body's deadline counts from it, and on a busy machine the large
  // client must still be held while the others ask (its three megabytes alone give it 12 seconds more).
  GatewayProcess gateway({"--body-budget", "4", "--header-timeout", "60000"});
  ASSERT_FALSE(gateway.url.empty());
  const auto send = [&] {
    auto client = std::make_unique<RawClient>(gateway.url);
    EXPECT_TRUE(client->Send(Head("Content-Length: " + std::to_string(esf::connector::kMaxPackageBytes) + "\r\n") +
                             std::string(3 << 20, 'x')));
    return client;
  };
  // Once its three megabytes are read, a body of two does not fit. Until they are, the large client's bytes
  // race the other's for the room, and the large client may be refused instead or as well: that round shows
  // nothing and begins again with a new large client.
  std::unique_ptr<RawClient> large;
  bool refusedWhileHeld = false;
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
       !refusedWhileHeld && std::chrono::steady_clock::now() < deadline;) {
    if (!large || large->Answered()) large = send();
    refusedWhileHeld = RequestOf(gateway.url, 2 << 20) == 503 && !large->Answered();
  }
  EXPECT_TRUE(refusedWhileHeld);
  // A small one fits at the same time.
  EXPECT_EQ(400, SmallRequest(gateway.url));
  large.reset();
  // Its connection gone, the budget is free again.
  EXPECT_EQ(400, AskedUntil([&] { return RequestOf(gateway.url, 2 << 20); }, [](int status) { return status != 503; }));
}

// Clients that connect and say nothing hold no worker, and no more than a place among the connections
// waiting for their first bytes (the oldest gives its place to the newest): a status request made after two
// hundred of them is answered at once.
TEST(GatewayLimits, ClientsThatSayNothingHoldNoWorker) {
  // A minute for headers, six times the default: the bound below is half of one silent client's time, far
  // above what any load adds to an answer given at once.
  constexpr std::chrono::seconds kHeaders{60};
  GatewayProcess gateway(
      {"--header-timeout", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(kHeaders).count())});
  ASSERT_FALSE(gateway.url.empty());
  const int port = std::atoi(gateway.url.c_str() + gateway.url.rfind(':') + 1);
  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
    idle.push_back(fd);
  }
  const auto start = std::chrono::steady_clock::now();
  RawClient client(gateway.url);
  ASSERT_TRUE(client.Send(std::string("GET ") + esf::connector::kStatusPath + std::string(64, '0') +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
  EXPECT_EQ(404, client.Status());
  const auto took = std::chrono::steady_clock::now() - start;
  RecordProperty("ms: a status request after 200 idle connections",
                 int(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  // Two hundred connections served one after another would hold it for an hour: each has a minute for its
  // headers.
  EXPECT_LT(took, kHeaders / 2);
  for (int fd : idle) close(fd);
}

TEST(GatewayLimits, AClientThatDoesNotFinishItsHeadersInTimeIsLetGo) {
  GatewayProcess gateway({"--header-timeout", "2000"});
  ASSERT_FALSE(gateway.url.empty());
  const auto start = std::chrono::steady_clock::now();
  // Slow clients, each acting at once after its handshake (its time runs from its connection's accept): one
  // stops in the middle of its headers, one sends nothing after the handshake, one stops early in its body.
  RawClient partway(gateway.url);
  ASSERT_TRUE(partway.Send("POST /wysylka HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Le"));
  RawClient silent(gateway.url), body(gateway.url);
  ASSERT_TRUE(body.Send(Head("Content-Length: 100000\r\n") + "PK"));
  EXPECT_EQ(0, partway.Status());
  EXPECT_EQ(0, silent.Status());
  EXPECT_EQ(0, body.Status());
  const auto held = std::chrono::steady_clock::now() - start;
  EXPECT_GE(held, std::chrono::milliseconds(2000));
  EXPECT_LT(held, std::chrono::seconds(20));  // well before the read timeout of each wait on the socket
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
