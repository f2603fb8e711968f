#pragma once

#include <cstddef>
#include <deque>
#include <mutex>

#include "platform/poster.h"

namespace orvel::platform {

// A queue of posted tasks that the test runs when it chooses, in order.
class FakeUiPoster final : public UiPoster {
 public:
  void post(Task task) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }

  // Runs queued tasks (including ones they post) until the queue is empty;
  // returns how many ran.
  std::size_t drain() {
    std::size_t ran = 0;
    for (;;) {
      Task task;
      {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return ran;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
      ++ran;
    }
  }

  std::size_t pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<Task> queue_;
};

}  // namespace orvel::platform
