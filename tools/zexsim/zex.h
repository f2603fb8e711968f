#pragma once

// The ZEX as the attendant console sees it: the system's tables, the answers
// to the console's requests, and the live behaviour that follows from what
// the console does (keyset keys, line and station buttons), from commands,
// and from the traffic generator.
//
// The attendant's keyset, with the attendant's side of its calls, is an
// AttendantKeyset that asks the Zex for what it needs through KeysetHost.
//
// Zex works on protocol messages only; framing, faults and transport are
// elsewhere. It is single-threaded and reads time from the Clock it is given,
// so tests run it with a manual clock. Messages to send are collected and
// taken with take_packets(), packed into payloads of at most 63 bytes.

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "attendant_keyset.h"
#include "call_records.h"
#include "clock.h"
#include "digits.h"
#include "keyset_host.h"
#include "system_config.h"

namespace orvel::zexsim {

// Behaviour switches for fault injection at the protocol level.
struct ProtocolFaults {
  bool refuse_log_on = false;  // answer LOG_ON_NAK
  std::uint8_t refuse_reason = 1;
  bool refuse_log_off = false;  // answer LOG_OFF_NAK
  bool zero_stations = false;   // SYSI_EXTNums answers 0
  bool admin_disabled = false;  // ADM_StaNo answers ADM Disable
};

class Zex : private KeysetHost {
 public:
  using LogFn = std::function<void(const std::string&)>;

  Zex(SystemConfig config, const Clock& clock, std::uint32_t seed);
  Zex(const Zex&) = delete;
  Zex& operator=(const Zex&) = delete;

  // Receives the payload of one protocol frame (type 16).
  void on_packet(std::span<const std::uint8_t> payload);
  // Runs whatever is due: simulated users, recalls, traffic, state refresh.
  void tick();
  // The earliest time tick() has something to do, or nullopt.
  std::optional<Millis> next_deadline() const;
  // Payloads ready for the line, in order; each at most 63 bytes.
  std::vector<Bytes> take_packets();

  // One line per message in each direction, and notes.
  void set_log(LogFn log) { log_ = std::move(log); }
  void set_quiet(bool quiet) { quiet_ = quiet; }

  // --- Commands (the control language) ---------------------------------
  // Each returns an empty text on success, otherwise why it did nothing.
  std::string ring_co(int line, const std::string& caller, std::uint8_t kind);
  std::string ring_attendant_from(int station);
  std::string station_answer(int station);
  std::string station_hang_up(int station);
  std::string station_hold(int station);
  std::string station_retrieve(int station);
  std::string station_call_co(int station, int line, const std::string& number);
  std::string station_call_station(int station, int target);
  std::string station_transfer_to_attendant(int station);
  std::string station_dnd(int station, bool on) override;
  std::string co_hang_up(int line);
  std::string set_station_state(int station, std::uint8_t state_byte);
  std::string set_co_state(int line, std::uint8_t state_byte);
  std::string set_own_state(std::uint8_t state_byte);
  std::string set_station_name(int station, const std::string& name) override;
  std::string set_station_number(int station, const std::string& number);
  std::string set_co_name(int position, const std::string& name);
  // A speed bin changed at a keyset: stored and reported (SPDI_Rep or SPDI_Empty).
  std::string keyset_bin(std::uint16_t bin, const std::optional<SpeedBin>& contents);
  std::string set_clock(const ZexTime& t) override;
  std::string set_day_night(const DayNight& d);
  std::string set_music(std::uint8_t channel);
  std::string set_wake_up(int station, const WakeUp& w);
  std::string set_temp_cos(int station, std::uint8_t state);
  void log_attendant_off();  // LOG_OFF_STATE
  // The console went away from the line: the attendant is logged off
  // without a word, since there is nobody to hear it.
  void line_lost();
  void report_packet_miss();  // LOG_PacketMissRep
  void send_debug_text(const std::string& text);
  void send_raw(const Bytes& message);
  // Traffic: calls per minute, 0 off.
  void set_traffic(double per_minute);
  ProtocolFaults& faults() { return faults_; }

  // --- Observation ------------------------------------------------------
  bool logged_on() const { return logged_on_; }
  bool reporting() const { return reporting_; }
  const SystemConfig& config() const { return config_; }
  std::uint8_t station_state(int station) const;
  std::uint8_t co_state(int line) const;
  std::uint8_t own_state() const;
  ZexTime now_time() const override;
  std::string describe_station(int station) const;
  std::string describe_co(int line) const;
  std::string describe_system() const;
  // The display fields as the keyset would show them (for `show keyset`).
  std::string describe_keyset() const;

