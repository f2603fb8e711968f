/*
 * Receives the dispatcher's system, admin, ring and own-station events, fills the station and
 * trunk tables, and answers each step of the download so that it can go on. Log-on opens the
 * progress view and starts the full download. Log-off closes the progress view and arms a clean-up
 * timer. When the timer fires, the clean-up is postponed while end_open_dialogs() returns true; it
 * then resets the view, aborts the download and shows the log-off text once. When all system info
 * has arrived, the console sends the status parameters, updates both tables, reopens the data
 * windows and enters the running phase.
 */
#include "shell/zex_console.h"

#include "texts/message_box.h"

namespace orvel::shell {

using platform::BoxStyle;
using platform::Buttons;
using platform::Icon;

namespace {
// One OK button with an exclamation icon, used for admin warnings and the log-off text.
constexpr BoxStyle kExclamation{Buttons::kOk, Icon::kExclamation};
}

ZexConsole::ZexConsole(platform::TimerService& timers, link::MessageBuilder& builder,
                       link::Trace& trace, texts::Language& language,
                       platform::UserNotifier& notices, status::StationTable& stations,
                       status::TrunkTable& trunks, programming::AttendantFeatureQuery& attendant,
                       ConsoleView& view)
    : TimerClient(timers),
      builder_(builder),
      trace_(trace),
      language_(language),
      notices_(notices),
      stations_(stations),
      trunks_(trunks),
      attendant_(attendant),
      view_(view),
      supervisor_(timers, builder, trace, language, notices, *this),
      download_(timers, builder, trace, *this, *this) {
  // Both tables report progress to this console. The destructor clears the pointer so they never
  // call a destroyed object.
  stations_.set_progress(this);
  trunks_.set_progress(this);
}

ZexConsole::~ZexConsole() {
  stations_.set_progress(nullptr);
  trunks_.set_progress(nullptr);
}

// The dispatcher routes nothing here until attach runs. Stations, trunks and attendant queries go
// to their own handlers.
void ZexConsole::attach(link::Dispatcher& dispatcher) {
  dispatcher.set_system_events(this);
  dispatcher.set_admin_events(this);
  dispatcher.set_ring_events(this);
  dispatcher.set_own_station_events(this);
  dispatcher.set_station_handler(&stations_);
  dispatcher.set_trunk_handler(&trunks_);
  dispatcher.set_attendant_handler(&attendant_);
}

void ZexConsole::zex_version(std::uint32_t version) {
  supervisor_.set_zex_version(version);
  // The version is answered without an awaits check, unlike the counts.
  download_.answer(kDlVersion);
}

void ZexConsole::station_count(int count) {
  // A ZEX without stations has nothing to attend: log off again.
  if (count == 0) {
    builder_.log_off_req();
    return;
  }
  // A count that arrives while this step is not awaited is ignored, so the table is not resized
  // outside the download.
  if (!download_.awaits(kDlStationCount)) return;
  stations_.resize(count);
  download_.answer(kDlStationCount);
}

void ZexConsole::trunk_count(int count) {
  if (!download_.awaits(kDlTrunkCount)) return;
  trunks_.resize(count);
  download_.answer(kDlTrunkCount);
}

void ZexConsole::trunk_base_numbers(std::uint16_t access_base, int access_count,
                                    std::uint16_t retrieve_base, int retrieve_count) {
  trunks_.apply_base_numbers(access_base, access_count, retrieve_base, retrieve_count);
  download_.answer(kDlBaseNumbers);
}

void ZexConsole::my_id(int station) {
  if (!download_.awaits(kDlOwnStation)) return;
  own_station_ = station;
  // The restart request for the own station is sent before the step is answered.
  builder_.sctl_restart_ext(station);
  view_.own_station_changed();
  download_.answer(kDlOwnStation);
}

void ZexConsole::long_version(const std::string& text) {
  long_version_ = text;
  view_.own_station_changed();
  download_.answer(kDlLongVersion);
}

void ZexConsole::co_name_count(int count) {
  trunks_.resize_co_names(count);
  download_.answer(kDlCoNameCount);
}

void ZexConsole::paging_zones(int count) {
  paging_zones_ = count;
  download_.answer(kDlPagingZones);
}

void ZexConsole::speed_bin_range(int first, int last) {
  speed_first_ = first;
  speed_last_ = last;
  view_.speed_bin_range(first, last);
  download_.answer(kDlSpeedBinRange);
}

void ZexConsole::admin_result(int result) {
  // Only results 2, 4 and 5 raise a warning; any other result passes silently.
  const char* key = result == 2   ? "#:admin_disable"
                    : result == 4 ? "#:admin_fail"
                    : result == 5 ? "#:admin_invalid_stano"
                                  : nullptr;
  if (key) texts::message_box(notices_, language_, key, "#:warning_title", kExclamation);
}

void ZexConsole::own_station_state(std::uint8_t state, std::uint8_t value) {
  (void)value;
  const std::uint8_t old = own_state_;
  own_state_ = state;
  // The attendant's keyset left idle (a call for the operator): show the
  // console.
  if (old == link::STEXT_IDLE && state != link::STEXT_IDLE) view_.bring_to_front();
  // The state goes into the station table only once my_id has set a station number (>= 0).
  if (own_station_ >= 0) stations_.report_state(own_station_, state);
}

void ZexConsole::logged_on() {
  if (is_running(kCleanupTimer)) {
    // Logged on again before the clean-up of the last log-off ran (a log-on
    // right after the line came back): it runs now, or it would end the
    // download of this log-on 300 ms into it and leave the console logged
    // on without its system information.
    kill(kCleanupTimer);
    view_.end_open_dialogs();
    clean_up_log_off();
  }
  trace_.trace_general("Log On");
  view_.open_progress();
  phase_ = Phase::kDownloading;
  download_.start_download(kDlAll);
}

void ZexConsole::logged_off(const std::string& text_key) {
  view_.close_progress();
  logoff_text_ = text_key;
  // The progress view closes at once, while the clean-up waits kCleanupMs.
  start(kCleanupTimer, kCleanupMs);
}

// The timer is stopped at every firing, and a firing of any other timer id does nothing more.
void ZexConsole::on_timer(int id) {
  kill(id);
  if (id != kCleanupTimer) return;
  if (view_.end_open_dialogs()) {
    start(kCleanupTimer, kCleanupMs);
    return;
  }
  clean_up_log_off();
}

void ZexConsole::clean_up_log_off() {
  trace_.trace_general("Log Off");
  phase_ = Phase::kLoggedOff;
  view_.speed_bins_reset();
  view_.clear_status_display();
  // abort_download returns false when a close is pending. The close is then finished and no
  // log-off message is shown.
  if (!abort_download()) return;  // the program is closing
  if (!logoff_text_.empty()) {
    // The key is moved out and cleared so that the message is shown once per log-off.
    const std::string key = std::move(logoff_text_);
    logoff_text_.clear();
    texts::message_box(notices_, language_, key, "#:log_off_title", kExclamation);
  }
}

bool ZexConsole::abort_download() {
  download_.abort();
  if (view_.closing_pending()) {
    view_.finish_closing();
    return false;
  }
  view_.close_data_windows();
  short_version_.clear();
  long_version_.clear();
  return true;
}

// The download is aborted first, so the data windows close before the deferred box appears.
void ZexConsole::download_failed() {
  abort_download();
  texts::message_box(notices_, language_, "#:sysinfo_no_response", "#:critical_error",
                     platform::kDeferredBox);
}

// Stops this console's timers, the supervisor's timers and the download, all without any clean-up
// of the view.
void ZexConsole::stop() {
  kill_all();
  supervisor_.kill_all();
  download_.abort();
}

void ZexConsole::all_system_info_received() {
  trace_.trace_general("All system info received");
  builder_.zexpara_statusclear();
  builder_.zexpara_statustime(3, 1, 20);
  stations_.update_database();
  trunks_.update_database();
  view_.speed_bins_trim();
  // The data windows reopen before the phase becomes kRunning.
  view_.reopen_data_windows();
  phase_ = Phase::kRunning;
}

}  // namespace orvel::shell
