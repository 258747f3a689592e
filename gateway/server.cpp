#include "server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "connector/core/gateway_protocol.h"
#include "connector/core/package.h"

namespace esf::gateway {

using Clock = std::chrono::steady_clock;

struct LimitedServer::Connection {
  enum class Stage { kWaiting, kQueued, kServing, kChecking };
  int fd = -1;
  Stage stage = Stage::kWaiting;
  Clock::time_point accepted, deadline;
  size_t reserved = 0;  // of the body budget
  bool cut = false;     // its socket was shut down at its deadline
  std::atomic<bool> stop{false};
};

namespace {

// The connection the worker thread serves now, and whose limits it is under.
thread_local LimitedServer::Connection* tCurrent = nullptr;
thread_local LimitedServer* tServer = nullptr;

// A TLS connection as the HTTP layer reads and writes it. Reads and writes wait on the socket as long as
// it takes: a deadline shuts the socket down, which ends any wait on it.
class TlsStream : public httplib::Stream {
 public:
  TlsStream(SSL* ssl, int fd) : ssl_(ssl), fd_(fd) {}
  bool is_readable() const override { return SSL_pending(ssl_) > 0 || Wait(POLLIN); }
  bool is_writable() const override { return Wait(POLLOUT); }
  ssize_t read(char* ptr, size_t size) override {
    const int n = SSL_read(ssl_, ptr, int(std::min(size, size_t(INT_MAX))));
    return n > 0 ? n : SSL_get_error(ssl_, n) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
  }
  ssize_t write(const char* ptr, size_t size) override {
    const int n = SSL_write(ssl_, ptr, int(std::min(size, size_t(INT_MAX))));
    return n > 0 ? n : -1;
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(&getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Address(&getsockname, ip, port); }
  socket_t socket() const override { return fd_; }

 private:
  bool Wait(short events) const {
    pollfd p{fd_, events, 0};
    return poll(&p, 1, -1) > 0 && (p.revents & events);
  }
  void Address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    char text[INET_ADDRSTRLEN] = "";
    if (get(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0 && address.sin_family == AF_INET) {
      inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
      port = ntohs(address.sin_port);
    }
    ip = text;
  }
  SSL* ssl_;
  int fd_;
};

void Refuse(httplib::Response& response, int status, const std::string& description) {
  connector::GatewayAnswer answer;
  answer.code = status;
  answer.description = description;
  response.status = status;
  response.set_header("Connection", "close");
  response.set_content(connector::AnswerXml(answer), "application/xml");
}

}  // namespace

LimitedServer::LimitedServer(const char* cert, const char* key, LimitSettings settings)
    : SSLServer(cert, key), settings_(settings) {
  if (!settings_.bodyBudget) settings_.bodyBudget = connector::kMaxPackageBytes;
  if (!settings_.bodyRate) settings_.bodyRate = 1;
  settings_.workers = std::max<size_t>(settings_.workers, 1);
  settings_.waiting = std::max<size_t>(settings_.waiting, 1);
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  set_payload_max_length(connector::kMaxPackageBytes);
  set_pre_routing_handler(
      [this](const httplib::Request& request, httplib::Response& response) { return Admit(request, response); });
  // A port another listener holds is an error at start: without SO_REUSEPORT two gateways would share it
  // and answer one client by turns.
  set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
}

LimitedServer::~LimitedServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    for (Connection& c : connections_)
      if (c.stage == Connection::Stage::kServing || c.stage == Connection::Stage::kChecking) {
        shutdown(c.fd, SHUT_RDWR);
        c.stop = true;
      }
  }
  ready_.notify_all();
  for (std::thread& t : workers_) t.join();
  for (Connection& c : connections_) close(c.fd);
  if (wake_ >= 0) close(wake_);
}

