// What one client may hold of the loopback gateway: bodies it would have to inflate or could not measure
// are refused before they are read, the bodies held at once stay within one budget, and a client that
// does not finish its headers in time loses its connection.
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "connector/core/gateway_protocol.h"
#include "connector/core/package.h"
#include "tests/connector/connector_fixture.h"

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

}  // namespace
}  // namespace connector_test
