/*
 * Owns and wires the console's parts: the packet link, the message builder, the station and trunk
 * tables, the queue, the keyset, the phone book and the console with its dispatcher. After
 * construction, initialise() starts the link and, when databases are kept, opens the database
 * folder, the two table databases and the two directory files. Packets from the link go to the
 * dispatcher, and observers then hear session_changed(). Commands from the menus open and close
 * the ports and send log-on, log-off and key strings through the builder. Closing runs
 * request_close(), then the log-off answer or timeout, then finish_closing(), which tells
 * observers session_closed().
 */
#include "shell/session.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "link/key_string.h"
#include "texts/message_box.h"

namespace orvel::shell {
namespace {

constexpr platform::BoxStyle kExclamation{platform::Buttons::kOk, platform::Icon::kExclamation};
constexpr platform::BoxStyle kStop{platform::Buttons::kOk, platform::Icon::kStop};
constexpr platform::BoxStyle kYesNoQuestion{platform::Buttons::kYesNo, platform::Icon::kQuestion};

// The lambda captures the language by reference, so the Language must outlive every translator
// handed out. Each call builds a fresh TextTable.
status::Translator translator(texts::Language& language) {
  return [&language](std::string_view key) { return texts::TextTable(language).tr(key); };
}

}  // namespace

Session::Session(SessionServices services, SessionOptions options)
    : store_(services.store),
      timers_(services.timers),
      poster_(services.poster),
      notifier_(services.notifier),
      language_(services.language),
      options_(std::move(options)),
      notices_(services.notifier, services.poster),
      trace_(services.poster),
      link_(services.store, services.timers, services.poster, notices_),
      builder_(link_, trace_),
      stations_(status::TableServices{builder_, trace_, services.clock, notices_,
                                      translator(services.language), &diagnostics_}),
      trunks_(status::TableServices{builder_, trace_, services.clock, notices_,
                                    translator(services.language), &diagnostics_},
              stations_),
      attendant_(builder_, trace_),
      zex_clock_(services.timers, builder_),
      queue_(status::CallQueueServices{builder_, trace_, services.timers, stations_, trunks_}),
      call_operations_(status::CallOperationServices{builder_, stations_, console_}),
      blink_clocks_(services.timers),
      keyset_(services.timers, builder_, trace_),
      phone_book_(services.timers, builder_, trace_, services.language, notices_),
      console_(services.timers, builder_, trace_, services.language, notices_, stations_, trunks_,
               attendant_, *this),
      dispatcher_(console_, trace_) {
  // These links between the members are set after the initialiser list, once every member exists.
  stations_.set_trunk_table(&trunks_);
  stations_.set_call_operations(&call_operations_);
  trunks_.set_queue_notices(&queue_);
  console_.attach(dispatcher_);
  dispatcher_.set_keyset_handler(&keyset_);
  dispatcher_.set_speed_bin_events(&phone_book_);
  // The receiver is set last, so deliveries only start once all parts are wired.
  link_.set_receiver(this);
  // Without kept databases, the tables run in memory only.
  if (!options_.keep_databases) {
    stations_.set_without_database();
    trunks_.set_without_database();
  }
}

Session::~Session() {
  // No reader thread may deliver into a half-destroyed session.
  link_.set_receiver(nullptr);
  link_.close(link::PacketLink::kSubPort);
  link_.close(link::PacketLink::kMainPort);
  // The tables drop their database pointers here, before station_db_ and trunk_db_ are destroyed.
  stations_.set_database(nullptr);
  trunks_.set_database(nullptr);
}

// This returns true when no databases are wanted. Otherwise the result depends on
// databases_available().
bool Session::initialise() {
  link_.initialise();
  if (options_.keep_databases) open_databases();
  return !options_.keep_databases || databases_available();
}

void Session::open_databases() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // If current_path() fails, it yields an empty path, and the folder becomes the relative
  // "Database".
  database_folder_ = options_.database_folder.empty() ? (fs::current_path(ec) / "Database").string()
                                                      : options_.database_folder;
  // The error is cleared so that any error reported below comes from create_directories() alone.
  ec.clear();
  fs::create_directories(database_folder_, ec);
  std::error_code dir_ec;
  if (!fs::is_directory(database_folder_, dir_ec)) {
    // Said once, with the folder and the reason; the live tables and
    // windows still work, only nothing is stored.
    const texts::TextTable table(language_);
    const std::string why =
        ec ? ec.message() : std::make_error_code(std::errc::not_a_directory).message();
    notifier_.message_box(
        table.tr("#:database_folder_fail") + "\n\n" + database_folder_ + "\n" + why,
        table.tr(status::kDatabaseErrorCaption), kStop);
    stations_.set_without_database();
    trunks_.set_without_database();
    return;
  }
  const status::Translator translate = translator(language_);
  station_db_ =
      std::make_unique<status::StationDatabase>(database_folder_, timers_, notices_, translate);
  // Each database is handled on its own. A failed create resets the pointer, so set_database()
  // receives null and that table runs without storage while the other keeps its own.
  if (!station_db_->create_if_missing()) {
    texts::message_box(notifier_, language_, status::StationDatabase::kCannotCreateKey,
                       status::kDatabaseErrorCaption, kStop);
    station_db_.reset();
  }
  stations_.set_database(station_db_.get());
  trunk_db_ =
      std::make_unique<status::TrunkDatabase>(database_folder_, timers_, notices_, translate);
  if (!trunk_db_->create_if_missing()) {
    texts::message_box(notifier_, language_, status::TrunkDatabase::kCannotCreateKey,
                       status::kDatabaseErrorCaption, kStop);
    trunk_db_.reset();
  }
  trunks_.set_database(trunk_db_.get());
  // The directory files are opened only when the folder exists, after both table databases.
  open_directories();
}

