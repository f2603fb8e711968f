#include "link/dispatcher.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace orvel::link {
namespace {

std::uint16_t be16(std::span<const std::uint8_t> m, std::size_t at) {
  return static_cast<std::uint16_t>((m[at] << 8) | m[at + 1]);
}

std::uint32_t be32(std::span<const std::uint8_t> m, std::size_t at) {
  return (static_cast<std::uint32_t>(m[at]) << 24) | (static_cast<std::uint32_t>(m[at + 1]) << 16) |
         (static_cast<std::uint32_t>(m[at + 2]) << 8) | m[at + 3];
}

// Characters from `from` up to a 0 byte or the end.
std::string text_until_zero(std::span<const std::uint8_t> m, std::size_t from) {
  std::string s;
  for (std::size_t i = from; i < m.size() && m[i] != 0; ++i) s += static_cast<char>(m[i]);
  return s;
}

// Length of a variable-length message; its minimum when the count byte has
// not arrived (the payload ends there anyway).
std::uint16_t variable_length(std::span<const std::uint8_t> m, std::size_t,
                              std::uint16_t minimum) {
  return static_cast<std::uint16_t>(variable_message_length(m, minimum).value_or(minimum));
}

}  // namespace

char digit_of_code(int code) {
  static constexpr char kDigits[16] = {'.', '1', '2', '3', '4', '5', '6', '7',
                                       '8', '9', '0', '*', '#', 'P', 'S', 'F'};
  return code >= 0 && code < 16 ? kDigits[code] : '.';
}

std::string unpack_digits(std::span<const std::uint8_t> bytes) {
  std::string s;
  for (std::uint8_t b : bytes) {
    for (int nibble : {b >> 4, b & 0x0F}) {
      if (nibble == 0) return s;
      s += digit_of_code(nibble);
    }
  }
  return s;
}

void Dispatcher::dispatch(std::span<const std::uint8_t> payload) {
  struct Depth {
    int& d;
    explicit Depth(int& depth) : d(depth) { ++d; }
    ~Depth() { --d; }
  } depth(depth_);
  target_.packet_received();
  if (payload.empty()) return;
  if (!target_.is_logged_on() && payload[0] != 0x00) return;

  std::size_t offset = 0;
  while (offset < payload.size()) {
    const std::uint8_t group = payload[offset];
    const std::uint16_t code =
        group >= 0x80 ? group
                      : static_cast<std::uint16_t>(
                            (group << 8) | (offset + 1 < payload.size() ? payload[offset + 1] : 0));
    MessageHandler* handler = nullptr;
    switch (group) {
      case 0x03: case 0x83: handler = station_; break;
      case 0x04: case 0x84: handler = trunk_; break;
      case 0x09: handler = attendant_; break;
      case 0x82: handler = keyset_; break;
      default: break;
    }
    std::uint16_t length;
    if (handler) {
      length = handler->handle(code, payload, offset);
    } else if (group == 0x03 || group == 0x83 || group == 0x04 || group == 0x84 || group == 0x09) {
      length = kUnknownMessage;
    } else {
      length = handle_own(code, payload, offset);
    }
    if (length == kUnknownMessage || length == 0) {
      const std::uint16_t wide = static_cast<std::uint16_t>(
          (group << 8) | (offset + 1 < payload.size() ? payload[offset + 1] : 0));
      trace_.trace(kTraceReceived, "Unknown:%02X. or %04X", group, wide);
      return;
    }
    if (trace_.active() && trace_.dump_received.load() && (group < 0x82 || group > 0x86)) {
      std::string dump;
      const std::size_t end = std::min(payload.size(), offset + length);
      char hex[4];
      for (std::size_t i = offset; i < end; ++i) {
        std::snprintf(hex, sizeof hex, "%02x.", payload[i]);
        dump += hex;
      }
      trace_.trace_text(kTraceReceived, dump);
    }
    offset += length;
  }
}

std::uint16_t Dispatcher::handle_own(std::uint16_t code, std::span<const std::uint8_t> payload,
                                     std::size_t offset) {
  const std::span<const std::uint8_t> m = payload.subspan(offset);
  const std::size_t avail = m.size();
  if (m.empty()) return kUnknownMessage;
  if (m[0] >= 0x80) {
    switch (code) {
      case 0x82:  // keyset command without a keyset handler: traced, skipped
        if (avail >= 4) {
          trace_.trace(kTraceKeysetCommand, "MY_SINGLE_DUDI_COMMAND:%02x.%02x.%02x.", m[1], m[2],
                       m[3]);
        }
        return 4;
      case 0x85:
        if (avail >= 3) target_.own_station_state(m[1], m[2]);
        return 3;
      case 0x86: {
        if (avail < 2) return 2;
        const std::uint16_t length = static_cast<std::uint16_t>(m[1] + 2);
        if (avail >= length) {
          trace_.trace_text(kTraceGeneral,
                            "DBGI:" + std::string(reinterpret_cast<const char*>(&m[2]), m[1]));
        }
        return length;
      }
      default: return kUnknownMessage;
    }
  }
  switch (code >> 8) {
    case 0x00: return handle_log(code, m, avail);
    case 0x01: return handle_sysi(code, m, avail);
    case 0x06: return handle_adm(code);
    case 0x08: return handle_myi(code, m, avail);
    case 0x0A: return handle_spdi(code, m, avail);
    default: return kUnknownMessage;
  }
}

