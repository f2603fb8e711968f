#include "keyset/ui/mini_keyset_dialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "shell/ui/main_frame.h"
#include "texts/ui/translate_qt.h"

namespace orvel::keyset {
namespace {

using K = MiniKey;

// The places in the dialog: the number field on top, the dial pad in three
// columns below it on the left, the function keys in one column on the
// right.
constexpr int kMargin = 6;
constexpr QRect kFieldRect(kMargin, kMargin, kMiniKeysetWidth - 2 * kMargin, 24);
constexpr int kKeysTop = 36;
constexpr int kDialWidth = 40, kDialHeight = 37, kDialPitchX = 42, kDialPitchY = 39;
constexpr int kFunctionLeft = 134, kFunctionWidth = 74, kFunctionHeight = 29, kFunctionPitch = 31;

// The dial keys as they sit on the pad, row by row.
constexpr MiniKey kPad[4][3] = {{K::k1, K::k2, K::k3},
                                {K::k4, K::k5, K::k6},
                                {K::k7, K::k8, K::k9},
                                {K::kStar, K::k0, K::kHash}};
constexpr MiniKey kFunctions[] = {K::kTransfer, K::kMonitor, K::kHold, K::kRedial, K::kQuit};

// A keyboard key as held: by its scan code where the window system gives
// one (Shift may be let go before the key, which then reports another
// character), else by its key.
int held_id(const QKeyEvent* event) {
  const quint32 scan = event->nativeScanCode();
  return scan != 0 ? static_cast<int>(0x40000000u | scan) : event->key();
}

ScreenRect screen_rect(const QRect& r) {
  return ScreenRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace

std::optional<MiniKey> mini_key_of_keyboard(int qt_key, bool keypad, bool shift) {
  if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) {
    if (qt_key == Qt::Key_8 && shift && !keypad) return K::kTransfer;
    return static_cast<MiniKey>(static_cast<int>(K::k0) + (qt_key - Qt::Key_0));
  }
  switch (qt_key) {
    case Qt::Key_NumLock:
      return K::kStar;
    case Qt::Key_Slash:
      return K::kHash;
    // Shift with "8" reports an asterisk on most layouts.
    case Qt::Key_Asterisk:
      if (keypad || shift) return K::kTransfer;
      break;
    case Qt::Key_Minus:
      return K::kMonitor;
    // Shift with "=" reports a plus on most layouts.
    case Qt::Key_Plus:
      if (keypad || shift) return K::kHold;
      break;
    case Qt::Key_Equal:
      if (shift && !keypad) return K::kHold;
      break;
    case Qt::Key_Period:
      return K::kRedial;
    case Qt::Key_Comma:
      if (keypad) return K::kRedial;
      break;
    case Qt::Key_Enter:
    case Qt::Key_Return:
      return K::kQuit;
    default:
      break;
  }
  return std::nullopt;
}

CMiniKeysetDialog::CMiniKeysetDialog(shell::Session& session, QWidget* parent)
    : QDialog(parent), keyset_(session.builder()) {
  setObjectName(QStringLiteral("miniKeysetDialog"));
  const texts::TextTable table(session.language());
  setWindowTitle(texts::qtr(table, "#:mp_cap_mini_dudi"));
  setFixedSize(kWidth, kHeight);

  number_ = new QLineEdit(this);
  number_->setObjectName(QStringLiteral("number"));
  number_->setReadOnly(true);
  number_->setGeometry(kFieldRect);
  number_->setAccessibleName(texts::qtr(table, "#:mp_number"));
  number_->installEventFilter(this);

  auto add = [&](MiniKey key, const QRect& place) {
    auto* b = new QPushButton(texts::qtr(table, mini_key(key).caption), this);
    b->setAutoDefault(false);
    b->setGeometry(place);
    b->installEventFilter(this);
    connect(b, &QPushButton::clicked, this, [this, key] { press(key); });
    buttons_[static_cast<std::size_t>(key)] = b;
  };
  // Made in reading order, which is also the order of the Tab key.
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) {
      add(kPad[row][column], QRect(kMargin + column * kDialPitchX, kKeysTop + row * kDialPitchY,
                                   kDialWidth, kDialHeight));
    }
  }
  for (int i = 0; i < static_cast<int>(std::size(kFunctions)); ++i) {
    add(kFunctions[i],
        QRect(kFunctionLeft, kKeysTop + i * kFunctionPitch, kFunctionWidth, kFunctionHeight));
  }
  number_->setFocus(Qt::OtherFocusReason);
}

