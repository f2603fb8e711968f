/*
 * Turns a parsed Command into calls on the simulated ZEX or on the Session that carries its line,
 * and reports the result as an Outcome. Calls that return an error string go through result.
 * Switches, fault settings and sends return a default Outcome, which is ok with no message.
 * Run-control verbs are refused, so the caller must handle them before calling apply_command.
 */
#include "control.h"

#include <cstdio>

#include "answers.h"
#include "frame.h"

namespace orvel::zexsim {

namespace {

// An empty error string means success, so a failing call carries its message and a passing one
// carries none.
Outcome result(const std::string& error) { return Outcome{error.empty(), error}; }

std::string show_bins(const SystemConfig& c) {
  std::string out = "speed bins " + std::to_string(c.bin_first) + "-" + std::to_string(c.bin_last) +
                    ", " + std::to_string(c.bins.size()) + " filled";
  for (const auto& [bin, b] : c.bins) {
    out += "\n  " + std::to_string(bin) + " " + b.digits;
    if (!b.name.empty()) out += " \"" + b.name + "\"";
    if (b.kind == bin_kind::kCoLine) out += " line " + std::to_string(b.number + 1);
    if (b.kind == bin_kind::kCoGroup) out += " group " + std::to_string(b.number);
  }
  return out;
}

}  // namespace

Outcome apply_command(const Command& c, Session& s) {
  Zex& z = s.zex();
  switch (c.verb) {
    case Verb::kShow:
      switch (c.show) {
        case ShowWhat::kSystem:
          return {true, z.describe_system()};
        case ShowWhat::kStation:
          return {true, z.describe_station(c.station)};
        case ShowWhat::kCoLine:
          return {true, z.describe_co(c.line)};
        case ShowWhat::kKeyset:
          return {true, "keyset " + z.describe_keyset()};
        case ShowWhat::kBins:
          return {true, show_bins(z.config())};
        case ShowWhat::kFaults:
          return {true, s.faults().describe(s.now())};
      }
      // Reached only for a show value outside the enum; answers ok with no message.
      return {};
    case Verb::kRingCo:
      return result(z.ring_co(c.line, c.text, c.kind));
    case Verb::kRingSta:
      return result(z.ring_attendant_from(c.station));
    case Verb::kCallCo:
      return result(z.station_call_co(c.station, c.line, c.text));
    case Verb::kCallSta:
      return result(z.station_call_station(c.station, c.other));
    case Verb::kAnswer:
      return result(z.station_answer(c.station));
    case Verb::kHangUpSta:
      return result(z.station_hang_up(c.station));
    case Verb::kHangUpCo:
      return result(z.co_hang_up(c.line));
    case Verb::kHold:
      return result(z.station_hold(c.station));
    case Verb::kRetrieve:
      return result(z.station_retrieve(c.station));
    case Verb::kTransfer:
      return result(z.station_transfer_to_attendant(c.station));
    case Verb::kDnd:
      return result(z.station_dnd(c.station, c.on));
    case Verb::kStateSta:
      return result(z.set_station_state(c.station, c.state));
    case Verb::kStateCo:
      return result(z.set_co_state(c.line, c.state));
    case Verb::kStateMe:
      return result(z.set_own_state(c.state));
    case Verb::kNameSta:
      return result(z.set_station_name(c.station, c.text));
    case Verb::kNameCo:
      // A CO name takes its position from other, not from line.
      return result(z.set_co_name(c.other, c.text));
    case Verb::kNumber:
      return result(z.set_station_number(c.station, c.text));
    case Verb::kBin:
      // The bin number arrives in value and is narrowed to 16 bits; kBinClear makes the same call
      // with nullopt in place of a bin.
      return result(z.keyset_bin(static_cast<std::uint16_t>(c.value), c.bin));
    case Verb::kBinClear:
      return result(z.keyset_bin(static_cast<std::uint16_t>(c.value), std::nullopt));
    case Verb::kTime:
      return result(z.set_clock(c.time));
    case Verb::kDayNight:
      return result(z.set_day_night(c.day_night));
    case Verb::kMusic:
      return result(z.set_music(static_cast<std::uint8_t>(c.value)));
    case Verb::kWakeUp:
      return result(z.set_wake_up(c.station, c.wake_up));
    case Verb::kTempCos:
      return result(z.set_temp_cos(c.station, c.state));
    case Verb::kTraffic:
      z.set_traffic(c.rate);
      return {};
    case Verb::kLogOff:
      z.log_attendant_off();
      return {};
    case Verb::kPacketMiss:
      z.report_packet_miss();
      return {};
    case Verb::kRefuseLogOn:
      // Refusal and admin settings live in the ZEX's own fault flags, while noise, corruption,
      // cuts, silence and drops below belong to the session.
      z.faults().refuse_log_on = c.on;
      z.faults().refuse_reason = static_cast<std::uint8_t>(c.value);
      return {};
    case Verb::kRefuseLogOff:
      z.faults().refuse_log_off = c.on;
      return {};
    case Verb::kZeroStations:
      z.faults().zero_stations = c.on;
      return {};
    case Verb::kAdmin:
      // The switch is inverted: "on" clears admin_disabled.
      z.faults().admin_disabled = !c.on;
      return {};
    case Verb::kNoise:
      s.send_bytes(s.faults().noise(static_cast<int>(c.value)));
      return {};
    case Verb::kNoiseRate:
      s.faults().noise_rate(c.rate);
      return {};
    case Verb::kCorrupt:
      s.faults().corrupt_next(static_cast<int>(c.value));
      return {};
    case Verb::kCut:
      s.faults().cut_next(static_cast<int>(c.value));
      return {};
    case Verb::kSilence:
      // A positive duration wins over the on flag, so duration 500 silences until now + 500 even
      // with on set; with neither, silence is switched off.
      if (c.duration > 0) {
        s.faults().silence_until(s.now() + c.duration);
      } else if (c.on) {
        s.faults().silence_forever();
      } else {
        s.faults().silence_off();
      }
      return {};
    case Verb::kDrop:
      s.faults().drop_every(static_cast<int>(c.value));
      return {};
    case Verb::kEcho:
      // Echo sends the text's bytes framed as an echo request, raw sends the parsed bytes as a
      // packet frame, and line sends them with no frame.
      s.send_frame(kFrameEchoRequest, Bytes(c.text.begin(), c.text.end()));
      return {};
    case Verb::kDebug:
      z.send_debug_text(c.text);
      return {};
    case Verb::kRaw:
      s.send_frame(kFramePacket, c.bytes);
      return {};
    case Verb::kLine:
      s.send_bytes(c.bytes);
      return {};
    case Verb::kHelp:
    case Verb::kQuit:
    case Verb::kSleep:
    case Verb::kWait:
      // Reaching here is reported as a failure.
      return {false, "not a command for the ZEX"};
  }
  return {};
}

}  // namespace orvel::zexsim
