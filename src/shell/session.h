#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "directories/directory_file.h"
#include "directories/phone_book_db.h"
#include "directories/phone_number.h"
#include "keyset/keyset.h"
#include "link/dispatcher.h"
#include "link/key_string.h"
#include "link/message_builder.h"
#include "link/packet_link.h"
#include "link/trace.h"
#include "platform/deferred_notifier.h"
#include "platform/observer_list.h"
#include "platform/poster.h"
#include "platform/settings_store.h"
#include "platform/timer_service.h"
#include "platform/user_notifier.h"
#include "platform/wall_clock.h"
#include "programming/attendant_query.h"
#include "programming/zex_clock_request.h"
#include "shell/zex_console.h"
#include "status/call_operations.h"
#include "status/call_queue.h"
#include "status/lamp.h"
#include "status/station_database.h"
#include "status/station_table.h"
#include "status/trunk_database.h"
#include "status/trunk_table.h"
#include "texts/text_table.h"

namespace orvel::shell {

// What a window (or the monitor) is told about the session. Every call comes
// on the user-interface thread, after the session's own state has changed;
// an observer may read the session and act on it, but a modal box it wants
// to show for such an event goes through the posted path.
class SessionObserver {
 public:
  virtual ~SessionObserver() = default;
  // The log state, a port, the own station or the phase changed: enabling
  // and status texts follow. Also after every received packet.
  virtual void session_changed() {}
  // The download after log-on: its progress dialog opens, shows a message
  // key (empty: keep the text) and a percentage (negative: keep), and
  // closes again whether the download completed or not.
  virtual void download_started() {}
  virtual void download_progress(const std::string& /*text_key*/, int /*percent*/) {}
  virtual void download_ended() {}
  // The keyset display is blank again (a log-off).
  virtual void status_display_cleared() {}
  // An aborted download: remember which data windows are open, then close
  // them. A completed one: open again those remembered.
  virtual void data_windows_closing() {}
  virtual void download_completed() {}
  virtual void own_station_changed() {}
  virtual void ring(const link::RingEvent& /*event*/) {}
  virtual void echo_reply(const std::vector<std::uint8_t>& /*payload*/) {}
  // Before the log-off clean-up: end the open dialogs as if OK had been
  // chosen. True when any was ended; the clean-up then runs again later.
  virtual bool end_open_dialogs() { return false; }
  // The close asked for while logged on may go ahead now: the log-off is
  // complete (or timed out).
  virtual void session_closed() {}
};

// The services the session works with; all must outlive it.
struct SessionServices {
  platform::SettingsStore& store;
  platform::TimerService& timers;
  platform::UiPoster& poster;
  // Modal boxes: the operator's own commands. Whatever received bytes and
  // timers cause is posted through the same notifier instead.
  platform::UserNotifier& notifier;
  const platform::WallClock& clock;
  texts::Language& language;
};

struct SessionOptions {
  // The folder of the databases; created when missing. Empty: "Database"
  // in the current directory.
  std::string database_folder;
  // False: the live tables only, no database files (the monitor's --no-db).
  bool keep_databases = true;
};

// The console's session with the ZEX, in plain C++: the link (both ports),
// the message builder and the trace, the station and trunk tables with their
// databases, the attendant feature query, the log-on and download
// (ZexConsole) and the dispatcher. It receives the link's packets, carries
// out the port and log commands, runs the closing protocol (log off first,
// close after the answer or its time-out) and tells its observers.
//
// One for the whole program, built by main() before any window; the main
// window, the monitor and every later window take it by reference.
// User-interface thread only, except where the link says otherwise.
class Session final : public link::LinkReceiver, private ConsoleView {
 public:
  Session(SessionServices services, SessionOptions options = {});
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Start-up: the link (decoder, pacing), the database folder and the
  // databases (created when missing; a message when that fails). Nothing is
  // connected. False when the databases were wanted and are not available.
  bool initialise();

  void add_observer(SessionObserver* observer);
  void remove_observer(SessionObserver* observer);

  // ---- commands of the operator (they may ask or report modally) ----
  bool connect_main();  // true when the main port is open afterwards
  bool connect_sub();
  void disconnect_main();
  void disconnect_sub();
  // Opens the main port when needed and sends the log-on request.
  bool log_on();
  // Asks whether to log off, and sends the request on yes.
  void log_off();
  // The two date and time items of the programming menu. The date item
  // toggles the date format ("T*5") once the keyset has seen which one the
  // display uses, and until then asks the ZEX to show date and time; the
  // time item toggles the time format ("T*6").
  void date_format_command();
  void time_format_command();
  // A port that could not be opened or set: the message and the reason.
  void report_port_failure(const char* text_key, const link::PortError& error);

  // The closing protocol. True when the program may close now; false when
  // it is logged on: the log-off request is sent (once), and observers hear
  // session_closed() once the log-off completes or times out.
  bool request_close();
  bool closing_pending() const override { return closing_pending_; }
  // Last steps before the program ends: ports closed, timers stopped, the
  // databases' batches written.
  void shut_down();

  // ---- state ----
  bool is_logged_on() const { return console_.is_logged_on(); }
  bool can_program() const { return link::can_program(console_); }
  bool main_open() const { return link_.is_open(link::PacketLink::kMainPort); }
  bool sub_open() const { return link_.is_open(link::PacketLink::kSubPort); }
  bool databases_available() const { return station_db_ != nullptr && trunk_db_ != nullptr; }
  const std::string& database_folder() const { return database_folder_; }