 private:
  // What a station's or line's timer does when it fires.
  enum StationTimer {
    kStaAnswer = 1,
    kStaHangUp,
    kStaHold,
    kStaRetrieve,
    kStaDndOff,
    kStaGiveUp,
    kStaOnHook
  };
  enum CoTimer { kCoGiveUp = 1, kCoRecall, kCoAttendantRecall, kCoHangUp };

  // Requests.
  // False for a request this ZEX does not know: the rest of its packet is unread.
  bool handle_request(std::span<const std::uint8_t> msg);
  void handle_log(std::uint16_t c);
  bool handle_station_info(std::uint16_t c, std::uint8_t index);
  void answer_station_info(std::uint16_t c, std::uint8_t index);
  void handle_other(std::span<const std::uint8_t> msg);
  void handle_trunk_info(std::uint16_t c, std::uint8_t index);
  void handle_spdi_write(std::span<const std::uint8_t> msg);
  void handle_adm_sta_no(std::uint8_t index, std::uint16_t value);

  // Sending.
  void send(Bytes message) override;
  void note(const std::string& text) override;

  // State bookkeeping and reports.
  void set_sta(int s, std::uint8_t st);
  void set_co(int c, std::uint8_t st) override;
  std::uint8_t station_byte_for(int s) const;  // what behaviour says
  void refresh_station(int s) override;
  // CO line c comes to the attendant: the station it rang, or the station
  // that held it, lets go of it; no holder or camp-on is left.
  void take_co_from_stations(int c) override;
  void own_state_changed(std::uint8_t state) override;
  void flush_reports();
  void send_snapshot();

  // What else the keyset asks of the ZEX (KeysetHost).
  SystemConfig& system() override { return config_; }
  Millis now() const override { return clock_.now(); }
  bool console_watching() const override { return logged_on_ && reporting_; }
  Station& station(int s) override { return stations_[static_cast<std::size_t>(s)]; }
  CoLine& co(int c) override { return cos_[static_cast<std::size_t>(c)]; }

  // Call handling.
  int own() const { return config_.own_station; }
  bool valid_station(int s) const { return s >= 0 && s < static_cast<int>(stations_.size()); }
  bool valid_co(int c) const { return c >= 0 && c < static_cast<int>(cos_.size()); }
  bool station_free(int s) const override;
  void release_co(int c) override;
  void connect_station_co(int s, int c);
  void put_through(int s, int c) override;
  void ring_station(int s, Link from) override;
  void ring_on_at(int c, int s) override;
  void station_becomes_free(int s) override;
  void start_hold(int c, int holder) override;
  void schedule(Timer& t, Millis delay, int what);
  void run_station_timer(int s);
  void run_co_timer(int c);

  // Traffic.
  void traffic_event();
  bool traffic_on() const { return traffic_rate_ > 0; }
  Millis random_between(Millis low, Millis high);
  void ring_co_at_station(int c, const std::string& caller, int s);
  Millis traffic_interval();
  int random_station(bool (Zex::*pred)(int) const, int except = -1);
  bool station_is_idle(int s) const;
  bool station_on_co(int s) const;
  std::string random_caller();

  SystemConfig config_;
  const Clock& clock_;
  std::mt19937 rng_;
  LogFn log_;
  bool quiet_ = false;
  ProtocolFaults faults_;

  bool logged_on_ = false;
  bool reporting_ = false;
  Millis status_period_ = 0;
  int status_max_ = 20;
  int refresh_next_ = 0;
  Millis refresh_at_ = -1;
  Millis last_rx_ = 0;
  Millis started_;
  std::int64_t clock_base_;  // ZEX seconds at started_

  std::vector<Station> stations_;
  std::vector<CoLine> cos_;
  AttendantKeyset keyset_{*this};
  std::vector<std::uint8_t> reported_sta_;
  std::vector<std::uint8_t> reported_co_;
  std::uint8_t reported_own_ = 0;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> pending_sta_;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> pending_co_;

  double traffic_rate_ = 0;
  Millis traffic_at_ = -1;

  std::vector<Bytes> out_;
};

}  // namespace orvel::zexsim
