#pragma once

// The status windows: a lamp button for every station (the station window)
// or every CO line (the CO window), laid out in a grid that fills the
// window's width. The lamp follows the line's state; the caption names the
// line; the tool tip tells its details; clicks start the attendant's call
// operations and the context menu the line's commands.

#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollArea>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "status/status_layout.h"
#include "status/table_events.h"
#include "status/ui/led_button.h"

class QMenu;
class QTimer;

namespace orvel::shell {
class CMainFrame;
class Session;
}  // namespace orvel::shell

namespace orvel::status {

class PortStatus;
class CDLOView;

// The two kinds of status window.
enum class StatusKind { kStation, kTrunk };

class CDLOGrid;

// One line's button: a lamp button bound to record `index` of its table,
// drawn by its window's grid (a window of the largest system has 456 of
// them, all blinking: one widget painting them all costs a fraction of 456
// widgets). It steps its own lamp on the shared blink clocks and has the
// grid repaint the lamp only when its colour changes.
class DLOButton final : private BlinkClient {
 public:
  DLOButton(CDLOGrid& grid, BlinkClocks& clocks, std::uint32_t style, int index);
  ~DLOButton() override;
  DLOButton(const DLOButton&) = delete;
  DLOButton& operator=(const DLOButton&) = delete;

  int index() const { return index_; }
  std::uint32_t style() const { return style_; }
  // The caption drawn and read out as the button's name; the state in
  // words as its description.
  const QString& caption() const { return caption_; }
  void set_caption(const QString& caption);
  const QString& state_words() const { return words_; }
  void set_state_words(const QString& words);
  const Lamp& lamp() const { return lamp_; }
  void set_lamp(const LampLook& look);
  // The button's place in the grid; empty while it has none (hidden).
  const QRect& rect() const { return rect_; }
  void set_rect(const QRect& r) { rect_ = r; }
  bool visible() const { return !rect_.isEmpty(); }

 private:
  void blink_step() override;

  CDLOGrid& grid_;
  BlinkClocks& clocks_;
  std::uint32_t style_;
  int index_;
  Lamp lamp_;
  QString caption_;
  QString words_;
  QRect rect_;
};

// The widget that draws a window's buttons and turns mouse and keys into
// their commands: left click, double click, right click, hover and the
// tool tip; arrow keys move the focus between buttons, Space or Return
// presses the focused one, the menu key opens its menu. A screen reader
// sees every button as a push button with its caption and state.
class CDLOGrid final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHoverMs = 300;
  static constexpr int kToolTipShowMs = 15000;

  explicit CDLOGrid(QWidget* parent = nullptr);
  ~CDLOGrid() override;

  // The buttons, replaced as a whole (the table was rebuilt).
  void set_buttons(std::vector<std::unique_ptr<DLOButton>> buttons);
  int button_count() const { return static_cast<int>(buttons_.size()); }
  DLOButton* button(int index) const;
  // The button under `pos` (grid coordinates), or -1.
  int button_at(const QPoint& pos) const;
  // Places the buttons by a layout of the same count.
  void apply_layout(const GridLayout& layout, const ButtonGeometry& geometry);
  // The shown buttons in grid order (the order a screen reader lists them).
  const std::vector<int>& shown() const { return shown_; }
  int focused_button() const { return focus_; }
  void set_focused_button(int index);
  // Builds the tool tip text of a button when the tip is about to show.
  void set_tip_source(std::function<QString(int)> source) { tip_source_ = std::move(source); }

  void repaint_button(int index);
  void repaint_lamp(const DLOButton& button);
  // What changed about a button, for a screen reader.
  void tell_accessibility(int index, int event);
  int paint_count() const { return paint_count_; }

 signals:
  void selected(int index);
  void doubleClicked(int index);
  void menuRequested(int index, const QPoint& global);
  void activateRequested();
  // The mouse rested on a button: its details are asked for again.
  void detailsWanted(int index);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void paint_button(QPainter& p, const DLOButton& b, const QRect& dirty, bool deep);
  // Lamps that changed in this round of blink steps, repainted together.
  void flush_lamps();
  void move_focus(int step);

  std::vector<std::unique_ptr<DLOButton>> buttons_;
  std::vector<int> shown_;  // button index by grid position
  ButtonGeometry geometry_;
  int columns_ = 1;
  int pressed_ = -1;
  int hovered_ = -1;
  int focus_ = -1;
  QTimer* hover_;
  std::function<QString(int)> tip_source_;
  int paint_count_ = 0;
  std::vector<QRect> dirty_lamps_;
};