bool LimitedServer::Serve() {
  const int listening = svr_sock_;
  if (listening < 0 || wake_ < 0 || !is_valid()) return false;
  fcntl(listening, F_SETFL, fcntl(listening, F_GETFL) | O_NONBLOCK);
  for (size_t i = 0; i < settings_.workers; ++i) workers_.emplace_back([this] { Work(); });
  std::vector<pollfd> fds;
  std::vector<Connection*> polled;
  for (;;) {
    // Short of memory for the lists of one turn: the connections wait for the next, the process goes on.
    try {
      fds.assign({{listening, POLLIN, 0}, {wake_, POLLIN, 0}});
      polled.clear();
      int timeout = -1;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        const Clock::time_point now = Clock::now();
        Clock::time_point next = Clock::time_point::max();
        for (auto it = connections_.begin(); it != connections_.end();) {
          Connection& c = *it++;
          if (c.deadline <= now) {
            switch (c.stage) {
              case Connection::Stage::kWaiting:
              case Connection::Stage::kQueued:
                Drop(std::prev(it));
                continue;
              case Connection::Stage::kServing:
                // The worker's wait on the socket ends at once, and it lets the connection go.
                if (!c.cut) shutdown(c.fd, SHUT_RDWR);
                c.cut = true;
                continue;
              case Connection::Stage::kChecking:
                c.stop = true;
                continue;
            }
          }
          next = std::min(next, c.deadline);
          if (c.stage == Connection::Stage::kWaiting) {
            fds.push_back({c.fd, POLLIN, 0});
            polled.push_back(&c);
          }
        }
        if (next != Clock::time_point::max())
          timeout = int(std::chrono::ceil<std::chrono::milliseconds>(next - now).count());
      }
      if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return false;
      if (fds[1].revents) {
        uint64_t count = 0;
        (void)!::read(wake_, &count, sizeof count);  // only a wake-up: what it counts does not matter
      }
      std::lock_guard<std::mutex> lock(mutex_);
      // A connection that sent its first bytes goes to the workers; when too many wait for one already, it is
      // closed at once rather than left waiting.
      for (size_t i = 0; i < polled.size(); ++i) {
        if (!fds[i + 2].revents) continue;
        Connection* c = polled[i];
        if (queue_.size() >= settings_.waiting) {
          Drop(std::find_if(connections_.begin(), connections_.end(), [c](const Connection& o) { return &o == c; }));
          continue;
        }
        queue_.push_back(c);
        c->stage = Connection::Stage::kQueued;
        ready_.notify_one();
      }
      if (fds[0].revents) Accept();
    } catch (const std::bad_alloc&) {
      (void)poll(nullptr, 0, 10);  // a pause, not a wait for anything
    }
  }
}

