/*
 * Carries tasks to the poster's thread as custom events: post() wraps the task in a TaskEvent and
 * hands it to Qt's queue, and event() runs it on delivery. The event owns the task, so the task is
 * freed with its event whether it ran or not.
 */
#include "platform/qt/qt_ui_poster.h"

#include <QCoreApplication>
#include <QEvent>

namespace orvel::platform {
namespace {

// registerEventType() gives a type id that differs from Qt's own and from every other one
// registered in the process.
const QEvent::Type kTaskEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class TaskEvent final : public QEvent {
 public:
  explicit TaskEvent(Task t) : QEvent(kTaskEvent), task(std::move(t)) {}
  Task task;
};

}  // namespace

QtUiPoster::QtUiPoster(QObject* parent) : QObject(parent) {}

void QtUiPoster::post(Task task) {
  QCoreApplication::postEvent(this, new TaskEvent(std::move(task)));
}

bool QtUiPoster::event(QEvent* e) {
  if (e->type() == kTaskEvent) {
    auto* te = static_cast<TaskEvent*>(e);
    if (te->task) te->task();
    return true;
  }
  return QObject::event(e);
}

}  // namespace orvel::platform
