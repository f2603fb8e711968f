/*
 * Draws and drives the status windows of stations and CO lines. CDLOGrid paints every line button
 * itself inside one widget, places them in cells, handles mouse and keys, and shows each button to
 * screen readers through interfaces it makes on demand. A DLOButton holds a caption, state words
 * and a lamp, and asks its grid for repaints. CDLOView is a scroll area around the grid: it
 * watches the session's station or trunk table, builds one button per record, keeps captions and
 * lamps in step with table changes, and turns clicks and menu choices into session operations.
 * CDLOFrame puts the view in an MDI subwindow that saves its placement when closed, and
 * StatusWindows keeps at most one frame of each kind and remembers which ones were open.
 */
#include "status/ui/status_window.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFontDialog>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <span>
#include <utility>

#include "settings/settings.h"
#include "settings/ui/qt_settings_values.h"
#include "settings/window_placement.h"
#include "shell/session.h"
#include "shell/ui/main_frame.h"
#include "status/call_operations.h"
#include "status/record_text.h"
#include "status/ui/status_dialogs.h"
#include "texts/message_box.h"
#include "texts/ui/translate_qt.h"

namespace orvel::status {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A new table is built from the session's current language on every call, so a language change
// shows in the next text that is fetched.
texts::TextTable table_of(shell::Session& session) { return texts::TextTable(session.language()); }

Translator translator_of(shell::Session& session) {
  // The translator holds the session by reference and builds a table for each key, so it must not
  // outlive the session.
  return [&session](std::string_view key) { return texts::TextTable(session.language()).tr(key); };
}

QFont button_font(platform::SettingsStore& store) {
  // The font comes from the shared section StatusWindows::kFontName, so both windows read the same
  // font.
  return settings::to_qfont(settings::Settings(store, StatusWindows::kFontName).get_font("Font"));
}

}  // namespace

// ---- DLOButton ----

DLOButton::DLOButton(CDLOGrid& grid, BlinkClocks& clocks, std::uint32_t style, int index)
    : grid_(grid), clocks_(clocks), style_(style), index_(index) {}

// Leaving the clocks here stops them from stepping a button that no longer exists.
DLOButton::~DLOButton() { clocks_.unsubscribe(this); }

void DLOButton::set_caption(const QString& caption) {
  // An unchanged caption returns early, so it causes no repaint and no NameChanged event.
  if (caption == caption_) return;
  caption_ = caption;
  grid_.repaint_button(index_);
  grid_.tell_accessibility(index_, QAccessible::NameChanged);
}

void DLOButton::set_state_words(const QString& words) {
  if (words == words_) return;
  words_ = words;
  // State words are not drawn, so only the screen reader is told and nothing is repainted.
  grid_.tell_accessibility(index_, QAccessible::DescriptionChanged);
}

void DLOButton::set_lamp(const LampLook& look) {
  // The pattern is read before the set so that a new pattern can be told apart from a new look
  // with the same pattern. Only a new pattern rejoins a clock, at the new step.
  const int before = lamp_.pattern();
  const bool changed = lamp_.set(look);
  // A new pattern starts over at phase bit 31: (re)join its clock.
  if (lamp_.pattern() != before) clocks_.subscribe(this, lamp_.step_ms());
  if (changed) grid_.repaint_lamp(*this);
}

void DLOButton::blink_step() {
  // Only a step that reports a change repaints the lamp.
  if (lamp_.step()) grid_.repaint_lamp(*this);
}

// ---- accessibility of the grid's buttons ----

namespace {

class DLOButtonAccessible;

// The grid as a screen reader sees it: a group of push buttons, one per
// shown line, in grid order.
class CDLOGridAccessible final : public QAccessibleWidget {
 public:
  explicit CDLOGridAccessible(CDLOGrid* grid) : QAccessibleWidget(grid, QAccessible::Grouping) {}
  ~CDLOGridAccessible() override;
  CDLOGrid* grid() const { return static_cast<CDLOGrid*>(widget()); }

  // Only shown buttons are children, so hidden stations cannot be reached. A child's position is
  // its place in shown(), not its button index.
  int childCount() const override { return static_cast<int>(grid()->shown().size()); }
  QAccessibleInterface* child(int position) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override {
    // The global point is mapped into the grid and hit-tested, and the button index found is
    // turned into its position among the shown buttons.
    const int index = grid()->button_at(grid()->mapFromGlobal(QPoint(x, y)));
    return index < 0 ? nullptr : child(position_of(index));
  }
  QAccessibleInterface* focusChild() const override {
    const int f = grid()->focused_button();
    return f < 0 ? nullptr : child(position_of(f));
  }
  int position_of(int index) const {
    const auto& shown = grid()->shown();
    // Gives -1 for a button that is not shown.
    const auto it = std::find(shown.begin(), shown.end(), index);
    return it == shown.end() ? -1 : static_cast<int>(it - shown.begin());
  }
  // The buttons' interfaces are made on demand and dropped with the grid or
  // when its buttons are replaced.
  void forget_children();

 private:
  // Keyed by button index rather than position, so a button keeps its interface when a new layout
  // reorders the shown list.
  mutable std::map<int, QAccessible::Id> children_;  // button index -> id
};

class DLOButtonAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  DLOButtonAccessible(CDLOGrid* grid, int index) : grid_(grid), index_(index) {}

