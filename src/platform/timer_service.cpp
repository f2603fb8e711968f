/*
 * Timer takes a run-wide key from an atomic counter and forwards start and stop to the service
 * under that key, passing itself as owner. TimerClient creates one Timer per label on first use,
 * under its mutex, and routes every expiry to on_timer(label).
 */
#include "platform/timer_service.h"

#include <atomic>

namespace orvel::platform {
namespace {
std::atomic<int> g_next_key{1};
}

Timer::Timer(TimerService& service, int label, Expiry on_expiry)
    : service_(service), label_(label), key_(g_next_key++), on_expiry_(std::move(on_expiry)) {}

// With the default release(), the key stops only if this timer was the last to start it.
Timer::~Timer() { service_.release(key_, this); }

bool Timer::start(int ms) {
  return service_.start(key_, ms, this, [this](int) {
    if (on_expiry_) on_expiry_();
  });
}

bool Timer::start(int ms, Expiry on_expiry) {
  return service_.start(key_, ms, this, [expiry = std::move(on_expiry)](int) {
    if (expiry) expiry();
  });
}

void Timer::stop() { service_.kill(key_); }

TimerClient::~TimerClient() = default;

Timer& TimerClient::timer(int label) {
  std::lock_guard lock(mutex_);
  auto& slot = timers_by_label_[label];
  if (!slot) slot = std::make_unique<Timer>(timers_, label, [this, label] { on_timer(label); });
  return *slot;
}

bool TimerClient::start_without_fallback(int label, int ms) { return timer(label).start(ms); }

void TimerClient::start(int label, int ms) {
  // A refused timer runs the handler immediately, on the calling thread.
  if (!start_without_fallback(label, ms)) on_timer(label);
}

void TimerClient::kill(int label) { timer(label).stop(); }

bool TimerClient::is_running(int label) const {
  std::lock_guard lock(mutex_);
  auto it = timers_by_label_.find(label);
  return it != timers_by_label_.end() && it->second->running();
}

void TimerClient::kill_all() {
  std::lock_guard lock(mutex_);
  for (auto& [label, t] : timers_by_label_) t->stop();
}

int TimerClient::timer_key(int label) { return timer(label).key(); }

}  // namespace orvel::platform
