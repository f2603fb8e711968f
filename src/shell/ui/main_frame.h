#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/dispatcher.h"
#include "link/message_builder.h"
#include "link/packet_link.h"
#include "link/trace.h"
#include "platform/poster.h"
#include "platform/settings_store.h"
#include "platform/timer_service.h"
#include "platform/user_notifier.h"
#include "platform/wall_clock.h"
#include "programming/attendant_query.h"
#include "settings/window_placement.h"
#include "shell/dialog_registry.h"
#include "shell/frame_commands.h"
#include "shell/ui/log_status_dialog.h"
#include "shell/text_table.h"
#include "shell/zex_console.h"
#include "status/station_database.h"
#include "status/station_table.h"
#include "status/trunk_database.h"
#include "status/trunk_table.h"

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


// The services the main window works with; all must outlive it. The program
// passes the Qt ones, tests their fakes.
struct FrameServices {
  platform::SettingsStore& store;
  platform::TimerService& timers;
  platform::UiPoster& poster;
  platform::UserNotifier& notifier;
  const platform::WallClock& clock;
  Language& language;
};

struct FrameOptions {
  // The folder of the databases; created when missing. Empty: "Database"
  // in the current directory.
  std::string database_folder;
  // The system-wide data folder (the language file's second place), where
  // the user guide is looked for after the current directory. Empty: the
  // one the language file uses.
  std::string data_dir;
};

// The console's main window: menus, toolbar, status bar and the LCD screen
// bar around the area of the child windows. It owns the link to the ZEX
// (both ports), the session (ZexConsole with the station and trunk tables),
// the databases and the progress dialog, carries out the port and log
// commands, and closes only after a log-off.
class CMainFrame final : public QMainWindow,
                         public ConsoleView,
                         public link::LinkReceiver {
  Q_OBJECT

 public:
  static constexpr const char* kPlacementSection = "MainFrame";

  explicit CMainFrame(FrameServices services, FrameOptions options = {},
                      QWidget* parent = nullptr);
  ~CMainFrame() override;

  // Start-up after construction: the link (decoder, pacing), the database
  // folder and the databases (created when missing, with a message when
  // that fails). Nothing is connected.
  void initialise();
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
  const settings::DefaultRects& default_rects() const { return default_rects_; }

  link::PacketLink& packet_link() { return link_; }
  link::MessageBuilder& builder() { return builder_; }
  link::Trace& trace() { return trace_; }
  link::Dispatcher& dispatcher() { return dispatcher_; }
  ZexConsole& console() { return console_; }
  status::StationTable& stations() { return stations_; }
  status::TrunkTable& trunks() { return trunks_; }
  DialogRegistry& dialogs() { return dialogs_; }
  status::DiagnosticOptions& diagnostics() { return diagnostics_; }
  bool databases_available() const { return station_db_ != nullptr; }

  // ConsoleView.
  void open_progress() override;
  void close_progress() override;
  void progress(const std::string& text_key, int percent) override;
  void clear_status_display() override;
  void close_data_windows() override;
  void reopen_data_windows() override;
  void bring_to_front() override;
  void own_station_changed() override;
  void ring(const link::RingEvent& event) override;
  bool closing_pending() const override { return closing_pending_; }
  void finish_closing() override;
  bool end_open_dialogs() override;

  // LinkReceiver: the link's deliveries, on the user-interface thread in
  // the order the frames arrived.
  void on_link_packet(std::vector<std::uint8_t> payload) override;
  void on_echo_reply(std::vector<std::uint8_t> payload) override;

 signals:
  // The download after log-on completed: the data windows reopen.
  void downloadCompleted();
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
  void open_databases();
  void post_title_update();
  void update_title();
  void show_port_failure(const char* text_key, const link::PortError& error);
  void arrange_icons();
  void teardown();

  platform::SettingsStore& store_;
  platform::TimerService& timers_;
  platform::UiPoster& poster_;
  platform::UserNotifier& notifier_;
  Language& language_;
  FrameOptions options_;

  // The session, wired as the headless monitor wires it.
  status::DiagnosticOptions diagnostics_;  // switched by the developer test sheet
  link::Trace trace_;
  link::PacketLink link_;
  link::MessageBuilder builder_;
  status::StationTable stations_;
  status::TrunkTable trunks_;
  programming::AttendantFeatureQuery attendant_;
  ZexConsole console_;
  link::Dispatcher dispatcher_;
  std::unique_ptr<status::StationDatabase> station_db_;
  std::unique_ptr<status::TrunkDatabase> trunk_db_;
  std::string database_folder_;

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
  bool closing_pending_ = false;
  bool finishing_ = false;
  bool torn_down_ = false;
  // Tasks posted to the user-interface thread do nothing once the window
  // is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace orvel::shell
