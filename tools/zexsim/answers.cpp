/*
 * Builds the byte messages that the simulated ZEX sends, one function per message. Most start with
 * a two-byte code from head, high byte first, followed by one-byte parameters and big-endian 16-
 * and 32-bit numbers. Messages of variable length put a zero placeholder right after the code,
 * append their body, and then call counted to turn that placeholder into the body's length.
 * Station and trunk state lists, keyset commands, the own state and debug text start with a
 * one-byte code instead. Texts are cut to fixed limits so that a message stays small.
 */
#include "answers.h"

#include <algorithm>

namespace orvel::zexsim::answer {

namespace {

// The code goes out high byte first: 0x1234 gives 0x12 then 0x34.
Bytes head(std::uint16_t code) {
  return Bytes{static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code & 0xFF)};
}

void put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

// Two put16 calls, high half first, so 0x01020304 is appended as 01 02 03 04.
void put32(Bytes& b, std::uint32_t v) {
  put16(b, static_cast<std::uint16_t>(v >> 16));
  put16(b, static_cast<std::uint16_t>(v & 0xFFFF));
}

// Copies at most limit characters, one byte each, with no terminator and no padding; the default
// limit is kMaxNameBytes.
void put_text(Bytes& b, std::string_view text, std::size_t limit = kMaxNameBytes) {
  for (char c : text.substr(0, std::min(text.size(), limit)))
    b.push_back(static_cast<std::uint8_t>(c));
}

// Writes the count byte at position 2: the number of bytes after it.
Bytes& counted(Bytes& b) {
  // Call this only after the last byte is appended. Example: a two-byte code, the count slot, an
  // index and a five-letter name make 9 bytes, so the count is 6.
  b[2] = static_cast<std::uint8_t>(b.size() - 3);
  return b;
}

// The parameters follow the code in the order given, with no count byte.
Bytes simple(std::uint16_t code, std::initializer_list<std::uint8_t> params) {
  Bytes b = head(code);
  b.insert(b.end(), params.begin(), params.end());
  return b;
}

// One header byte, a count of twice the number of pairs, then index and state for each pair. Three
// pairs give a count of 6 and 8 bytes in all.
Bytes pairs_message(std::uint8_t header,
                    const std::vector<std::pair<std::uint8_t, std::uint8_t>>& pairs) {
  Bytes b{header, static_cast<std::uint8_t>(pairs.size() * 2)};
  for (const auto& [index, st] : pairs) {
    b.push_back(index);
    b.push_back(st);
  }
  return b;
}

}  // namespace

Bytes log_on_ack() { return head(code::kLogOnAck); }
// The reason is the single byte after the code.
Bytes log_on_nak(std::uint8_t reason) { return simple(code::kLogOnNak, {reason}); }
Bytes log_off_ack() { return head(code::kLogOffAck); }
Bytes log_off_nak() { return head(code::kLogOffNak); }
Bytes log_on_state() { return head(code::kLogOnState); }
Bytes log_off_state() { return head(code::kLogOffState); }
Bytes log_version(std::uint32_t version) {
  Bytes b = head(code::kLogVersion);
  put32(b, version);
  return b;
}
Bytes log_packet_miss_rep() { return head(code::kLogPacketMissRep); }
Bytes log_life_time(std::uint32_t value) {
  Bytes b = head(code::kLogLifeTime);
  put32(b, value);
  return b;
}

