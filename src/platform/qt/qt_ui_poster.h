#pragma once

#include <QObject>

#include "platform/poster.h"

namespace orvel::platform {

// Posts tasks as events to an object on the user-interface thread; Qt
// delivers posted events of one priority in the order they were posted.
// Tasks still queued when the object is destroyed are freed without running.
class QtUiPoster final : public QObject, public UiPoster {
 public:
  explicit QtUiPoster(QObject* parent = nullptr);
  void post(Task task) override;

 protected:
  bool event(QEvent* e) override;
};

}  // namespace orvel::platform