  // grid_ is a QPointer, so once the grid is deleted the interface reports itself invalid instead
  // of using it. It is also invalid when index_ is past the current buttons.
  bool isValid() const override { return grid_ && grid_->button(index_); }
  // No object: a button is painted by the grid and is not a QObject.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return grid_ ? QAccessible::queryAccessibleInterface(grid_) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    const DLOButton* b = isValid() ? grid_->button(index_) : nullptr;
    if (!b) return {};
    switch (t) {
      case QAccessible::Name:
        return b->caption();
      case QAccessible::Description:
        return b->state_words();
      default:
        return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    const DLOButton* b = isValid() ? grid_->button(index_) : nullptr;
    if (!b || !b->visible()) return {};
    // The button's rect is in grid coordinates. Only its top-left corner is mapped to the screen;
    // the size is kept.
    return QRect(grid_->mapToGlobal(b->rect().topLeft()), b->rect().size());
  }
  QAccessible::Role role() const override { return QAccessible::Button; }
  QAccessible::State state() const override {
    QAccessible::State st;
    const DLOButton* b = isValid() ? grid_->button(index_) : nullptr;
    if (!b) {
      st.invalid = true;
      return st;
    }
    st.focusable = true;
    // Focused needs both: the grid has keyboard focus, and this button is the grid's focused one.
    st.focused = grid_->hasFocus() && grid_->focused_button() == index_;
    st.invisible = !b->visible();
    return st;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // Only the action interface is offered; any other type gives nullptr.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }

  QStringList actionNames() const override {
    return {pressAction(), showMenuAction(), setFocusAction()};
  }
  void doAction(const QString& name) override {
    const DLOButton* b = isValid() ? grid_->button(index_) : nullptr;
    if (!b) return;
    if (name == pressAction()) {
      // Press emits selected, as a click does. Show menu opens the menu at the button's centre, as
      // the menu key does.
      emit grid_->selected(index_);
    } else if (name == showMenuAction()) {
      emit grid_->menuRequested(index_, grid_->mapToGlobal(b->rect().center()));
    } else if (name == setFocusAction()) {
      // The grid takes focus first, because set_focused_button sends its Focus event only while
      // the grid has focus.
      grid_->setFocus();
      grid_->set_focused_button(index_);
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<CDLOGrid> grid_;
  int index_;
};

// The registered button interfaces are deleted along with the grid's interface.
CDLOGridAccessible::~CDLOGridAccessible() { forget_children(); }

QAccessibleInterface* CDLOGridAccessible::child(int position) const {
  const auto& shown = grid()->shown();
  if (position < 0 || position >= static_cast<int>(shown.size())) return nullptr;
  const int index = shown[static_cast<std::size_t>(position)];
  const auto it = children_.find(index);
  // A cached id is reused, so repeated queries return the same interface. Otherwise a new
  // interface is registered and its id is kept under the button index.
  if (it != children_.end()) return QAccessible::accessibleInterface(it->second);
  auto* iface = new DLOButtonAccessible(grid(), index);
  children_[index] = QAccessible::registerAccessibleInterface(iface);
  return iface;
}

int CDLOGridAccessible::indexOfChild(const QAccessibleInterface* child) const {
  // The match is by interface pointer. The answer is the button's current position, or -1 if it is
  // no longer shown.
  for (const auto& [index, id] : children_) {
    if (QAccessible::accessibleInterface(id) == child) return position_of(index);
  }
  return -1;
}

void CDLOGridAccessible::forget_children() {
  for (const auto& [index, id] : children_) QAccessible::deleteAccessibleInterface(id);
  children_.clear();
}

QAccessibleInterface* grid_accessible_factory(const QString& class_name, QObject* object) {
  // Answers only for CDLOGrid widgets. Any other class gets nullptr, so Qt uses its other
  // factories.
  if (class_name == QLatin1String(CDLOGrid::staticMetaObject.className()) && object &&
      object->isWidgetType()) {
    return new CDLOGridAccessible(static_cast<CDLOGrid*>(object));
  }
  return nullptr;
}

}  // namespace

// ---- CDLOGrid ----

CDLOGrid::CDLOGrid(QWidget* parent) : QWidget(parent), hover_(new QTimer(this)) {
  // The static initializer runs once per process, so the factory is installed once however many
  // grids are made.
  static const bool factory_installed = [] {
    QAccessible::installFactory(&grid_accessible_factory);
    return true;
  }();
  (void)factory_installed;
  // paintEvent fills every part of the rectangles it is given, either with a button or with the
  // window colour, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Tracking sends move events with no button held, which the hover timer and the pressed look
  // need.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  hover_->setSingleShot(true);
  hover_->setInterval(kHoverMs);
  // The single-shot timer fires kHoverMs after the mouse settles on a button. hovered_ is checked
  // again in case the mouse has moved to a gap.
  connect(hover_, &QTimer::timeout, this, [this] {
    if (hovered_ >= 0) emit detailsWanted(hovered_);
  });
}

CDLOGrid::~CDLOGrid() {
  // The buttons leave their clocks before the grid they repaint goes.
  buttons_.clear();
}

DLOButton* CDLOGrid::button(int index) const {
  // Any index out of range, including the -1 that means none, gives nullptr. Callers pass focus_
  // or pressed_ as they are and rely on this.
  return index >= 0 && index < button_count() ? buttons_[static_cast<std::size_t>(index)].get()
                                              : nullptr;
}

void CDLOGrid::set_buttons(std::vector<std::unique_ptr<DLOButton>> buttons) {
  // The cached child interfaces hold button indices that would point at the new buttons, so they
  // are dropped before the buttons are replaced.
  if (QAccessible::isActive()) {
    if (auto* iface =
            dynamic_cast<CDLOGridAccessible*>(QAccessible::queryAccessibleInterface(this)))
      iface->forget_children();
  }
  buttons_ = std::move(buttons);
  // Nothing is shown, hit or painted until the next apply_layout fills shown_ again.
  shown_.clear();
  pressed_ = hovered_ = -1;
  // Focus starts on button 0 even if it will be hidden; apply_layout moves it to a shown button.
  focus_ = buttons_.empty() ? -1 : 0;
  update();
}

void CDLOGrid::apply_layout(const GridLayout& layout, const ButtonGeometry& geometry) {
  geometry_ = geometry;
  columns_ = layout.columns;
  shown_.clear();
  // Only as many buttons as there are cells get a rect this pass, and only those can enter shown_.
  for (std::size_t i = 0; i < buttons_.size() && i < layout.cells.size(); ++i) {
    const CellRect& c = layout.cells[i];
    buttons_[i]->set_rect(
        c.empty() ? QRect() : QRect(QPoint(c.left, c.top), QPoint(c.right - 1, c.bottom - 1)));
    // shown_ lists button indices in cell order, row by row. button_at and paintEvent both assume
    // this order.
    if (!c.empty()) shown_.push_back(static_cast<int>(i));
  }
  // If the focused button is now hidden, focus moves to the first shown button, or to none.
  if (focus_ >= 0 && !buttons_[static_cast<std::size_t>(focus_)]->visible())
    focus_ = shown_.empty() ? -1 : shown_.front();
  // The grid takes the full scroll size, so the scroll area's bars reach every row.
  resize(layout.scroll_width, layout.scroll_height);
  update();
  if (QAccessible::isActive()) {
    // Tells screen readers that the children's positions have changed.
    QAccessibleEvent e(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&e);
  }
}

int CDLOGrid::button_at(const QPoint& pos) const {
  const int cw = geometry_.cell_width(), ch = geometry_.cell_height();
  if (pos.x() < 0 || pos.y() < 0 || cw <= 0 || ch <= 0) return -1;
  const int column = pos.x() / cw, row = pos.y() / ch;
  if (column >= columns_) return -1;
  // Shown buttons fill the cells row by row, so the cell's number is its place in shown_. For
  // example, with 4 columns, cell size 76x24 and point (160,30), the column is 2, the row is 1 and
  // k is 6. The check against columns_ keeps a point to the right of the last column from landing
  // in the next row.
  const std::size_t k = static_cast<std::size_t>(row) * columns_ + column;
  if (k >= shown_.size()) return -1;
  const int index = shown_[k];
  // The cell includes the gap around its button, so a point in the gap gives -1.
  return buttons_[static_cast<std::size_t>(index)]->rect().contains(pos) ? index : -1;
}

void CDLOGrid::set_focused_button(int index) {
  // Nothing happens for the same button, a missing button or a hidden one. The old focus may be
  // -1, which repaint_button ignores.
  if (index == focus_ || !button(index) || !button(index)->visible()) return;
  const int before = focus_;
  focus_ = index;
  repaint_button(before);
  repaint_button(focus_);
  // The Focus event goes out only while the grid has keyboard focus, so focus moved from code does
  // not make a screen reader speak.
  if (QAccessible::isActive() && hasFocus()) {
    if (QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(this)) {
      if (QAccessibleInterface* child = grid->focusChild()) {
        QAccessibleEvent e(child, QAccessible::Focus);
        QAccessible::updateAccessibility(&e);
      }
    }
  }
}

void CDLOGrid::repaint_button(int index) {
  if (const DLOButton* b = button(index); b && b->visible()) update(b->rect());
}

void CDLOGrid::repaint_lamp(const DLOButton& b) {
  // Only visible buttons with a lamp style have a lamp to repaint.
  if (!b.visible() || !(b.style() & LedButton::kStyleLamp)) return;
  // One blink step changes many lamps at once: they are gathered and handed
  // to the window system as one region when the step is over, rather than
  // one update per lamp.
  if (dirty_lamps_.empty()) {
    // The queued call is posted only with the first dirty lamp of a batch. Later lamps just add
    // their rectangles until flush_lamps runs after the current event.
    QMetaObject::invokeMethod(this, &CDLOGrid::flush_lamps, Qt::QueuedConnection);
  }
  dirty_lamps_.push_back(led_lamp_rect(b.rect()));
}

void CDLOGrid::flush_lamps() {
  if (dirty_lamps_.empty()) return;
  // Lamps of one row share their top and height: sorted by top, then left,
  // the rectangles form the bands a region is made of.
  std::sort(dirty_lamps_.begin(), dirty_lamps_.end(), [](const QRect& a, const QRect& b) {
    return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
  });
  // Sorting puts identical rectangles side by side, so a lamp marked twice in one step is kept
  // once.
  dirty_lamps_.erase(std::unique(dirty_lamps_.begin(), dirty_lamps_.end()), dirty_lamps_.end());
  // Buttons lower or narrower than their lamp break that rule: then the
  // region is made the slow way.
  bool banded = true;
  for (std::size_t i = 1; i < dirty_lamps_.size() && banded; ++i) {
    const QRect& a = dirty_lamps_[i - 1];
    const QRect& b = dirty_lamps_[i];
    // In one row, each rectangle must end left of the next and have the same height. Across rows,
    // the earlier one must end above the later one. Any overlap sends the rectangles to the union
    // below.
    banded = a.top() == b.top() ? a.right() < b.left() && a.height() == b.height()
                                : a.bottom() < b.top();
  }
  QRegion region;
  if (banded) {
    region.setRects(dirty_lamps_.data(), static_cast<int>(dirty_lamps_.size()));
  } else {
    for (const QRect& r : dirty_lamps_) region += r;
  }
  dirty_lamps_.clear();
  update(region);
}

// The event arrives as an int and is cast back to QAccessible::Event. A hidden button (position
// -1) gets no event, and child() creates the button's interface if it is missing.
void CDLOGrid::tell_accessibility(int index, int event) {
  if (!QAccessible::isActive()) return;
  QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(this);
  auto* iface = dynamic_cast<CDLOGridAccessible*>(grid);
  if (!iface) return;
  const int position = iface->position_of(index);
  if (position < 0) return;
  QAccessibleEvent e(iface->child(position), static_cast<QAccessible::Event>(event));
  QAccessible::updateAccessibility(&e);
}

void CDLOGrid::paint_button(QPainter& p, const DLOButton& b, const QRect& dirty, bool deep) {
  LedFace face;
  face.style = b.style();
  face.shown = b.lamp().shown();
  // A button looks pressed only while it is both the pressed and the hovered one. Dragging off it
  // makes it look raised until the mouse comes back.
  face.pressed = pressed_ == b.index() && hovered_ == b.index();
  face.focused = hasFocus() && focus_ == b.index();
  face.enabled = isEnabled();
  face.deep = deep;
  // The dirty rectangle lets the face painter limit its work to the area being repainted.
  paint_led_face(p, b.rect(), face, b.caption(), font(), dirty);
}

void CDLOGrid::paintEvent(QPaintEvent* event) {
  ++paint_count_;
  QPainter p(this);
  const bool deep = LedButton::deep_screen(this);
  const QColor background = palette().color(QPalette::Window);
  // The floor of 1 keeps the divisions below from dividing by zero when the cell size is zero.
  const int cw = std::max(1, geometry_.cell_width()), ch = std::max(1, geometry_.cell_height());
  for (const QRect& r : event->region()) {
    // The buttons a rectangle touches follow from the grid's cells.
    const int first_row = r.top() / ch, last_row = r.bottom() / ch;
    // The last column is capped so that area right of the grid's columns maps to no cell instead
    // of wrapping into the next row.
    const int first_column = r.left() / cw, last_column = std::min(r.right() / cw, columns_ - 1);
    bool inside_one = false;
    for (int row = first_row; row <= last_row; ++row) {
      for (int column = first_column; column <= last_column; ++column) {
        const std::size_t k = static_cast<std::size_t>(row) * columns_ + column;
        // k only grows along a row, so once it passes the end the rest of that row does too.
        if (k >= shown_.size()) break;
        const DLOButton& b = *buttons_[static_cast<std::size_t>(shown_[k])];
        if (b.rect().contains(r)) inside_one = true;
      }
    }
    // A lamp or a caption is inside one button; anything else may show
    // the gaps, which take the window's colour.
    if (!inside_one) p.fillRect(r, background);
    for (int row = first_row; row <= last_row; ++row) {
      for (int column = first_column; column <= last_column; ++column) {
        const std::size_t k = static_cast<std::size_t>(row) * columns_ + column;
        if (k >= shown_.size()) break;
        const DLOButton& b = *buttons_[static_cast<std::size_t>(shown_[k])];
        const QRect dirty = b.rect().intersected(r);
        // Each button the rectangle touches is painted, clipped to their overlap.
        if (!dirty.isEmpty()) paint_button(p, b, dirty, deep);
      }
    }
  }
}

bool CDLOGrid::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int index = button_at(help->pos());
    // A gap, or a tip source that is missing or returns empty, hides any tip and ignores the
    // event.
    const QString tip = index >= 0 && tip_source_ ? tip_source_(index) : QString();
    if (tip.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      // Passing the button's rect hides the tip once the mouse leaves that button. The tip stays
      // up for kToolTipShowMs.
      QToolTip::showText(help->globalPos(), tip, this, button(index)->rect(), kToolTipShowMs);
    }
    // Returning true in both cases stops QWidget from showing a tooltip of its own.
    return true;
  }
  return QWidget::event(event);
}