Bytes sysi_ext_nums(std::uint16_t count) {
  Bytes b = head(code::kSysiExtNums);
  put16(b, count);
  return b;
}
Bytes sysi_trk_nums(std::uint16_t count) {
  Bytes b = head(code::kSysiTrkNums);
  put16(b, count);
  return b;
}
// The order is access base (2 bytes), access count (1), retrieve base (2), retrieve count (1).
Bytes trk_base_number(std::uint16_t access_base, std::uint8_t access_count,
                      std::uint16_t retrieve_base, std::uint8_t retrieve_count) {
  Bytes b = head(code::kTrkBaseNumber);
  put16(b, access_base);
  b.push_back(access_count);
  put16(b, retrieve_base);
  b.push_back(retrieve_count);
  return b;
}
Bytes sysi_my_id(std::uint8_t station) { return simple(code::kSysiMyId, {station}); }
// Always exactly six characters: longer text is cut and shorter text is padded with spaces, so
// "V1.2" goes out as "V1.2" plus two spaces. There is no count byte.
Bytes sysi_mpb_ver_s(std::string_view six) {
  Bytes b = head(code::kSysiMpbVerS);
  std::string text(six.substr(0, std::min<std::size_t>(6, six.size())));
  text.resize(6, ' ');
  put_text(b, text);
  return b;
}
Bytes sysi_mpb_ver_l(std::string_view text) {
  Bytes b = head(code::kSysiMpbVerL);
  // Count placeholder, filled in by counted.
  b.push_back(0);
  put_text(b, text);
  return counted(b);
}
// The count covers the nation number, up to 50 text bytes and the closing zero byte.
Bytes sysi_mpb_nation(std::uint16_t nation, std::string_view text) {
  Bytes b = head(code::kSysiMpbNation);
  b.push_back(0);
  put16(b, nation);
  put_text(b, text, 50);
  b.push_back(0);
  return counted(b);
}
Bytes sysi_co_name_num(std::uint8_t count) { return simple(code::kSysiCoNameNum, {count}); }
Bytes sysi_int_page_num(std::uint8_t zones) { return simple(code::kSysiIntPageNum, {zones}); }
Bytes spdi_sys_range(std::uint16_t first, std::uint16_t last) {
  Bytes b = head(code::kSpdiSysRange);
  put16(b, first);
  put16(b, last);
  return b;
}
// The year is sent as its offset from 1900, and every field takes one byte.
Bytes sysi_zex_time(const ZexTime& t) {
  return simple(code::kSysiZexTime,
                {static_cast<std::uint8_t>(t.year - 1900), static_cast<std::uint8_t>(t.month),
                 static_cast<std::uint8_t>(t.day), static_cast<std::uint8_t>(t.day_of_week),
                 static_cast<std::uint8_t>(t.hour), static_cast<std::uint8_t>(t.minute),
                 static_cast<std::uint8_t>(t.second)});
}

Bytes exti_asc(std::uint8_t index, std::uint8_t kind, std::uint8_t value) {
  return simple(code::kExtiAsc, {index, kind, value});
}
Bytes exti_zex_state(std::uint8_t index, std::uint8_t zex_state) {
  return simple(code::kExtiZexState, {index, zex_state});
}
Bytes exti_number(std::uint8_t index, std::uint16_t number) {
  Bytes b = simple(code::kExtiNumber, {index});
  put16(b, number);
  return b;
}
Bytes exti_name(std::uint8_t index, std::string_view name) {
  // The leading 0 is the count slot; the count covers the index and the name.
  Bytes b = simple(code::kExtiName, {0, index});
  put_text(b, name);
  return counted(b);
}
Bytes exti_multi1(std::uint8_t index, std::uint16_t number, std::string_view name) {
  // The body is the index, the big-endian number, then the name, all counted.
  Bytes b = simple(code::kExtiMulti1, {0, index});
  put16(b, number);
  put_text(b, name);
  return counted(b);
}
Bytes exti_multi2(std::uint8_t index, const WakeUp& w, std::uint8_t temp_cos) {
  return simple(code::kExtiMulti2, {index, w.type, w.hour, w.minute, temp_cos});
}
Bytes exti_multi3(std::uint8_t index, std::uint8_t attribute, std::uint16_t number,
                  std::string_view name) {
  Bytes b = simple(code::kExtiMulti3, {0, index, attribute});
  put16(b, number);
  put_text(b, name);
  return counted(b);
}

