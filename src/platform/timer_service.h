#pragma once

#include <functional>
#include <mutex>
#include <set>

namespace orvel::platform {

// Timers of the main window, keyed by the global ids of timer_ids.h.
//
// A timer is periodic: once started it fires every `ms` milliseconds on the
// user-interface thread until it is killed (handlers that want one expiry
// kill their timer first). Starting a running id restarts it and replaces its
// handler and owner. start() and kill() may be called from any thread; calls
// take effect in the order they were made.
class TimerService {
 public:
  using Handler = std::function<void(int id)>;

  virtual ~TimerService() = default;

  // Returns false when the system refuses the timer.
  virtual bool start(int id, int ms, const void* owner, Handler handler) = 0;
  virtual void kill(int id) = 0;
  // Kills `id` only while `owner` is the one that started it last.
  virtual void kill_if_owner(int id, const void* owner) = 0;
  virtual bool is_running(int id) const = 0;
};

// Base of the objects that own main-window timers. The handler runs on the
// user-interface thread. When the system refuses a timer, start() runs the
// handler at once instead, so that a supervision step is never lost.
class TimerClient {
 public:
  explicit TimerClient(TimerService& timers) : timers_(timers) {}
  TimerClient(const TimerClient&) = delete;
  TimerClient& operator=(const TimerClient&) = delete;
  // Kills every timer this object still owns.
  virtual ~TimerClient();

  void start(int id, int ms);
  // Like start(), but a refused timer is reported instead of run at once
  // (the frame time-out must never fire early on the reader thread).
  bool start_without_fallback(int id, int ms);
  void kill(int id);
  bool is_running(int id) const { return timers_.is_running(id); }

 protected:
  virtual void on_timer(int id) = 0;
  TimerService& timer_service() { return timers_; }

 private:
  TimerService& timers_;
  mutable std::mutex ids_mutex_;
  std::set<int> ids_;  // ids this object has started (guarded by ids_mutex_)
};

}  // namespace orvel::platform
