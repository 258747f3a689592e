// What one client may hold of the gateway: a deadline for its handshake and headers and one for its
// body by the body's length, a budget of body bytes held at once over all clients, and no body that the
// gateway would have to inflate or read without knowing its length.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace esf::gateway {

struct LimitSettings {
  std::chrono::milliseconds headers{10000};       // handshake and headers, from the connection's start
  size_t bodyRate = 256 * 1024;                   // bytes a second a body must come at, at the least
  size_t bodyBudget = 0;                          // body bytes held at once; 0: the package cap
  size_t workers = CPPHTTPLIB_THREAD_POOL_COUNT;  // connections served at once
};

class ClientLimits {
 public:
  explicit ClientLimits(LimitSettings settings);
  ~ClientLimits();
  ClientLimits(const ClientLimits&) = delete;
  ClientLimits& operator=(const ClientLimits&) = delete;

  // Puts the limits into the server before it listens.
  void Install(httplib::SSLServer& server);
  // A handler says so when it starts: the request is read, and its answer runs under no deadline.
  static void RequestRead();
  // Reads the body of the request being handled, keeping its deadline in step with what came; false when
  // the client did not send it whole in time.
  static bool ReadBody(const httplib::ContentReader& read, std::string* body);

  // One connection on a worker thread (public for the worker and the TLS callback only).
  struct Connection {
    int fd = -1;  // a duplicate of the socket: its number cannot be reused while it is watched
    std::chrono::steady_clock::time_point deadline, bodyStart;
    size_t reserved = 0;  // of the body budget
    bool cut = false;
  };
  void Begin();
  void End();
  void Watch(int fd);

 private:
  httplib::Server::HandlerResponse Admit(const httplib::Request& request, httplib::Response& response);
  void Watchdog();
  bool HeldIsReserved() const;  // under mutex_

  LimitSettings settings_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::list<Connection> connections_;
  size_t held_ = 0;  // body bytes reserved
  std::thread watchdog_;
};

}  // namespace esf::gateway
