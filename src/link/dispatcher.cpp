/*
 * Splits each received payload into the messages the incoming-message table describes and routes
 * them. The station, trunk, attendant and, when one is set, keyset families go whole to their
 * handlers; log-on, system information, administration, speed bins, own-station rings, own-station
 * state and debug texts are decoded here into calls on their events interfaces. Fields are read at
 * fixed offsets, multi-byte ones big-endian, and packed dial digits become text through one nibble
 * table. A depth counter marks the time spent inside dispatch() for dispatching().
 */
#include "link/dispatcher.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace orvel::link {
namespace {

// Big-endian 16-bit value at `at`; bytes 0x01 0x2C give 300. The caller must make sure two bytes
// are there.
std::uint16_t be16(std::span<const std::uint8_t> m, std::size_t at) {
  return static_cast<std::uint16_t>((m[at] << 8) | m[at + 1]);
}

// Big-endian 32-bit value from four bytes at `at`; each byte is widened to 32 bits before
// shifting, so the top byte is never shifted inside a signed int.
std::uint32_t be32(std::span<const std::uint8_t> m, std::size_t at) {
  return (static_cast<std::uint32_t>(m[at]) << 24) | (static_cast<std::uint32_t>(m[at + 1]) << 16) |
         (static_cast<std::uint32_t>(m[at + 2]) << 8) | m[at + 3];
}

// Characters from `from` up to a 0 byte or the end.
std::string text_until_zero(std::span<const std::uint8_t> m, std::size_t from) {
  std::string s;
  // With `from` at or past the end the loop never runs and the result is empty.
  for (std::size_t i = from; i < m.size() && m[i] != 0; ++i) s += static_cast<char>(m[i]);
  return s;
}

}  // namespace

// Maps a nibble code to its dial character: code 10 gives '0' and 12 gives '#'. Code 0 and
// anything outside 0..15 give '.'.
char digit_of_code(int code) {
  static constexpr char kDigits[16] = {'.', '1', '2', '3', '4', '5', '6', '7',
                                       '8', '9', '0', '*', '#', 'P', 'S', 'F'};
  return code >= 0 && code < 16 ? kDigits[code] : '.';
}

std::string unpack_digits(std::span<const std::uint8_t> bytes) {
  std::string s;
  for (std::uint8_t b : bytes) {
    // The high nibble comes first, and the first zero nibble ends the digits even in the middle of
    // a byte: bytes 0x12 0x30 give "123".
    for (int nibble : {b >> 4, b & 0x0F}) {
      if (nibble == 0) return s;
      s += digit_of_code(nibble);
    }
  }
  // Reached only when no nibble was zero, so every byte held two digits.
  return s;
}

void Dispatcher::dispatch(std::span<const std::uint8_t> payload) {
  // Counts nested dispatch calls for dispatching(). The destructor lowers the count on every
  // return path, including the early ones.
  struct Depth {
    int& d;
    explicit Depth(int& depth) : d(depth) { ++d; }
    ~Depth() { --d; }
  } depth(depth_);
  // Told before the empty and log-on checks, so payloads that are then ignored still count as
  // traffic.
  logon_.packet_received();
  if (payload.empty()) return;
  // Before log-on only a payload whose first byte is group 0x00 goes on. Once it does, the whole
  // payload is read, whatever groups follow.
  if (!logon_.is_logged_on() && payload[0] != 0x00) return;

  std::size_t offset = 0;
  while (offset < payload.size()) {
    const std::span<const std::uint8_t> rest = payload.subspan(offset);
    // The code below uses at.info as the table entry, at.length as the step to the next message
    // and at.complete to decide whether the message is handled.
    const MessageAt at = message_at(rest);
    const Family family = at.info ? at.info->family : Family::kDebug;
    MessageHandler* handler = at.info ? handler_of(family) : nullptr;
    // Keyset is not in this list. Without a keyset handler its messages go to handle_own, which
    // only traces them.
    const bool needs_handler =
        family == Family::kStation || family == Family::kTrunk || family == Family::kAttendant;
    // An unknown code, or a handled family whose handler is unset, stops the rest of the payload,
    // because where the next message starts is not known. The trace shows the first byte alone and
    // the first two as one word: bytes 0x83 0x12 give 83 and 8312.
    if (!at.info || (needs_handler && !handler)) {
      const std::uint16_t wide =
          static_cast<std::uint16_t>(rest[0] << 8 | (rest.size() > 1 ? rest[1] : 0));
      trace_.trace(kTraceReceived, "Unknown:%02X. or %04X", rest[0], wide);
      return;
    }
    // A message cut short is not handled, but offset still moves on by at.length. When that
    // reaches past the payload, the loop ends.
    if (at.complete) {
      const std::span<const std::uint8_t> m = rest.first(at.length);
      if (handler) {
        handler->handle(*at.info, m);
      } else {
        handle_own(*at.info, m);
      }
    }
    const std::uint8_t group = rest[0];
    // Groups 0x82..0x86 are left out of the hex dump. For a message cut short, only the bytes
    // actually in `rest` are dumped.
    if (trace_.active() && trace_.dump_received.load() && (group < 0x82 || group > 0x86)) {
      std::string dump;
      const std::size_t end = std::min(rest.size(), at.length);
      // Three characters per byte plus the terminator, e.g. "1f.".
      char hex[4];
      for (std::size_t i = 0; i < end; ++i) {
        std::snprintf(hex, sizeof hex, "%02x.", rest[i]);
        dump += hex;
      }
      trace_.trace_text(kTraceReceived, dump);
    }
    offset += at.length;
  }
}