void Session::open_directories() {
  // Each file sorts by the locale it was made with; a new one gets the
  // user's. A file that cannot be used leaves its features unusable until
  // the next start, and the other file works on.
  const std::string locale = platform::sqlite::Database::user_locale();
  std::string error;
  auto speed = directories::open_speed_database(database_folder_, locale, error);
  if (!speed) {
    const texts::TextTable table(language_);
    notifier_.message_box(table.tr(directories::kCannotCreateSpeedDbKey) + "\n\n" + error,
                          table.tr(directories::kSpeedDbCaption), kStop);
  }
  // The file is attached even when it is null, so the phone book holds no file after a failure.
  phone_book_.attach(std::move(speed));
  error.clear();
  phone_numbers_ = directories::open_phone_database(database_folder_, locale, error);
  if (!phone_numbers_) {
    const texts::TextTable table(language_);
    notifier_.message_box(table.tr(directories::kCannotCreatePhoneDbKey) + "\n\n" + error,
                          table.tr(directories::kSpeedDbCaption), kStop);
  }
}

// true means the speed-bin file held by the phone book, and false means the phone-number file.
void Session::close_directory(bool speed) {
  if (speed) {
    phone_book_.attach(nullptr);
  } else {
    phone_numbers_.reset();
  }
}

// This returns whether the file opened. On failure the speed-bin case still attaches null, which
// leaves the phone book with no file.
bool Session::reopen_directory(bool speed) {
  const std::string locale = platform::sqlite::Database::user_locale();
  std::string error;
  const texts::TextTable table(language_);
  if (speed) {
    auto file = directories::open_speed_database(database_folder_, locale, error);
    const bool ok = file != nullptr;
    if (!ok) {
      notifier_.message_box(table.tr(directories::kCannotCreateSpeedDbKey) + "\n\n" + error,
                            table.tr(directories::kSpeedDbCaption), kStop);
    }
    phone_book_.attach(std::move(file));
    return ok;
  }
  phone_numbers_ = directories::open_phone_database(database_folder_, locale, error);
  if (!phone_numbers_) {
    notifier_.message_box(table.tr(directories::kCannotCreatePhoneDbKey) + "\n\n" + error,
                          table.tr(directories::kSpeedDbCaption), kStop);
  }
  return phone_numbers_ != nullptr;
}