void CDLOGrid::mousePressEvent(QMouseEvent* event) {
  const int index = button_at(event->position().toPoint());
  if (event->button() == Qt::RightButton) {
    // A right press only asks for the window to be activated. The menu comes with the right
    // release over a button.
    emit activateRequested();
  } else if (event->button() == Qt::LeftButton && index >= 0) {
    // A left press over a gap changes nothing. Over a button, it records the press and moves focus
    // there.
    pressed_ = index;
    set_focused_button(index);
    repaint_button(index);
  }
  event->accept();
}

void CDLOGrid::mouseReleaseEvent(QMouseEvent* event) {
  const int index = button_at(event->position().toPoint());
  if (event->button() == Qt::RightButton) {
    if (index >= 0) emit menuRequested(index, event->globalPosition().toPoint());
  } else if (event->button() == Qt::LeftButton && pressed_ >= 0) {
    // pressed_ is cleared before the repaint, so the button draws raised.
    const int was = std::exchange(pressed_, -1);
    repaint_button(was);
    // A click is a press and a release on the same button.
    if (index == was) emit selected(index);
  }
  event->accept();
}

void CDLOGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  // The first click of the pair has selected already; the second completes
  // what it started, and is no click of its own.
  const int index = button_at(event->position().toPoint());
  // The double click emits only doubleClicked and never selected.
  if (event->button() == Qt::LeftButton && index >= 0) emit doubleClicked(index);
  event->accept();
}

