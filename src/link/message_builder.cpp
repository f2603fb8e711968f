/*
 * Implements MessageBuilder, which frames each outgoing ZEX message and hands it to the
 * PacketSender. Most named operations go through send_plain, send_indexed or send_dynbtn, which
 * check ranges, trace and then call send_coded. send_coded appends the code and parameters to
 * bytes_, and send() passes them to send_bytes, which dumps, fires the send hook and sends. Packed
 * requests gather separately in packed_ and go out through send_packed, so they never mix with
 * bytes_. The dynamic-button operations share one rotating sequence number. Key strings are
 * translated through key_string.h, then split into key-event messages.
 */
#include "link/message_builder.h"

#include <cstdio>
#include <optional>
#include <string>

#include "link/key_string.h"

namespace orvel::link {

using namespace outgoing;

namespace {

// The range test behind every one-byte parameter. lo then keeps only the low eight bits of a value
// already accepted.
bool fits_byte(int v) { return v >= 0 && v <= 0xFF; }
std::uint8_t lo(int v) { return static_cast<std::uint8_t>(v & 0xFF); }

// The 4-bit code of a dial character in a stored number: 1..9, "0" 0xA,
// "*" 0xB, "#" 0xC, "P" 0xD, "S" 0xE, "F" 0xF; 0 for anything else.
std::uint8_t digit_code(char c) {
  // '0' codes as 0xA, so 0 never stands for a digit. spdi_write checks the dial set first, so a 0
  // there only fills the low nibble after an odd last digit.
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  switch (c) {
    case '0':
      return 0xA;
    case '*':
      return 0xB;
    case '#':
      return 0xC;
    case 'P':
      return 0xD;
    case 'S':
      return 0xE;
    case 'F':
      return 0xF;
    default:
      return 0;
  }
}

}  // namespace

// Holds references only, so the sender and trace must outlive the builder.
MessageBuilder::MessageBuilder(PacketSender& sender, Trace& trace)
    : sender_(sender), trace_(trace) {}

void MessageBuilder::append16(std::uint16_t value) {
  // High byte first: 0x0104 appends 01, then 04.
  bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
  bytes_.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// bytes_.at throws std::out_of_range for a position not yet appended.
void MessageBuilder::set_at(std::size_t position, std::uint8_t byte) { bytes_.at(position) = byte; }

bool MessageBuilder::send() {
  // bytes_ is cleared whether or not the send succeeded, so a failed message is dropped rather
  // than sent along with the next one.
  const bool sent = send_bytes(bytes_);
  bytes_.clear();
  return sent;
}

bool MessageBuilder::send_bytes(std::span<const std::uint8_t> bytes) {
  // Bytes 01 04 dump as "01.04.".
  if (trace_.active() && trace_.dump_sent.load()) {
    std::string dump;
    dump.reserve(bytes.size() * 3);
    char hex[4];
    for (const std::uint8_t b : bytes) {
      std::snprintf(hex, sizeof hex, "%02x.", b);
      dump += hex;
    }
    trace_.trace_text(kTraceSent, dump);
  }
  // The send hook runs before the packet is handed over, so it fires even when the send then
  // fails.
  if (on_send_) on_send_();
  return sender_.send_packet(bytes.data(), bytes.size());
}

bool MessageBuilder::send_coded(std::uint16_t code, std::initializer_list<std::uint8_t> params) {
  // Appends after anything already in bytes_, so bytes a caller appended by hand go out ahead of
  // the code.
  append16(code);
  bytes_.insert(bytes_.end(), params.begin(), params.end());
  return send();
}

bool MessageBuilder::send_plain(std::uint16_t code, const char* trace_text) {
  // The trace line is written before the send, so it appears even if the send fails.
  trace_.trace_text(kTraceSent, trace_text);
  return send_coded(code);
}

bool MessageBuilder::send_indexed(std::uint16_t code, const char* format, int index) {
  // A refused index returns before tracing, so it leaves neither a trace line nor bytes.
  if (!fits_byte(index)) return false;
  trace_.trace(kTraceSent, format, index);
  return send_coded(code, {lo(index)});
}

// Log-on group.

bool MessageBuilder::log_on_req() {
  const bool sent = send_plain(kLogOnReq, kLogOnReqTrace);
  if (on_wait_) on_wait_(kWaitLogOn, kLogOnWaitMs);
  return sent;
}

bool MessageBuilder::log_off_req() {
  const bool sent = send_plain(kLogOffReq, kLogOffReqTrace);
  if (on_wait_) on_wait_(kWaitLogOff, kLogOffWaitMs);
  return sent;
}

bool MessageBuilder::log_command() {
  const bool sent = send_plain(kLogCommand, kLogCommandTrace);
  // LOG_Command starts the same log-on wait as LOG_ON_REQ.
  if (on_wait_) on_wait_(kWaitLogOn, kLogOnWaitMs);
  return sent;
}

bool MessageBuilder::log_state_req() { return send_plain(kLogStateReq, kLogStateReqTrace); }
// Has no trace line of its own; only the hex dump, when switched on, shows it.
bool MessageBuilder::keep_alive() { return send_coded(kKeepAlive); }
bool MessageBuilder::log_version_req() { return send_plain(kLogVersionReq, kLogVersionReqTrace); }
bool MessageBuilder::log_packetmiss_ack() {
  return send_plain(kLogPacketmissAck, kLogPacketmissAckTrace);
}
bool MessageBuilder::log_life_time() { return send_plain(kLogLifeTime, kLogLifeTimeTrace); }

// System information group.

bool MessageBuilder::sysi_extnums_req() {
  return send_plain(kSysiExtnumsReq, kSysiExtnumsReqTrace);
}
bool MessageBuilder::sysi_trknums_req() {
  return send_plain(kSysiTrknumsReq, kSysiTrknumsReqTrace);
}
bool MessageBuilder::zexpara_trk_base_number() {
  return send_plain(kZexparaTrkBaseNumber, kZexparaTrkBaseNumberTrace);
}
bool MessageBuilder::sysi_my_id() { return send_plain(kSysiMyId, kSysiMyIdTrace); }
bool MessageBuilder::sysi_mpb_ver_s() { return send_plain(kSysiMpbVerS, kSysiMpbVerSTrace); }
bool MessageBuilder::sysi_mpb_ver_l() { return send_plain(kSysiMpbVerL, kSysiMpbVerLTrace); }
bool MessageBuilder::sysi_mpb_nation() { return send_plain(kSysiMpbNation, kSysiMpbNationTrace); }
bool MessageBuilder::sysi_co_name_num() { return send_plain(kSysiCoNameNum, kSysiCoNameNumTrace); }
bool MessageBuilder::int_page_num() { return send_plain(kIntPageNum, kIntPageNumTrace); }
bool MessageBuilder::sysi_sysspdrange() {
  return send_plain(kSysiSysspdrange, kSysiSysspdrangeTrace);
}
bool MessageBuilder::sysi_zex_time() { return send_plain(kSysiZexTime, kSysiZexTimeTrace); }

// ZEX parameters.

bool MessageBuilder::zexpara_statusclear() {
  return send_plain(kZexparaStatusclear, kZexparaStatusclearTrace);
}

bool MessageBuilder::zexpara_statustime(int period, int min, int max) {
  // All three values are checked before anything is traced or sent.
  if (!fits_byte(period) || !fits_byte(min) || !fits_byte(max)) return false;
  trace_.trace(kTraceSent, kZexparaStatustimeTrace, period, min, max);
  return send_coded(kZexparaStatustime, {lo(period), lo(min), lo(max)});
}

// Station and trunk information.

bool MessageBuilder::exti_asc(int station) {
  return send_indexed(kExtiAsc, kExtiAscTrace, station);
}
bool MessageBuilder::exti_zex_state(int station) {
  return send_indexed(kExtiZexState, kExtiZexStateTrace, station);
}
bool MessageBuilder::exti_number(int station) {
  return send_indexed(kExtiNumber, kExtiNumberTrace, station);
}
bool MessageBuilder::exti_name(int station) {
  return send_indexed(kExtiName, kExtiNameTrace, station);
}
bool MessageBuilder::exti_multi2(int station) {
  return send_indexed(kExtiMulti2, kExtiMulti2Trace, station);
}
bool MessageBuilder::exti_wakeup(int station) {
  return send_indexed(kExtiWakeup, kExtiWakeupTrace, station);
}
bool MessageBuilder::exti_tempcos(int station) {
  return send_indexed(kExtiTempcos, kExtiTempcosTrace, station);
}
bool MessageBuilder::trki_asc(int line) { return send_indexed(kTrkiAsc, kTrkiAscTrace, line); }
bool MessageBuilder::trki_zex_state(int line) {
  return send_indexed(kTrkiZexState, kTrkiZexStateTrace, line);
}
bool MessageBuilder::trki_caller_id(int line) {
  return send_indexed(kTrkiCallerId, kTrkiCallerIdTrace, line);
}
bool MessageBuilder::trki_coname(int name_index) {
  return send_indexed(kTrkiConame, kTrkiConameTrace, name_index);
}

// Packed requests.

bool MessageBuilder::exti_multi(int station, bool last) {
  // Only the low 16 bits of the stored version take part in the choice.
  if (static_cast<std::uint16_t>(zex_version_ & 0xFFFF) < kFirstMulti3Version) {
    return pack(kExtiMulti1, kExtiMulti1Trace, station, last);
  }
  return pack(kExtiMulti3, kExtiMulti3Trace, station, last);
}

bool MessageBuilder::trki_conamebin(int line, bool last) {
  return pack(kTrkiConamebin, kTrkiConamebinTrace, line, last);
}

bool MessageBuilder::pack(std::uint16_t code, const char* name, int index, bool last) {
  if (!fits_byte(index)) return false;
  bool ok = true;
  // A packet holds one kind only, so that its trace line names every
  // request in it correctly.
  if (!packed_.empty() && (packed_code_ != code || packed_.size() + 3 >= kMaxPayload)) {
    ok = send_packed();
  }
  packed_code_ = code;
  packed_name_ = name;
  // Each request is a triple: code high byte, code low byte, index.
  packed_.push_back(static_cast<std::uint8_t>(code >> 8));
  packed_.push_back(static_cast<std::uint8_t>(code & 0xFF));
  packed_.push_back(lo(index));
  // send_packed is evaluated first, so the final flush happens even after an earlier failure.
  if (last) ok = send_packed() && ok;
  return ok;
}

bool MessageBuilder::send_packed() {
  // Nothing gathered counts as sent.
  if (packed_.empty()) return true;
  if (trace_.active()) {
    std::string line = packed_name_;
    char number[8];
    // The indexes sit at offsets 2, 5, 8 and so on; index 7 is written as "007,".
    for (std::size_t i = 2; i < packed_.size(); i += 3) {
      std::snprintf(number, sizeof number, "%03d,", packed_[i]);
      line += number;
    }
    trace_.trace_text(kTraceSent, line);
  }
  const bool sent = send_bytes(packed_);
  // Cleared on failure too, so the next pack starts an empty packet.
  packed_.clear();
  return sent;
}

// Dynamic buttons.

std::uint8_t MessageBuilder::next_sequence() {
  // sequence_ starts at 44, so the first call returns 45. After 47 the increment reaches 48 and
  // wraps to 44.
  if (++sequence_ == 48) sequence_ = 44;
  return sequence_;
}

bool MessageBuilder::send_dynbtn(std::uint16_t code, const char* format, int argument) {
  // Checked before next_sequence, so a refused argument leaves the sequence unchanged. An accepted
  // one advances it even if the send then fails.
  if (!fits_byte(argument)) return false;
  const std::uint8_t sequence = next_sequence();
  trace_.trace(kTraceSent, format, sequence, argument);
  return send_coded(code, {sequence, lo(argument)});
}

bool MessageBuilder::dynbtn_dss(int station) {
  return send_dynbtn(kDynbtnDss, kDynbtnDssTrace, station);
}
bool MessageBuilder::dynbtn_dls(int line) { return send_dynbtn(kDynbtnDls, kDynbtnDlsTrace, line); }
bool MessageBuilder::dynbtn_co_grp(int group) {
  return send_dynbtn(kDynbtnCoGrp, kDynbtnCoGrpTrace, group);
}

bool MessageBuilder::dynbtn_general(int function) {
  // Only these two values pass, so kDynbtnFunctionNames is indexed by one of them alone.
  if (function != kDynbtnLoop && function != kDynbtnIntrusion) return false;
  const std::uint8_t sequence = next_sequence();
  trace_.trace(kTraceSent, kDynbtnGeneralTrace, sequence, kDynbtnFunctionNames[function]);
  return send_coded(kDynbtnGeneral, {sequence, lo(function)});
}

// Administration and events.

bool MessageBuilder::adm_sta_no(int station, std::uint16_t number) {
  if (!fits_byte(station)) return false;
  trace_.trace(kTraceSent, kAdmStaNoTrace, station, number);
  // The station byte, then the number high byte first: 0x1234 goes out as 12 34.
  return send_coded(kAdmStaNo, {lo(station), static_cast<std::uint8_t>(number >> 8),
                                static_cast<std::uint8_t>(number & 0xFF)});
}

bool MessageBuilder::evt_ext(int station, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  if (!fits_byte(station)) return false;
  trace_.trace(kTraceSent, kEvtExtTrace, station, a, b, c);
  return send_coded(kEvtExt, {lo(station), a, b, c});
}

bool MessageBuilder::evt_trk(int line, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  if (!fits_byte(line)) return false;
  trace_.trace(kTraceSent, kEvtTrkTrace, line, a, b, c);
  return send_coded(kEvtTrk, {lo(line), a, b, c});
}

// Attendant information.

bool MessageBuilder::atdi_day_night() { return send_plain(kAtdiDayNight, kAtdiDayNightTrace); }
bool MessageBuilder::atdi_bgm() { return send_plain(kAtdiBgm, kAtdiBgmTrace); }
bool MessageBuilder::atdi_ext_wakeup(int station) {
  return send_indexed(kAtdiExtWakeup, kAtdiExtWakeupTrace, station);
}
bool MessageBuilder::atdi_ext_temp_cos(int station) {
  return send_indexed(kAtdiExtTempCos, kAtdiExtTempCosTrace, station);
}

// Speed bins.

bool MessageBuilder::spdi_req(int bin) {
  // The bin takes two bytes, so the limit is 0xFFFF, and 0x0102 goes out as 01 02.
  if (bin < 0 || bin > 0xFFFF) return false;
  trace_.trace(kTraceSent, kSpdiReqTrace, bin);
  return send_coded(kSpdiReq, {static_cast<std::uint8_t>(bin >> 8), lo(bin)});
}

bool MessageBuilder::spdi_write(int bin, SpeedBinTarget kind, int line_or_group,
                                std::string_view digits, std::string_view name) {
  const auto kind_byte = static_cast<std::uint8_t>(kind);
  // kind_byte > 2 refuses a SpeedBinTarget value outside its three enumerators.
  if (bin < 0 || bin > 0xFFFF || kind_byte > 2 || !fits_byte(line_or_group) ||
      !is_zex_dial_number(digits)) {
    return false;
  }
  // Code, length byte, bin, kind, number, packed digits, end byte, name.
  const std::size_t follows = 2 + 1 + 1 + (digits.size() + 1) / 2 + 1 + name.size();
  // The 3 covers the two code bytes and the length byte.
  if (3 + follows > kMaxPayload) return false;

  char where[16] = "";
  if (kind == SpeedBinTarget::kCoLine) {
    // The trace shows a CO line one-based while the wire carries it zero-based; a group is shown
    // as given.
    std::snprintf(where, sizeof where, "Line%02d,", line_or_group + 1);
  } else if (kind == SpeedBinTarget::kCoGroup) {
    std::snprintf(where, sizeof where, "Grp.%02d,", line_or_group);
  }
  trace_.trace(kTraceSent, kSpdiWriteTrace, bin, where, std::string(digits).c_str(),
               std::string(name).c_str());

  append16(kSpdiWrite);
  append(static_cast<std::uint8_t>(follows));
  append16(static_cast<std::uint16_t>(bin));
  append(kind_byte);
  append(lo(line_or_group));
  // Two digits per byte, high nibble first: "123" packs as 0x12, 0x30.
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const std::uint8_t high = digit_code(digits[i]);
    const std::uint8_t low = i + 1 < digits.size() ? digit_code(digits[i + 1]) : 0;
    append(static_cast<std::uint8_t>(high << 4 | low));
  }
  append(0x00);
  for (const char c : name) append(static_cast<std::uint8_t>(c));
  return send();
}

// System control.

bool MessageBuilder::sctl_restart_ext(int station) {
  return send_indexed(kSctlRestartExt, kSctlRestartExtTrace, station);
}
bool MessageBuilder::sctl_restart_trk(int line) {
  return send_indexed(kSctlRestartTrk, kSctlRestartTrkTrace, line);
}
bool MessageBuilder::sctl_lcd_daytime() {
  return send_plain(kSctlLcdDaytime, kSctlLcdDaytimeTrace);
}

// Keyset and feature messages.

bool MessageBuilder::my_single_dudi_event(std::uint8_t key) {
  // Traced at the keyset level, not the sent level.
  trace_.trace(kTraceKeysetEvent, kMySingleDudiEventTrace, key);
  // A single header byte, not a 16-bit code, followed by the key.
  append(kMySingleDudiEvent);
  append(key);
  return send();
}

bool MessageBuilder::my_multiple_dudi_event(std::span<const std::uint8_t> keys) {
  // Refused before tracing, so an empty or oversized key list leaves no trace line.
  if (keys.empty() || keys.size() > kMaxKeysPerMessage) return false;
  if (trace_.active()) {
    std::string line = kMyMultipleDudiEventTrace;
    char hex[8];
    for (const std::uint8_t k : keys) {
      // "%2x." pads with a space, not a zero.
      std::snprintf(hex, sizeof hex, "%2x.", k);
      line += hex;
    }
    trace_.trace_text(kTraceKeysetEvent, line);
  }
  append(kMyMultipleDudiEvent);
  append(static_cast<std::uint8_t>(keys.size()));
  bytes_.insert(bytes_.end(), keys.begin(), keys.end());
  return send();
}

bool MessageBuilder::feature_evt(int feature, int parameter) {
  if (!fits_byte(feature) || !fits_byte(parameter)) return false;
  trace_.trace(kTraceSent, kFeatureEvtTrace, feature);
  // A single header byte, then the feature and the parameter; the trace line shows only the
  // feature.
  append(kFeatureEvt);
  append(lo(feature));
  append(lo(parameter));
  return send();
}

bool MessageBuilder::send_key_string(std::string_view key_string) {
  const std::optional<std::vector<std::uint8_t>> codes = key_codes(key_string);
  if (!codes) return false;
  // key_messages builds whole payloads, but each one is rebuilt here through
  // my_multiple_dudi_event so it gets its keyset trace line.
  for (const std::vector<std::uint8_t>& message : key_messages(*codes)) {
    // The message's keys, without its header and count.
    if (!my_multiple_dudi_event(std::span(message).subspan(2))) return false;
  }
  return true;
}

bool MessageBuilder::dial_key_string(std::string_view key_string) {
  // An invalid string takes no line: nothing at all is sent for it.
  if (!key_codes(key_string)) return false;
  // The keys are pressed only after LOOP has been handed to the sender.
  if (!dynbtn_general(kDynbtnLoop)) return false;
  return send_key_string(key_string);
}

}  // namespace orvel::link
