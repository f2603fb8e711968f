#pragma once

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "settings/settings.h"
#include "settings/window_placement.h"

namespace orvel::settings {

QRect to_qrect(const Rect& r);
Rect from_qrect(const QRect& r);

// Between the stored font record and a QFont. A negative height is a
// character height in pixels; the weight scale is the same in both.
QFont to_qfont(const FontRecord& f);
FontRecord from_qfont(const QFont& font);

// A window's placement over a QWidget: a top-level window or an MDI child
// (QMdiSubWindow). The normal rectangle is the widget's geometry in its
// parent's coordinates (the screen's for a top-level window). apply_placement()
// sets that rectangle, and the show state when the widget is already shown;
// a top-level rectangle that lies on no screen any more is moved onto the
// primary screen. An empty rectangle is refused.
//
// Qt keeps no normal rectangle for a maximised child window, so the first
// WidgetPlacement made over a child (at its restore, when it is created)
// starts following the child's rectangle while it is in the normal state.
class WidgetPlacement final : public PlacementTarget {
 public:
  explicit WidgetPlacement(QWidget* widget);
  WindowPlacement placement() const override;
  bool apply_placement(const WindowPlacement& wp) override;

  // Shows the widget in the state of a show command (1 normal, 2 minimised,
  // 3 maximised; anything else normal).
  static void show_with(QWidget* widget, int show_cmd);

 private:
  QPointer<QWidget> widget_;
};

}  // namespace orvel::settings
