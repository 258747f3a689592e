// A deadline for the work of one request: the work runs on a thread of its own, and a request whose work
// is not done in time is answered without it, so that its worker serves the next client. Work that ran
// over is told so (it must then change nothing) and runs to its end; while too much of it runs, new work
// is refused at once instead of piling up.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace esf::gateway {

class Deadline {
 public:
  // limit: how long a request's work may take; overdue: how many works that ran over may still run.
  Deadline(std::chrono::milliseconds limit, size_t overdue) : limit_(limit), overdueLimit_(overdue) {}
  // Waits for every work still running.
  ~Deadline();
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  // The work's result, or none when it did not end in time or could not start. The work gets a flag that
  // is set once its request was answered without it.
  template <typename Result>
  std::optional<Result> Run(const std::function<Result(const std::atomic<bool>& late)>& work) {
    auto state = std::make_shared<Work>();
    auto result = std::make_shared<Result>();
    const std::atomic<bool>& late = state->late;
    if (!RunInTime(state, [work, result, &late] { *result = work(late); })) return std::nullopt;
    return std::move(*result);
  }

 private:
  struct Work {
    std::atomic<bool> late{false};
    bool done = false;
  };
  // Starts the work on a thread of its own and waits for it until the limit; false when it did not end in
  // time or did not start.
  bool RunInTime(const std::shared_ptr<Work>& state, std::function<void()> work);

  std::chrono::milliseconds limit_;
  size_t overdueLimit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t running_ = 0, overdue_ = 0;
};

}  // namespace esf::gateway