MessageHandler* Dispatcher::handler_of(Family family) const {
  switch (family) {
    case Family::kStation:
      return station_;
    case Family::kTrunk:
      return trunk_;
    case Family::kAttendant:
      return attendant_;
    // Keyset is the one handled family that may have no handler. A null here makes dispatch read
    // the message itself.
    case Family::kKeyset:
      return keyset_;
    default:
      return nullptr;
  }
}

void Dispatcher::handle_own(const IncomingMessage& info, std::span<const std::uint8_t> m) {
  switch (info.family) {
    case Family::kLogOn:
      handle_log(info.code, m);
      break;
    case Family::kSystem:
      handle_sysi(info.code, m);
      break;
    case Family::kAdmin:
      trace_.trace_text(kTraceReceived, info.trace);
      // Only the low byte of the code reaches the admin events, so 0x0603 gives 3.
      if (admin_) admin_->admin_result(info.code & 0xFF);
      break;
    case Family::kRing:
      handle_myi(info.code, m);
      break;
    case Family::kSpeedBin:
      handle_spdi(info.code, m);
      break;
    case Family::kKeyset:  // without a keyset: traced and skipped
      trace_.trace(kTraceKeysetCommand, "MY_SINGLE_DUDI_COMMAND:%02x.%02x.%02x.", m[1], m[2], m[3]);
      break;
    case Family::kOwnStation:
      // These messages are read from byte 1: the state, then its value.
      if (own_station_) own_station_->own_station_state(m[1], m[2]);
      break;
    case Family::kDebug:
      // The debug text is everything after the first two bytes, taken whole, zero bytes included.
      trace_.trace_text(kTraceGeneral,
                        "DBGI:" + std::string(reinterpret_cast<const char*>(&m[2]), m.size() - 2));
      break;
    case Family::kStation:
    case Family::kTrunk:
    case Family::kAttendant:
      // Listed so that the switch names every family. dispatch sends these families to their
      // handlers, so handle_own never gets them.
      break;  // never here: they have handlers
  }
}

// Each known code is traced by name and passed on. LOG_LifeTime is traced only, and unknown codes
// are dropped without a trace.
void Dispatcher::handle_log(std::uint16_t code, std::span<const std::uint8_t> m) {
  switch (code) {
    case 0x0001:
      trace_.trace_text(kTraceReceived, "LOG_ON_ACK");
      logon_.log_on_ack();
      break;
    case 0x0002:
      trace_.trace_text(kTraceReceived, "LOG_ON_NAK");
      // The reason byte follows the two code bytes.
      logon_.log_on_nak(m[2]);
      break;
    case 0x0003:
      trace_.trace_text(kTraceReceived, "LOG_OFF_ACK");
      logon_.log_off_ack();
      break;
    case 0x0004:
      trace_.trace_text(kTraceReceived, "LOG_OFF_NAK");
      logon_.log_off_nak();
      break;
    case 0x0006:
      trace_.trace_text(kTraceReceived, "LOG_ON_STATE");
      logon_.log_on_state();
      break;
    case 0x0007:
      trace_.trace_text(kTraceReceived, "LOG_OFF_STATE");
      logon_.log_off_state();
      break;
    case 0x0008:
      trace_.trace(kTraceReceived, "LOG_Version:%08X", be32(m, 2));
      logon_.zex_version(be32(m, 2));
      break;
    case 0x0009:
      trace_.trace_text(kTraceReceived, "LOG_PacketMissRep");
      logon_.packet_miss();
      break;
    case 0x000C:
      trace_.trace(kTraceReceived, "LOG_LifeTime:%08X", be32(m, 2));
      break;
    default:
      break;
  }
}