void CDLOGrid::mouseMoveEvent(QMouseEvent* event) {
  const int index = button_at(event->position().toPoint());
  if (index == hovered_) return;
  const int before = std::exchange(hovered_, index);
  // A pressed button looks pressed only while the mouse is over it.
  if (pressed_ >= 0 && (before == pressed_ || index == pressed_)) repaint_button(pressed_);
  if (index >= 0) {
    hover_->start();
  } else {
    hover_->stop();
  }
}

void CDLOGrid::leaveEvent(QEvent* event) {
  // Clearing the hover keeps the timer from firing for a button the mouse has left.
  hovered_ = -1;
  hover_->stop();
  QWidget::leaveEvent(event);
}

void CDLOGrid::move_focus(int step) {
  if (shown_.empty()) return;
  const auto it = std::find(shown_.begin(), shown_.end(), focus_);
  // Starts from the focused button's place in shown_, or from place 0 if it is not shown. The step
  // is then clamped to the ends. For example, with 10 shown buttons, 4 columns and focus at place
  // 8, Down gives 12, which clamps to 9. Home and End step by the full count, which lands on the
  // first or last button.
  const int k = it == shown_.end() ? 0 : static_cast<int>(it - shown_.begin());
  const int next = std::clamp(k + step, 0, static_cast<int>(shown_.size()) - 1);
  set_focused_button(shown_[static_cast<std::size_t>(next)]);
}

