#include "status/port_status.h"

#include <cstdio>

#include "link/dispatcher.h"
#include "link/message_builder.h"
#include "platform/wall_clock.h"
#include "status/station_table.h"
#include "status/trunk_table.h"

namespace orvel::status {
namespace {

template <typename... Args>
std::string format(const char* fmt, Args... args) {
  const int n = std::snprintf(nullptr, 0, fmt, args...);
  std::string s(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  std::snprintf(s.data(), s.size() + 1, fmt, args...);
  return s;
}

std::uint16_t compose(const std::uint8_t (&nibbles)[4]) {
  return static_cast<std::uint16_t>(nibbles[0] << 12 | nibbles[1] << 8 | nibbles[2] << 4 |
                                    nibbles[3]);
}

// The label of the time line for a state, or none.
const char* time_label(std::uint8_t state) {
  switch (state) {
    case kStInvalid:
      return "#:invalid_time_DLO";
    case kStHold:
      return "#:hold_time_DLO";
    case kStRing:
    case kStExtIdleWithRing:
      return "#:ring_time_DLO";
    case kStExtPgm:
      return "#:pgm_time_DLO";
    case kStTrkHoldRecall:
    case kStTrkHoldAtdRecall:
      return "#:recall_time_DLO";
    default:
      return nullptr;
  }
}

bool is_hold(std::uint8_t state) {
  return state == kStHold || state == kStTrkHoldRecall || state == kStTrkHoldAtdRecall;
}

}  // namespace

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
    default:
      return format("Unknown(0x%02X)", state);
  }
}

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
  if (sum < 0 || sum >= kLimit[4 - start]) {
    codes_.clear();
    return;
  }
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
    value = static_cast<std::uint16_t>(value << 4 | code);
  }
  return value == 0 ? 0xFFFF : value;
}

std::int64_t leading_decimal(std::string_view text) {
  constexpr std::int64_t kSaturated = 100'000'000'000;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value < kSaturated ? value * 10 + (c - '0') : kSaturated;
  }
  return value;
}

std::string RecordContext::tr(std::string_view key) const {
  return translate ? translate(key) : std::string(key);
}

// PortStatus

PortStatus::PortStatus(RecordContext& context, std::uint32_t kind, std::uint16_t index)
    : context_(context), kind_(kind), index_(index) {
  restart_state_time();
}

void PortStatus::restart_state_time() { state_start_time_ = context_.clock.seconds_since_epoch(); }

void PortStatus::set_state(std::uint8_t state) {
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
  send_hint(kHintStateChanged);
}

void PortStatus::send_hint(std::uint32_t code) const {
  if (UpdateHintSink* owner = owner_document()) owner->update_all_views(record_hint(index_, code));
}

void PortStatus::append_status_lines(std::string& text) const {
  if (do_not_disturb()) text += "\r\n" + context_.tr("#:dnd_status_DLO");
  if (outgoing_disabled()) text += "\r\n" + context_.tr("#:outgoing_disable_DLO");
  const char* label = time_label(state_);
  if (!label) return;
  // The elapsed time counts the current second; hours are not wrapped at a
  // day, so a call held since yesterday does not look fresh.
  std::int64_t elapsed = context_.clock.seconds_since_epoch() - state_start_time_ + 1;
  if (elapsed < 0) elapsed = 0;
  text += format("\r\n%s(%02lld:%02d:%02d)", context_.tr(label).c_str(),
                 static_cast<long long>(elapsed / 3600), static_cast<int>(elapsed / 60 % 60),
                 static_cast<int>(elapsed % 60));
}

void PortStatus::append_asc_line(std::string& text, std::uint8_t kind, std::uint16_t value) const {
  const std::string title = context_.tr("#:asc_title_DLO");
  const int stations = context_.stations ? context_.stations->count() : 0;
  const int trunks = context_.trunks ? context_.trunks->count() : 0;
  if (kind == 1 && value < stations) {
    text += format("\r\n%s: %s %s", title.c_str(), context_.tr("#:sta_title_DLO").c_str(),
                   context_.stations->record(value)->number().text().c_str());
  } else if (kind == 2 && value < trunks) {
    text +=
        format("\r\n%s: %s %02d", title.c_str(), context_.tr("#:co_title_DLO").c_str(), value + 1);
  } else if (kind == 3 && value < 255) {
    text += format("\r\n%s: %s %02d", title.c_str(), context_.tr("#:dvu_title_DLO").c_str(),
                   static_cast<int>(value));
  }
}

// StationStatus

void StationStatus::run_call_operation(int operation) {
  if (context_.call_operations) context_.call_operations->run_call_operation(*this, operation);
}

void StationStatus::complete_pending_operation() {
  if (context_.call_operations) context_.call_operations->complete_pending_operation(*this);
}