// Under mutex_.
void LimitedServer::Accept() {
  for (;;) {
    const int fd = accept4(svr_sock_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    size_t waiting = 0;
    auto oldest = connections_.end();
    for (auto it = connections_.begin(); it != connections_.end(); ++it)
      if (it->stage == Connection::Stage::kWaiting) {
        ++waiting;
        if (oldest == connections_.end()) oldest = it;
      }
    // A client that connects and says nothing holds no worker, and no more than its place among the waiting:
    // the oldest of them makes room for the newest.
    if (waiting >= settings_.waiting) Drop(oldest);
    int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // No memory for its record: the client is closed at once, as one that found no room would be.
    std::list<Connection> added;
    try {
      added.emplace_back();
    } catch (const std::bad_alloc&) {
      close(fd);
      continue;
    }
    connections_.splice(connections_.end(), added);
    Connection& c = connections_.back();
    c.fd = fd;
    c.accepted = Clock::now();
    c.deadline = c.accepted + settings_.headers;
  }
}

void LimitedServer::Drop(std::list<Connection>::iterator it) {
  if (it == connections_.end()) return;
  assert(it->stage == Connection::Stage::kWaiting || it->stage == Connection::Stage::kQueued);
  if (it->stage == Connection::Stage::kQueued) queue_.erase(std::find(queue_.begin(), queue_.end(), &*it));
  // Closed without a word: a reset, so that the client learns at once.
  linger reset{1, 0};
  setsockopt(it->fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  close(it->fd);
  connections_.erase(it);
}

void LimitedServer::Wake() {
  const uint64_t one = 1;
  (void)!::write(wake_, &one, sizeof one);  // a wake-up already pending does as well
}

void LimitedServer::Work() {
  for (;;) {
    Connection* c = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      c = queue_.front();
      queue_.pop_front();
      c->stage = Connection::Stage::kServing;
    }
    // What no handler could answer (memory short while a request line or its headers were read) ends this
    // connection only: the worker and the process go on.
    try {
      ServeConnection(c);
    } catch (...) {
      tCurrent = nullptr;
      tServer = nullptr;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      close(c->fd);
      held_ -= c->reserved;
      connections_.remove_if([c](const Connection& o) { return &o == c; });
    }
    Wake();
  }
}

void LimitedServer::ServeConnection(Connection* connection) {
  tCurrent = connection;
  tServer = this;
  const std::unique_ptr<SSL, decltype(&SSL_free)> held(SSL_new(ssl_context()), &SSL_free);
  SSL* ssl = held.get();
  if (ssl && SSL_set_fd(ssl, connection->fd) == 1 && SSL_accept(ssl) == 1) {
    TlsStream stream(ssl, connection->fd);
    bool closed = false;
    // One request a connection: a connection kept open between requests would hold its worker.
    if (process_request(stream, true, closed, nullptr)) SSL_shutdown(ssl);
  }
  // A failed handshake leaves its reasons in this thread's queue, where the next connection's would be read.
  ERR_clear_error();
  tCurrent = nullptr;
  tServer = nullptr;
}

void LimitedServer::RequestRead() {
  if (!tServer || !tCurrent) return;
  {
    std::lock_guard<std::mutex> lock(tServer->mutex_);
    tCurrent->deadline = Clock::now() + tServer->settings_.headers;
  }
  tServer->Wake();
}

const std::atomic<bool>& LimitedServer::BeginCheck(size_t packageBytes) {
  static const std::atomic<bool> never{false};
  if (!tServer || !tCurrent) return never;
  {
    std::lock_guard<std::mutex> lock(tServer->mutex_);
    tCurrent->stage = Connection::Stage::kChecking;
    tCurrent->deadline = Clock::now() + tServer->settings_.check +
                         tServer->settings_.checkPerMiB * static_cast<long>(packageBytes >> 20);
  }
  tServer->Wake();
  return tCurrent->stop;
}

void LimitedServer::CheckDigests(size_t bytes) {
  if (!tServer || !tCurrent) return;
  {
    std::lock_guard<std::mutex> lock(tServer->mutex_);
    // A check stopped already stays stopped, and so does one whose deadline passed before the loop saw it:
    // the deadline stops it, not the loop's turn.
    if (tCurrent->stage != Connection::Stage::kChecking || tCurrent->stop) return;
    if (tCurrent->deadline <= Clock::now()) {
      tCurrent->stop = true;
      return;
    }
    tCurrent->deadline +=
        tServer->settings_.checkPerDigestedMiB * static_cast<long>((bytes + (size_t(1) << 20) - 1) >> 20);
  }
  tServer->Wake();
}

void LimitedServer::EndCheck() {
  if (!tServer || !tCurrent) return;
  {
    std::lock_guard<std::mutex> lock(tServer->mutex_);
    tCurrent->stage = Connection::Stage::kServing;
    tCurrent->deadline = Clock::now() + tServer->settings_.headers;
  }
  tServer->Wake();
}

httplib::Server::HandlerResponse LimitedServer::Admit(const httplib::Request& request, httplib::Response& response) {
  using httplib::Server;
  // A compressed body would be inflated whole in memory, past any cap on what was sent.
  const std::string encoding = request.get_header_value("Content-Encoding");
  if (!encoding.empty() && encoding != "identity") {
    Refuse(response, 415, "Bramka nie przyjmuje skompresowanych treści żądań.");
    return Server::HandlerResponse::Handled;
  }
  if (request.method == "GET" || request.method == "HEAD" || request.method == "OPTIONS") {
    RequestRead();
    return Server::HandlerResponse::Unhandled;
  }
  // A body goes only where a handler reads it: anywhere else the answer is that there is nothing there.
  if (request.path != connector::kSendPath) {
    Refuse(response, 404, "Nie ma takiego adresu.");
    return Server::HandlerResponse::Handled;
  }
  // Any other request may carry a body: it is taken only with its length said first.
  if (request.has_header("Transfer-Encoding") || request.get_header_value_count("Content-Length") != 1) {
    Refuse(response, 411, "Żądanie musi podać długość treści (Content-Length).");
    return Server::HandlerResponse::Handled;
  }
  const std::string lengthText = request.get_header_value("Content-Length");
  char* end = nullptr;
  errno = 0;
  const unsigned long long length = std::strtoull(lengthText.c_str(), &end, 10);
  if (lengthText.empty() || *end || errno || lengthText[0] == '-' || lengthText[0] == '+') {
    Refuse(response, 400, "Niepoprawna długość treści żądania.");
    return Server::HandlerResponse::Handled;
  }
  if (length > connector::kMaxPackageBytes) {
    Refuse(response, 413, "Paczka jest zbyt duża.");
    return Server::HandlerResponse::Handled;
  }
  return Server::HandlerResponse::Unhandled;
}

bool LimitedServer::ReadBody(const httplib::ContentReader& read, std::string* body, bool* busy) {
  body->clear();
  *busy = false;
  const bool whole = read([body, busy](const char* data, size_t size) {
    if (tServer && tCurrent) {
      std::lock_guard<std::mutex> lock(tServer->mutex_);
      const LimitSettings& limits = tServer->settings_;
      // Bodies are held whole while they are checked: together they stay within the budget, counted by the
      // bytes that came, so that a body announced large and sent slowly holds no more than it sent.
      if (tServer->held_ + size > limits.bodyBudget) {
        *busy = true;
        return false;
      }
      tServer->held_ += size;
      tCurrent->reserved += size;
      // Whoever keeps up the rate after the grace is never cut; whoever falls behind it is.
      const auto due = std::chrono::milliseconds((body->size() + size) * 1000 / limits.bodyRate);
      tCurrent->deadline = tCurrent->accepted + limits.headers + due;
    }
    body->append(data, size);
    return true;
  });
  // A body refused for want of room is dropped at once, its bytes given back before its answer is written:
  // a client that reads that answer and asks again finds the room it left.
  if (*busy) {
    std::string().swap(*body);
    if (tServer && tCurrent) {
      std::lock_guard<std::mutex> lock(tServer->mutex_);
      tServer->held_ -= tCurrent->reserved;
      tCurrent->reserved = 0;
    }
  }
  return whole;
}

}  // namespace esf::gateway
