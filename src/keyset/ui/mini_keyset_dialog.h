#pragma once

#include <QDialog>
#include <QRect>
#include <array>
#include <functional>
#include <map>
#include <optional>

#include "keyset/mini_keyset.h"

class QKeyEvent;
class QLineEdit;
class QPushButton;

namespace orvel::shell {
class CMainFrame;
class Session;
}  // namespace orvel::shell

namespace orvel::keyset {

// The mini keyset key a keyboard key presses: the digits of the main
// keyboard and of the numeric pad dial themselves; Num Lock is "*"; "/" is
// "#"; the pad's "*" and Shift with "8" transfer; "-" monitors; the pad's
// "+" and Shift with "=" hold; "." (and the pad's decimal key where it
// writes a comma) redials; Enter quits. `keypad`: the key is on the numeric
// pad; `shift`: Shift is held. None for any other key.
std::optional<MiniKey> mini_key_of_keyboard(int qt_key, bool keypad, bool shift);

// The mini keyset: a number field with what was dialled since the last
// function key, and the 17 keys. A keyboard key shows its key pressed while
// it is held and acts when it goes down (once: a key already shown pressed
// and the keyboard's repeat do nothing); Enter closes when it is released.
class CMiniKeysetDialog final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = kMiniKeysetWidth;
  static constexpr int kHeight = kMiniKeysetHeight;

  explicit CMiniKeysetDialog(shell::Session& session, QWidget* parent = nullptr);
  ~CMiniKeysetDialog() override;

  QLineEdit* number_field() const { return number_; }
  QPushButton* button(MiniKey key) const { return buttons_[static_cast<std::size_t>(key)]; }
  // Moves the dialog beside a CO line's button (both rectangles in screen
  // coordinates): towards the middle of the main window.
  void place_beside(const QRect& button, const QRect& main_window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void press(MiniKey key);
  // True when the keyboard key was the mini keyset's.
  bool key_down(QKeyEvent* event);
  bool key_up(QKeyEvent* event);

  MiniKeyset keyset_;
  QLineEdit* number_;
  std::array<QPushButton*, kMiniKeyCount> buttons_{};
  bool shift_ = false;
  // The keys shown pressed, by the keyboard key that holds them.
  std::map<int, MiniKey> held_;
};

// Opens the mini keyset (modal), where the window system places it.
void open_mini_keyset(shell::CMainFrame& frame);
// Opens the mini keyset (modal) beside a CO line's button; both rectangles
// in screen coordinates.
void open_mini_keyset_beside(shell::CMainFrame& frame, const QRect& button,
                             const QRect& main_window);
// The status windows' hook for an idle CO line taken: the mini keyset opens
// beside the line's button once the click that took it is over (a modal
// dialog must not run inside the click's handling, whose window a log-off
// could close meanwhile).
std::function<void(int line, const QRect& button, const QRect& main_window)>
mini_keyset_beside_hook(shell::CMainFrame& frame);

}  // namespace orvel::keyset