void CDLOGrid::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      move_focus(-1);
      break;
    case Qt::Key_Right:
      move_focus(1);
      break;
    case Qt::Key_Up:
      move_focus(-columns_);
      break;
    case Qt::Key_Down:
      move_focus(columns_);
      break;
    case Qt::Key_Home:
      move_focus(-static_cast<int>(shown_.size()));
      break;
    case Qt::Key_End:
      move_focus(static_cast<int>(shown_.size()));
      break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (focus_ >= 0) emit selected(focus_);
      break;
    case Qt::Key_Menu:
      if (const DLOButton* b = button(focus_))
        emit menuRequested(focus_, mapToGlobal(b->rect().center()));
      break;
    case Qt::Key_F10:
      // Shift+F10 opens the menu like the menu key. Plain F10 falls through to QWidget.
      if (event->modifiers() & Qt::ShiftModifier) {
        if (const DLOButton* b = button(focus_))
          emit menuRequested(focus_, mapToGlobal(b->rect().center()));
        break;
      }
      [[fallthrough]];
    default:
      QWidget::keyPressEvent(event);
      // Returning here skips both the accept and the scrolling for keys the grid does not handle.
      return;
  }
  // The focused button stays in sight.
  if (const DLOButton* b = button(focus_); b && b->visible()) {
    // The grid's parent is the scroll area's viewport, and the viewport's parent is the scroll
    // area. The button's centre is brought into view with its width and height as margins.
    if (auto* area =
            qobject_cast<QScrollArea*>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
      area->ensureVisible(b->rect().center().x(), b->rect().center().y(), b->rect().width(),
                          b->rect().height());
  }
  event->accept();
}

void CDLOGrid::focusInEvent(QFocusEvent* event) {
  // The focus ring depends on hasFocus, so the focused button is repainted when focus comes or
  // goes.
  repaint_button(focus_);
  QWidget::focusInEvent(event);
}

void CDLOGrid::focusOutEvent(QFocusEvent* event) {
  repaint_button(focus_);
  QWidget::focusOutEvent(event);
}

// ---- CDLOView ----

CDLOView::CDLOView(StatusKind kind, shell::Session& session, QWidget* parent)
    : QScrollArea(parent), kind_(kind), session_(session), grid_(new CDLOGrid) {
  // The grid keeps the size apply_layout gives it, and the scroll bars appear when it is larger
  // than the viewport.
  setWidgetResizable(false);
  grid_->resize(10, 10);
  setWidget(grid_);
  // Giving focus to the view gives it to the grid.
  setFocusProxy(grid_);
  grid_->set_tip_source([this](int index) { return tip_text(index); });
  connect(grid_, &CDLOGrid::selected, this, &CDLOView::select);
  connect(grid_, &CDLOGrid::doubleClicked, this, &CDLOView::complete_pending);
  connect(grid_, &CDLOGrid::menuRequested, this, &CDLOView::show_menu);
  connect(grid_, &CDLOGrid::activateRequested, this, [this] {
    // Once set as a subwindow's widget, the view's parent is its MDI subwindow.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
      if (QMdiArea* area = frame->mdiArea()) area->setActiveSubWindow(frame);
    }
  });
  connect(grid_, &CDLOGrid::detailsWanted, this, [this](int index) {
    if (kind_ == StatusKind::kStation) {
      session_.stations().request_details(index);
    } else {
      session_.trunks().request_details(index);
    }
  });
  setFrameShape(QFrame::NoFrame);
  // Settings are read before any button exists. Their relayout is guarded by button_count, so it
  // waits for create_buttons.
  reload_settings();
  if (kind_ == StatusKind::kStation) {
    // The view joins the observers before building its buttons, and the destructor leaves the same
    // table it joined.
    session_.stations().add_observer(this);
  } else {
    session_.trunks().add_observer(this);
  }
  create_buttons();
}

CDLOView::~CDLOView() {
  if (kind_ == StatusKind::kStation) {
    session_.stations().remove_observer(this);
  } else {
    session_.trunks().remove_observer(this);
  }
}

int CDLOView::button_count() const { return grid_->button_count(); }

DLOButton* CDLOView::button(int index) const { return grid_->button(index); }

const PortStatus* CDLOView::record(int index) const {
  if (kind_ == StatusKind::kStation) return session_.stations().record(index);
  return session_.trunks().record(index);
}

void CDLOView::reload_settings() {
  settings::Settings s(session_.store(), CDLOFrame::settings_section(kind_));
  // By default, stations are captioned with the full name and CO lines with the CO line.
  settings_.caption_mode =
      s.get_int("Button Title", kind_ == StatusKind::kStation ? kCaptionFullName : kCaptionCoLine);
  settings::Size size{75, 23};
  s.get_size("Button Size", size);
  settings::Size gap{1, 1};
  s.get_size("Button Distance", gap);
  // The start values are 75x23 with a gap of 1x1. The floors keep the size at least 1 and the gap
  // at least 0 whatever the store holds.
  settings_.geometry = ButtonGeometry{std::max(1, size.width), std::max(1, size.height),
                                      std::max(0, gap.width), std::max(0, gap.height)};
  grid_->setFont(button_font(session_.store()));
  if (button_count() > 0) {
    rebuild_captions();
    lay_out();
    repaint_all();
  }
}

void CDLOView::create_buttons() {
  const int count =
      kind_ == StatusKind::kStation ? session_.stations().count() : session_.trunks().count();
  // Trunks get -1, which matches no index, so no trunk button gets the own frame.
  const int own = kind_ == StatusKind::kStation ? session_.console().own_station() : -1;
  std::vector<std::unique_ptr<DLOButton>> buttons;
  buttons.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::uint32_t style = LedButton::kStyleLamp | (i == own ? LedButton::kStyleOwnFrame : 0);
    buttons.push_back(std::make_unique<DLOButton>(*grid_, session_.blink_clocks(), style, i));
  }
  grid_->set_buttons(std::move(buttons));
  // Lamps and captions are set after set_buttons because they find each button through the grid.
  for (int i = 0; i < count; ++i) {
    update_lamp(i);
    update_caption(i);
  }
  columns_ = 0;
  lay_out();
}

void CDLOView::lay_out() {
  const ButtonGeometry& g = settings_.geometry;
  columns_ = grid_columns(viewport()->width(), g);
  // std::vector<bool> is no contiguous array of bool: a plain one is.
  const std::size_t n = static_cast<std::size_t>(button_count());
  // Every flag starts false. Trunks are never hidden, and a station without a record stays shown.
  std::unique_ptr<bool[]> hidden(new bool[n + 1]());
  if (kind_ == StatusKind::kStation) {
    for (std::size_t i = 0; i < n; ++i) {
      const StationStatus* s = session_.stations().record(static_cast<int>(i));
      hidden[i] = s && hidden_station(*s);
    }
  }
  grid_->apply_layout(lay_out_grid(std::span<const bool>(hidden.get(), n), columns_, g), g);
}