// With no system events set, every known message is still traced. SYSI_MpbNation is traced only.
void Dispatcher::handle_sysi(std::uint16_t code, std::span<const std::uint8_t> m) {
  SystemEvents* to = system_;
  switch (code) {
    case 0x0101:
      trace_.trace(kTraceReceived, "SYSI_EXTNums:%d,", be16(m, 2));
      if (to) to->station_count(be16(m, 2));
      break;
    case 0x0102:
      trace_.trace(kTraceReceived, "SYSI_TRKNums:%d,", be16(m, 2));
      if (to) to->trunk_count(be16(m, 2));
      break;
    case 0x0104:
      // After the code come the access base (2 bytes), the access count, the retrieve base (2
      // bytes) and the retrieve count.
      trace_.trace(kTraceReceived, "TRKBASENumber:%4X.%2d,%4x.%2d,", be16(m, 2), m[4], be16(m, 5),
                   m[7]);
      if (to) to->trunk_base_numbers(be16(m, 2), m[4], be16(m, 5), m[7]);
      break;
    case 0x0105:
      trace_.trace(kTraceReceived, "SYSI_MyID:%d,", m[2]);
      if (to) to->my_id(m[2]);
      break;
    case 0x0107: {
      // Exactly six bytes from byte 2, zero bytes kept. The long version, by contrast, stops at a
      // zero.
      const std::string text(reinterpret_cast<const char*>(&m[2]), 6);
      trace_.trace(kTraceReceived, "SYSI_MpbVerS:%s,", text.c_str());
      if (to) to->short_version(text);
      break;
    }
    case 0x0108: {
      // The long version starts at byte 3; byte 2 is not read.
      const std::string text = text_until_zero(m, 3);
      trace_.trace(kTraceReceived, "SYSI_MpbVerL:%s", text.c_str());
      if (to) to->long_version(text);
      break;
    }
    case 0x0109: {
      // Bytes 3..4 hold a nation code, traced in hex; the text starts at byte 5.
      const std::string text = text_until_zero(m, 5);
      trace_.trace(kTraceReceived, "SYSI_MpbNation:[%04X]%s", be16(m, 3), text.c_str());
      break;
    }
    case 0x010A:
      trace_.trace(kTraceReceived, "SYSI_CoNameNum:%d", m[2]);
      if (to) to->co_name_count(m[2]);
      break;
    case 0x010B:
      trace_.trace(kTraceReceived, "SYSI_IntPageNum:%d,", m[2]);
      if (to) to->paging_zones(m[2]);
      break;
    case 0x010C:
      trace_.trace(kTraceReceived, "SPDI_SysRange:%d,%d", be16(m, 2), be16(m, 4));
      if (to) to->speed_bin_range(be16(m, 2), be16(m, 4));
      break;
    case 0x010D: {
      const ZexTime t{m[2] + 1900, m[3], m[4], m[5], m[6], m[7], m[8]};
      if (trace_.active()) {
        std::tm tm{};
        tm.tm_year = t.year - 1900;
        // The month is 1-based on the wire, while tm_mon counts from 0.
        tm.tm_mon = t.month - 1;
        tm.tm_mday = t.day;
        tm.tm_wday = t.day_of_week;
        tm.tm_hour = t.hour;
        tm.tm_min = t.minute;
        tm.tm_sec = t.second;
        char text[128];
        // strftime returns 0 when the text does not fit; an empty string is traced then.
        if (std::strftime(text, sizeof text, "%c", &tm) == 0) text[0] = 0;
        trace_.trace(kTraceReceived, "SYSI_ZexTime:%s", text);
      }
      if (to) to->zex_time(t);
      break;
    }
    default:
      break;
  }
}

