#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/timer_service.h"

namespace orvel::platform {

// Main-window timers as one precise QTimer per id, living on the thread that
// created the service (the user-interface thread). Calls from other threads
// are queued to it; every call is numbered when it is made, and a queued call
// that a later one has overtaken is dropped, so the last call made wins.
class QtTimerService final : public QObject, public TimerService {
 public:
  explicit QtTimerService(QObject* parent = nullptr);
  ~QtTimerService() override;

  bool start(int id, int ms, const void* owner, Handler handler) override;
  void kill(int id) override;
  void kill_if_owner(int id, const void* owner) override;
  bool is_running(int id) const override;
  // Forgets the key's QTimer (on the user-interface thread; elsewhere the
  // timer is only stopped).
  void release(int id, const void* owner) override;

 private:
  struct Entry {
    std::uint64_t generation = 0;           // of the newest call made
    const void* requested_owner = nullptr;  // owner as of the newest call made
    bool running = false;
    const void* owner = nullptr;
    Handler handler;
    QTimer* timer = nullptr;  // owned by this object, user-interface thread only
  };
  enum class Op { kStart, kKill, kKillIfOwner };
  void request(Op op, int id, int ms, const void* owner, Handler handler);
  void apply(Op op, int id, std::uint64_t generation, int ms, const void* owner, Handler handler);
  void fire(int id);

  mutable std::mutex mutex_;
  std::map<int, Entry> entries_;
};

}  // namespace orvel::platform