void CDLOView::repaint_all() { grid_->update(); }

void CDLOView::rebuild_captions() {
  for (int i = 0; i < button_count(); ++i) update_caption(i);
}

void CDLOView::update_caption(int index) {
  DLOButton* b = button(index);
  if (!b) return;
  const Translator translate = translator_of(session_);
  std::string caption;
  if (kind_ == StatusKind::kStation) {
    if (const StationStatus* s = session_.stations().record(index))
      caption = station_caption(*s, settings_.caption_mode, translate);
  } else if (const TrunkStatus* t = session_.trunks().record(index)) {
    caption = trunk_caption(*t, settings_.caption_mode, translate);
  }
  b->set_caption(qs(caption));
}

void CDLOView::update_lamp(int index) {
  DLOButton* b = button(index);
  const PortStatus* r = record(index);
  if (!b || !r) return;
  // If no look is found for the state, the lamp keeps its current look, but the state words are
  // still updated.
  if (const auto look = lamp_for_state(r->state())) b->set_lamp(*look);
  b->set_state_words(texts::qtr(table_of(session_), state_words_key(*r)));
}

QString CDLOView::tip_text(int index) const {
  std::vector<std::string> lines;
  if (kind_ == StatusKind::kStation) {
    if (const StationStatus* s = session_.stations().record(index))
      lines = information_lines(*s, session_.stations().text_context());
  } else if (const TrunkStatus* t = session_.trunks().record(index)) {
    lines = information_lines(*t, session_.trunks().text_context());
  }
  // With no record the text is empty, and the grid then shows no tip.
  return qs(join_lines(lines));
}

void CDLOView::table_changed(const TableChange& change) {
  switch (change.what) {
    case TableChange::What::kData:
      update_caption(change.index);
      if (kind_ == StatusKind::kStation) {
        // A station's attribute byte comes with its number: it may have
        // gained or lost its place in the grid.
        const StationStatus* s = session_.stations().record(change.index);
        DLOButton* b = button(change.index);
        // The check is true when the button's shown state disagrees with its record, for example a
        // visible button whose station is now hidden. Only then is the grid laid out again.
        if (s && b && hidden_station(*s) == b->visible()) lay_out();
      }
      break;
    case TableChange::What::kState:
      update_lamp(change.index);
      break;
    case TableChange::What::kDetails:
      // Details are read afresh each time a tooltip is built, so their arrival needs no work here.
      break;
    case TableChange::What::kRebuilt:
      create_buttons();
      break;
  }
}

void CDLOView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // The grid is laid out again only when the number of columns changes. A resize that keeps the
  // same columns does nothing.
  if (grid_columns(viewport()->width(), settings_.geometry) != columns_) lay_out();
}

// ---- commands ----

void CDLOView::select(int index) {
  if (kind_ == StatusKind::kTrunk) {
    const TrunkStatus* line = session_.trunks().record(index);
    if (!line) return;
    // The state is read before select, which may change it. The mini keyset opens only for a line
    // that was idle, and only when the hook and the button exist. Both rects it gets are in screen
    // coordinates.
    const bool was_idle = line->state() == kStTrkIdle;
    session_.trunks().select(index);
    DLOButton* b = button(index);
    if (was_idle && hooks_.mini_keyset && b) {
      const QRect button_rect(grid_->mapToGlobal(b->rect().topLeft()), b->rect().size());
      QWidget* main = window();
      const QRect main_rect(main->mapToGlobal(QPoint(0, 0)), main->size());
      hooks_.mini_keyset(index, button_rect, main_rect);
    }
    return;
  }
  const Selection s = session_.call_operations().select_station(index);
  switch (s.outcome) {
    case Selection::kDone:
      break;
    case Selection::kMenu:
      // The station's menu opens at the mouse, whatever button was used to select.
      if (QMenu* m = build_station_menu(s.menu, index)) m->popup(QCursor::pos());
      break;
    case Selection::kInvalid:
    case Selection::kCannotSelectMe:
      session_.notifier().beep();
      texts::message_box(
          session_.notifier(), session_.language(),
          s.outcome == Selection::kInvalid ? "#:invalid_selection" : "#:cannot_select_me", "",
          platform::BoxStyle{platform::Buttons::kOk, platform::Icon::kNone});
      break;
  }
}

void CDLOView::complete_pending(int index) {
  if (kind_ != StatusKind::kStation) return;
  // Trunks ignore a double click. A rejected completion only beeps when it is invalid, but also
  // shows a box when the station would select itself.
  const Selection s = session_.call_operations().complete_pending(index);
  if (s.outcome == Selection::kCannotSelectMe) {
    session_.notifier().beep();
    texts::message_box(session_.notifier(), session_.language(), "#:cannot_select_me", "",
                       platform::BoxStyle{platform::Buttons::kOk, platform::Icon::kNone});
  } else if (s.outcome == Selection::kInvalid) {
    session_.notifier().beep();
  }
}

QMenu* CDLOView::build_station_menu(const char* name, int index) {
  // A null menu name is looked up as an empty one.
  const StationMenu* menu = station_menu(name ? name : "");
  if (!menu) return nullptr;
  const texts::TextTable table = table_of(session_);
  auto* m = new QMenu(this);
  // The menu deletes itself once closed, so each request builds a new one.
  m->setAttribute(Qt::WA_DeleteOnClose);
  m->setObjectName(QString::fromLatin1(name));
  for (int i = 0; i < menu->count; ++i) {
    const int op = menu->operations[i];
    m->addAction(texts::qtr(table, operation_key(op)), this,
                 [this, index, op] { session_.call_operations().run(index, op); });
  }
  m->addSeparator();
  // The quit item has no slot: choosing it just closes the menu.
  m->addAction(texts::qtr(table, "#:quit_MENU"));
  return m;
}