void Dispatcher::handle_spdi(std::uint16_t code, std::span<const std::uint8_t> m) {
  // SPDI_Empty carries only the bin number at bytes 2..3 and reports kind 0 with no digits and no
  // name. Every other code is read as SPDI_Rep, whose bin is at bytes 3..4.
  if (code == 0x0A01) {
    trace_.trace(kTraceReceived, "SPDI_Empty:%d", be16(m, 2));
    if (speed_bins_) speed_bins_->speed_bin(SpeedBinReport{be16(m, 2), 0, 0, {}, {}});
    return;
  }
  const std::size_t length = m.size();
  SpeedBinReport r;
  r.bin = be16(m, 3);
  r.kind = m[5];
  r.number = m[6];
  // Digits two per byte until a byte with a zero nibble; then a 0 byte;
  // then the name up to a 0 byte or the message's end.
  std::size_t i = 7;
  // Example: bytes 12 34 50 00 'A' 'B' from byte 7. They give digits "12345"; the zero low nibble
  // of 0x50 moves i past that byte and the 0 after it, so the name is "AB". If the loop runs out,
  // i equals length and the name is empty.
  for (; i < length; ++i) {
    const int hi = m[i] >> 4, lo = m[i] & 0x0F;
    if (hi == 0) {
      ++i;  // the terminator
      break;
    }
    r.digits += digit_of_code(hi);
    if (lo == 0) {
      ++i;
      if (i < length && m[i] == 0) ++i;
      break;
    }
    r.digits += digit_of_code(lo);
  }
  r.name = text_until_zero(m, i);
  if (trace_.active()) {
    char kind[16] = "";
    // Lines are traced one-based (number 0 shows as L01); groups are traced as they come.
    if (r.kind == 1) std::snprintf(kind, sizeof kind, "L%02d", r.number + 1);
    if (r.kind == 2) std::snprintf(kind, sizeof kind, "G%02d", r.number);
    trace_.trace(kTraceReceived, "SPDI_Rep:%d,:[%s]%s\"%s\"", r.bin, kind, r.digits.c_str(),
                 r.name.c_str());
  }
  if (speed_bins_) speed_bins_->speed_bin(r);
}

void Dispatcher::handle_myi(std::uint16_t code, std::span<const std::uint8_t> m) {
  // With no ring events set, events are dropped, but traces still happen.
  auto tell = [this](const RingEvent& e) {
    if (rings_) rings_->ring(e);
  };
  switch (code) {
    case 0x0801:
    case 0x0802: {
      const bool start = code == 0x0801;
      trace_.trace(kTraceReceived, start ? "MYI_IcmRingStart:%02x." : "MYI_IcmRingStop:%02x.",
                   m[2]);
      // Intercom start and stop carry the station index at byte 2 and no digits.
      tell(RingEvent{RingEvent::kIntercom, m[2], start, {}});
      break;
    }
    case 0x0803: {
      // Byte 2 is not read: the line is at byte 3, the ring kind at byte 4 and the caller's digits
      // start at byte 5.
      const int line = m[3], ring_kind = m[4];
      const std::string digits = unpack_digits(m.subspan(5));
      trace_.trace(kTraceReceived, "MYI_CoRingStart:%02x.%02x.(%s)", line, ring_kind,
                   digits.c_str());
      // Ring kinds 1..4 start a ring of queue kind 0..3; 0 stops it. Other
      // values are not rings the queue knows; they are traced only.
      if (ring_kind <= 4) {
        // ring_kind comes from a byte, so it is never negative; the test above keeps 0..4 only.
        tell(RingEvent{ring_kind == 0 ? 0 : ring_kind - 1, line, ring_kind != 0, digits});
      }
      break;
    }
    case 0x0804:
      trace_.trace(kTraceReceived, "MYI_CoRingStop:%02x.", m[2]);
      // A CO ring stop names only the line, at byte 2, and always uses kind 0.
      tell(RingEvent{0, m[2], false, {}});
      break;
    default:
      break;
  }
}

}  // namespace orvel::link
