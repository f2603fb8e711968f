#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/user_notifier.h"

namespace orvel::platform {

// Message boxes over the main window, QApplication's beep, and raising the
// main window (also from a minimised state).
class QtNotifier final : public UserNotifier {
 public:
  explicit QtNotifier(QWidget* main_window = nullptr) : main_window_(main_window) {}
  void set_main_window(QWidget* w) { main_window_ = w; }

  Answer message_box(const std::string& text, const std::string& caption, BoxStyle style) override;
  void beep() override;
  void bring_to_front() override;

 private:
  QPointer<QWidget> main_window_;
};

}  // namespace orvel::platform
