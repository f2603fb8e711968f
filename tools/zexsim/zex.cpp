/*
 * Plays the exchange end of an attendant link. Each incoming packet is split into requests; each
 * request is handled by its group (log, station info, CO line info or other), and every answer is
 * queued in out_ until take_packets packs the queue into frames of at most 63 bytes. Station and
 * CO line states change only through set_sta and set_co, which queue a change while reporting is
 * on; flush_reports sends those changes in batches. The host drives time by waiting until
 * next_deadline and then calling tick, which runs timers, traffic, round-robin refresh and idle
 * log-off. Requests outside the log group are ignored until the attendant has logged on.
 */
#include "zex.h"

#include <algorithm>
#include <cstdio>

#include "answers.h"
#include "message_names.h"
#include "protocol.h"

namespace orvel::zexsim {

namespace {

// A report has 2 header bytes and 2 bytes per pair. At 30 pairs it is 62 bytes, so one report
// always fits in a 63-byte frame from take_packets.
constexpr std::size_t kMaxPairsPerReport = 30;  // 2 + 60 bytes
// Counts as the last reported value for every port at start and after log-on, so set_sta queues a
// port only once its state differs from 0.
constexpr std::uint8_t kFallbackState = 0;

// A first byte of 0x80 or more is a one-byte code. Below that, the group byte and the next byte
// form a 16-bit code: 0x03 0x05 gives 0x0305 and 0x85 gives 0x0085. msg[1] is read only in the
// two-byte case.
std::uint16_t code_of(std::span<const std::uint8_t> msg) {
  return msg[0] >= 0x80 ? msg[0] : static_cast<std::uint16_t>((msg[0] << 8) | msg[1]);
}

}  // namespace

Zex::Zex(SystemConfig config, const Clock& clock, std::uint32_t seed)
    : config_(std::move(config)), clock_(clock), rng_(seed), started_(clock.now()) {
  // clock_base_ is the ZEX time in seconds at started_. now_time adds the elapsed seconds to it,
  // so a configured clock runs on from the configured moment.
  clock_base_ = config_.clock ? seconds_from_zex_time(*config_.clock) : clock_.epoch_seconds();
  stations_.resize(config_.stations.size());
  cos_.resize(config_.co_name_numbers.size());
  // Sized like the runtime tables because set_sta and set_co index them by port.
  reported_sta_.assign(stations_.size(), kFallbackState);
  reported_co_.assign(cos_.size(), kFallbackState);
  last_rx_ = started_;
  // States are seeded straight from each station's flags rather than through set_sta, so nothing
  // is queued for reporting at start.
  for (int s = 0; s < static_cast<int>(stations_.size()); ++s) {
    stations_[static_cast<std::size_t>(s)].state = station_byte_for(s);
  }
  // The attendant's own station takes its state from the keyset instead. This is skipped when the
  // configured own index is not a valid port.
  if (valid_station(own())) stations_[static_cast<std::size_t>(own())].state = own_state();
}

// ---------------------------------------------------------------------------
// Output

void Zex::send(Bytes message) {
  // Messages without a known event name are logged as "raw".
  if (log_ && !quiet_) {
    std::string name = event_name(message);
    if (name.empty()) name = "raw";
    log_("tx " + name + "  " + hex(message));
  }
  out_.push_back(std::move(message));
}

void Zex::note(const std::string& text) {
  if (log_) log_("-- " + text);
}

std::vector<Bytes> Zex::take_packets() {
  // Pending reports are flushed first so they go out in this same batch.
  flush_reports();
  std::vector<Bytes> packets;
  Bytes current;
  for (auto& m : out_) {
    // Messages are packed in order and never split. A new packet starts when the next message
    // would push the current one past 63 bytes, so messages of 40, 30 and 10 bytes give packets of
    // 40 and 40.
    if (!current.empty() && current.size() + m.size() > 63) {
      packets.push_back(std::move(current));
      current.clear();
    }
    if (m.size() > 63) m.resize(63);  // cannot happen with the builders; keeps a frame valid
    current.insert(current.end(), m.begin(), m.end());
  }
  if (!current.empty()) packets.push_back(std::move(current));
  out_.clear();
  return packets;
}

// ---------------------------------------------------------------------------
// Requests

void Zex::on_packet(std::span<const std::uint8_t> payload) {
  // Any packet, even an unreadable one, counts as a sign of life for idle log-off.
  last_rx_ = clock_.now();
  const Split split = split_requests(payload);
  std::size_t used = 0;
  bool complete = split.complete;
  for (const auto& msg : split.messages) {
    if (log_ && !quiet_) log_("rx " + request_name(msg) + "  " + hex(msg));
    // Requests run in order. The first one handle_request rejects stops the loop; `used` then
    // covers only the handled messages, so the note shows the bytes from the rejected one on.
    if (!handle_request(msg)) {
      complete = false;
      break;
    }
    used += msg.size();
  }
  if (!complete) {
    note("unknown or cut request, rest of the packet ignored: " + hex(payload.subspan(used)));
  }
  // Flushes the state changes the requests caused, so they are queued behind the answers to those
  // requests.
  flush_reports();
}

// Returns false only when a station-info request is unknown to the configured version, which makes
// on_packet drop the rest of the packet. For groups 0x03 and 0x04, msg[2] is the port or line
// index.
bool Zex::handle_request(std::span<const std::uint8_t> msg) {
  const std::uint16_t c = code_of(msg);
  const std::uint8_t group = msg[0];
  // Log requests are served even while logged off, or no log-on could ever succeed.
  if (group == 0x00) {
    handle_log(c);
    return true;
  }
  if (!logged_on_) {
    note("ignored: the attendant is not logged on");
    return true;
  }
  if (group == 0x03) return handle_station_info(c, msg[2]);
  if (group == 0x04) {
    handle_trunk_info(c, msg[2]);
    return true;
  }
  handle_other(msg);
  return true;
}

// Each case returns the void result of send or note, so exactly one answer or note is produced per
// request, apart from the few cases that only change state.
void Zex::handle_other(std::span<const std::uint8_t> msg) {
  const std::uint16_t c = code_of(msg);
  switch (c) {
    case code::kSysiExtNumsReq:
      return send(answer::sysi_ext_nums(
          faults_.zero_stations ? 0 : static_cast<std::uint16_t>(stations_.size())));
    case code::kSysiTrkNumsReq:
      return send(answer::sysi_trk_nums(static_cast<std::uint16_t>(cos_.size())));
    case code::kZexParaTrkBaseNumber:
      return send(answer::trk_base_number(
          number_value(config_.access_base), static_cast<std::uint8_t>(config_.access_count),
          number_value(config_.retrieve_base), static_cast<std::uint8_t>(config_.retrieve_count)));
    case code::kSysiMyId:
      return send(answer::sysi_my_id(static_cast<std::uint8_t>(own())));
    case code::kSysiMpbVerS:
      return send(answer::sysi_mpb_ver_s(config_.sw_short));
    case code::kSysiMpbVerL:
      return send(answer::sysi_mpb_ver_l(config_.sw_long));
    case code::kSysiMpbNation:
      return send(answer::sysi_mpb_nation(config_.nation_code, config_.nation));
    case code::kSysiCoNameNum:
      return send(answer::sysi_co_name_num(static_cast<std::uint8_t>(config_.co_names.size())));
    case code::kIntPageNum:
      return send(answer::sysi_int_page_num(static_cast<std::uint8_t>(config_.paging_zones)));
    case code::kSysiSysSpdRange:
      return send(answer::spdi_sys_range(config_.bin_first, config_.bin_last));
    case code::kSysiZexTime:
      return send(answer::sysi_zex_time(now_time()));
    case code::kZexParaStatusClear:
      reporting_ = false;
      refresh_at_ = -1;
      return note("status reporting cleared");
    case code::kZexParaStatusTime: {
      // A configured period of 0 or more wins. At -1 the console's byte 2 is taken as seconds, so
      // 5 gives 5000 ms.
      status_period_ = config_.status_period >= 0 ? config_.status_period : Millis{msg[2]} * 1000;
      // The pair limit per refresh comes from byte 4, clamped to 1..30: 0 becomes 1 and 50 becomes
      // 30.
      status_max_ = std::clamp<int>(msg[4], 1, static_cast<int>(kMaxPairsPerReport));
      note("status reporting on: refresh every " + std::to_string(status_period_ / 1000) +
           " s, up to " + std::to_string(status_max_) + " states");
      reporting_ = true;
      // A period of 0 means no periodic refresh (-1 disables refresh_at_). In any case a full
      // snapshot is sent at once.
      refresh_at_ = status_period_ > 0 ? clock_.now() + status_period_ : -1;
      return send_snapshot();
    }
    case code::kDynBtnDss:
      return keyset_.dss(msg[3]);
    case code::kDynBtnDls:
      return keyset_.dls(msg[3]);
    case code::kDynBtnCoGrp:
      return keyset_.loop();
    case code::kDynBtnGeneral:
      // General function 0 acts like the CO group button and function 1 intrudes; any other value
      // is only noted.
      if (msg[3] == 0) return keyset_.loop();
      if (msg[3] == 1) return keyset_.intrude();
      return note("DYNBTN_General: unknown function " + std::to_string(msg[3]));
    case code::kAdmStaNo:
      // The 16-bit number value is big-endian in bytes 3 and 4.
      return handle_adm_sta_no(msg[2], static_cast<std::uint16_t>((msg[3] << 8) | msg[4]));
    case code::kEvtExt:
      return note("station event ignored");
    case code::kEvtTrk:
      // A CO line test: event byte 1 rings the line at the attendant, 0 ends the call.
      if (!valid_co(msg[2])) return note("EVT_Trk: no CO line " + std::to_string(msg[2] + 1));
      if (msg[3] == 1) {
        (void)ring_co(msg[2], "", ring_kind::kIncoming);
      } else if (msg[3] == 0) {
        co_hang_up(msg[2]);
      }
      return;
    case code::kAtdiDayNight:
      return send(answer::atdi_day_night(config_.day_night));
    case code::kAtdiBgm:
      return send(answer::atdi_bgm(config_.music));
    case code::kAtdiExtWakeup:
    case code::kAtdiExtTempCos: {
      const int s = msg[2];
      if (!valid_station(s)) return note("no station at port " + std::to_string(s));
      const auto& st = config_.stations[static_cast<std::size_t>(s)];
      if (c == code::kAtdiExtWakeup) return send(answer::atdi_ext_wakeup(msg[2], st.wake_up));
      return send(answer::atdi_ext_temp_cos(msg[2], st.temp_cos));
    }
    case code::kExtiWakeup:
    case code::kExtiTempCos:
      return note("not answered by this ZEX");
    case code::kSpdiReq: {
      // The bin number is big-endian in bytes 2 and 3. A bin outside the range gets no answer at
      // all, while an unset bin inside it gets an empty-bin answer.
      const auto bin = static_cast<std::uint16_t>((msg[2] << 8) | msg[3]);
      if (bin < config_.bin_first || bin > config_.bin_last)
        return note("speed bin " + std::to_string(bin) + " is outside the system range");
      const auto it = config_.bins.find(bin);
      if (it == config_.bins.end()) return send(answer::spdi_empty(bin));
      return send(answer::spdi_rep(bin, it->second));
    }
    case code::kSpdiWrite:
      return handle_spdi_write(msg);
    case code::kSctlRestartExt: {
      const int s = msg[2];
      if (!valid_station(s)) return note("no station at port " + std::to_string(s));
      if (s == own()) {
        keyset_.restart();
      } else {
        // The hang-up comes first and raw is cleared before refresh_station, which returns early
        // on a raw station, so the state is recomputed from the flags and no longer stays forced.
        station_hang_up(s);
        auto& st = stations_[static_cast<std::size_t>(s)];
        st.raw = false;
        refresh_station(s);
      }
      return;
    }
    case code::kSctlRestartTrk:
      if (!valid_co(msg[2])) return note("no CO line " + std::to_string(msg[2] + 1));
      co_hang_up(msg[2]);
      return;
    case code::kSctlLcdDaytime:
      return keyset_.redraw_date_and_time();
    case code::kSingleKeyEvent:
      return keyset_.key(msg[1]);
    case code::kMultipleKeyEvent:
      // Every byte from offset 2 to the end is passed as one key code.
      for (std::size_t i = 2; i < msg.size(); ++i) keyset_.key(msg[i]);
      return;
    case code::kFeatureEvent:
      return keyset_.feature(msg[1], msg[2]);
    default:
      return note("no answer to this request");
  }
}

void Zex::handle_log(std::uint16_t c) {
  switch (c) {
    case code::kLogCommand:
    case code::kLogOnReq:
      // A refused log-on answers with the configured reason and leaves the attendant logged off
      // with reporting stopped.
      if (faults_.refuse_log_on) {
        send(answer::log_on_nak(faults_.refuse_reason));
        logged_on_ = false;
        reporting_ = false;
        return;
      }
      send(answer::log_on_ack());
      logged_on_ = true;
      // Reporting stays off until a STATUS_TIME request arrives. Reported states are reset to the
      // fallback and queued changes are dropped, so the next snapshot starts from a clean record.
      reporting_ = false;
      refresh_at_ = -1;
      std::fill(reported_sta_.begin(), reported_sta_.end(), kFallbackState);
      std::fill(reported_co_.begin(), reported_co_.end(), kFallbackState);
      reported_own_ = 0;
      pending_sta_.clear();
      pending_co_.clear();
      return;
    case code::kLogOffReq:
      // Log-off is refused only while logged on; a log-off request from a logged-off attendant is
      // always acknowledged.
      if (faults_.refuse_log_off && logged_on_) return send(answer::log_off_nak());
      send(answer::log_off_ack());
      logged_on_ = false;
      reporting_ = false;
      return;
    case code::kLogStateReq:
      return send(logged_on_ ? answer::log_on_state() : answer::log_off_state());
    case code::kKeepAlive:
    // No answer is sent, but on_packet has already renewed last_rx_.
    case code::kLogPacketMissAck:
      return;
    case code::kLogVersionReq:
      if (!logged_on_) return note("ignored: the attendant is not logged on");
      return send(answer::log_version(config_.version));
    case code::kLogLifeTime:
      return send(
          answer::log_life_time(static_cast<std::uint32_t>((clock_.now() - started_) / 1000)));
    default:
      return note("no answer to this request");
  }
}

bool Zex::handle_station_info(std::uint16_t c, std::uint8_t index) {
  // Only the low 16 bits of the version count. Below 0x0103, Multi3 is treated as unknown and the
  // rest of the packet is dropped.
  if (c == code::kExtiMulti3 && (config_.version & 0xFFFF) < 0x0103) {
    note("EXTI_Multi3 is unknown to this ZEX version");
    return false;
  }
  // An unknown port is only noted, and the packet goes on.
  if (!valid_station(index)) {
    note("no station at port " + std::to_string(index));
    return true;
  }
  answer_station_info(c, index);
  return true;
}

void Zex::answer_station_info(std::uint16_t c, std::uint8_t index) {
  // The index was already validated by handle_station_info.
  const auto& cfg = config_.stations[index];
  const auto& st = stations_[index];
  const std::uint16_t number = number_value(cfg.number);
  switch (c) {
    case code::kExtiAsc: {
      std::uint8_t kind = asc::kNone, value = 0;
      // The associated party is chosen in this order: station peer, attendant (reported as the own
      // station's port), CO peer, then a held CO line.
      if (st.peer.kind == Link::kStation) {
        kind = asc::kStation;
        value = static_cast<std::uint8_t>(st.peer.index);
      } else if (st.peer.kind == Link::kAttendant) {
        kind = asc::kStation;
        value = static_cast<std::uint8_t>(own());
      } else if (st.peer.kind == Link::kCo) {
        kind = asc::kCoLine;
        value = static_cast<std::uint8_t>(st.peer.index);
      } else if (st.held_co >= 0) {
        kind = asc::kCoLine;
        value = static_cast<std::uint8_t>(st.held_co);
      }
      // For the attendant's own port, a party known to the keyset overrides the runtime link, with
      // a CO party taking precedence over a station party.
      if (index == own()) {
        if (keyset_.party_co() >= 0) {
          kind = asc::kCoLine;
          value = static_cast<std::uint8_t>(keyset_.party_co());
        } else if (keyset_.party_station() >= 0) {
          kind = asc::kStation;
          value = static_cast<std::uint8_t>(keyset_.party_station());
        }
      }
      return send(answer::exti_asc(index, kind, value));
    }
    case code::kExtiZexState: {
      // The ZEX's internal call-processing step, for diagnosis only.
      std::uint8_t step = 0x00;  // idle
      // Later checks override earlier ones. Raw beats off-hook, which beats ringing, holding and
      // DND, so a DND station that is ringing reports 0x02.
      if (st.dnd) step = 0x06;
      if (st.held_co >= 0) step = 0x05;                                   // holding
      if (st.ringing) step = 0x02;                                        // ringing
      if (st.off_hook) step = st.peer.kind == Link::kNone ? 0x01 : 0x04;  // dialling, talking
      if (st.raw) step = 0x0F;                                            // forced by the operator
      return send(answer::exti_zex_state(index, step));
    }
    case code::kExtiNumber:
      return send(answer::exti_number(index, number));
    case code::kExtiName:
      return send(answer::exti_name(index, cfg.name));
    case code::kExtiMulti1:
      return send(answer::exti_multi1(index, number, cfg.name));
    case code::kExtiMulti2:
      return send(answer::exti_multi2(index, cfg.wake_up, cfg.temp_cos));
    case code::kExtiMulti3:
      return send(answer::exti_multi3(index, cfg.attribute, number, cfg.name));
    default:
      return note("no answer to this request");
  }
}

void Zex::handle_trunk_info(std::uint16_t c, std::uint8_t index) {
  // Here the index is a 0-based CO name index, not a line index, so it is checked against co_names
  // before the CO line check below.
  if (c == code::kTrkiCoName) {
    if (index >= config_.co_names.size()) return note("no CO name " + std::to_string(index));
    return send(answer::trki_co_name(index, config_.co_names[index]));
  }
  if (!valid_co(index)) return note("no CO line " + std::to_string(index + 1));
  const auto& co = cos_[index];
  switch (c) {
    case code::kTrkiAsc: {
      std::uint8_t kind = asc::kNone, value = 0;
      if (co.peer.kind == Link::kStation) {
        kind = asc::kStation;
        value = static_cast<std::uint8_t>(co.peer.index);
      } else if (co.peer.kind == Link::kAttendant) {
        kind = asc::kStation;
        value = static_cast<std::uint8_t>(own());
      } else if (co.held_by >= 0) {
        kind = asc::kStation;
        value = static_cast<std::uint8_t>(co.held_by);
      }
      return send(answer::trki_asc(index, kind, value));
    }
    case code::kTrkiZexState: {
      // As with stations, later checks win: raw over disabled over the call state. Any state not
      // listed reports 0x00.
      std::uint8_t step = 0x00;
      if (co.state == state::kRing) step = 0x02;
      if (co.state == state::kBusy) step = 0x04;
      if (co.state == state::kHold) step = 0x05;
      if (co.state == state::kCoHoldRecall || co.state == state::kCoHoldAtdRecall) step = 0x08;
      if (co.disabled) step = 0x09;
      if (co.raw) step = 0x0F;
      return send(answer::trki_zex_state(index, step));
    }
    case code::kTrkiCallerId:
      return send(answer::trki_caller_id(index, co.caller));
    case code::kTrkiCoNameBin:
      return send(answer::trki_co_name_bin(index, config_.co_name_numbers[index]));
    default:
      return note("no answer to this request");
  }
}

void Zex::handle_spdi_write(std::span<const std::uint8_t> msg) {
  // code, n, bin16, kind, number, packed digits, 0, name
  if (msg.size() < 8) return note("SPDI_Write too short");
  // Bytes 1 and 2 are not read. The bin number is big-endian in bytes 3 and 4.
  const auto bin = static_cast<std::uint16_t>((msg[3] << 8) | msg[4]);
  SpeedBin b;
  b.kind = msg[5];
  b.number = msg[6];
  std::size_t i = 7;
  // Digits are packed two per byte, high nibble first, and zero nibbles are skipped, so 0x12 0x30
  // gives "123". The digits end at the first zero byte.
  for (; i < msg.size() && msg[i] != 0; ++i) {
    const std::uint8_t hi = msg[i] >> 4, lo = msg[i] & 0x0F;
    if (hi) b.digits += digit_char(hi);
    if (lo) b.digits += digit_char(lo);
  }
  // The name starts after the zero byte that ends the digits and runs to the next zero byte or to
  // the end of the message.
  for (++i; i < msg.size() && msg[i] != 0; ++i) b.name += static_cast<char>(msg[i]);
  // The range is checked only after parsing. An out-of-range write is noted and gets no answer.
  if (bin < config_.bin_first || bin > config_.bin_last)
    return note("speed bin " + std::to_string(bin) + " is outside the system range");
  // Writing empty digits clears the bin and is answered as an empty bin.
  if (b.digits.empty()) {
    config_.bins.erase(bin);
    return send(answer::spdi_empty(bin));
  }
  // A plain entry stores number 0 whatever byte 6 held.
  if (b.kind == bin_kind::kPlain) b.number = 0;
  config_.bins[bin] = b;
  send(answer::spdi_rep(bin, b));
}

void Zex::handle_adm_sta_no(std::uint8_t index, std::uint16_t value) {
  if (faults_.admin_disabled) return send(answer::adm(code::kAdmDisable));
  if (!valid_station(index)) return send(answer::adm(code::kAdmFail));
  // 0xFFFF clears the station's number. Any other value that number_text cannot render is rejected
  // as invalid.
  const std::string number = value == 0xFFFF ? "" : number_text(value);
  if (value != 0xFFFF && number.empty()) return send(answer::adm(code::kAdmInvalidStaNo));
  // The same numbering-plan rule as at start: unique and prefix-free.
  for (int s = 0; s < config_.station_count(); ++s) {
    if (s == index || number.empty()) continue;
    const auto& other = config_.stations[static_cast<std::size_t>(s)].number;
    if (other.empty()) continue;
    if (other.rfind(number, 0) == 0 || number.rfind(other, 0) == 0)
      return send(answer::adm(code::kAdmInvalidStaNo));
  }
  // The same prefix rule applies to each CO line's access and retrieve codes.
  for (int c = 0; c < config_.co_count() && !number.empty(); ++c) {
    for (const auto& dial : {config_.access_code(c), config_.retrieve_code(c)}) {
      if (!dial.empty() && (dial.rfind(number, 0) == 0 || number.rfind(dial, 0) == 0))
        return send(answer::adm(code::kAdmInvalidStaNo));
    }
  }
  config_.stations[index].number = number;
  send(answer::adm(code::kAdmSuccess));
  // The keyset shows the attendant's own number, so it is redrawn.
  if (index == own()) keyset_.redraw();
}

// ---------------------------------------------------------------------------
// States and reports

void Zex::set_sta(int s, std::uint8_t st) {
  // The runtime state is always stored. Reports are queued only while reporting is on.
  auto& station = stations_[static_cast<std::size_t>(s)];
  station.state = st;
  if (!reporting_) return;
  // A port already queued has its queued value replaced, so setting 0x10 and then 0x20 before a
  // flush sends one pair carrying 0x20.
  for (auto& p : pending_sta_) {
    if (p.first == s) {
      p.second = st;
      return;
    }
  }
  // A new pair is queued only when the state differs from the last one reported.
  if (reported_sta_[static_cast<std::size_t>(s)] != st)
    pending_sta_.emplace_back(static_cast<std::uint8_t>(s), st);
}

void Zex::set_co(int c, std::uint8_t st) {
  // The same queueing rules as set_sta, applied to CO lines.
  auto& co = cos_[static_cast<std::size_t>(c)];
  co.state = st;
  if (!reporting_) return;
  for (auto& p : pending_co_) {
    if (p.first == c) {
      p.second = st;
      return;
    }
  }
  if (reported_co_[static_cast<std::size_t>(c)] != st)
    pending_co_.emplace_back(static_cast<std::uint8_t>(c), st);
}

void Zex::flush_reports() {
  // While logged off, queued changes are dropped instead of being kept for later.
  if (!logged_on_) {
    pending_sta_.clear();
    pending_co_.clear();
    return;
  }
  const auto emit = [&](std::vector<std::pair<std::uint8_t, std::uint8_t>>& pending,
                        std::vector<std::uint8_t>& reported, bool station) {
    std::vector<std::pair<std::uint8_t, std::uint8_t>> batch;
    for (const auto& p : pending) {
      // Each pair is recorded as reported before it is sent. Stations go before CO lines, in
      // batches of 30, so 65 pending stations give reports of 30, 30 and 5.
      reported[p.first] = p.second;
      batch.push_back(p);
      if (batch.size() == kMaxPairsPerReport) {
        send(station ? answer::station_states(batch) : answer::trunk_states(batch));
        batch.clear();
      }
    }
    if (!batch.empty()) send(station ? answer::station_states(batch) : answer::trunk_states(batch));
    pending.clear();
  };
  emit(pending_sta_, reported_sta_, true);
  emit(pending_co_, reported_co_, false);
}

void Zex::send_snapshot() {
  // Replaces the queue with every port's current state, so all ports are reported whatever was
  // reported before. Port indexes fit in one byte because there are at most 256 ports.
  pending_sta_.clear();
  pending_co_.clear();
  for (std::size_t s = 0; s < stations_.size(); ++s)
    pending_sta_.emplace_back(static_cast<std::uint8_t>(s), stations_[s].state);
  for (std::size_t c = 0; c < cos_.size(); ++c)
    pending_co_.emplace_back(static_cast<std::uint8_t>(c), cos_[c].state);
  flush_reports();
  // The own state is sent as its own message after the port reports, and the keyset then redraws
  // everything.
  reported_own_ = own_state();
  send(answer::own_state(reported_own_, 0));
  keyset_.show_all();
}

void Zex::refresh_station(int s) {
  if (!valid_station(s)) return;
  // The own station's state belongs to the keyset.
  if (s == own()) return keyset_.refresh();
  auto& st = stations_[static_cast<std::size_t>(s)];
  // A raw station keeps its forced state until a restart clears raw.
  if (st.raw) return;
  const std::uint8_t b = station_byte_for(s);
  if (b != st.state) set_sta(s, b);
}

std::uint8_t Zex::station_byte_for(int s) const {
  const auto& st = stations_[static_cast<std::size_t>(s)];
  // Off-hook states come first: with a CO peer it is a CO call, with no peer it reports busy, and
  // any other peer gives intercom. On-hook, the order is ringing, holding, DND, then idle.
  if (st.off_hook) {
    if (st.peer.kind == Link::kCo) return state::kStaCol;
    if (st.peer.kind == Link::kNone) return state::kBusy;
    return state::kStaIcm;
  }
  if (st.ringing) return state::kStaIdleRing;
  if (st.held_co >= 0) return state::kHold;
  if (st.dnd) return state::kStaIdleDnd;
  return state::kStaIdle;
}

std::uint8_t Zex::own_state() const { return keyset_.own_state(); }

void Zex::own_state_changed(std::uint8_t b) {
  // Mirrors the keyset's state into the station table (and so into station reports). The own-state
  // message is also sent, but only while reporting and only when it changed.
  if (valid_station(own())) {
    auto& st = stations_[static_cast<std::size_t>(own())];
    if (st.state != b) set_sta(own(), b);
  }
  if (logged_on_ && reporting_ && b != reported_own_) {
    reported_own_ = b;
    send(answer::own_state(b, 0));
  }
}

// ---------------------------------------------------------------------------
// Time

ZexTime Zex::now_time() const {
  return zex_time_from_seconds(clock_base_ + (clock_.now() - started_) / 1000);
}

std::optional<Millis> Zex::next_deadline() const {
  // Negative times mean unset and are skipped. With nothing pending the result is nullopt.
  std::optional<Millis> best;
  const auto consider = [&](Millis t) {
    if (t >= 0 && (!best || t < *best)) best = t;
  };
  for (const auto& s : stations_) consider(s.timer.at);
  for (const auto& c : cos_) consider(c.timer.at);
  consider(traffic_at_);
  if (reporting_) consider(refresh_at_);
  if (logged_on_ && config_.idle_logoff > 0) consider(last_rx_ + config_.idle_logoff);
  if (logged_on_ && reporting_) {
    // The keyset clock shows minutes: the next minute boundary.
    const Millis elapsed = clock_.now() - started_;
    const std::int64_t secs = clock_base_ + elapsed / 1000;
    // Time to the next whole minute. At 3725 s with elapsed % 1000 = 300, this gives (60 - 5) *
    // 1000 - 300 = 54700 ms.
    const Millis to_next = (60 - secs % 60) * 1000 - elapsed % 1000;
    consider(clock_.now() + to_next);
  }
  return best;
}

void Zex::tick() {
  const Millis now = clock_.now();
  // Idle log-off is checked before the timers run, so changes they cause while logged off are
  // discarded at the final flush.
  if (logged_on_ && config_.idle_logoff > 0 && now - last_rx_ >= config_.idle_logoff) {
    note("no word from the attendant: logging it off");
    log_attendant_off();
  }
  for (int s = 0; s < static_cast<int>(stations_.size()); ++s) {
    auto& t = stations_[static_cast<std::size_t>(s)].timer;
    if (t.at >= 0 && t.at <= now) run_station_timer(s);
  }
  for (int c = 0; c < static_cast<int>(cos_.size()); ++c) {
    auto& t = cos_[static_cast<std::size_t>(c)].timer;
    if (t.at >= 0 && t.at <= now) run_co_timer(c);
  }
  if (traffic_at_ >= 0 && traffic_at_ <= now) {
    traffic_event();
    // The next traffic event is scheduled from now, not from the missed deadline.
    traffic_at_ = now + traffic_interval();
  }
  if (reporting_ && refresh_at_ >= 0 && refresh_at_ <= now) {
    // Round-robin refresh of stations then CO lines.
    const int total = static_cast<int>(stations_.size() + cos_.size());
    std::vector<std::pair<std::uint8_t, std::uint8_t>> sta, co;
    for (int i = 0; i < std::min(status_max_, total); ++i) {
      const int k = (refresh_next_ + i) % total;
      if (k < static_cast<int>(stations_.size())) {
        sta.emplace_back(static_cast<std::uint8_t>(k),
                         stations_[static_cast<std::size_t>(k)].state);
      } else {
        const int c = k - static_cast<int>(stations_.size());
        co.emplace_back(static_cast<std::uint8_t>(c), cos_[static_cast<std::size_t>(c)].state);
      }
    }
    // With no ports the loop above does nothing, and this guard keeps the modulo from dividing by
    // zero.
    if (total > 0) refresh_next_ = (refresh_next_ + std::min(status_max_, total)) % total;
    // Queued changes go out before the refresh pairs. The refresh pairs are sent directly and do
    // not touch the reported-state record.
    flush_reports();
    if (!sta.empty()) send(answer::station_states(sta));
    if (!co.empty()) send(answer::trunk_states(co));
    refresh_at_ = status_period_ > 0 ? now + status_period_ : -1;
  }
  keyset_.show_minute();
  // Flushes any changes caused by timers, traffic or the keyset during this tick.
  flush_reports();
}

// ---------------------------------------------------------------------------
// Commands

std::string Zex::set_station_state(int s, std::uint8_t b) {
  if (!valid_station(s)) return "no station at port " + std::to_string(s);
  if (s == own()) return set_own_state(b);
  auto& st = stations_[static_cast<std::size_t>(s)];
  st.raw = true;
  set_sta(s, b);
  flush_reports();
  return {};
}

std::string Zex::set_co_state(int c, std::uint8_t b) {
  if (!valid_co(c)) return "no CO line " + std::to_string(c + 1);
  auto& co = cos_[static_cast<std::size_t>(c)];
  co.raw = true;
  set_co(c, b);
  flush_reports();
  // CO states drive the keyset's line lamps, so the lamps are refreshed.
  keyset_.update_lamps();
  return {};
}

std::string Zex::set_own_state(std::uint8_t b) {
  keyset_.set_raw_state(b);
  flush_reports();
  return {};
}

std::string Zex::set_station_name(int s, const std::string& name) {
  if (!valid_station(s)) return "no station at port " + std::to_string(s);
  // The stored name is cut to kMaxNameBytes, and the attendant is told only while reporting.
  config_.stations[static_cast<std::size_t>(s)].name = name.substr(0, answer::kMaxNameBytes);
  if (logged_on_ && reporting_) send(answer::exti_name(static_cast<std::uint8_t>(s), name));
  return {};
}

std::string Zex::set_station_number(int s, const std::string& number) {
  if (!valid_station(s)) return "no station at port " + std::to_string(s);
  // Besides the format check, this only rejects a number that another station already uses.
  if (number.size() > 4 || !is_dial_text(number)) return "a number is up to 4 of 0-9 * #";
  const int other = config_.station_of_number(number);
  if (other >= 0 && other != s) return "station " + std::to_string(other) + " has that number";
  config_.stations[static_cast<std::size_t>(s)].number = number;
  if (logged_on_ && reporting_)
    send(answer::exti_number(static_cast<std::uint8_t>(s), number_value(number)));
  if (s == own()) keyset_.redraw();
  return {};
}

std::string Zex::set_co_name(int position, const std::string& name) {
  // position is 0-based; the message shows it 1-based.
  if (position < 0 || position >= static_cast<int>(config_.co_names.size()))
    return "no CO name " + std::to_string(position + 1);
  config_.co_names[static_cast<std::size_t>(position)] = name;
  return {};
}

std::string Zex::keyset_bin(std::uint16_t bin, const std::optional<SpeedBin>& contents) {
  if (bin < config_.bin_first || bin > config_.bin_last)
    return "bin " + std::to_string(bin) + " is outside " + std::to_string(config_.bin_first) + "-" +
           std::to_string(config_.bin_last);
  // Both nullopt and empty digits clear the bin.
  if (contents && !contents->digits.empty()) {
    config_.bins[bin] = *contents;
  } else {
    config_.bins.erase(bin);
  }
  if (!logged_on_) return {};  // stored; the attendant learns it when it asks
  const auto it = config_.bins.find(bin);
  send(it == config_.bins.end() ? answer::spdi_empty(bin) : answer::spdi_rep(bin, it->second));
  return {};
}

std::string Zex::set_clock(const ZexTime& t) {
  // Rebases so that now_time returns t at this moment. With 90500 ms elapsed the base becomes t
  // minus 90 s, and base + 90 gives t.
  clock_base_ = seconds_from_zex_time(t) - (clock_.now() - started_) / 1000;
  keyset_.redraw_date_and_time();
  return {};
}

std::string Zex::set_day_night(const DayNight& d) {
  config_.day_night = d;
  return {};
}

std::string Zex::set_music(std::uint8_t channel) {
  if (channel > 9) return "a channel is 0 to 9";
  config_.music = channel;
  return {};
}

std::string Zex::set_wake_up(int s, const WakeUp& w) {
  if (!valid_station(s)) return "no station at port " + std::to_string(s);
  config_.stations[static_cast<std::size_t>(s)].wake_up = w;
  return {};
}

std::string Zex::set_temp_cos(int s, std::uint8_t st) {
  if (!valid_station(s)) return "no station at port " + std::to_string(s);
  config_.stations[static_cast<std::size_t>(s)].temp_cos = st;
  return {};
}

void Zex::log_attendant_off() {
  // Unlike line_lost, this tells the attendant with a log-off state message, since the line still
  // works.
  send(answer::log_off_state());
  logged_on_ = false;
  reporting_ = false;
}

void Zex::line_lost() {
  if (logged_on_) note("the attendant's line is gone: logged off");
  logged_on_ = false;
  reporting_ = false;
}

void Zex::report_packet_miss() { send(answer::log_packet_miss_rep()); }

void Zex::send_debug_text(const std::string& text) { send(answer::debug_text(text)); }

void Zex::send_raw(const Bytes& message) { send(message); }

// ---------------------------------------------------------------------------
// Observation

std::uint8_t Zex::station_state(int s) const {
  // An invalid port reads as state 0.
  return valid_station(s) ? stations_[static_cast<std::size_t>(s)].state : 0;
}

std::uint8_t Zex::co_state(int c) const {
  return valid_co(c) ? cos_[static_cast<std::size_t>(c)].state : 0;
}

std::string Zex::describe_station(int s) const {
  if (!valid_station(s)) return "no station at port " + std::to_string(s);
  const auto& cfg = config_.stations[static_cast<std::size_t>(s)];
  const auto& st = stations_[static_cast<std::size_t>(s)];
  char buf[160];
  // snprintf cuts output that is too long for buf.
  std::snprintf(buf, sizeof buf, "station %03d number %s name \"%s\" attr 0x%02X state 0x%02X%s%s",
                s, cfg.number.empty() ? "-" : cfg.number.c_str(), cfg.name.c_str(), cfg.attribute,
                st.state, s == own() ? " (attendant)" : "", st.dnd ? " dnd" : "");
  std::string out = buf;
  if (st.peer.kind == Link::kCo) out += " with CO " + std::to_string(st.peer.index + 1);
  if (st.peer.kind == Link::kStation) out += " with station " + std::to_string(st.peer.index);
  if (st.peer.kind == Link::kAttendant) out += " with the attendant";
  if (st.held_co >= 0) out += " holding CO " + std::to_string(st.held_co + 1);
  return out;
}

std::string Zex::describe_co(int c) const {
  if (!valid_co(c)) return "no CO line " + std::to_string(c + 1);
  const auto& co = cos_[static_cast<std::size_t>(c)];
  // k is the 1-based CO name number; 0 means no name and shows an empty text.
  const int k = config_.co_name_numbers[static_cast<std::size_t>(c)];
  char buf[200];
  std::snprintf(buf, sizeof buf, "CO %02d name %d \"%s\" access %s retrieve %s state 0x%02X", c + 1,
                k, k > 0 ? config_.co_names[static_cast<std::size_t>(k - 1)].c_str() : "",
                config_.access_code(c).c_str(), config_.retrieve_code(c).c_str(), co.state);
  std::string out = buf;
  if (!co.caller.empty()) out += " caller " + co.caller;
  if (co.peer.kind == Link::kStation) out += " with station " + std::to_string(co.peer.index);
  if (co.peer.kind == Link::kAttendant) out += " with the attendant";
  if (co.held_by >= 0) out += " held by station " + std::to_string(co.held_by);
  return out;
}

std::string Zex::describe_system() const {
  char buf[400];
  std::snprintf(buf, sizeof buf,
                "%d stations, %d CO lines, %zu CO names, own station %d, version 0x%04X, "
                "bins %u-%u (%zu filled), %d paging zones, attendant %s%s, own state 0x%02X",
                config_.station_count(), config_.co_count(), config_.co_names.size(), own(),
                config_.version, config_.bin_first, config_.bin_last, config_.bins.size(),
                config_.paging_zones, logged_on_ ? "logged on" : "logged off",
                reporting_ ? " (reporting)" : "", own_state());
  return buf;
}

std::string Zex::describe_keyset() const { return keyset_.describe(); }

}  // namespace orvel::zexsim