// The settings of one kind of status window.
struct StatusWindowSettings {
  int caption_mode = kCaptionFullName;
  ButtonGeometry geometry;
};

// The window of one kind: the frame in the main window's area with its
// scrolling view of buttons.
class CDLOFrame final : public QMdiSubWindow {
  Q_OBJECT

 public:
  CDLOFrame(StatusKind kind, shell::Session& session, QWidget* parent = nullptr);
  ~CDLOFrame() override;

  StatusKind kind() const { return kind_; }
  CDLOView* view() const { return view_; }
  // "Station" or "CO".
  static const char* frame_name(StatusKind kind);
  // "EXTDLO" or "TRKDLO".
  static const char* settings_section(StatusKind kind);

 signals:
  void closing();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  StatusKind kind_;
  shell::Session& session_;
  CDLOView* view_;
};

// What a view asks of the rest of the console for the commands that open
// other windows (they come with later windows; none: the item is disabled).
struct StatusWindowHooks {
  // An idle CO line was taken: the mini keyset opens beside its button.
  std::function<void(int line, const QRect& button, const QRect& main_window)> mini_keyset;
  std::function<void(int station)> station_record;
  std::function<void(int line)> trunk_record;
  std::function<void(int station)> send_mail;
  std::function<void(int station)> wake_up;
  std::function<void(int station)> temporary_cos;
  std::function<void(int station)> station_name;
};

class CDLOView final : public QScrollArea, private TableObserver {
  Q_OBJECT

 public:
  CDLOView(StatusKind kind, shell::Session& session, QWidget* parent = nullptr);
  ~CDLOView() override;

  StatusKind kind() const { return kind_; }
  int button_count() const;
  DLOButton* button(int index) const;
  CDLOGrid* grid() const { return grid_; }
  int columns() const { return columns_; }
  const StatusWindowSettings& settings() const { return settings_; }

  // The whole-window commands: repaint, lay out again, captions again.
  void repaint_all();
  void lay_out();
  void rebuild_captions();
  // Reads the settings again (after a command changed them) and applies
  // them: font, size, caption mode.
  void reload_settings();

  void set_hooks(StatusWindowHooks hooks) { hooks_ = std::move(hooks); }

  // The information of a line, as its tool tip shows it.
  QString tip_text(int index) const;
  // The pop-up menu of a line, as the right button opens it (tests).
  QMenu* build_line_menu(int index);
  // The menu a station click asks for ("DLO_STABUSY", ...).
  QMenu* build_station_menu(const char* name, int index);

  // The commands (public for tests and menus).
  void select(int index);
  void complete_pending(int index);
  void change_station_number(int index);
  void choose_font();
  void choose_button_size();
  void set_caption_mode(int mode);

 signals:
  // The font or a setting changed: every status window reloads.
  void settingsChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void table_changed(const TableChange& change) override;
  void create_buttons();
  void update_caption(int index);
  void update_lamp(int index);
  const PortStatus* record(int index) const;
  void show_menu(int index, const QPoint& global);
  // A programming command: runs only while the attendant may program.
  bool may_program();
  void dial(const std::string& key_string);

  StatusKind kind_;
  shell::Session& session_;
  StatusWindowSettings settings_;
  StatusWindowHooks hooks_;
  CDLOGrid* grid_;
  int columns_ = 0;
};

// Opens and closes the two status windows for the main window: the View
// commands, reopening after a download from "LastActiveWindow" of
// "DLO Frame", and saving it when the data windows close.
class StatusWindows final : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kFrameSection = "DLO Frame";
  static constexpr const char* kFontName = "DLOButton";
  static constexpr int kStationBit = 2;
  static constexpr int kTrunkBit = 4;

  explicit StatusWindows(shell::CMainFrame& frame);
  ~StatusWindows() override;

  // Opens the window of `kind`, or activates it when open.
  CDLOFrame* open(StatusKind kind);
  CDLOFrame* window(StatusKind kind) const;
  void set_hooks(StatusWindowHooks hooks) { hooks_ = std::move(hooks); }

 private:
  void reopen();
  void save(bool download_finished);

  shell::CMainFrame& frame_;
  StatusWindowHooks hooks_;
  std::array<QPointer<CDLOFrame>, 2> windows_;
};

}  // namespace orvel::status