CMiniKeysetDialog::~CMiniKeysetDialog() = default;

void CMiniKeysetDialog::place_beside(const QRect& button, const QRect& main_window) {
  const ScreenPoint at = mini_keyset_position(screen_rect(button), screen_rect(main_window));
  move(at.x, at.y);
}

void CMiniKeysetDialog::press(MiniKey key) {
  if (!keyset_.press(key)) {
    accept();
    return;
  }
  number_->setText(QString::fromStdString(keyset_.number()));
}

bool CMiniKeysetDialog::key_down(QKeyEvent* event) {
  if (event->key() == Qt::Key_Shift) {
    shift_ = true;
    return false;
  }
  const bool keypad = event->modifiers() & Qt::KeypadModifier;
  const bool shift = shift_ || (event->modifiers() & Qt::ShiftModifier);
  const std::optional<MiniKey> key = mini_key_of_keyboard(event->key(), keypad, shift);
  if (!key) return false;
  QPushButton* b = button(*key);
  // The keyboard's repeat, or a key that another keyboard key holds down.
  if (event->isAutoRepeat() || b->isDown()) return true;
  b->setDown(true);
  held_[held_id(event)] = *key;
  // Quit acts when Enter is released.
  if (*key != K::kQuit) press(*key);
  return true;
}

bool CMiniKeysetDialog::key_up(QKeyEvent* event) {
  if (event->key() == Qt::Key_Shift) {
    shift_ = false;
    return false;
  }
  const auto it = held_.find(held_id(event));
  if (it == held_.end()) return false;
  if (event->isAutoRepeat()) return true;
  const MiniKey key = it->second;
  held_.erase(it);
  button(key)->setDown(false);
  if (key == K::kQuit) accept();
  return true;
}

bool CMiniKeysetDialog::eventFilter(QObject* watched, QEvent* event) {
  // The keyboard keys act wherever the focus is in the dialog.
  if (event->type() == QEvent::KeyPress) {
    if (key_down(static_cast<QKeyEvent*>(event))) return true;
  } else if (event->type() == QEvent::KeyRelease) {
    if (key_up(static_cast<QKeyEvent*>(event))) return true;
  }
  return QDialog::eventFilter(watched, event);
}

void CMiniKeysetDialog::keyPressEvent(QKeyEvent* event) {
  if (!key_down(event)) QDialog::keyPressEvent(event);
}

void CMiniKeysetDialog::keyReleaseEvent(QKeyEvent* event) {
  if (!key_up(event)) QDialog::keyReleaseEvent(event);
}

void open_mini_keyset(shell::CMainFrame& frame) {
  CMiniKeysetDialog dialog(frame.session(), &frame);
  frame.register_dialog(&dialog);
  dialog.exec();
}

void open_mini_keyset_beside(shell::CMainFrame& frame, const QRect& button,
                             const QRect& main_window) {
  CMiniKeysetDialog dialog(frame.session(), &frame);
  dialog.place_beside(button, main_window);
  frame.register_dialog(&dialog);
  dialog.exec();
}

std::function<void(int, const QRect&, const QRect&)> mini_keyset_beside_hook(
    shell::CMainFrame& frame) {
  return [&frame](int /*line*/, const QRect& button, const QRect& main_window) {
    QTimer::singleShot(0, &frame, [&frame, button, main_window] {
      // A log-off may have come first.
      if (frame.session().is_logged_on()) open_mini_keyset_beside(frame, button, main_window);
    });
  };
}

}  // namespace orvel::keyset