  // ---- parts, for the windows ----
  link::PacketLink& packet_link() { return link_; }
  link::MessageBuilder& builder() { return builder_; }
  link::Trace& trace() { return trace_; }
  link::Dispatcher& dispatcher() { return dispatcher_; }
  ZexConsole& console() { return console_; }
  const ZexConsole& console() const { return console_; }
  status::StationTable& stations() { return stations_; }
  status::TrunkTable& trunks() { return trunks_; }
  status::StationDatabase* station_database() { return station_db_.get(); }
  status::TrunkDatabase* trunk_database() { return trunk_db_.get(); }
  programming::AttendantFeatureQuery& attendant() { return attendant_; }
  // The ZEX's clock asked for by the clock-setting dialog.
  programming::ZexClockRequest& zex_clock() { return zex_clock_; }
  // The calls waiting for the attendant, kept from log-on to log-off.
  status::CallQueue& call_queue() { return queue_; }
  // The attendant's call operations on stations (the status window's
  // clicks); the station table runs its operations through them.
  status::CallOperations& call_operations() { return call_operations_; }
  // The attendant keyset: its lamps and display, kept for the whole run.
  keyset::Keyset& keyset() { return keyset_; }
  // The speed bins kept in step with the ZEX (SpeedDB.mdb; usable() false
  // when the file could not be opened), and the private phone list
  // (PhoneDB.mdb; nothing when it could not be opened).
  directories::CPhoneBookDB& phone_book() { return phone_book_; }
  directories::DirectoryFile* phone_numbers() { return phone_numbers_.get(); }
  // Closes SpeedDB.mdb (`speed`) or PhoneDB.mdb so that another file can
  // take its place (an import), and opens it again afterwards: false, with
  // the message shown, when it cannot be opened. The windows over the file
  // must be closed first.
  void close_directory(bool speed);
  bool reopen_directory(bool speed);
  // The shared clocks of every blinking lamp.
  status::BlinkClocks& blink_clocks() { return blink_clocks_; }
  status::DiagnosticOptions& diagnostics() { return diagnostics_; }
  texts::Language& language() { return language_; }
  platform::SettingsStore& store() { return store_; }
  platform::TimerService& timers() { return timers_; }
  platform::UiPoster& poster() { return poster_; }
  platform::UserNotifier& notifier() { return notifier_; }
  // The posted path for boxes caused by received bytes and timers.
  platform::UserNotifier& notices() { return notices_; }

  // LinkReceiver: the link's deliveries, on the user-interface thread in
  // the order the frames arrived.
  void on_link_packet(std::vector<std::uint8_t> payload) override;
  void on_echo_reply(std::vector<std::uint8_t> payload) override;
  // A line that went away: the main port's takes the session with it
  // (logged off without waiting for the supervision, the device port
  // closed too); one message names the device. A later log-on opens the
  // device afresh.
  void on_line_lost(int port, const std::string& device) override;

 private:
  // ConsoleView: what ZexConsole shows, passed on to the observers.
  void open_progress() override;
  void close_progress() override;
  void progress(const std::string& text_key, int percent) override;
  void clear_status_display() override;
  void close_data_windows() override;
  void reopen_data_windows() override;
  void bring_to_front() override;
  void own_station_changed() override;
  void ring(const link::RingEvent& event) override;
  void zex_time(const link::ZexTime& time) override { zex_clock_.answer(time); }
  void speed_bin_range(int first, int last) override { phone_book_.set_range(first, last); }
  void speed_bins_trim() override { phone_book_.trim_to_range(); }
  void speed_bins_reset() override { phone_book_.reset(); }
  void finish_closing() override;
  bool end_open_dialogs() override;

  void open_databases();
  void open_directories();
  template <typename F>
  void notify(F&& f) {
    observers_.for_each(f);
  }

  platform::SettingsStore& store_;
  platform::TimerService& timers_;
  platform::UiPoster& poster_;
  platform::UserNotifier& notifier_;
  texts::Language& language_;
  SessionOptions options_;
  platform::DeferredNotifier notices_;

  status::DiagnosticOptions diagnostics_;  // switched by the developer test sheet
  link::Trace trace_;
  link::PacketLink link_;
  link::MessageBuilder builder_;
  status::StationTable stations_;
  status::TrunkTable trunks_;
  programming::AttendantFeatureQuery attendant_;
  programming::ZexClockRequest zex_clock_;
  status::CallQueue queue_;
  status::CallOperations call_operations_;
  status::BlinkClocks blink_clocks_;
  keyset::Keyset keyset_;
  directories::CPhoneBookDB phone_book_;
  std::unique_ptr<directories::DirectoryFile> phone_numbers_;
  ZexConsole console_;
  link::Dispatcher dispatcher_;
  std::unique_ptr<status::StationDatabase> station_db_;
  std::unique_ptr<status::TrunkDatabase> trunk_db_;
  std::string database_folder_;

  platform::ObserverList<SessionObserver> observers_;
  bool closing_pending_ = false;
  bool shut_down_ = false;
};

}  // namespace orvel::shell
