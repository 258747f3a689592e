#include "client_limits.h"

#include <fcntl.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>

#include "connector/core/gateway_protocol.h"
#include "connector/core/package.h"

namespace esf::gateway {
namespace {

using Clock = std::chrono::steady_clock;

// The connection the worker thread serves now, and whose limits it is under.
thread_local ClientLimits::Connection* tCurrent = nullptr;
thread_local ClientLimits* tLimits = nullptr;

// The worker threads, each connection between Begin and End of the limits.
class LimitedPool : public httplib::TaskQueue {
 public:
  LimitedPool(ClientLimits* limits, size_t workers) : limits_(limits), pool_(workers) {}
  void enqueue(std::function<void()> fn) override {
    pool_.enqueue([limits = limits_, fn = std::move(fn)] {
      limits->Begin();
      fn();
      limits->End();
    });
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  ClientLimits* limits_;
  httplib::ThreadPool pool_;
};

// The TLS handshake starts on the worker thread: the first moment the socket is known.
void OnTlsEvent(const SSL* ssl, int where, int) {
  if (!(where & SSL_CB_HANDSHAKE_START) || !tLimits) return;
  tLimits->Watch(SSL_get_fd(ssl));
}

void Refuse(httplib::Response& response, int status, const std::string& description) {
  connector::GatewayAnswer answer;
  answer.code = status;
  answer.description = description;
  response.status = status;
  response.set_header("Connection", "close");
  response.set_content(connector::AnswerXml(answer), "application/xml");
}

}  // namespace

ClientLimits::ClientLimits(LimitSettings settings) : settings_(settings) {
  if (!settings_.bodyBudget) settings_.bodyBudget = connector::kMaxPackageBytes;
  if (!settings_.bodyRate) settings_.bodyRate = 1;
  watchdog_ = std::thread([this] { Watchdog(); });
}

ClientLimits::~ClientLimits() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  watchdog_.join();
}

void ClientLimits::Install(httplib::SSLServer& server) {
  server.new_task_queue = [this] { return new LimitedPool(this, settings_.workers); };
  SSL_CTX_set_info_callback(server.ssl_context(), &OnTlsEvent);
  // One request a connection: a connection kept open between requests would hold a worker unwatched.
  server.set_keep_alive_max_count(1);
  // A port another listener holds is an error at start: without SO_REUSEPORT two gateways would share it
  // and answer one client by turns.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server.set_payload_max_length(connector::kMaxPackageBytes);
  server.set_pre_routing_handler(
      [this](const httplib::Request& request, httplib::Response& response) { return Admit(request, response); });
}

void ClientLimits::Begin() {
  std::lock_guard<std::mutex> lock(mutex_);
  connections_.emplace_back();
  tCurrent = &connections_.back();
  tCurrent->deadline = Clock::now() + settings_.headers;
  tLimits = this;
}

void ClientLimits::End() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    if (&*it != tCurrent) continue;
    if (it->fd >= 0) close(it->fd);
    held_ -= it->reserved;
    connections_.erase(it);
    break;
  }
  assert(HeldIsReserved());
  tCurrent = nullptr;
  tLimits = nullptr;
}

// What is held of the budget is what the connections have reserved, no byte more or less.
bool ClientLimits::HeldIsReserved() const {
  size_t reserved = 0;
  for (const Connection& c : connections_) reserved += c.reserved;
  return reserved == held_;
}

void ClientLimits::Watch(int fd) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!tCurrent || tCurrent->fd >= 0 || fd < 0) return;
    tCurrent->fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  }
  wake_.notify_all();
}

void ClientLimits::RequestRead() {
  if (!tLimits || !tCurrent) return;
  std::lock_guard<std::mutex> lock(tLimits->mutex_);
  tCurrent->deadline = Clock::time_point::max();
}

httplib::Server::HandlerResponse ClientLimits::Admit(const httplib::Request& request, httplib::Response& response) {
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
  std::lock_guard<std::mutex> lock(mutex_);
  if (!tCurrent) return Server::HandlerResponse::Unhandled;
  // Bodies are held whole while they are checked: together they stay within the budget.
  if (held_ + length > settings_.bodyBudget) {
    response.set_header("Retry-After", "5");
    Refuse(response, 503, "Bramka przyjmuje teraz inne paczki; spróbuj ponownie za chwilę.");
    return Server::HandlerResponse::Handled;
  }
  held_ += size_t(length);
  tCurrent->reserved += size_t(length);
  assert(held_ <= settings_.bodyBudget && HeldIsReserved());
  tCurrent->bodyStart = Clock::now();
  tCurrent->deadline = tCurrent->bodyStart + settings_.headers;
  return Server::HandlerResponse::Unhandled;
}

bool ClientLimits::ReadBody(const httplib::ContentReader& read, std::string* body) {
  body->clear();
  if (tCurrent) body->reserve(tCurrent->reserved);
  return read([body](const char* data, size_t size) {
    body->append(data, size);
    if (!tLimits || !tCurrent) return true;
    // Whoever keeps up the rate after the grace is never cut; whoever falls behind it is.
    std::lock_guard<std::mutex> lock(tLimits->mutex_);
    const auto due = std::chrono::milliseconds(body->size() * 1000 / tLimits->settings_.bodyRate);
    tCurrent->deadline = tCurrent->bodyStart + tLimits->settings_.headers + due;
    return true;
  });
}

void ClientLimits::Watchdog() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    const Clock::time_point now = Clock::now();
    Clock::time_point next = now + std::chrono::seconds(1);
    for (Connection& c : connections_) {
      if (c.cut || c.fd < 0) continue;
      if (c.deadline <= now) {
        // The worker's wait on the socket ends at once, and it lets the connection go.
        shutdown(c.fd, SHUT_RDWR);
        c.cut = true;
      } else if (c.deadline < next) {
        next = c.deadline;
      }
    }
    wake_.wait_until(lock, next);
  }
}

}  // namespace esf::gateway