// ---- observers ----

void Session::add_observer(SessionObserver* observer) { observers_.add(observer); }

// An observer removed while the others are told (a window that closes in
// reaction) is not told any more.
void Session::remove_observer(SessionObserver* observer) { observers_.remove(observer); }

// ---- commands ----

void Session::report_port_failure(const char* text_key, const link::PortError& error) {
  // The port's own error text is appended only when the error reports a failure.
  const texts::TextTable table(language_);
  std::string text = table.tr(text_key);
  if (error.failed()) text += "\n\n" + error.text(table.tr(error.key));
  notifier_.message_box(text, table.tr("#:comport_info"), kExclamation);
}

bool Session::connect_main() {
  // Observers are told before the failure box, so menus and status show the current port state
  // even when the open failed.
  if (main_open()) return true;
  const bool opened = link_.open(link::PacketLink::kMainPort);
  notify([](SessionObserver& o) { o.session_changed(); });
  if (!opened) {
    report_port_failure("#:comport_connect_fail", link_.main_port().last_failure());
    return false;
  }
  const std::string note = link_.main_port().last_note();
  if (!note.empty()) trace_.trace_text(link::kTraceGeneral, note);
  return true;
}

bool Session::connect_sub() {
  // The sub port is opened only when the main port is open. A main failure has already been
  // reported by connect_main().
  if (!connect_main()) return false;
  if (sub_open()) return true;
  const bool opened = link_.open(link::PacketLink::kSubPort);
  notify([](SessionObserver& o) { o.session_changed(); });
  if (!opened) {
    report_port_failure("#:comport_connect_fail", link_.sub_port().last_failure());
    return false;
  }
  return true;
}

void Session::disconnect_main() {
  if (!main_open()) return;
  // Without a line there is no session: logged off at once, without a
  // message (the clean-up follows 300 ms later).
  console_.supervisor().set_log_state(0, "");
  // Both ports close, because the sub port is not kept without the main line.
  link_.close(link::PacketLink::kMainPort);
  link_.close(link::PacketLink::kSubPort);
  notify([](SessionObserver& o) { o.session_changed(); });
}

void Session::disconnect_sub() {
  link_.close(link::PacketLink::kSubPort);
  notify([](SessionObserver& o) { o.session_changed(); });
}

bool Session::log_on() {
  if (is_logged_on()) return true;
  if (!connect_main()) return false;
  // true means that the log-on request went out, not that the attendant is logged on. The answer
  // arrives through the dispatcher and the supervisor.
  builder_.log_command();
  notify([](SessionObserver& o) { o.session_changed(); });
  return true;
}

void Session::log_off() {
  if (!is_logged_on()) return;
  // Any answer other than Yes leaves the session logged on and sends nothing.
  if (texts::message_box(notifier_, language_, "#:Exit_to_logoff", "#:log_off_title",
                         kYesNoQuestion) != platform::Answer::kYes) {
    return;
  }
  builder_.log_off_req();
}

void Session::date_format_command() {
  // While the display's date format is still unknown, the LCD day and time are asked for instead
  // of sending "T*5".
  if (keyset_.display().date_format() == keyset::kFormatUnknown) {
    builder_.sctl_lcd_daytime();
  } else {
    builder_.send_key_string("T*5");
  }
}

void Session::time_format_command() { builder_.send_key_string("T*6"); }

// ---- closing ----

bool Session::request_close() {
  // While logged on, this returns false. A second call while the log-off is pending sends no
  // second request.
  if (!is_logged_on()) return true;
  // Log off first; the log-off clean-up lets the program close once the ZEX
  // has answered or its time is up.
  if (!closing_pending_) {
    closing_pending_ = true;
    builder_.log_off_req();
  }
  return false;
}

