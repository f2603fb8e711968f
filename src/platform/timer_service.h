#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace orvel::platform {

// Timers that fire on the user-interface thread, keyed by ints that Timer
// hands out (one key per timer object, never reused in a run).
//
// A timer is periodic: once started it fires every `ms` milliseconds until
// it is killed (owners that want one expiry stop their timer first).
// Starting a running key restarts it and replaces its handler. start() and
// kill() may be called from any thread; calls take effect in the order they
// were made.
class TimerService {
 public:
  using Handler = std::function<void(int key)>;

  virtual ~TimerService() = default;

  // Returns false when the system refuses the timer.
  virtual bool start(int key, int ms, const void* owner, Handler handler) = 0;
  virtual void kill(int key) = 0;
  // Kills `key` only while `owner` is the one that started it last.
  virtual void kill_if_owner(int key, const void* owner) = 0;
  virtual bool is_running(int key) const = 0;
  // The timer object of `key` is gone for good (its key is never used
  // again): stops it, and a service may forget it.
  virtual void release(int key, const void* owner) { kill_if_owner(key, owner); }
};

// One timer, owned by whoever uses it and stopped when it is destroyed. Its
// label names it in trace lines and in its owner's code; its key, unique in
// the run, is what the service knows it by, so no owner can stop another's
// timer. Thread-safe like the service.
class Timer {
 public:
  using Expiry = std::function<void()>;

  Timer(TimerService& service, int label, Expiry on_expiry);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // (Re)starts the timer; false when the system refuses it.
  bool start(int ms);
  // The same with another expiry for this start only.
  bool start(int ms, Expiry on_expiry);
  void stop();
  bool running() const { return service_.is_running(key_); }

  int label() const { return label_; }
  int key() const { return key_; }

 private:
  TimerService& service_;
  int label_;
  int key_;
  Expiry on_expiry_;
};

// Base of the objects that own several timers, named by labels of their
// own (a label is only a name: two owners may use the same one). The
// handler runs on the user-interface thread. When the system refuses a
// timer, start() runs the handler at once instead, so that a supervision
// step is never lost. Destroying the owner stops all its timers.
class TimerClient {
 public:
  explicit TimerClient(TimerService& timers) : timers_(timers) {}
  TimerClient(const TimerClient&) = delete;
  TimerClient& operator=(const TimerClient&) = delete;
  virtual ~TimerClient();

  void start(int label, int ms);
  // Like start(), but a refused timer is reported instead of run at once.
  bool start_without_fallback(int label, int ms);
  void kill(int label);
  bool is_running(int label) const;
  // Stops every timer of this owner.
  void kill_all();
  // The service's key of this owner's timer `label` (tests read a fake
  // clock by it).
  int timer_key(int label);

 protected:
  virtual void on_timer(int label) = 0;
  TimerService& timer_service() { return timers_; }

 private:
  Timer& timer(int label);

  TimerService& timers_;
  mutable std::mutex mutex_;
  std::map<int, std::unique_ptr<Timer>> timers_by_label_;  // guarded by mutex_
};

}  // namespace orvel::platform
