#include "deadline.h"

#include <system_error>
#include <thread>

namespace esf::gateway {

Deadline::~Deadline() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return running_ == 0; });
}

bool Deadline::RunInTime(const std::shared_ptr<Work>& state, std::function<void()> work) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (overdue_ >= overdueLimit_) return false;
  try {
    // The thread keeps the state (and what the work holds) for as long as it runs.
    std::thread([this, state, work = std::move(work)] {
      work();
      std::lock_guard<std::mutex> done(mutex_);
      state->done = true;
      --running_;
      if (state->late) --overdue_;
      changed_.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return false;  // no thread to run it on: the request is answered as one that could not be served now
  }
  ++running_;
  if (changed_.wait_for(lock, limit_, [&] { return state->done; })) return true;
  state->late = true;
  ++overdue_;
  return false;
}

}  // namespace esf::gateway
