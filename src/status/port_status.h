#pragma once

// The live record of one station or CO line, the state bytes the ZEX
// reports, and the digit codes in which it sends numbers.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::status {

// State bytes, taken unchanged from the ZEX's state reports.
inline constexpr std::uint8_t kStNoChange = 0x00;
inline constexpr std::uint8_t kStInvalid = 0x01;  // not reported yet
inline constexpr std::uint8_t kStBusy = 0x10;
inline constexpr std::uint8_t kStHold = 0x11;
inline constexpr std::uint8_t kStRing = 0x12;
inline constexpr std::uint8_t kStExtIdle = 0x40;
inline constexpr std::uint8_t kStExtIdleWithDnd = 0x41;
inline constexpr std::uint8_t kStExtIdleWithRing = 0x42;
inline constexpr std::uint8_t kStExtIcm = 0x43;
inline constexpr std::uint8_t kStExtCol = 0x44;
inline constexpr std::uint8_t kStExtPgm = 0x45;
inline constexpr std::uint8_t kStTrkIdle = 0x80;
inline constexpr std::uint8_t kStTrkHoldRecall = 0x81;
inline constexpr std::uint8_t kStTrkHoldAtdRecall = 0x82;
inline constexpr std::uint8_t kStTrkIdleWithDisable = 0x83;

// "ST_BUSY", "STEXT_IDLE", ... or "Unknown(0x%02X)".
std::string state_name(std::uint8_t state);
// Plain hold and the two recall states.
bool is_hold_state(std::uint8_t state);

// Digit codes: 1..9 the digits 1..9, 10 "0", 11 "*", 12 "#", 13 "P",
// 14 "S", 15 "F", 0 none. The character of a code, and packed digits, are
// the link layer's digit_of_code() and unpack_digits() (link/dispatcher.h).

// A number as the ZEX keeps it: a sequence of digit codes.
class DigitNumber {
 public:
  void clear() { codes_.clear(); }
  void append(std::uint8_t code) { codes_.push_back(code); }
  // The four nibbles of `value`, most significant first, zero nibbles
  // skipped: 0x0100 gives "1", 0x01AA "100", 0x0BC5 "*#5".
  void set(std::uint16_t value);
  // The number `offset` places after `base` with the width of the base's
  // numeric tail kept: the nibbles behind the last one that is 0 or above 10
  // count as a decimal number; the offset is added and written back with
  // leading zeros. A sum that no longer fits the tail leaves the number
  // empty. Offset 0 is a plain set().
  void set_from_base(std::uint16_t base, int offset);

  bool empty() const { return codes_.empty(); }
  const std::vector<std::uint8_t>& codes() const { return codes_; }
  std::string text() const;
  // The text, or "...." for an empty number.
  std::string display_text() const;

  friend bool operator==(const DigitNumber&, const DigitNumber&) = default;

 private:
  std::vector<std::uint8_t> codes_;
};

// The 16-bit value of a number text: its last four characters right-aligned
// into four nibbles ("#" 12, "*" 11, "0" 10, "1".."9", anything else 0);
// 0xFFFF when that gives 0, as for an empty text.
std::uint16_t number_value(std::string_view text);

// The decimal value of the digits a text starts with; 0 when it does not
// start with a digit. Saturates far above any 32-bit field.
std::int64_t leading_decimal(std::string_view text);

// What a state report did to a record.
struct StateChange {
  bool changed = false;       // a new state byte was stored
  bool hold_entered = false;  // CO lines: the line went on plain hold
  bool hold_left = false;     // CO lines: the line left the hold states
};

// The part common to stations and CO lines: plain data and the rules of its
// state byte. The table that holds the record tells its observers of every
// change; texts shown of a record are made by record_text.h. User-interface
// thread only.
class PortStatus {
 public:
  static constexpr std::uint32_t kKindStation = 0x10001;
  static constexpr std::uint32_t kKindTrunk = 0x10002;
  static constexpr std::uint32_t kFlagDoNotDisturb = 0x1;
  static constexpr std::uint32_t kFlagOutgoingDisabled = 0x2;
  static constexpr std::uint8_t kInitialAttribute = 0xFC;
  // A station with this attribute byte gets no button.
  static constexpr std::uint8_t kHiddenAttribute = 0xFF;

  // `now`: seconds since 1970, the start of the first state's time.
  PortStatus(std::uint32_t kind, std::uint16_t index, std::int64_t now)
      : state_start_time_(now), kind_(kind), index_(index) {}
  PortStatus(const PortStatus&) = delete;
  PortStatus& operator=(const PortStatus&) = delete;

  // Seconds since 1970 of the last state change that restarted the time.
  std::int64_t state_start_time() const { return state_start_time_; }
  const DigitNumber& number() const { return number_; }
  DigitNumber& mutable_number() { return number_; }
  std::uint8_t attribute() const { return attribute_; }
  void set_attribute(std::uint8_t a) { attribute_ = a; }
  bool info_received() const { return info_received_; }
  void set_info_received(bool r) { info_received_ = r; }
  std::uint32_t flags() const { return flags_; }
  bool do_not_disturb() const { return (flags_ & kFlagDoNotDisturb) != 0; }
  bool outgoing_disabled() const { return (flags_ & kFlagOutgoingDisabled) != 0; }
  std::uint32_t kind() const { return kind_; }
  std::uint16_t index() const { return index_; }
  std::uint8_t state() const { return state_; }
  std::string state_name() const { return status::state_name(state_); }

