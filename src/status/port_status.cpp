/*
 * Names line-state bytes, converts phone numbers between text and four keypad codes packed one per
 * nibble, and applies state changes to station and trunk records. DigitNumber keeps only the
 * non-zero codes of a packed value, and set_from_base adds an offset to that value's numeric tail.
 * The set_state methods decide when the state time restarts and which hold-queue events a change
 * raises, then hand the byte to store_state, which keeps the do-not-disturb and outgoing-disabled
 * flags in step.
 */
#include "status/port_status.h"

#include <cstdio>

#include "link/dispatcher.h"

namespace orvel::status {
namespace {

// The first nibble becomes the highest four bits: {1,10,2,2} gives 0x1A22.
std::uint16_t compose(const std::uint8_t (&nibbles)[4]) {
  return static_cast<std::uint16_t>(nibbles[0] << 12 | nibbles[1] << 8 | nibbles[2] << 4 |
                                    nibbles[3]);
}

}  // namespace

bool is_hold_state(std::uint8_t state) {
  return state == kStHold || state == kStTrkHoldRecall || state == kStTrkHoldAtdRecall;
}

std::string state_name(std::uint8_t state) {
  switch (state) {
    case kStNoChange:
      return "ST_NOCHANGE";
    case kStInvalid:
      return "ST_INVALID";
    case kStBusy:
      return "ST_BUSY";
    case kStHold:
      return "ST_HOLD";
    case kStRing:
      return "ST_RING";
    case kStExtIdle:
      return "STEXT_IDLE";
    case kStExtIdleWithDnd:
      return "STEXT_IDLE_WITH_DND";
    case kStExtIdleWithRing:
      return "STEXT_IDLE_WITH_RING";
    case kStExtIcm:
      return "STEXT_ICM";
    case kStExtCol:
      return "STEXT_COL";
    case kStExtPgm:
      return "STEXT_PGM";
    case kStTrkIdle:
      return "STTRK_IDLE";
    case kStTrkHoldRecall:
      return "STTRK_HOLD_RECALL";
    case kStTrkHoldAtdRecall:
      return "STTRK_HOLD_ATDRECALL";
    case kStTrkIdleWithDisable:
      return "STTRK_IDLE_WITH_DISABLE";
    default: {
      char text[16];
      // 16 bytes hold the longest text, "Unknown(0xFF)", with its terminator.
      std::snprintf(text, sizeof text, "Unknown(0x%02X)", state);
      return text;
    }
  }
}

// Reads from the high nibble down and skips every zero nibble wherever it stands: 0x1A03 gives the
// codes 1, 10, 3.
void DigitNumber::set(std::uint16_t value) {
  codes_.clear();
  for (int shift = 12; shift >= 0; shift -= 4) {
    const auto code = static_cast<std::uint8_t>((value >> shift) & 0xF);
    if (code != 0) codes_.push_back(code);
  }
}

void DigitNumber::set_from_base(std::uint16_t base, int offset) {
  if (offset == 0) {
    set(base);
    return;
  }
  std::uint8_t nibbles[4];
  for (int i = 0; i < 4; ++i) nibbles[i] = static_cast<std::uint8_t>((base >> (12 - 4 * i)) & 0xF);
  // The numeric tail: the nibbles after the last one that is no digit.
  int start = 0;
  long value = 0;
  for (int i = 0; i < 4; ++i) {
    if (nibbles[i] == 0 || nibbles[i] > 10) {
      value = 0;
      start = i + 1;
    } else {
      value = value * 10 + (nibbles[i] == 10 ? 0 : nibbles[i]);
    }
  }
  static constexpr long kLimit[] = {1, 10, 100, 1000, 10000};  // by tail width
  long sum = value + offset;
  // The result must fit the tail's width, so 999 + 1 in a three-digit tail clears the number
  // instead of widening it.
  if (sum < 0 || sum >= kLimit[4 - start]) {
    codes_.clear();
    return;
  }
  // Rewrites every tail nibble, leading zeros as code 10, so the width is kept. For 0x1A19 with an
  // offset of 3, the sum is 1022, which gives 0x1A22.
  for (int i = 3; i >= start; --i) {
    const auto digit = static_cast<std::uint8_t>(sum % 10);
    nibbles[i] = digit == 0 ? 10 : digit;
    sum /= 10;
  }
  set(compose(nibbles));
}

std::string DigitNumber::text() const {
  std::string s;
  s.reserve(codes_.size());
  for (std::uint8_t c : codes_) s += link::digit_of_code(c);
  return s;
}

std::string DigitNumber::display_text() const { return codes_.empty() ? "...." : text(); }

std::uint16_t number_value(std::string_view text) {
  // Only the last four characters fit in 16 bits.
  if (text.size() > 4) text.remove_prefix(text.size() - 4);
  std::uint16_t value = 0;
  for (char c : text) {
    std::uint8_t code = 0;
    if (c == '#') {
      code = 12;
    } else if (c == '*') {
      code = 11;
    } else if (c == '0') {
      code = 10;
    } else if (c >= '1' && c <= '9') {
      code = static_cast<std::uint8_t>(c - '0');
    }
    // Any other character packs as code 0, which set later drops.
    value = static_cast<std::uint16_t>(value << 4 | code);
  }
  // A text without one keypad character, or an empty one, gives 0xFFFF.
  return value == 0 ? 0xFFFF : value;
}

std::int64_t leading_decimal(std::string_view text) {
  constexpr std::int64_t kSaturated = 100'000'000'000;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Once the value reaches the limit it is pinned there, so the int64 cannot overflow. An empty
    // or non-numeric start gives 0.
    value = value < kSaturated ? value * 10 + (c - '0') : kSaturated;
  }
  return value;
}