bool CDLOView::may_program() {
  // When programming is not allowed, a warning is shown and the command stops.
  if (session_.can_program()) return true;
  texts::message_box(session_.notifier(), session_.language(), "#:cannot_exe_atd_pgm",
                     "#:warning_title",
                     platform::BoxStyle{platform::Buttons::kOk, platform::Icon::kExclamation});
  return false;
}

void CDLOView::dial(const std::string& key_string) {
  session_.builder().send_key_string(key_string);
}

QMenu* CDLOView::build_line_menu(int index) {
  const PortStatus* r = record(index);
  if (!r) return nullptr;
  const texts::TextTable table = table_of(session_);
  auto* m = new QMenu(this);
  m->setAttribute(Qt::WA_DeleteOnClose);
  auto add = [&](QMenu* into, const char* key, auto&& action, bool enabled = true) {
    QAction* a =
        into->addAction(texts::qtr(table, key), this, std::forward<decltype(action)>(action));
    a->setEnabled(enabled);
    // The object name is the key without its first two characters, so "#:font_MENU" is named
    // "font_MENU".
    a->setObjectName(QString::fromLatin1(key + 2));
    return a;
  };
  // A command of a window that does not exist yet stays greyed.
  auto hook = [&](const char* key, const std::function<void(int)>& fn, bool programming) {
    add(
        m, key,
        [this, fn, index, programming] {
          if (programming && !may_program()) return;
          if (fn) fn(index);
        },
        static_cast<bool>(fn));
  };
  auto program_dial = [&](const char* key, const char* format) {
    add(m, key, [this, index, format] {
      if (!may_program()) return;
      // The record is read again when the item is chosen, so the number dialled is the current
      // one.
      const StationStatus* s = session_.stations().record(index);
      if (!s) return;
      const std::string number = s->number().text();
      char text[64];
      // The number fills both %s, so "201" with "T42%s%sH" gives "T42201201H". A result longer
      // than 63 characters is cut to fit the buffer.
      std::snprintf(text, sizeof text, format, number.c_str(), number.c_str());
      dial(text);
    });
  };

  if (kind_ == StatusKind::kStation) {
    m->setObjectName(QStringLiteral("DLO_STA"));
    hook("#:open_database_MENU", hooks_.station_record, false);
    hook("#:send_mail_MENU", hooks_.send_mail, false);
    m->addSeparator();
    hook("#:wake_up_alarm_MENU", hooks_.wake_up, true);
    program_dial("#:cancel_wakeup_MENU", "T42%s%sH");
    program_dial("#:atd_cancel_MENU", "T*9%s%sH");
    program_dial("#:erase_authocode_MENU", "T*4%s%sH");
    hook("#:temp_cos_MENU", hooks_.temporary_cos, true);
    hook("#:station_name_MENU", hooks_.station_name, true);
    m->addSeparator();
    add(m, "#:sta_no_change_MENU", [this, index] { change_station_number(index); });
  } else {
    m->setObjectName(QStringLiteral("DLO_TRK"));
    hook("#:open_database_MENU", hooks_.trunk_record, false);
    add(m, "#:outgo_disable_MENU", [this, index] {
      if (!may_program()) return;
      dial("T*8");
      // The key string, the button command and the closing key are sent in this order.
      session_.builder().dynbtn_dls(index);
      dial("M");
    });
    add(m, "#:co_drop_MENU", [this, index] { session_.builder().sctl_restart_trk(index); });
  }
  m->addSeparator();
  QMenu* properties = m->addMenu(texts::qtr(table, "#:properties_MENU"));
  properties->setObjectName(QStringLiteral("properties_MENU"));
  add(properties, "#:font_MENU", [this] { choose_font(); });
  add(properties, "#:button_size_MENU", [this] { choose_button_size(); });
  if (kind_ == StatusKind::kStation) {
    properties->addSeparator();
    // The group makes the caption modes exclusive, and the mode in use starts checked.
    auto* group = new QActionGroup(properties);
    const std::pair<const char*, int> modes[] = {{"#:port_no_title_MENU", kCaptionPort},
                                                 {"#:sta_no_title_MENU", kCaptionStationNumber},
                                                 {"#:sta_name_title_MENU", kCaptionStationName},
                                                 {"#:full_name_title_MENU", kCaptionFullName}};
    for (const auto& [key, mode] : modes) {
      // The mode is copied into the lambda, so each action keeps its own value.
      QAction* a = add(properties, key, [this, mode = mode] { set_caption_mode(mode); });
      a->setCheckable(true);
      a->setChecked(settings_.caption_mode == mode);
      group->addAction(a);
    }
  }
  m->addSeparator();
  add(m, "#:quit_MENU", [] {});
  return m;
}

void CDLOView::show_menu(int index, const QPoint& global) {
  if (QMenu* m = build_line_menu(index)) m->popup(global);
}

void CDLOView::change_station_number(int index) {
  const StationStatus* s = session_.stations().record(index);
  if (!s) return;
  StationNumberDialog dialog(table_of(session_), qs(s->number().text()), this);
  if (dialog.exec() != QDialog::Accepted) return;
  // A cleared number arrives as an empty text and goes through number_value like any other. The
  // new number is then sent, followed by the number request for the same port.
  const std::uint16_t value = number_value(dialog.new_number().toStdString());
  session_.builder().adm_sta_no(index, value);
  session_.builder().exti_number(index);
}

void CDLOView::choose_font() {
  bool ok = false;
  // The chooser starts from the shared font. On OK the font is stored and settingsChanged makes
  // StatusWindows reload both views, while a new button size reloads only this view.
  const QFont font = QFontDialog::getFont(&ok, button_font(session_.store()), this);
  if (!ok) return;
  settings::Settings(session_.store(), StatusWindows::kFontName)
      .put_font("Font", settings::from_qfont(font));
  emit settingsChanged();
}

