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

// What the messages handled by the dispatcher itself cause: the log-on
// supervision, the download, the speed bins, the call queue and the own
// station. Implemented by the console object. User-interface thread only.
class DispatchTarget {
 public:
  virtual ~DispatchTarget() = default;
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

  // ADM answers 0x0601..0x0605 (the low byte: 1 enable, 2 disable,
  // 3 success, 4 fail, 5 invalid station number).
  virtual void admin_result(int result) = 0;
  virtual void speed_bin(const SpeedBinReport& report) = 0;
  virtual void ring(const RingEvent& event) = 0;
  // 0x85: the own station's state character and value.
  virtual void own_station_state(std::uint8_t state, std::uint8_t value) = 0;
};

// Splits every received payload into messages and routes each by its group
// byte: log-on, system information, administration, speed bins, rings of the
// own station, own-station state and debug texts are handled here; stations
// (0x03, 0x83), CO lines (0x04, 0x84), attendant information (0x09) and
// keyset commands (0x82) go to their tables' handlers.
class Dispatcher {
 public:
  Dispatcher(DispatchTarget& target, Trace& trace) : target_(target), trace_(trace) {}

  // Handlers of the other families; none set means the family is unknown
  // (its messages stop the payload) except for keyset commands, which are
  // then traced and skipped.
  void set_station_handler(MessageHandler* h) { station_ = h; }
  void set_trunk_handler(MessageHandler* h) { trunk_ = h; }
  void set_attendant_handler(MessageHandler* h) { attendant_ = h; }
  void set_keyset_handler(MessageHandler* h) { keyset_ = h; }

  // Handles one payload. Before log-on only payloads that begin with a
  // log-on message are read. A message with an unknown code ends the
  // payload.
  void dispatch(std::span<const std::uint8_t> payload);
  // True while a payload is being handled: nothing that runs then may wait
  // for the operator (a modal box would let the next payload in).
  bool dispatching() const { return depth_ > 0; }

  // Length of the message at `offset` for the families handled here, or
  // kUnknownMessage; acts on it when it is complete.
  std::uint16_t handle_own(std::uint16_t code, std::span<const std::uint8_t> payload,
                           std::size_t offset);

 private:
  std::uint16_t handle_log(std::uint16_t code, std::span<const std::uint8_t> m, std::size_t avail);
  std::uint16_t handle_sysi(std::uint16_t code, std::span<const std::uint8_t> m, std::size_t avail);
  std::uint16_t handle_adm(std::uint16_t code);
  std::uint16_t handle_spdi(std::uint16_t code, std::span<const std::uint8_t> m, std::size_t avail);
  std::uint16_t handle_myi(std::uint16_t code, std::span<const std::uint8_t> m, std::size_t avail);

  DispatchTarget& target_;
  Trace& trace_;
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
