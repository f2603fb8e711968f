/*
 * Converts the settings types to and from Qt rectangles and fonts, and implements PlacementTarget
 * over a QWidget. Qt keeps no normal rectangle for a child widget, so an event filter stores, as a
 * dynamic property, the last geometry seen outside the maximised and minimised states. placement()
 * reads that property back when a child is not in the normal state. apply_placement() writes the
 * geometry and then the show state.
 */
#include "settings/ui/qt_settings_values.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <algorithm>

namespace orvel::settings {
namespace {

constexpr const char* kNormalRectProperty = "orvelNormalRect";
// This is set on the widget once its tracker is installed, so later WidgetPlacement objects over
// the same child add no second filter.
constexpr const char* kTrackedProperty = "orvelNormalRectTracked";

// Keeps the rectangle of a child window in the normal state as a property.
class NormalRectTracker final : public QObject {
 public:
  explicit NormalRectTracker(QWidget* w) : QObject(w) {
    w->installEventFilter(this);
    remember(w);
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Move || e->type() == QEvent::Resize ||
        e->type() == QEvent::WindowStateChange) {
      remember(static_cast<QWidget*>(o));
    }
    // Returning false lets the event go on to the widget.
    return false;
  }

 private:
  static void remember(QWidget* w) {
    if (!w->isMaximized() && !w->isMinimized()) w->setProperty(kNormalRectProperty, w->geometry());
  }
};

}  // namespace

WidgetPlacement::WidgetPlacement(QWidget* widget) : widget_(widget) {
  if (widget && !widget->isWindow() && !widget->property(kTrackedProperty).toBool()) {
    widget->setProperty(kTrackedProperty, true);
    // The tracker's parent is the widget, so it is deleted with it.
    new NormalRectTracker(widget);
  }
}

// Rect keeps right and bottom as edges; for example {10, 20, 110, 70} becomes x 10, y 20, width
// 100, height 50.
QRect to_qrect(const Rect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

Rect from_qrect(const QRect& r) {
  return Rect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

QFont to_qfont(const FontRecord& f) {
  QFont font(QString::fromStdString(f.face_name));
  if (f.height != 0) font.setPixelSize(std::abs(f.height));
  if (f.weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight, 100, 900)));
  font.setItalic(f.italic != 0);
  font.setUnderline(f.underline != 0);
  font.setStrikeOut(f.strike_out != 0);
  if ((f.pitch_and_family & 0x3) == 1) font.setFixedPitch(true);
  return font;
}

FontRecord from_qfont(const QFont& font) {
  FontRecord f;
  int px = font.pixelSize();
  // With no pixel size, the point size is converted at 96 dpi and rounded: 9 pt gives 9 * 96 / 72
  // = 12 px, stored as height -12.
  if (px <= 0) px = static_cast<int>(font.pointSizeF() * 96.0 / 72.0 + 0.5);
  f.height = -px;
  f.weight = static_cast<int>(font.weight());
  f.italic = font.italic() ? 1 : 0;
  f.underline = font.underline() ? 1 : 0;
  f.strike_out = font.strikeOut() ? 1 : 0;
  // 49 has low bits 1, which to_qfont reads back as fixed pitch; 34 has low bits 2, which it does
  // not.
  f.pitch_and_family = font.fixedPitch() ? 49 : 34;
  f.set_face_name(font.family().toStdString());
  return f;
}

WindowPlacement WidgetPlacement::placement() const {
  WindowPlacement wp;
  if (!widget_) return wp;
  QRect normal = widget_->geometry();
  if (widget_->isMinimized()) {
    wp.show_cmd = kShowMinimized;
  } else if (widget_->isMaximized()) {
    wp.show_cmd = kShowMaximized;
  }
  if (wp.show_cmd != kShowNormal) {
    const QVariant kept = widget_->property(kNormalRectProperty);
    if (!widget_->isWindow() && kept.isValid()) {
      normal = kept.toRect();
    } else if (widget_->normalGeometry().isValid()) {
      normal = widget_->normalGeometry();
    }
  }
  wp.normal_position = from_qrect(normal);
  return wp;
}

bool WidgetPlacement::apply_placement(const WindowPlacement& wp) {
  if (!widget_) return false;
  QRect r = to_qrect(wp.normal_position);
  // An empty or inverted rectangle, such as the all-zero default, is refused with nothing changed.
  if (r.width() <= 0 || r.height() <= 0) return false;
  if (widget_->isWindow()) {
    bool on_screen = false;
    for (QScreen* s : QGuiApplication::screens()) on_screen |= s->availableGeometry().intersects(r);
    if (!on_screen && QGuiApplication::primaryScreen()) {
      r.moveTopLeft(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
    }
  }
  if (!widget_->isVisible()) {
    widget_->setGeometry(r);
  } else if (wp.show_cmd == kShowNormal) {
    // Leave a maximised or minimised state first, or it would bring back the
    // rectangle it was entered from.
    if (widget_->isMaximized() || widget_->isMinimized()) widget_->showNormal();
    widget_->setGeometry(r);
  } else {
    widget_->setGeometry(r);
    show_with(widget_, wp.show_cmd);
  }
  return true;
}

void WidgetPlacement::show_with(QWidget* widget, int show_cmd) {
  switch (show_cmd) {
    case kShowMinimized:
      widget->showMinimized();
      break;
    case kShowMaximized:
      widget->showMaximized();
      break;
    default:
      widget->showNormal();
      break;
  }
}

}  // namespace orvel::settings