std::uint16_t Dispatcher::handle_log(std::uint16_t code, std::span<const std::uint8_t> m,
                                     std::size_t avail) {
  switch (code) {
    case 0x0001:
      trace_.trace_text(kTraceReceived, "LOG_ON_ACK");
      target_.log_on_ack();
      return 2;
    case 0x0002:
      if (avail < 3) return 3;
      trace_.trace_text(kTraceReceived, "LOG_ON_NAK");
      target_.log_on_nak(m[2]);
      return 3;
    case 0x0003:
      trace_.trace_text(kTraceReceived, "LOG_OFF_ACK");
      target_.log_off_ack();
      return 2;
    case 0x0004:
      trace_.trace_text(kTraceReceived, "LOG_OFF_NAK");
      target_.log_off_nak();
      return 2;
    case 0x0006:
      trace_.trace_text(kTraceReceived, "LOG_ON_STATE");
      target_.log_on_state();
      return 2;
    case 0x0007:
      trace_.trace_text(kTraceReceived, "LOG_OFF_STATE");
      target_.log_off_state();
      return 2;
    case 0x0008:
      if (avail < 6) return 6;
      trace_.trace(kTraceReceived, "LOG_Version:%08X", be32(m, 2));
      target_.zex_version(be32(m, 2));
      return 6;
    case 0x0009:
      trace_.trace_text(kTraceReceived, "LOG_PacketMissRep");
      target_.packet_miss();
      return 2;
    case 0x000C:
      if (avail < 6) return 6;
      trace_.trace(kTraceReceived, "LOG_LifeTime:%08X", be32(m, 2));
      return 6;
    default: return kUnknownMessage;
  }
}

std::uint16_t Dispatcher::handle_sysi(std::uint16_t code, std::span<const std::uint8_t> m,
                                      std::size_t avail) {
  switch (code) {
    case 0x0101:
      if (avail < 4) return 4;
      trace_.trace(kTraceReceived, "SYSI_EXTNums:%d,", be16(m, 2));
      target_.station_count(be16(m, 2));
      return 4;
    case 0x0102:
      if (avail < 4) return 4;
      trace_.trace(kTraceReceived, "SYSI_TRKNums:%d,", be16(m, 2));
      target_.trunk_count(be16(m, 2));
      return 4;
    case 0x0104:
      if (avail < 8) return 8;
      trace_.trace(kTraceReceived, "TRKBASENumber:%4X.%2d,%4x.%2d,", be16(m, 2), m[4], be16(m, 5),
                   m[7]);
      target_.trunk_base_numbers(be16(m, 2), m[4], be16(m, 5), m[7]);
      return 8;
    case 0x0105:
      if (avail < 3) return 3;
      trace_.trace(kTraceReceived, "SYSI_MyID:%d,", m[2]);
      target_.my_id(m[2]);
      return 3;
    case 0x0107: {
      if (avail < 8) return 8;
      const std::string text(reinterpret_cast<const char*>(&m[2]), 6);
      trace_.trace(kTraceReceived, "SYSI_MpbVerS:%s,", text.c_str());
      target_.short_version(text);
      return 8;
    }
    case 0x0108: {
      const std::uint16_t length = variable_length(m, avail, 3);
      if (avail < length) return length;
      const std::string text = text_until_zero(m.subspan(0, length), 3);
      trace_.trace(kTraceReceived, "SYSI_MpbVerL:%s", text.c_str());
      target_.long_version(text);
      return length;
    }
    case 0x0109: {
      const std::uint16_t length = variable_length(m, avail, 5);
      if (avail < length) return length;
      const std::string text = text_until_zero(m.subspan(0, length), 5);
      trace_.trace(kTraceReceived, "SYSI_MpbNation:[%04X]%s", be16(m, 3), text.c_str());
      return length;
    }
    case 0x010A:
      if (avail < 3) return 3;
      trace_.trace(kTraceReceived, "SYSI_CoNameNum:%d", m[2]);
      target_.co_name_count(m[2]);
      return 3;
    case 0x010B:
      if (avail < 3) return 3;
      trace_.trace(kTraceReceived, "SYSI_IntPageNum:%d,", m[2]);
      target_.paging_zones(m[2]);
      return 3;
    case 0x010C:
      if (avail < 6) return 6;
      trace_.trace(kTraceReceived, "SPDI_SysRange:%d,%d", be16(m, 2), be16(m, 4));
      target_.speed_bin_range(be16(m, 2), be16(m, 4));
      return 6;
    case 0x010D: {
      if (avail < 9) return 9;
      const ZexTime t{m[2] + 1900, m[3], m[4], m[5], m[6], m[7], m[8]};
      if (trace_.active()) {
        std::tm tm{};
        tm.tm_year = t.year - 1900;
        tm.tm_mon = t.month - 1;
        tm.tm_mday = t.day;
        tm.tm_wday = t.day_of_week;
        tm.tm_hour = t.hour;
        tm.tm_min = t.minute;
        tm.tm_sec = t.second;
        char text[128];
        if (std::strftime(text, sizeof text, "%c", &tm) == 0) text[0] = 0;
        trace_.trace(kTraceReceived, "SYSI_ZexTime:%s", text);
      }
      target_.zex_time(t);
      return 9;
    }
    default: return kUnknownMessage;
  }
}