// PortStatus

void PortStatus::store_state(std::uint8_t state) {
  const std::uint8_t old = state_;
  if (state == kStExtIdleWithDnd) {
    flags_ |= kFlagDoNotDisturb;
  } else if (old == kStExtIdleWithDnd && state == kStExtIdle) {
    flags_ &= ~kFlagDoNotDisturb;
  } else if (state == kStTrkIdleWithDisable) {
    flags_ |= kFlagOutgoingDisabled;
  } else if (old == kStTrkIdleWithDisable && state == kStTrkIdle) {
    flags_ &= ~kFlagOutgoingDisabled;
  }
  state_ = state;
}

// StationStatus

StateChange StationStatus::set_state(std::uint8_t state, std::int64_t now) {
  const std::uint8_t old = this->state();
  // "No change" is what the byte says; storing it would lose the state.
  if (state == old || state == kStNoChange) return {};
  const bool idle_pair = (old == kStExtIdle || old == kStExtIdleWithDnd) &&
                         (state == kStExtIdle || state == kStExtIdleWithDnd);
  // A move between idle and idle with do-not-disturb keeps the time the line has been idle.
  if (!idle_pair) restart_state_time(now);
  store_state(state);
  return StateChange{.changed = true};
}

void StationStatus::clear_details() {
  // Each detail returns to its all-ones value.
  asc_kind_ = 0xFF;
  asc_value_ = 0xFFFF;
  zex_state_ = 0xFF;
  wakeup_kind_ = 0xFF;
  wakeup_hour_ = 0xFF;
  wakeup_minute_ = 0xFF;
  temp_cos_ = 0xFF;
}

// TrunkStatus

StateChange TrunkStatus::set_state(std::uint8_t state, std::int64_t now) {
  const std::uint8_t old = this->state();
  if (state == old || state == kStNoChange) return {};
  const bool recall_pair = (old == kStTrkHoldRecall || old == kStTrkHoldAtdRecall) &&
                           (state == kStTrkHoldRecall || state == kStTrkHoldAtdRecall);
  // A move between the two recall states keeps the running state time.
  if (!recall_pair) restart_state_time(now);
  StateChange change{.changed = true};
  // Only a plain hold opens a queue entry; a line that leaves the hold
  // states closes it.
  if (!is_hold_state(old) && state == kStHold) change.hold_entered = true;
  // A hold that moves on to a recall state neither opens nor closes an entry. Only a move to a
  // non-hold state closes it.
  if (is_hold_state(old) && !is_hold_state(state)) change.hold_left = true;
  store_state(state);
  return change;
}

void TrunkStatus::clear_details() {
  // Trunks keep only these three details.
  asc_kind_ = 0xFF;
  asc_value_ = 0xFFFF;
  zex_state_ = 0xFF;
}

}  // namespace orvel::status
