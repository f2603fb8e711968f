// The attendant keyset's keys: dialling by number, access and retrieve
// codes and speed bins, the feature keys, and programming and feature codes
// entered by key strings.

#include <string>
#include <utility>

#include "attendant_keyset.h"
#include "protocol.h"

namespace orvel::zexsim {

namespace {

// Codes from kDigit1 through kDigit1 + 8 give '1' to '9' in order: kDigit1 + 4 gives '5'. Each
// other keyset key gets its own letter. Any other code gives '\0', which key() reports as not a
// keyset key.
char key_char(std::uint8_t code) {
  if (code >= key::kDigit1 && code < key::kDigit1 + 9)
    return static_cast<char>('1' + (code - key::kDigit1));
  switch (code) {
    case key::kDigit0:
      return '0';
    case key::kStar:
      return '*';
    case key::kHash:
      return '#';
    case 0x9C:
      return 'A';
    case 0x9D:
      return 'B';
    case 0x9E:
      return 'C';
    case 0x9F:
      return 'D';
    case key::kRedial:
      return 'R';
    case key::kTransfer:
      return 'T';
    case key::kSpeed:
      return 'S';
    case key::kConference:
      return 'O';
    case key::kCallback:
      return 'K';
    case key::kMute:
      return 'U';
    case key::kDnd:
      return 'N';
    case key::kFlash:
      return 'F';
    case key::kIntercom:
      return 'I';
    case key::kMonitor:
      return 'M';
    case key::kHold:
      return 'H';
    default:
      return '\0';
  }
}

// Only digits, '*' and '#' count here, so feature letters never enter speed-bin or feature-code
// entry.
bool is_dial_key(char c) { return (c >= '0' && c <= '9') || c == '*' || c == '#'; }

}  // namespace
// ---------------------------------------------------------------------------
// Keys

void AttendantKeyset::key(std::uint8_t code) {
  // Every key clears raw_state, so a state for the attendant's own station set by "state me" lasts
  // only until the next key.
  atd_.raw_state = 0;
  // Flexible keys are counted from 0 as c but shown to the user as c + 1. A key with a valid line
  // goes to dls().
  if (code >= key::kFlexibleFirst && code <= key::kFlexibleLast) {
    atd_.notice.clear();
    const int c = code - key::kFlexibleFirst;
    if (atd_.mode == Mode::kProgramming) return zex_.note("line key ignored while programming");
    if (!valid_co(c)) return zex_.note("flexible key " + std::to_string(c + 1) + " has no CO line");
    return dls(c);
  }
  const char k = key_char(code);
  if (k == '\0') return zex_.note("key code " + std::to_string(code) + " is not a keyset key");
  // In programming mode the notice is not cleared here; program_key may set it from a prompt.
  if (atd_.mode == Mode::kProgramming) return program_key(k);
  atd_.notice.clear();
  if (atd_.mode == Mode::kFeature) return feature_key(k);
  // Speed entry collects dial keys until there are as many as bin_last has digits: with bin_last
  // 299, the third key dials the bin. Other keys skip this and reach the switch while speed entry
  // stays on.
  if (atd_.speed && is_dial_key(k)) {
    atd_.speed_keys += k;
    const std::size_t need = std::to_string(zex_.system().bin_last).size();
    if (atd_.speed_keys.size() >= need) dial_speed_bin();
    return refresh();
  }
  switch (k) {
    case 'T':
      return transfer_key();
    case 'M':
      return release();
    case 'I':
      if (atd_.mode == Mode::kIdle) return release();
      return;
    case 'H':
      return hold();
    case 'N':
      // During a CO call, N and K enter '*' and a pause 'P' into the number.
      if (atd_.mode == Mode::kCoCall) return dial_digit('*');  // number entry: N is '*'
      if (atd_.mode == Mode::kIdle) {
        atd_.dnd = !atd_.dnd;
        atd_.notice = atd_.dnd ? "DND ON" : "DND OFF";
      }
      return refresh();
    case 'K':
      if (atd_.mode == Mode::kCoCall) return dial_digit('P');  // number entry: K is a pause
      // A callback is set only on an unanswered intercom call to a valid station that is not
      // ringing. The station is queued in callbacks_ and the keyset returns to idle.
      if (atd_.mode == Mode::kIntercom && !atd_.connected && valid_station(atd_.station) &&
          !zex_.station(atd_.station).ringing) {
        callbacks_.push_back(atd_.station);
        atd_.station = -1;
        to_idle();
        atd_.notice = "CALLBACK SET";
      }
      return refresh();
    case 'S':
      if (atd_.mode == Mode::kIdle || atd_.mode == Mode::kDialing || atd_.mode == Mode::kCoCall) {
        atd_.speed = true;
        atd_.speed_keys.clear();
      }
      return refresh();
    case 'R':
      // Redial works only from idle or dialling. It seizes a free line and sends last_number,
      // which dial_digit updates on every digit of a CO call.
      if (atd_.mode != Mode::kIdle && atd_.mode != Mode::kDialing) return;
      if (atd_.last_number.empty()) {
        atd_.notice = "NO NUMBER TO REDIAL";
        return refresh();
      }
      dial_out(free_co_line(), atd_.last_number);
      return;
    case 'U':
      if (atd_.mode == Mode::kCoCall || (atd_.mode == Mode::kIntercom && atd_.connected))
        atd_.muted = !atd_.muted;
      return refresh();
    case 'O':
      atd_.notice = "NOT AVAILABLE";
      return refresh();
    case 'F':
      if (atd_.mode == Mode::kCoCall) atd_.notice = "FLASH";
      return refresh();
    default:
      break;
  }
  // Dial keys that reach this point go to dial_digit; the other letters do nothing.
  if (is_dial_key(k)) return dial_digit(k);
}

void AttendantKeyset::dial_speed_bin() {
  // Speed entry ends, and speed_keys is emptied before any check, so an invalid or empty bin also
  // leaves speed mode.
  atd_.speed = false;
  // A bin is named by digits only: "*" or "#" among them names none (and
  // must not end the simulator).
  const std::string keys = std::exchange(atd_.speed_keys, {});
  if (keys.empty() || keys.find_first_not_of("0123456789") != std::string::npos) {
    atd_.notice = "INVALID ENTRY";
    return;
  }
  // key() calls this once the count of keys equals the number of digits in bin_last, and only
  // digits are left at this point, so std::stol gets a short string of digits.
  const long bin = std::stol(keys);
  const auto& system = zex_.system();
  const auto it = system.bins.find(static_cast<std::uint16_t>(bin));
  // A bin outside bin_first to bin_last counts as empty even when it is stored in bins.
  if (bin < system.bin_first || bin > system.bin_last || it == system.bins.end()) {
    atd_.notice = "BIN " + std::to_string(bin) + " EMPTY";
    return;
  }
  const SpeedBin& b = it->second;
  // During a CO call, the bin's digits are added to the number already on the line.
  if (atd_.mode == Mode::kCoCall) {
    for (char d : b.digits) dial_digit(d);
    return;
  }
  // Any free line is used, unless the bin names a valid CO line; then only that line is used, and
  // only when it is idle and not disabled. Otherwise -1 makes dial_out report all lines busy.
  int c = free_co_line();
  if (b.kind == bin_kind::kCoLine && valid_co(b.number)) {
    const auto& co = zex_.co(b.number);
    c = co.state == state::kCoIdle && !co.disabled ? b.number : -1;
  }
  dial_out(c, b.digits);
}

void AttendantKeyset::dial_out(int c, const std::string& digits) {
  // A negative line means none was free, and nothing is seized.
  if (c < 0) {
    atd_.notice = "ALL LINES BUSY";
    return refresh();
  }
  // Dialling falls back to idle before seize_co, as dial_number does before it seizes a line for
  // an access code. The digits are then fed one at a time through dial_digit.
  if (atd_.mode == Mode::kDialing) atd_.mode = Mode::kIdle;
  seize_co(c);
  for (char d : digits) dial_digit(d);
}

void AttendantKeyset::dial_digit(char d) {
  // From idle, a first '*' starts feature-code entry, and any other key starts dialling an
  // internal number. The dialled number is checked again after every digit. On a CO call, digits
  // extend the number and also become last_number, and the caller id when the line is outgoing. On
  // an unanswered intercom call, '*' alone acts.
  switch (atd_.mode) {
    case Mode::kIdle:
      if (d == '*') {
        atd_.mode = Mode::kFeature;
        atd_.keys = "*";
        return refresh();
      }
      atd_.mode = Mode::kDialing;
      atd_.keys.clear();
      [[fallthrough]];
    case Mode::kDialing:
      atd_.keys += d;
      return dial_number(atd_.keys);
    case Mode::kCoCall: {
      atd_.keys += d;
      atd_.last_number = atd_.keys;
      auto& co = zex_.co(atd_.co);
      if (co.outgoing) co.caller = atd_.keys;
      return refresh();
    }
    case Mode::kIntercom: {
      // On an intercom call, '*' rings a free station, overriding do-not-disturb, or camps on a
      // busy one that is not ringing. Other keys, answered calls and invalid stations are ignored.
      if (d != '*' || atd_.connected || !valid_station(atd_.station)) return;
      const int s = atd_.station;
      if (zex_.station_free(s)) {  // do-not-disturb overridden
        zex_.ring_station(s, Link{Link::kAttendant, own()});
      } else if (!zex_.station(s).ringing) {
        atd_.camp_on = true;
      }
      return refresh();
    }
    default:
      return;
  }
}

void AttendantKeyset::dial_number(const std::string& k) {
  const auto& system = zex_.system();
  const int s = system.station_of_number(k);
  if (s >= 0 && s != own()) {
    atd_.keys.clear();
    return call_station(s);
  }
  for (int c = 0; c < system.co_count(); ++c) {
    if (system.access_code(c) == k) {
      atd_.keys.clear();
      // Access codes are refused while transfer_co holds a line, and the keys are still cleared.
      if (atd_.transfer_co >= 0) {
        atd_.notice = "NOT ALLOWED";
        return refresh();
      }
      const auto& co = zex_.co(c);
      if (co.state != state::kCoIdle || co.disabled) {
        atd_.notice = "LINE BUSY";
        return refresh();
      }
      atd_.mode = Mode::kIdle;
      return seize_co(c);
    }
    if (system.retrieve_code(c) == k) {
      atd_.keys.clear();
      const auto st = zex_.co(c).state;
      // Only a held line, or one recalling from hold, can be taken back with its retrieve code.
      if (st == state::kHold || st == state::kCoHoldRecall || st == state::kCoHoldAtdRecall) {
        atd_.mode = Mode::kIdle;
        return take_co(c);
      }
      atd_.notice = "NOT ON HOLD";
      return refresh();
    }
  }
  // Wait for more digits while the number can still become one.
  bool prefix = false;
  // rfind(k, 0) == 0 tests whether k is a prefix. Any station number or code that k begins keeps
  // the keys for the next digit.
  for (const auto& st : system.stations) prefix = prefix || st.number.rfind(k, 0) == 0;
  for (int c = 0; c < system.co_count() && !prefix; ++c) {
    prefix = system.access_code(c).rfind(k, 0) == 0 || system.retrieve_code(c).rfind(k, 0) == 0;
  }
  if (!prefix) {
    atd_.keys.clear();
    atd_.notice = "INVALID NUMBER";
  }
  refresh();
}

// ---------------------------------------------------------------------------
// Programming and feature codes

void AttendantKeyset::feature_key(char k) {
  // M abandons the feature code, and H runs the collected keys against feature_codes() and shows
  // the result. Other dial keys are appended and letters are ignored.
  if (k == 'M') return to_idle();
  if (k == 'H') {
    std::string shown;
    run_entry(feature_codes(), &shown);
    return show_result(shown);
  }
  if (is_dial_key(k)) atd_.keys += k;
  refresh();
}

void AttendantKeyset::program_key(char k) {
  // M leaves programming. H runs the keys. A code ending kHoldAgain stays in programming, with its
  // keys cleared and its result in the notice, ready for the next entry.
  if (k == 'M') return to_idle();
  if (k == 'H') {
    const ProgramCode* code = find_code(program_codes(), atd_.keys);
    std::string shown;
    const bool ok = run_entry(program_codes(), &shown);
    atd_.notice = shown;
    if (ok && code->ending == ProgramCode::Ending::kHoldAgain) {
      atd_.keys.clear();
      return refresh();
    }
    return show_result(shown);
  }
  // Every key is appended, letters too. A kAtOnce code runs as soon as the keys equal its code
  // exactly, with no H.
  atd_.keys += k;
  const ProgramCode* code = find_code(program_codes(), atd_.keys);
  if (code && code->ending == ProgramCode::Ending::kAtOnce && atd_.keys == code->code) {
    std::string shown;
    run_entry(program_codes(), &shown);
    return show_result(shown);
  }
  // The prompt gets the keys after the code. A returned text replaces the notice; an empty
  // optional leaves it unchanged.
  if (code && code->prompt) {
    if (auto prompt = code->prompt(std::string_view(atd_.keys).substr(code->code.size())))
      atd_.notice = std::move(*prompt);
  }
  refresh();
}

bool AttendantKeyset::run_entry(std::span<const ProgramCode> codes, std::string* shown) {
  // The keys are copied before run_code so the log line can name them. The two settings are saved
  // so a change can be seen afterwards.
  const std::string keys = atd_.keys;
  const bool day_first = settings_.day_first, twelve_hour = settings_.twelve_hour;
  ProgramScope scope{zex_, settings_};
  const auto result = run_code(codes, keys, scope);
  // A new date or time format redraws its field in full.
  if (settings_.day_first != day_first) display_[1] = kNotDrawn;
  if (settings_.twelve_hour != twelve_hour) display_[2] = kNotDrawn;
  *shown = result.value_or("INVALID ENTRY");
  // One line per programming entry, for whoever watches the simulator.
  zex_.note("programmed " + keys + ": " + *shown);
  // True only when run_code gave a result; the shown text is then that result, or "INVALID ENTRY"
  // when it gave none.
  return result.has_value();
}

void AttendantKeyset::show_result(const std::string& shown) {
  // The notice is set after to_idle, so it replaces whatever to_idle left there, and the result
  // shows on the idle display.
  to_idle();
  atd_.notice = shown;
  refresh();
}

}  // namespace orvel::zexsim
