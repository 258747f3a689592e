// The gateway's server: its own accept loop and workers around the HTTP layer, so that no client holds
// another. A connection has deadlines from the moment it is accepted (its handshake and headers, its body
// at a least rate, its check); it takes a worker only once it has sent something, and the connections
// waiting for one are bounded (the oldest that has sent nothing makes room for a new one). A body takes
// from the budget of bodies held at once as its bytes arrive, not as it declares them. A package's check
// runs on the connection's worker and is told to stop at its deadline, so that its worker is free again.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace esf::gateway {

struct LimitSettings {
  std::chrono::milliseconds headers{10000};  // handshake and headers, from the connection's accept
  std::chrono::milliseconds check{30000};    // a package's check, from the end of its body
  // and this much more for each whole MiB of the package
  std::chrono::milliseconds checkPerMiB{3000};
  // and this much more for each MiB its check digests once the statement is out of its package: the check
  // digests the statement once for each of its signatures, and a package is a few times smaller than its
  // statement, so a large statement with co-signatures is not cut off however often it is sent.
  std::chrono::milliseconds checkPerDigestedMiB{1000};
  size_t bodyRate = 256 * 1024;  // bytes a second a body must come at, at the least
  size_t bodyBudget = 0;         // body bytes held at once; 0: the package cap
  size_t workers = 8;            // connections served at once
  size_t waiting = 128;          // connections accepted and not yet served
};

class LimitedServer : public httplib::SSLServer {
 public:
  LimitedServer(const char* cert, const char* key, LimitSettings settings);
  ~LimitedServer() override;
  LimitedServer(const LimitedServer&) = delete;
  LimitedServer& operator=(const LimitedServer&) = delete;

  // Accepts and serves connections on the port bound; false when the port cannot be served.
  bool Serve();

  // For the handlers, on the worker serving the request. The request is read: its answer is due within the
  // time a client has for its headers.
  static void RequestRead();
  // Reads the body of the request, each piece taken from the budget as it arrives; false when the client
  // did not send it in time (the connection is gone) or the budget has no room (*busy: answer so).
  [[nodiscard]] static bool ReadBody(const httplib::ContentReader& read, std::string* body, bool* busy);
  // Runs the check of a package of that many bytes under its deadline; the check is given the flag that is
  // set when the deadline passes, and is to stop at it.
  template <typename Check>
  static auto RunCheck(size_t packageBytes, Check&& check) {
    const std::atomic<bool>& stop = BeginCheck(packageBytes);
    auto result = check(stop);
    EndCheck();
    return result;
  }

  // For the check under way on this worker: it digests that many bytes, and its deadline grows by what they
  // take.
  static void CheckDigests(size_t bytes);

  struct Connection;

 private:
  static const std::atomic<bool>& BeginCheck(size_t packageBytes);
  static void EndCheck();
  httplib::Server::HandlerResponse Admit(const httplib::Request& request, httplib::Response& response);
  void Accept();
  void Work();
  void ServeConnection(Connection* connection);
  void Wake();
  // Under mutex_: a connection waiting for a worker or for its first bytes goes, closed.
  void Drop(std::list<Connection>::iterator it);

  LimitSettings settings_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::list<Connection> connections_;
  std::deque<Connection*> queue_;  // sent their first bytes, for the workers in this order
  size_t held_ = 0;                // body bytes held
  bool stopping_ = false;
  int wake_ = -1;  // an eventfd: a deadline moved or a connection ended
  std::vector<std::thread> workers_;
};

}  // namespace esf::gateway