std::uint16_t Dispatcher::handle_adm(std::uint16_t code) {
  static constexpr const char* kNames[] = {"ADM Enalbe", "ADM Disable", "ADM Success", "ADM Fail",
                                           "ADM Invalid Sta No"};
  const int result = code & 0xFF;
  if (result < 1 || result > 5) return kUnknownMessage;
  trace_.trace_text(kTraceReceived, kNames[result - 1]);
  target_.admin_result(result);
  return 2;
}

std::uint16_t Dispatcher::handle_spdi(std::uint16_t code, std::span<const std::uint8_t> m,
                                      std::size_t avail) {
  if (code == 0x0A01) {
    if (avail < 4) return 4;
    trace_.trace(kTraceReceived, "SPDI_Empty:%d", be16(m, 2));
    target_.speed_bin(SpeedBinReport{be16(m, 2), 0, 0, {}, {}});
    return 4;
  }
  if (code != 0x0A02) return kUnknownMessage;
  const std::uint16_t length = variable_length(m, avail, 7);
  if (avail < length) return length;
  SpeedBinReport r;
  r.bin = be16(m, 3);
  r.kind = m[5];
  r.number = m[6];
  // Digits two per byte until a byte with a zero nibble; then a 0 byte;
  // then the name up to a 0 byte or the message's end.
  std::size_t i = 7;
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
  r.name = text_until_zero(m.subspan(0, length), i);
  if (trace_.active()) {
    char kind[8] = "";
    if (r.kind == 1) std::snprintf(kind, sizeof kind, "L%02d", r.number + 1);
    if (r.kind == 2) std::snprintf(kind, sizeof kind, "G%02d", r.number);
    trace_.trace(kTraceReceived, "SPDI_Rep:%d,:[%s]%s\"%s\"", r.bin, kind, r.digits.c_str(),
                 r.name.c_str());
  }
  target_.speed_bin(r);
  return length;
}

std::uint16_t Dispatcher::handle_myi(std::uint16_t code, std::span<const std::uint8_t> m,
                                     std::size_t avail) {
  switch (code) {
    case 0x0801:
    case 0x0802: {
      if (avail < 3) return 3;
      const bool start = code == 0x0801;
      trace_.trace(kTraceReceived, start ? "MYI_IcmRingStart:%02x." : "MYI_IcmRingStop:%02x.",
                   m[2]);
      target_.ring(RingEvent{RingEvent::kIntercom, m[2], start, {}});
      return 3;
    }
    case 0x0803: {
      const std::uint16_t length = variable_length(m, avail, 5);
      if (avail < length) return length;
      const int line = m[3], ring_kind = m[4];
      const std::string digits = unpack_digits(m.subspan(5, length - 5));
      trace_.trace(kTraceReceived, "MYI_CoRingStart:%02x.%02x.(%s)", line, ring_kind,
                   digits.c_str());
      // Ring kinds 1..4 start a ring of queue kind 0..3; 0 stops it. Other
      // values are not rings the queue knows; they are traced only.
      if (ring_kind <= 4) {
        target_.ring(RingEvent{ring_kind == 0 ? 0 : ring_kind - 1, line, ring_kind != 0, digits});
      }
      return length;
    }
    case 0x0804:
      if (avail < 3) return 3;
      trace_.trace(kTraceReceived, "MYI_CoRingStop:%02x.", m[2]);
      target_.ring(RingEvent{0, m[2], false, {}});
      return 3;
    default: return kUnknownMessage;
  }
}

}  // namespace orvel::link