 protected:
  // The flag rule and the new byte.
  void store_state(std::uint8_t state);
  void restart_state_time(std::int64_t now) { state_start_time_ = now; }

 private:
  std::int64_t state_start_time_ = 0;
  DigitNumber number_;
  std::uint8_t attribute_ = kInitialAttribute;
  bool info_received_ = false;
  std::uint32_t flags_ = 0;
  std::uint32_t kind_;
  std::uint16_t index_;
  std::uint8_t state_ = kStInvalid;
};

// A station (extension) of the ZEX.
class StationStatus final : public PortStatus {
 public:
  StationStatus(std::uint16_t index, std::int64_t now) : PortStatus(kKindStation, index, now) {}

  // A state report: nothing when the state is unchanged (or "no change");
  // restarts the time unless the station only moves between idle and idle
  // with do-not-disturb.
  StateChange set_state(std::uint8_t state, std::int64_t now);

  // The connected party (ASC), the ZEX's raw state, wake-up and temporary
  // class of service; all ones (0xFF, 0xFFFF) mean none.
  std::uint8_t asc_kind() const { return asc_kind_; }
  std::uint16_t asc_value() const { return asc_value_; }
  void set_asc(std::uint8_t kind, std::uint16_t value) {
    asc_kind_ = kind;
    asc_value_ = value;
  }
  std::uint8_t zex_state() const { return zex_state_; }
  void set_zex_state(std::uint8_t s) { zex_state_ = s; }
  std::uint8_t wakeup_kind() const { return wakeup_kind_; }
  std::uint8_t wakeup_hour() const { return wakeup_hour_; }
  std::uint8_t wakeup_minute() const { return wakeup_minute_; }
  void set_wakeup(std::uint8_t kind, std::uint8_t hour, std::uint8_t minute) {
    wakeup_kind_ = kind;
    wakeup_hour_ = hour;
    wakeup_minute_ = minute;
  }
  std::uint8_t temp_cos() const { return temp_cos_; }
  void set_temp_cos(std::uint8_t c) { temp_cos_ = c; }
  // Sets every detail to none.
  void clear_details();

  // First, middle and last name from the station database.
  const std::string& full_name() const { return full_name_; }
  void set_full_name(std::string n) { full_name_ = std::move(n); }
  // 0 none, 1 or 2 after the first step of a transfer.
  std::uint32_t pending_operation() const { return pending_operation_; }
  void set_pending_operation(std::uint32_t p) { pending_operation_ = p; }
  // The name as the ZEX reports it.
  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }

 private:
  std::uint8_t asc_kind_ = 0;
  std::uint16_t asc_value_ = 0;
  std::uint8_t zex_state_ = 0;
  std::uint8_t wakeup_kind_ = 0;
  std::uint8_t wakeup_hour_ = 0;
  std::uint8_t wakeup_minute_ = 0;
  std::uint8_t temp_cos_ = 0;
  std::string full_name_;
  std::uint32_t pending_operation_ = 0;
  std::string name_;
};

// A CO line (trunk). Its number is the access code.
class TrunkStatus final : public PortStatus {
 public:
  TrunkStatus(std::uint16_t index, std::int64_t now) : PortStatus(kKindTrunk, index, now) {}

  // A state report: nothing when unchanged (or "no change"); restarts the
  // time unless the line only moves between the two recall states; says
  // when the line enters plain hold or leaves the hold states (the call
  // queues follow that).
  StateChange set_state(std::uint8_t state, std::int64_t now);

  const DigitNumber& access_code() const { return number(); }
  const std::string& caller_id() const { return caller_id_; }
  void set_caller_id(std::string id) { caller_id_ = std::move(id); }
  const DigitNumber& retrieve_code() const { return retrieve_code_; }
  DigitNumber& mutable_retrieve_code() { return retrieve_code_; }
  // 1-based number of the line's entry in the CO name list, 0 none.
  std::uint8_t co_name_number() const { return co_name_number_; }
  void set_co_name_number(std::uint8_t n) { co_name_number_ = n; }
  std::uint8_t asc_kind() const { return asc_kind_; }
  std::uint16_t asc_value() const { return asc_value_; }
  void set_asc(std::uint8_t kind, std::uint16_t value) {
    asc_kind_ = kind;
    asc_value_ = value;
  }
  std::uint8_t zex_state() const { return zex_state_; }
  void set_zex_state(std::uint8_t s) { zex_state_ = s; }
  void clear_details();

 private:
  std::string caller_id_;
  DigitNumber retrieve_code_;
  std::uint8_t co_name_number_ = 0;
  std::uint8_t asc_kind_ = 0;
  std::uint16_t asc_value_ = 0;
  std::uint8_t zex_state_ = 0;
};

}  // namespace orvel::status
