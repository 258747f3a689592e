// A client of the loopback gateway that writes the bytes of its requests itself, for the tests of what the
// gateway takes from one client and of the packages it refuses.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "connector/core/gateway_protocol.h"
#include "tests/connector/connector_fixture.h"

namespace connector_test {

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

inline std::string Head(const std::string& headers) {
  return std::string("POST ") + esf::connector::kSendPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
         headers + "\r\n";
}

// One whole request with a body that is no package: the gateway reads it and refuses it (400).
inline int SmallRequest(const std::string& url) {
  RawClient client(url);
  const std::string body = "to nie jest paczka";
  client.Send(Head("Content-Length: " + std::to_string(body.size()) + "\r\n") + body);
  return client.Status();
}

}  // namespace connector_test