void Session::finish_closing() {
  closing_pending_ = false;
  notify([](SessionObserver& o) { o.session_closed(); });
}

void Session::shut_down() {
  // shut_down() runs once. Later calls return at once.
  if (shut_down_) return;
  shut_down_ = true;
  disconnect_main();
  link_.close(link::PacketLink::kSubPort);
  console_.stop();
  if (station_db_) station_db_->flush();
  if (trunk_db_) trunk_db_->flush();
}

// ---- deliveries of the link ----

void Session::on_link_packet(std::vector<std::uint8_t> payload) {
  dispatcher_.dispatch(payload);
  // A refused log-off (the wait ended, still logged on) cancels a pending
  // close: the program must not end at some later, unrelated log-off.
  if (closing_pending_ && is_logged_on() && !console_.supervisor().waiting_for_log_off()) {
    closing_pending_ = false;
  }
  notify([](SessionObserver& o) { o.session_changed(); });
}

void Session::on_line_lost(int port, const std::string& device) {
  const bool main = port == link::PacketLink::kMainPort;
  trace_.trace(link::kTraceGeneral, "Line lost: %s", device.c_str());
  if (main) {
    // The supervision would only find out seconds later, and then say the
    // ZEX did not answer: the session ends now, quietly, and the message
    // below says why.
    console_.supervisor().set_log_state(0, "");
    link_.close(link::PacketLink::kSubPort);
  }
  const texts::TextTable table(language_);
  std::string text = table.tr(main ? "#:comport_line_lost" : "#:comport_sub_line_lost");
  // Only the first "%1" is replaced by the device name.
  if (const auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, device);
  notices_.message_box(text, table.tr("#:comport_info"), kExclamation);
  notify([](SessionObserver& o) { o.session_changed(); });
}

void Session::on_echo_reply(std::vector<std::uint8_t> payload) {
  trace_.trace_text(link::kTraceGeneral,
                    "Echo reply: " + std::string(payload.begin(), payload.end()));
  // The payload is captured by reference and lives until notify() returns.
  notify([&](SessionObserver& o) { o.echo_reply(payload); });
}

// ---- ConsoleView ----

void Session::open_progress() {
  // Observers hear download_started() before session_changed(), while reopen_data_windows() uses
  // the reverse order.
  notify([](SessionObserver& o) { o.download_started(); });
  notify([](SessionObserver& o) { o.session_changed(); });
}

void Session::close_progress() {
  notify([](SessionObserver& o) { o.download_ended(); });
  notify([](SessionObserver& o) { o.session_changed(); });
}

void Session::progress(const std::string& text_key, int percent) {
  notify([&](SessionObserver& o) { o.download_progress(text_key, percent); });
}

void Session::clear_status_display() {
  keyset_.clear_display();
  notify([](SessionObserver& o) { o.status_display_cleared(); });
  notify([](SessionObserver& o) { o.session_changed(); });
}

void Session::close_data_windows() {
  // The call queue is emptied before the windows are told to close.
  queue_.clear();
  notify([](SessionObserver& o) { o.data_windows_closing(); });
  notify([](SessionObserver& o) { o.session_changed(); });
}

void Session::reopen_data_windows() {
  notify([](SessionObserver& o) { o.session_changed(); });
  notify([](SessionObserver& o) { o.download_completed(); });
}

// Raising the window is no modal box: it is done at once.
void Session::bring_to_front() { notifier_.bring_to_front(); }

void Session::own_station_changed() {
  notify([](SessionObserver& o) { o.own_station_changed(); });
}

void Session::ring(const link::RingEvent& event) {
  queue_.ring(event);
  notify([&](SessionObserver& o) { o.ring(event); });
}

bool Session::end_open_dialogs() {
  bool ended = false;
  // The observer is called before the "||", so every observer is asked even after one has already
  // ended a dialog.
  notify([&](SessionObserver& o) { ended = o.end_open_dialogs() || ended; });
  return ended;
}

}  // namespace orvel::shell
