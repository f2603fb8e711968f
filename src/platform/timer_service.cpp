#include "platform/timer_service.h"

namespace orvel::platform {

TimerClient::~TimerClient() {
  std::lock_guard lock(ids_mutex_);
  for (int id : ids_) timers_.kill_if_owner(id, this);
}

bool TimerClient::start_without_fallback(int id, int ms) {
  {
    std::lock_guard lock(ids_mutex_);
    ids_.insert(id);
  }
  return timers_.start(id, ms, this, [this](int fired) { on_timer(fired); });
}

void TimerClient::start(int id, int ms) {
  if (!start_without_fallback(id, ms)) on_timer(id);
}

void TimerClient::kill(int id) { timers_.kill(id); }

}  // namespace orvel::platform
