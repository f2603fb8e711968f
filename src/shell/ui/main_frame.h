#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "settings/window_placement.h"
#include "shell/dialog_registry.h"
#include "shell/frame_commands.h"
#include "shell/session.h"
#include "shell/ui/log_status_dialog.h"
#include "texts/text_table.h"

class QAction;
class QDialog;
class QLabel;
class QLineEdit;
class QDockWidget;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace orvel::shell {

struct FrameOptions {
  // The system-wide data folder (the language file's second place), where
  // the user guide is looked for after the current directory. Empty: the
  // one the language file uses.
  std::string data_dir;
};

// The console's main window: menus, toolbar, status bar and the LCD screen
// bar around the area of the child windows, and the open-window table. It
// shows the session it is given (which must outlive it) and passes the menu
// commands to it; it closes only once the session lets it (after a log-off).
class CMainFrame final : public QMainWindow,
                         public SessionObserver,
                         private keyset::KeysetObserver {
  Q_OBJECT

 public:
  static constexpr const char* kPlacementSection = "MainFrame";

  explicit CMainFrame(Session& session, FrameOptions options = {}, QWidget* parent = nullptr);
  ~CMainFrame() override;
  // Restores the placement saved at the last exit and shows the window, or
  // shows it maximised when none was saved.
  void show_with_saved_placement();

  // Translates the title, menus, bars and every open window again.
  void retranslate();
  // Sets, stores and shows a language mode (the language dialog's OK).
  void apply_language(int mode);

  // Commands (the menu's, callable directly).
  void run_command(Command command);
  bool connect_main();  // true when the main port is open afterwards
  bool connect_sub();
  void disconnect_main();
  void disconnect_sub();
  void main_port_settings();
  void sub_port_settings();
  void log_on();
  void log_off();
  void show_language_dialog();
  void show_about();
  void show_help();
  void open_test_sheet();

  // A window or feature of later work makes its command available.
  void set_command_handler(Command command, std::function<void()> handler);
  // The open-window table: the child window of a slot (nullptr: closed).
  void set_window(WindowSlot slot, QMdiSubWindow* window);
  QMdiSubWindow* window(WindowSlot slot) const;
  // True while the frame closes the data windows itself: they close without
  // asking.
  bool closing_data_windows() const { return closing_data_windows_; }
  // True from the completed download until the data windows close.
  bool download_finished() const { return download_finished_; }
  // Modeless or modal dialogs that a log-off must end first.
  void register_dialog(QDialog* dialog);
  // Opens the developer test sheet (set by the program).
  void set_test_sheet_factory(std::function<QWidget*(CMainFrame&)> factory) {
    test_sheet_factory_ = std::move(factory);
  }
  // The three lines of the LCD screen bar (0..2), written by the keyset.
  void set_lcd_line(int line, const QString& text);
  QString lcd_line(int line) const;

  // Recomputes the enabling and check marks of every command and the panes
  // of the status bar.
  void update_commands();
  FrameState frame_state() const;

  QAction* action(Command command) const { return actions_[static_cast<int>(command)]; }
  QMenu* menu(FrameMenu menu) const { return menus_[static_cast<int>(menu)]; }
  QMdiArea* mdi_area() const { return mdi_; }
  QToolBar* tool_bar() const { return toolbar_; }
  QDockWidget* lcd_bar() const { return lcd_dock_; }
  CLogStatusDialog* progress_dialog() const { return progress_; }
  // The speed bins' initialisation asked for again (the speed-bin window's
  // re-initialisation): the progress dialog's speed-bin group, ready to
  // start. Nothing while logged off or while one runs.
  void open_speed_bin_initialisation();
  const settings::DefaultRects& default_rects() const { return default_rects_; }

  Session& session() { return session_; }
  DialogRegistry& dialogs() { return dialogs_; }

  // SessionObserver.
  void session_changed() override { update_commands(); }
  void download_started() override;
  void download_ended() override;
  void download_progress(const std::string& text_key, int percent) override;
  void status_display_cleared() override;
  void data_windows_closing() override;
  void download_completed() override;
  void close_data_windows();
  void own_station_changed() override;
  void echo_reply(const std::vector<std::uint8_t>& payload) override;
  bool end_open_dialogs() override;
  void session_closed() override;

 signals:
  // The download after log-on completed: the data windows reopen.
  void downloadCompleted();
  // The data windows are about to close (a log-off, an aborted download, the
  // program's end): each remembers whether it was open. `download_finished`
  // is false while the download had not completed.
  void dataWindowsClosing(bool download_finished);
  // An echo reply arrived (for the developer test sheet).
  void echoReplyReceived(const QByteArray& payload);
  // The language changed: open windows translate themselves again.
  void languageChanged();
  // The window closed for good (after any log-off).
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_menus();
  void build_tool_bar();
  void build_status_bar();
  void build_lcd_bar();
  // The LCD screen bar shows the keyset's display; the date and time items
  // follow the formats it has seen.
  void keyset_display_changed() override;
  void update_format_items();
  void post_title_update();
  void update_title();
  void arrange_icons();
  void teardown();

  Session& session_;
  platform::SettingsStore& store_;
  platform::UserNotifier& notifier_;
  texts::Language& language_;
  FrameOptions options_;

  DialogRegistry dialogs_;
  settings::DefaultRects default_rects_;
  std::array<QAction*, kCommandCount> actions_{};
  std::array<QMenu*, kFrameMenuCount> menus_{};
  std::array<std::function<void()>, kCommandCount> handlers_{};
  std::array<QPointer<QMdiSubWindow>, kSlotCount> windows_{};
  QMdiArea* mdi_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  QDockWidget* lcd_dock_ = nullptr;
  std::array<QLineEdit*, 3> lcd_lines_{};
  std::array<QLabel*, 4> panes_{};
  QPointer<CLogStatusDialog> progress_;
  QPointer<QWidget> help_;
  QPointer<QWidget> test_sheet_;
  std::function<QWidget*(CMainFrame&)> test_sheet_factory_;
  bool finishing_ = false;
  bool closing_data_windows_ = false;
  bool download_finished_ = false;
  bool torn_down_ = false;
  // Tasks posted to the user-interface thread do nothing once the window
  // is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace orvel::shell
