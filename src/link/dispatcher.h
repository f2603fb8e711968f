#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "link/message_handler.h"
#include "link/trace.h"

namespace orvel::link {

// The ZEX clock as SYSI_ZexTime reports it.
struct ZexTime {
  int year = 0;  // full year (the wire carries year - 1900)
  int month = 0, day = 0, day_of_week = 0, hour = 0, minute = 0, second = 0;
  friend bool operator==(const ZexTime&, const ZexTime&) = default;
};

// One speed bin as the ZEX reports it (SPDI_Rep), or an empty bin
// (SPDI_Empty: no digits, no name, kind 0).
struct SpeedBinReport {
  int bin = 0;
  int kind = 0;    // 0 plain, 1 CO line, 2 CO group
  int number = 0;  // line (zero-based) or group number
  std::string digits;
  std::string name;
  friend bool operator==(const SpeedBinReport&, const SpeedBinReport&) = default;
};

// A ring for the attendant's own station, starting or stopping: a CO ring
// (kinds 0 to 3, with the caller's digits) or an intercom ring (kind 5).
struct RingEvent {
  static constexpr int kIntercom = 5;
  int kind = 0;
  int index = 0;  // CO line or station index
  bool start = false;
  std::string digits;
  friend bool operator==(const RingEvent&, const RingEvent&) = default;
};

// What the families the dispatcher reads itself cause, one interface per
// family, so that each part of the console implements only its own.
// User-interface thread only.

// Log state and supervision (group 0x00), and every payload's arrival.
class LogOnEvents {
 public:
  virtual ~LogOnEvents() = default;
  virtual bool is_logged_on() const = 0;
  // Every received payload restarts the ZEX-idle supervision.
  virtual void packet_received() = 0;
  virtual void log_on_ack() = 0;
  virtual void log_on_nak(std::uint8_t reason) = 0;
  virtual void log_off_ack() = 0;
  virtual void log_off_nak() = 0;
  virtual void log_on_state() = 0;
  virtual void log_off_state() = 0;
  virtual void zex_version(std::uint32_t version) = 0;
  virtual void packet_miss() = 0;
};

// The system information of the download (group 0x01).
class SystemEvents {
 public:
  virtual ~SystemEvents() = default;
  virtual void station_count(int count) = 0;
  virtual void trunk_count(int count) = 0;
  virtual void trunk_base_numbers(std::uint16_t access_base, int access_count,
                                  std::uint16_t retrieve_base, int retrieve_count) = 0;
  virtual void my_id(int station) = 0;
  virtual void short_version(const std::string& text) = 0;
  virtual void long_version(const std::string& text) = 0;
  virtual void co_name_count(int count) = 0;
  virtual void paging_zones(int count) = 0;
  virtual void speed_bin_range(int first, int last) = 0;
  virtual void zex_time(const ZexTime& time) = 0;
};

// ADM answers 0x0601..0x0605 (the low byte: 1 enable, 2 disable, 3 success,
// 4 fail, 5 invalid station number).
class AdminEvents {
 public:
  virtual ~AdminEvents() = default;
  virtual void admin_result(int result) = 0;
};

class SpeedBinEvents {
 public:
  virtual ~SpeedBinEvents() = default;
  virtual void speed_bin(const SpeedBinReport& report) = 0;
};

// Rings of the attendant's own station (group 0x08).
class RingEvents {
 public:
  virtual ~RingEvents() = default;
  virtual void ring(const RingEvent& event) = 0;
};

// 0x85: the own station's state character and value.
class OwnStationEvents {
 public:
  virtual ~OwnStationEvents() = default;
  virtual void own_station_state(std::uint8_t state, std::uint8_t value) = 0;
};

// Splits every received payload into messages by the table of incoming
// messages (incoming_messages.h) and routes each by its family: log-on,
// system information, administration, speed bins, rings of the own station,
// own-station state and debug texts are read here and told to their
// events; stations, CO lines, attendant answers and keyset commands go
// whole to their handlers.
class Dispatcher {
 public:
  Dispatcher(LogOnEvents& logon, Trace& trace) : logon_(logon), trace_(trace) {}

  // The other families' receivers; each may be none. A family read here
  // without its events is traced only. A handled family without its
  // handler is unknown (its messages end the payload), except for keyset
  // commands, which are then traced and skipped.
  void set_system_events(SystemEvents* e) { system_ = e; }
  void set_admin_events(AdminEvents* e) { admin_ = e; }
  void set_speed_bin_events(SpeedBinEvents* e) { speed_bins_ = e; }
  void set_ring_events(RingEvents* e) { rings_ = e; }
  void set_own_station_events(OwnStationEvents* e) { own_station_ = e; }
  void set_station_handler(MessageHandler* h) { station_ = h; }
  void set_trunk_handler(MessageHandler* h) { trunk_ = h; }
  void set_attendant_handler(MessageHandler* h) { attendant_ = h; }
  void set_keyset_handler(MessageHandler* h) { keyset_ = h; }

  // Handles one payload. Before log-on only payloads that begin with a
  // log-on message are read. A message with an unknown code ends the
  // payload; a message cut short is skipped with the length its rule gives.
  void dispatch(std::span<const std::uint8_t> payload);
  // True while a payload is being handled: nothing that runs then may wait
  // for the operator (a modal box would let the next payload in).
  bool dispatching() const { return depth_ > 0; }

 private:
  // The handler of a family handled elsewhere; none for the families read
  // here.
  MessageHandler* handler_of(Family family) const;
  // Reads one whole message of a family read here.
  void handle_own(const IncomingMessage& info, std::span<const std::uint8_t> m);
  void handle_log(std::uint16_t code, std::span<const std::uint8_t> m);
  void handle_sysi(std::uint16_t code, std::span<const std::uint8_t> m);
  void handle_spdi(std::uint16_t code, std::span<const std::uint8_t> m);
  void handle_myi(std::uint16_t code, std::span<const std::uint8_t> m);

  LogOnEvents& logon_;
  Trace& trace_;
  SystemEvents* system_ = nullptr;
  AdminEvents* admin_ = nullptr;
  SpeedBinEvents* speed_bins_ = nullptr;
  RingEvents* rings_ = nullptr;
  OwnStationEvents* own_station_ = nullptr;
  MessageHandler* station_ = nullptr;
  MessageHandler* trunk_ = nullptr;
  MessageHandler* attendant_ = nullptr;
  MessageHandler* keyset_ = nullptr;
  int depth_ = 0;
};

// Digits packed two per byte, high nibble first, ending at a zero nibble or
// at the end: 1..9, 0xA "0", 0xB "*", 0xC "#", 0xD "P", 0xE "S", 0xF "F".
std::string unpack_digits(std::span<const std::uint8_t> bytes);
char digit_of_code(int code);

}  // namespace orvel::link
