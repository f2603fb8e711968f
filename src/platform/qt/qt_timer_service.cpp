/*
 * Runs numbered timers on QTimers owned by this object. request() numbers each call under the
 * mutex and then runs apply() at once on the object's thread, or queues it there; apply() drops
 * any call whose number a later call has replaced. requested_owner follows ownership in call
 * order, while owner follows what has been applied.
 */
#include "platform/qt/qt_timer_service.h"

#include <QThread>

namespace orvel::platform {

QtTimerService::QtTimerService(QObject* parent) : QObject(parent) {}

QtTimerService::~QtTimerService() = default;

bool QtTimerService::start(int id, int ms, const void* owner, Handler handler) {
  request(Op::kStart, id, ms, owner, std::move(handler));
  // Always true: the start may still be queued and is not refused here.
  return true;
}

void QtTimerService::kill(int id) { request(Op::kKill, id, 0, nullptr, {}); }

void QtTimerService::kill_if_owner(int id, const void* owner) {
  request(Op::kKillIfOwner, id, 0, owner, {});
}

void QtTimerService::release(int id, const void* owner) {
  kill_if_owner(id, owner);
  // Off the object's thread only the kill is queued; the QTimer and the entry stay.
  if (QThread::currentThread() != thread()) return;
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  // Later: the release may come from inside this timer's own timeout.
  if (it->second.timer) it->second.timer->deleteLater();
  // A kill still queued for this id finds a fresh entry with generation 0, which does not match
  // its number, so it does nothing.
  entries_.erase(it);
}

bool QtTimerService::is_running(int id) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  return it != entries_.end() && it->second.running;
}

void QtTimerService::request(Op op, int id, int ms, const void* owner, Handler handler) {
  std::uint64_t generation;
  {
    std::lock_guard lock(mutex_);
    // operator[] creates the entry on the first call for an id.
    Entry& e = entries_[id];
    // Ownership is judged in call order: a kill of a timer that another
    // owner has (re)started meanwhile, even one still queued, does nothing.
    if (op == Op::kKillIfOwner) {
      if (e.requested_owner != owner) return;
      op = Op::kKill;
    }
    // A kill clears the requested owner, so a later kill_if_owner by the old owner does nothing.
    e.requested_owner = op == Op::kStart ? owner : nullptr;
    generation = ++e.generation;
  }
  // On the object's thread the call is applied at once, in call order.
  if (QThread::currentThread() == thread()) {
    apply(op, id, generation, ms, owner, std::move(handler));
  } else {
    QMetaObject::invokeMethod(
        this,
        [this, op, id, generation, ms, owner, h = std::move(handler)]() mutable {
          apply(op, id, generation, ms, owner, std::move(h));
        },
        Qt::QueuedConnection);
  }
}

void QtTimerService::apply(Op op, int id, std::uint64_t generation, int ms, const void* owner,
                           Handler handler) {
  QTimer* timer = nullptr;
  bool run = false;
  {
    std::lock_guard lock(mutex_);
    Entry& e = entries_[id];
    if (e.generation != generation) return;  // a later call supersedes this one
    if (!e.timer) {
      e.timer = new QTimer(this);
      e.timer->setTimerType(Qt::PreciseTimer);
      // The timeout passes only the id, so fire() looks up the current handler each time it fires.
      connect(e.timer, &QTimer::timeout, this, [this, id] { fire(id); });
    }
    timer = e.timer;
    run = op == Op::kStart;
    e.running = run;
    e.owner = run ? owner : nullptr;
    e.handler = run ? std::move(handler) : Handler{};
  }
  if (run) {
    // A negative interval is clamped to 0, which QTimer fires whenever the event loop is idle,
    // again and again.
    timer->start(ms < 0 ? 0 : ms);
  } else {
    timer->stop();
  }
}

void QtTimerService::fire(int id) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    // A timeout already queued when the timer was killed is ignored here.
    if (it == entries_.end() || !it->second.running) return;
    // The handler is copied and called without the lock, so it may start, kill or release this
    // timer itself.
    handler = it->second.handler;
  }
  if (handler) handler(id);
}

}  // namespace orvel::platform