Bytes trki_asc(std::uint8_t index, std::uint8_t kind, std::uint8_t value) {
  return simple(code::kTrkiAsc, {index, kind, value});
}
Bytes trki_zex_state(std::uint8_t index, std::uint8_t zex_state) {
  return simple(code::kTrkiZexState, {index, zex_state});
}
Bytes trki_caller_id(std::uint8_t index, std::string_view digits) {
  Bytes b = simple(code::kTrkiCallerId, {0, index});
  // The digits are capped at 112 characters before pack_digits, and the packed bytes follow the
  // line index.
  const Bytes packed = pack_digits(digits.substr(0, std::min<std::size_t>(digits.size(), 112)));
  b.insert(b.end(), packed.begin(), packed.end());
  return counted(b);
}
Bytes trki_co_name(std::uint8_t position, std::string_view name) {
  Bytes b = simple(code::kTrkiCoName, {0, position});
  put_text(b, name);
  return counted(b);
}
Bytes trki_co_name_bin(std::uint8_t index, std::uint8_t name_number) {
  return simple(code::kTrkiCoNameBin, {index, name_number});
}

Bytes adm(std::uint16_t code) { return head(code); }

Bytes myi_icm_ring_start(std::uint8_t station) { return simple(code::kMyiIcmRingStart, {station}); }
Bytes myi_icm_ring_stop(std::uint8_t station) { return simple(code::kMyiIcmRingStop, {station}); }
Bytes myi_co_ring_start(std::uint8_t line, std::uint8_t kind, std::string_view caller) {
  Bytes b = simple(code::kMyiCoRingStart, {0, line, kind});
  // The caller digits are capped at 110 characters, and the line and kind come before them.
  const Bytes packed = pack_digits(caller.substr(0, std::min<std::size_t>(caller.size(), 110)));
  b.insert(b.end(), packed.begin(), packed.end());
  return counted(b);
}
Bytes myi_co_ring_stop(std::uint8_t line) { return simple(code::kMyiCoRingStop, {line}); }

Bytes atdi_day_night(const DayNight& d) {
  return simple(code::kAtdiDayNight, {d.day_hour, d.day_minute, d.night_hour, d.night_minute});
}
Bytes atdi_bgm(std::uint8_t channel) { return simple(code::kAtdiBgm, {channel}); }
Bytes atdi_ext_wakeup(std::uint8_t station, const WakeUp& w) {
  return simple(code::kAtdiExtWakeup, {station, w.type, w.hour, w.minute});
}
Bytes atdi_ext_temp_cos(std::uint8_t station, std::uint8_t state) {
  return simple(code::kAtdiExtTempCos, {station, state});
}

Bytes spdi_empty(std::uint16_t bin) {
  Bytes b = head(code::kSpdiEmpty);
  put16(b, bin);
  return b;
}
Bytes spdi_rep(std::uint16_t bin, const SpeedBin& sb) {
  Bytes b = head(code::kSpdiRep);
  // The layout is count slot, bin (2 bytes), kind, number, packed digits, a zero byte, then the
  // name.
  b.push_back(0);
  put16(b, bin);
  b.push_back(sb.kind);
  b.push_back(sb.number);
  const Bytes packed = pack_digits(sb.digits);
  b.insert(b.end(), packed.begin(), packed.end());
  b.push_back(0);
  // Keep the message inside one frame.
  const std::size_t room = b.size() < 63 ? 63 - b.size() : 0;
  put_text(b, sb.name, room);
  return counted(b);
}

// A one-byte code followed by three parameters, with no count.
Bytes keyset_command(std::uint8_t command, std::uint8_t a, std::uint8_t b) {
  return Bytes{code::kKeysetCommand, command, a, b};
}
Bytes station_states(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& pairs) {
  return pairs_message(code::kStationStates, pairs);
}
Bytes trunk_states(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& pairs) {
  return pairs_message(code::kTrunkStates, pairs);
}
Bytes own_state(std::uint8_t state_char, std::uint8_t value) {
  return Bytes{code::kOwnState, state_char, value};
}
Bytes debug_text(std::string_view text) {
  // The length byte equals the bytes written, because both are capped at 61: a 70-character text
  // gives 61 and a 63-byte message.
  Bytes b{code::kDebugText, static_cast<std::uint8_t>(std::min<std::size_t>(text.size(), 61))};
  put_text(b, text, 61);
  return b;
}

}  // namespace orvel::zexsim::answer
