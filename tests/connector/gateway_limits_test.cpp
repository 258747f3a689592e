// What one client may hold of the loopback gateway: bodies it would have to inflate or could not measure
// are refused before they are read, the bodies held at once stay within one budget, and a client that does
// not finish its headers in time loses its connection; and what stops the gateway at start, with its reason.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "connector/core/gateway_protocol.h"
#include "connector/core/package.h"
#include "tests/connector/connector_fixture.h"
#include "tests/connector/gateway_client.h"
#include "tests/connector/outside_signing.h"

namespace connector_test {
namespace {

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

}  // namespace
}  // namespace connector_test