void CDLOView::choose_button_size() {
  ButtonSizeDialog dialog(table_of(session_), settings_.geometry.width, settings_.geometry.height,
                          this);
  if (dialog.exec() != QDialog::Accepted) return;
  settings::Settings(session_.store(), CDLOFrame::settings_section(kind_))
      .put_size("Button Size", settings::Size{dialog.button_width(), dialog.button_height()});
  reload_settings();
}

void CDLOView::set_caption_mode(int mode) {
  settings::Settings(session_.store(), CDLOFrame::settings_section(kind_))
      .put_int("Button Title", mode);
  settings_.caption_mode = mode;
  // Only the captions change; the layout stays.
  rebuild_captions();
}

// ---- CDLOFrame ----

const char* CDLOFrame::frame_name(StatusKind kind) {
  // Names the placement section of each kind's frame.
  return kind == StatusKind::kStation ? "Station" : "CO";
}

const char* CDLOFrame::settings_section(StatusKind kind) {
  // Each kind keeps its caption mode and button size in its own section.
  return kind == StatusKind::kStation ? "EXTDLO" : "TRKDLO";
}

CDLOFrame::CDLOFrame(StatusKind kind, shell::Session& session, QWidget* parent)
    : QMdiSubWindow(parent), kind_(kind), session_(session), view_(new CDLOView(kind, session)) {
  // The frame is deleted once closed. StatusWindows clears its slot on closing, before that
  // deferred deletion.
  setAttribute(Qt::WA_DeleteOnClose);
  setWidget(view_);
  const QString title =
      texts::qtr(table_of(session_), kind == StatusKind::kStation ? "#:station_window_WINTITLE"
                                                                  : "#:co_window_WINTITLE");
  setWindowTitle(title);
  setAccessibleName(title);
  view_->setAccessibleName(title);
}

CDLOFrame::~CDLOFrame() = default;

void CDLOFrame::closeEvent(QCloseEvent* event) {
  // The placement is saved before closing is emitted and before the base class closes the window.
  settings::WidgetPlacement placement(this);
  settings::save_placement(
      session_.store(),
      settings::placement_section(StatusWindows::kFrameSection, frame_name(kind_)), placement);
  emit closing();
  QMdiSubWindow::closeEvent(event);
}

// ---- StatusWindows ----

StatusWindows::StatusWindows(shell::CMainFrame& frame) : QObject(&frame), frame_(frame) {
  frame_.set_command_handler(shell::Command::kViewStation, [this] { open(StatusKind::kStation); });
  frame_.set_command_handler(shell::Command::kViewTrunk, [this] { open(StatusKind::kTrunk); });
  // A finished download reopens the windows last open, and closing the data windows stores which
  // ones were open.
  connect(&frame_, &shell::CMainFrame::downloadCompleted, this, &StatusWindows::reopen);
  connect(&frame_, &shell::CMainFrame::dataWindowsClosing, this, &StatusWindows::save);
}

StatusWindows::~StatusWindows() = default;

CDLOFrame* StatusWindows::window(StatusKind kind) const {
  // Slot 0 holds the station frame and slot 1 the CO frame. A slot that was cleared, or whose
  // frame was deleted, gives nullptr.
  return windows_[kind == StatusKind::kStation ? 0 : 1].data();
}

CDLOFrame* StatusWindows::open(StatusKind kind) {
  QMdiArea* area = frame_.mdi_area();
  // At most one frame of each kind exists: a second open only activates the first.
  if (CDLOFrame* open = window(kind)) {
    area->setActiveSubWindow(open);
    return open;
  }
  shell::Session& session = frame_.session();
  auto* f = new CDLOFrame(kind, session);
  // The view gets the hooks before any menu can be built.
  f->view()->set_hooks(hooks_);
  area->addSubWindow(f);
  settings::WidgetPlacement placement(f);
  const auto restored = settings::restore_placement(
      session.store(), settings::placement_section(kFrameSection, CDLOFrame::frame_name(kind)),
      placement, false);
  // Any outcome other than applied falls back to the main frame's default rect for that kind.
  if (restored.outcome != settings::RestoreResult::kApplied) {
    const settings::DefaultRects& rects = frame_.default_rects();
    f->setGeometry(
        settings::to_qrect(kind == StatusKind::kStation ? rects.station_status : rects.co_status));
  }
  // A font chosen in one window applies to both.
  connect(f->view(), &CDLOView::settingsChanged, this, [this] {
    for (const auto& w : windows_) {
      if (w) w->view()->reload_settings();
    }
  });
  const std::size_t slot = kind == StatusKind::kStation ? 0 : 1;
  windows_[slot] = f;
  // Closed is gone, even before the frame's deferred deletion.
  connect(f, &CDLOFrame::closing, this, [this, slot] { windows_[slot] = nullptr; });
  frame_.set_window(
      kind == StatusKind::kStation ? shell::kSlotStationStatus : shell::kSlotTrunkStatus, f);
  f->show();
  // The grid is laid out again after show, so its columns follow the width the viewport has on
  // screen.
  f->view()->lay_out();
  return f;
}

void StatusWindows::reopen() {
  // Nothing is reopened while either window is open. When nothing was saved, the default 0xFFFF
  // opens both.
  if (window(StatusKind::kStation) || window(StatusKind::kTrunk)) return;
  const int mask = settings::Settings(frame_.session().store(), kFrameSection)
                       .get_int("LastActiveWindow", 0xFFFF);
  if (mask & kStationBit) open(StatusKind::kStation);
  if (mask & kTrunkBit) open(StatusKind::kTrunk);
}

void StatusWindows::save(bool download_finished) {
  int mask = kStationBit | kTrunkBit;
  // save(false) stores both bits. save(true) stores only the windows open now, so with just the CO
  // window open the mask is kTrunkBit.
  if (download_finished) {
    mask = (window(StatusKind::kStation) ? kStationBit : 0) |
           (window(StatusKind::kTrunk) ? kTrunkBit : 0);
  }
  settings::Settings(frame_.session().store(), kFrameSection).put_int("LastActiveWindow", mask);
}

}  // namespace orvel::status