void StationStatus::select() {
  if (context_.call_operations) context_.call_operations->select(*this);
}

void StationStatus::set_state(std::uint8_t state) {
  const std::uint8_t old = this->state();
  // "No change" is what the byte says; storing it would lose the state.
  if (state == old || state == kStNoChange) return;
  const bool idle_pair = (old == kStExtIdle || old == kStExtIdleWithDnd) &&
                         (state == kStExtIdle || state == kStExtIdleWithDnd);
  if (!idle_pair) restart_state_time();
  PortStatus::set_state(state);
}

void StationStatus::clear_details() {
  asc_kind_ = 0xFF;
  asc_value_ = 0xFFFF;
  zex_state_ = 0xFF;
  wakeup_kind_ = 0xFF;
  wakeup_hour_ = 0xFF;
  wakeup_minute_ = 0xFF;
  temp_cos_ = 0xFF;
}

void StationStatus::request_details() {
  clear_details();
  const std::uint8_t s = state();
  const int i = index();
  context_.builder.exti_asc(i);
  // A ringing or talking station has no wake-up or class-of-service news.
  if (!(s == kStRing || (s >= kStExtIdleWithRing && s <= kStExtCol)))
    context_.builder.exti_multi2(i);
  if (context_.station_state_view()) context_.builder.exti_zex_state(i);
}

std::string StationStatus::information_text() const {
  std::string text = format("%s %03d\r\n%s %s", context_.tr("#:port_no_DLO").c_str(), index(),
                            context_.tr("#:sta_no_DLO").c_str(), number().display_text().c_str());
  if (!name_.empty()) text += "\r\n" + context_.tr("#:sta_name_DLO") + " " + name_;
  if (!full_name_.empty()) text += "\r\n" + context_.tr("#:full_name_DLO") + " " + full_name_;
  append_status_lines(text);
  append_asc_line(text, asc_kind_, asc_value_);
  if (wakeup_kind_ != 0 && wakeup_kind_ != 0xFF) {
    const char* key = wakeup_kind_ == 1 ? "#:sta_wakeup_S_DLO" : "#:sta_wakeup_C_DLO";
    text += format("\r\n%s %02d:%02d", context_.tr(key).c_str(), wakeup_hour_, wakeup_minute_);
  }
  if (temp_cos_ != 0 && temp_cos_ != 0xFF) text += "\r\n" + context_.tr("#:sta_temp_COS_DLO");
  if (context_.station_state_view()) text += format("\r\nZEX state: %02X", zex_state_);
  return text;
}

// TrunkStatus

void TrunkStatus::select() { context_.builder.dynbtn_dls(index()); }

void TrunkStatus::set_state(std::uint8_t state) {
  const std::uint8_t old = this->state();
  if (state == old || state == kStNoChange) return;
  const bool recall_pair = (old == kStTrkHoldRecall || old == kStTrkHoldAtdRecall) &&
                           (state == kStTrkHoldRecall || state == kStTrkHoldAtdRecall);
  if (!recall_pair) restart_state_time();
  if (context_.queue) {
    // Only a plain hold opens a queue entry; a line that leaves the hold
    // states closes it.
    if (!is_hold(old) && state == kStHold) {
      context_.queue->queue_notice(kQltnTrkHold, index(), true, {});
    } else if (is_hold(old) && !is_hold(state)) {
      context_.queue->queue_notice(kQltnTrkHold, index(), false, {});
    }
  }
  PortStatus::set_state(state);
}

void TrunkStatus::clear_details() {
  asc_kind_ = 0xFF;
  asc_value_ = 0xFFFF;
  zex_state_ = 0xFF;
}

void TrunkStatus::request_details() {
  clear_details();
  const std::uint8_t s = state();
  const int i = index();
  if (s == kStBusy || is_hold(s)) context_.builder.trki_asc(i);
  if (s != kStInvalid && s != kStTrkIdle && s != kStTrkIdleWithDisable) {
    context_.builder.trki_caller_id(i);
  }
  if (context_.co_state_view()) context_.builder.trki_zex_state(i);
}

std::string TrunkStatus::information_text() const {
  std::string text =
      format("%s%02d\r\n%s%s\r\n%s%s", context_.tr("#:line_no_DLO").c_str(), index() + 1,
             context_.tr("#:acs_code_DLO").c_str(), access_code().display_text().c_str(),
             context_.tr("#:retreive_code_DLO").c_str(), retrieve_code_.display_text().c_str());
  append_status_lines(text);
  append_asc_line(text, asc_kind_, asc_value_);
  if (!caller_id_.empty()) text += "\r\n" + context_.tr("#:caller_id_DLO") + caller_id_;
  if (context_.co_state_view()) text += format("\r\nZEX state: %02X", zex_state_);
  return text;
}

}  // namespace orvel::status
