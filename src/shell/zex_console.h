#pragma once

#include <cstdint>
#include <string>

#include "link/console_state.h"
#include "link/dispatcher.h"
#include "link/message_builder.h"
#include "link/trace.h"
#include "platform/timer_service.h"
#include "programming/attendant_query.h"
#include "shell/download_controller.h"
#include "shell/logon_supervisor.h"
#include "status/station_table.h"
#include "status/table_events.h"
#include "status/trunk_table.h"
#include "texts/text_table.h"

namespace orvel::shell {

// What the console shows of its session: the main window, or the monitor's
// standard output. User-interface thread only.
class ConsoleView {
 public:
  virtual ~ConsoleView() = default;
  // The progress dialog of the download.
  virtual void open_progress() = 0;
  virtual void close_progress() = 0;
  // A message key (empty: keep the text) and a percentage (negative: keep).
  virtual void progress(const std::string& text_key, int percent) = 0;
  // The three status texts of the main window (the keyset display).
  virtual void clear_status_display() = 0;
  // Record which data windows are open, then close them (an aborted
  // download), or open again those recorded (a completed one).
  virtual void close_data_windows() = 0;
  virtual void reopen_data_windows() = 0;
  virtual void bring_to_front() = 0;
  // The own station is known or changed: the keyset and the title follow.
  virtual void own_station_changed() = 0;
  virtual void ring(const link::RingEvent& event) = 0;
  // The ZEX told its clock (SYSI_ZexTime).
  virtual void zex_time(const link::ZexTime& /*time*/) {}
  // The speed-bin synchronisation's steps: the ZEX's range of system speed
  // bins, the end of the system information (bins beyond the range go),
  // and the log-off (not in step any more).
  virtual void speed_bin_range(int /*first*/, int /*last*/) {}
  virtual void speed_bins_trim() {}
  virtual void speed_bins_reset() {}
  // The program is waiting for the log-off to complete before it closes.
  virtual bool closing_pending() const = 0;
  virtual void finish_closing() = 0;
  // Before the log-off clean-up: ends the open dialogs (a modal one and the
  // registered modeless ones) as if OK had been chosen. True when any was
  // ended; the clean-up then runs again 300 ms later.
  virtual bool end_open_dialogs() { return false; }
};

// The phases of the session.
enum class Phase { kLoggedOff = 0, kDownloading = 1, kRunning = 2 };

// The console's session with the ZEX: log state and supervision, the
// download of system information into the station and trunk tables, the
// own station, and the reactions to every message the dispatcher handles
// itself. One for the whole program; user-interface thread only.
class ZexConsole final : public link::LogOnEvents,
                         public link::SystemEvents,
                         public link::AdminEvents,
                         public link::RingEvents,
                         public link::OwnStationEvents,
                         public link::ConsoleState,
                         private LogListener,
                         private DownloadListener,
                         private DownloadTables,
                         private status::DownloadProgress,
                         private platform::TimerClient {
 public:
  static constexpr int kCleanupMs = 300;
  static constexpr int kCleanupTimer = 7;  // the log-off clean-up's trace label

  // What received bytes and timers make it say goes to `notices` (posted).
  ZexConsole(platform::TimerService& timers, link::MessageBuilder& builder, link::Trace& trace,
             texts::Language& language, platform::UserNotifier& notices,
             status::StationTable& stations, status::TrunkTable& trunks,
             programming::AttendantFeatureQuery& attendant, ConsoleView& view);
  ~ZexConsole() override;

  // Wires the dispatcher to this console and the tables.
  void attach(link::Dispatcher& dispatcher);
  // Stops every timer of the session (supervision, download, clean-up):
  // the program is ending.
  void stop();

  LogonSupervisor& supervisor() { return supervisor_; }
  DownloadController& download() { return download_; }
  Phase phase() const { return phase_; }
  int own_station() const override { return own_station_; }
  std::uint8_t own_state() const { return own_state_; }
  const std::string& short_version() const { return short_version_; }
  const std::string& long_version() const { return long_version_; }
  int paging_zones() const { return paging_zones_; }
  int first_speed_bin() const { return speed_first_; }
  int last_speed_bin() const { return speed_last_; }
  const link::ZexTime& zex_time() const { return zex_time_; }

  // ConsoleState.
  bool is_logged_on() const override { return supervisor_.is_logged_on(); }
  std::uint8_t own_station_state() const override { return own_state_; }

  // LogOnEvents.
  void packet_received() override { supervisor_.packet_received(); }
  void log_on_ack() override { supervisor_.log_on_ack(); }
  void log_on_nak(std::uint8_t) override { supervisor_.log_on_nak(); }
  void log_off_ack() override { supervisor_.log_off_ack(); }
  void log_off_nak() override { supervisor_.log_off_nak(); }
  void log_on_state() override { supervisor_.log_on_state(); }
  void log_off_state() override { supervisor_.log_off_state(); }
  void zex_version(std::uint32_t version) override;
  void packet_miss() override { supervisor_.report_packet_miss(); }
  // SystemEvents.
  void station_count(int count) override;
  void trunk_count(int count) override;
  void trunk_base_numbers(std::uint16_t access_base, int access_count, std::uint16_t retrieve_base,
                          int retrieve_count) override;
  void my_id(int station) override;
  void short_version(const std::string& text) override { short_version_ = text; }
  void long_version(const std::string& text) override;
  void co_name_count(int count) override;
  void paging_zones(int count) override;
  void speed_bin_range(int first, int last) override;
  void zex_time(const link::ZexTime& time) override {
    zex_time_ = time;
    view_.zex_time(time);
  }
  // AdminEvents, RingEvents, OwnStationEvents.
  void admin_result(int result) override;
  void ring(const link::RingEvent& event) override { view_.ring(event); }
  void own_station_state(std::uint8_t state, std::uint8_t value) override;

 private:
  // LogListener.
  void logged_on() override;
  void logged_off(const std::string& text_key) override;
  // DownloadListener.
  void download_progress(const std::string& text_key, int percent) override {
    view_.progress(text_key, percent);
  }
  void all_system_info_received() override;
  void download_failed() override;
  // DownloadTables over the station and trunk tables.
  int station_count() const override { return stations_.count(); }
  int request_missing_stations() override { return stations_.request_missing_information(); }
  bool all_stations_received() const override { return stations_.all_information_received(); }
  int co_name_count() const override { return trunks_.co_name_count(); }
  void request_next_co_name() override { trunks_.request_next_co_name(); }
  bool all_co_names_received() const override { return trunks_.all_co_names_received(); }
  int trunk_count() const override { return trunks_.count(); }
  int request_missing_trunks() override { return trunks_.request_missing_information(); }
  bool all_trunks_received() const override { return trunks_.all_information_received(); }
  // status::DownloadProgress, from the tables.
  void station_progress(int percent) override { download_.station_progress(percent); }
  void coname_progress(int percent) override { download_.coname_progress(percent); }
  void trunk_progress(int percent) override { download_.trunk_progress(percent); }
  // TimerClient: the log-off clean-up.
  void on_timer(int id) override;
  // The log-off clean-up itself: phase, status display, the download and
  // the data windows, the reason's message.
  void clean_up_log_off();
  // False when the program was waiting to close and now closes.
  bool abort_download();

  link::MessageBuilder& builder_;
  link::Trace& trace_;
  texts::Language& language_;
  platform::UserNotifier& notices_;
  status::StationTable& stations_;
  status::TrunkTable& trunks_;
  programming::AttendantFeatureQuery& attendant_;
  ConsoleView& view_;
  LogonSupervisor supervisor_;
  DownloadController download_;

  Phase phase_ = Phase::kLoggedOff;
  std::string logoff_text_;
  int own_station_ = -1;
  std::uint8_t own_state_ = 0;
  std::string short_version_;
  std::string long_version_;
  int paging_zones_ = 0;
  int speed_first_ = 0;
  int speed_last_ = 0;
  link::ZexTime zex_time_;
};

}  // namespace orvel::shell
