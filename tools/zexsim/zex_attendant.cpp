// The attendant's keyset: line and station buttons, keys, programming by key
// strings, and the display and lamps that show the result.

#include <algorithm>
#include <cstdio>

#include "answers.h"
#include "keyset_display.h"
#include "protocol.h"
#include "zex.h"

namespace orvel::zexsim {

namespace {

// Letter entry: two keypad keys per character.
struct TextKey {
  char c;
  const char* keys;
};
constexpr TextKey kTextKeys[] = {
    {'A', "21"}, {'B', "22"}, {'C', "23"}, {'D', "31"}, {'E', "32"}, {'F', "33"}, {'G', "41"},
    {'H', "42"}, {'I', "43"}, {'J', "51"}, {'K', "52"}, {'L', "53"}, {'M', "61"}, {'N', "62"},
    {'O', "63"}, {'P', "71"}, {'Q', "11"}, {'R', "72"}, {'S', "73"}, {'T', "81"}, {'U', "82"},
    {'V', "83"}, {'W', "91"}, {'X', "92"}, {'Y', "93"}, {'Z', "12"}, {'0', "00"}, {'1', "10"},
    {'2', "20"}, {'3', "30"}, {'4', "40"}, {'5', "50"}, {'6', "60"}, {'7', "70"}, {'8', "80"},
    {'9', "90"}, {' ', "*1"}, {',', "*3"}, {'.', "13"}, {':', "*2"},
};

std::optional<std::string> decode_text(const std::string& keys) {
  // Each character takes exactly two keys, so an odd-length key string can't be decoded and is
  // rejected before any lookup.
  if (keys.size() % 2 != 0) return std::nullopt;
  std::string text;
  for (std::size_t i = 0; i < keys.size(); i += 2) {
    // Finds the table entry whose two keys match the pair at i. Any pair missing from the table
    // makes the whole string undecodable rather than being skipped.
    const auto it = std::find_if(std::begin(kTextKeys), std::end(kTextKeys),
                                 [&](const TextKey& t) { return keys.compare(i, 2, t.keys) == 0; });
    if (it == std::end(kTextKeys)) return std::nullopt;
    text += it->c;
  }
  return text;
}

// Turns a keyset key code into the one-letter key name that attendant_key and the programming code
// dispatch on; '\0' marks a code that is not a keyset key.
char key_char(std::uint8_t code) {
  // The nine codes from kDigit1 on are consecutive, so 1 through 9 are computed from the offset.
  // For example, kDigit1 + 4 gives '5'.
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

// These are the keys that can go into a number: digits plus '*' and '#'. Feature letters such as
// 'N' or 'K' are mapped to '*' or 'P' separately in attendant_key.
bool is_dial_key(char c) { return (c >= '0' && c <= '9') || c == '*' || c == '#'; }

// An empty string counts as not numeric, so an empty station number never enters a numeric range
// and an empty program field is rejected.
bool all_digits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Zero-pads to at least two digits: 5 gives "05", and 123 stays "123".
std::string two(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

}  // namespace

// ---------------------------------------------------------------------------
// Buttons

void Zex::attendant_dss(int s) {
  // A new button press wipes the previous notice and raw state, so an old message doesn't stay on
  // the display after the next action.
  atd_.notice.clear();
  atd_.raw_state = 0;
  if (!valid_station(s)) return note("DSS: no station at port " + std::to_string(s));
  // Pressing the attendant's own station button only notes the event and redraws; it never starts
  // a call to itself.
  if (s == own()) {
    note("DSS of the attendant's own station");
    return refresh_attendant();
  }
  // The pickup flag was armed by feature 0. It is consumed by this press whatever happens, so a
  // second DSS press is an ordinary call.
  if (atd_.pickup) {
    atd_.pickup = false;
    auto& st = stations_[static_cast<std::size_t>(s)];
    if (!st.ringing) {
      atd_.notice = "NOTHING TO PICK UP";
      return refresh_attendant();
    }
    // The ringing station's peer tells who was calling it. It is copied before the station is
    // cleared, because clearing resets peer.
    const Link from = st.peer;
    st.ringing = false;
    st.peer = Link{};
    st.timer = Timer{};
    refresh_station(s);
    // An outside call ringing at the station is taken over as the attendant's own line call.
    if (from.kind == Link::kCo) return attendant_take_co(from.index);
    if (from.kind == Link::kStation) {
      auto& caller = stations_[static_cast<std::size_t>(from.index)];
      // An intercom caller is rewired to the attendant. Any intercom call the attendant already
      // had is dropped first, so only one station is held in intercom mode at a time.
      caller.peer = Link{Link::kAttendant, own()};
      if (atd_.mode == Mode::kIntercom) attendant_drop_station();
      atd_.mode = Mode::kIntercom;
      atd_.station = from.index;
      atd_.connected = true;
      atd_.since = clock_.now();
      refresh_station(from.index);
    }
    return refresh_attendant();
  }
  // While programming, entering a feature code or paging, station buttons are ignored rather than
  // interrupting the entry.
  if (atd_.mode == Mode::kProgramming || atd_.mode == Mode::kFeature || atd_.mode == Mode::kPaging)
    return note("DSS ignored while the keyset is busy");
  attendant_call_station(s);
}

void Zex::attendant_call_station(int s) {
  auto& st = stations_[static_cast<std::size_t>(s)];
  // A station in the attendant ring queue is either calling the attendant or has a callback
  // ringing. Only the first case is answered as an incoming call.
  const bool in_ring_queue =
      std::any_of(attendant_rings_.begin(), attendant_rings_.end(),
                  [&](const Link& l) { return l.kind == Link::kStation && l.index == s; });
  // Answering a waiting station: any current intercom call ends, and a current outside call goes
  // on hold unless it is already the caller on transfer hold.
  if (in_ring_queue && st.calling_attendant) {
    if (atd_.mode == Mode::kIntercom) attendant_drop_station();
    if (atd_.mode == Mode::kCoCall && atd_.transfer_co < 0) start_hold(atd_.co, own());
    st.calling_attendant = false;
    stop_icm_ring(s);
    atd_.mode = Mode::kIntercom;
    atd_.station = s;
    atd_.co = -1;
    atd_.connected = true;
    atd_.since = clock_.now();
    refresh_station(s);
    return refresh_attendant();
  }
  // Called from a CO call without a transfer pending, the transfer key puts the line on transfer
  // hold first. That is how a station button during an outside call starts a transfer.
  if (in_ring_queue) stop_icm_ring(s);  // a callback ring: now call the station
  if (atd_.mode == Mode::kCoCall && atd_.transfer_co < 0) attendant_transfer_key();
  if (atd_.mode == Mode::kIntercom) attendant_drop_station();
  atd_.mode = Mode::kIntercom;
  atd_.station = s;
  atd_.co = -1;
  atd_.connected = false;
  atd_.camp_on = false;
  atd_.intruding = false;
  atd_.keys.clear();
  // The station is rung only if it is free and not on do-not-disturb. Otherwise the attendant
  // stays in an unconnected intercom call, and the display shows BUSY or DND until '*' overrides
  // or camps on.
  if (station_free(s) && !st.dnd) ring_station(s, Link{Link::kAttendant, own()});
  refresh_attendant();
}

void Zex::attendant_drop_station() {
  // The attendant's fields are cleared before the station is checked, so the keyset ends up with
  // no station even when the index is invalid.
  const int s = atd_.station;
  atd_.station = -1;
  atd_.connected = false;
  atd_.camp_on = false;
  if (!valid_station(s)) return;
  // An intrusion only joined the station's existing call. Leaving it must not tear down that call,
  // so the station is left untouched.
  if (atd_.intruding) {
    atd_.intruding = false;
    return;
  }
  auto& st = stations_[static_cast<std::size_t>(s)];
  // The station is released only when its peer is the attendant. A station that moved on to
  // another call, or was never rung, keeps its state.
  if (st.peer.kind != Link::kAttendant) return;
  st.ringing = false;
  st.off_hook = false;
  st.calling_attendant = false;
  st.peer = Link{};
  st.timer = Timer{};
  refresh_station(s);
  // Called after the station's own fields are cleared, so whatever runs for a newly free station
  // sees it idle.
  station_becomes_free(s);
}

void Zex::attendant_dls(int c) {
  atd_.notice.clear();
  atd_.raw_state = 0;
  if (!valid_co(c)) return note("DLS: no CO line " + std::to_string(c + 1));
  if (atd_.mode == Mode::kProgramming || atd_.mode == Mode::kFeature || atd_.mode == Mode::kPaging)
    return note("DLS ignored while the keyset is busy");
  auto& co = cos_[static_cast<std::size_t>(c)];
  // Pressing the line of the caller on transfer hold gives up the transfer: the consulted station
  // is dropped and the caller comes back.
  if (atd_.transfer_co == c) {  // back to the held caller
    attendant_drop_station();
    atd_.transfer_co = -1;
    return attendant_take_co(c);
  }
  // Pressing the line already in use only redraws the display.
  if (atd_.mode == Mode::kCoCall && atd_.co == c) return refresh_attendant();
  switch (co.state) {
    case state::kCoIdle:
      // An idle line is seized for an outgoing call. outgoing is set after attendant_take_co,
      // which does not set it itself, so dialled digits become the shown caller number.
      if (co.disabled) break;
      attendant_take_co(c);
      cos_[static_cast<std::size_t>(c)].outgoing = true;
      return;
    case state::kRing:
    case state::kHold:
    case state::kCoHoldRecall:
    case state::kCoHoldAtdRecall:
      return attendant_take_co(c);
    case state::kBusy:
      // A busy line can be taken only when the attendant is already its peer; any other busy line
      // just reports LINE BUSY.
      if (co.peer.kind == Link::kAttendant) return attendant_take_co(c);
      atd_.notice = "LINE BUSY";
      return refresh_attendant();
    default:
      break;
  }
  // Every other state, and a disabled idle line, ends here with a notice. LINE DISABLED covers
  // both the disabled flag and the disabled-idle state.
  atd_.notice =
      co.disabled || co.state == state::kCoIdleDisabled ? "LINE DISABLED" : "LINE NOT AVAILABLE";
  refresh_attendant();
}

void Zex::attendant_take_co(int c) {
  auto& co = cos_[static_cast<std::size_t>(c)];
  // Leave the present call: an outside call goes on hold, an intercom call ends.
  if (atd_.mode == Mode::kIntercom) attendant_drop_station();
  // Switching lines holds the previous line for the attendant's station. Pressing the same line
  // again is excluded so it isn't put on hold and taken in one step.
  if (atd_.mode == Mode::kCoCall && atd_.co >= 0 && atd_.co != c) start_hold(atd_.co, own());
  atd_.transfer_co = -1;  // a caller on transfer hold stays held
  // Any station still attached to the line is detached before the attendant becomes its peer.
  take_co_from_stations(c);
  co.peer = Link{Link::kAttendant, own()};
  co.timer = Timer{};
  co.raw = false;
  // Removes the line from the attendant's ring queue, so it stops ringing and leaves the display's
  // ring text.
  stop_ring_attendant(c);
  set_co(c, state::kBusy);
  atd_.mode = Mode::kCoCall;
  atd_.co = c;
  atd_.station = -1;
  atd_.connected = true;
  atd_.since = clock_.now();
  atd_.keys.clear();
  refresh_attendant();
}

void Zex::attendant_loop() {
  atd_.notice.clear();
  // free_co_line returns a negative index when no line is usable, which is reported instead of
  // seizing.
  const int c = free_co_line();
  if (c < 0) {
    atd_.notice = "ALL LINES BUSY";
    return refresh_attendant();
  }
  attendant_take_co(c);
  cos_[static_cast<std::size_t>(c)].outgoing = true;
}

void Zex::attendant_intrude() {
  const int s = atd_.station;
  // Intrusion only applies to a station the attendant has called but is not yet talking to. An
  // answered call or no station is refused.
  if (atd_.mode != Mode::kIntercom || !valid_station(s) || atd_.connected)
    return note("intrusion: no busy station called");
  const auto& st = stations_[static_cast<std::size_t>(s)];
  // Only a station that is off hook, in a call of its own, can be intruded on. A merely ringing or
  // idle station is refused.
  if (!st.off_hook) return note("intrusion: the station is not in a call");
  atd_.intruding = true;
  atd_.connected = true;
  atd_.since = clock_.now();
  refresh_attendant();
}

void Zex::attendant_feature(std::uint8_t feature, std::uint8_t parameter) {
  atd_.notice.clear();
  // Feature 0 only arms directed pickup for the next DSS press. It neither needs an idle keyset
  // nor redraws.
  if (feature == 0) {
    atd_.pickup = true;
    return;
  }
  if (atd_.mode != Mode::kIdle) return note("paging needs an idle keyset");
  std::string text;
  switch (feature) {
    case 1:
      // The zone parameter counts from 0 but is shown from 1: parameter 0 displays "PAGE ZONE 1".
      // A value at or above the configured zone count is refused.
      if (parameter >= config_.paging_zones) {
        atd_.notice = "NO SUCH ZONE";
        return refresh_attendant();
      }
      text = "PAGE ZONE " + std::to_string(parameter + 1);
      break;
    case 2:
      text = "PAGE INTERNAL ALL";
      break;
    case 4:
      text = "PAGE EXTERNAL 1";
      break;
    case 5:
      text = "PAGE EXTERNAL 2";
      break;
    case 6:
      text = "PAGE EXTERNAL ALL";
      break;
    case 7:
      text = "PAGE ALL CALL";
      break;
    default:
      return note("feature " + std::to_string(feature) + " is not known");
  }
  // Paging holds the keyset in kPaging, with the page text shown on top and a running clock, until
  // the release key sends it back to idle.
  atd_.mode = Mode::kPaging;
  atd_.keys = text;
  atd_.since = clock_.now();
  refresh_attendant();
}

// ---------------------------------------------------------------------------
// Keys

void Zex::attendant_key(std::uint8_t code) {
  atd_.raw_state = 0;
  // Flexible keys are CO line keys: the code's offset from kFlexibleFirst is the line index, and
  // the press is handled as a DLS press.
  if (code >= key::kFlexibleFirst && code <= key::kFlexibleLast) {
    atd_.notice.clear();
    const int c = code - key::kFlexibleFirst;
    if (atd_.mode == Mode::kProgramming) return note("line key ignored while programming");
    if (!valid_co(c)) return note("flexible key " + std::to_string(c + 1) + " has no CO line");
    return attendant_dls(c);
  }
  const char k = key_char(code);
  if (k == '\0') return note("key code " + std::to_string(code) + " is not a keyset key");
  // In programming every key goes to the program entry and the notice is not cleared first, so the
  // previous entry's result stays shown until the next run.
  if (atd_.mode == Mode::kProgramming) return attendant_program_key(k);
  atd_.notice.clear();
  // Entering a feature code: M cancels, H runs the collected code and shows its result after
  // returning to idle, and other non-dial keys are ignored.
  if (atd_.mode == Mode::kFeature) {
    if (k == 'M') return attendant_to_idle();
    if (k == 'H') {
      std::string shown;
      run_feature_code(atd_.keys, &shown);
      attendant_to_idle();
      atd_.notice = shown;
      return refresh_attendant();
    }
    if (is_dial_key(k)) atd_.keys += k;
    return refresh_attendant();
  }
  if (atd_.speed && is_dial_key(k)) {
    atd_.speed_keys += k;
    // A bin number is complete once it has as many digits as the highest bin number. With bin_last
    // 99, two keys dial the bin.
    const std::size_t need = std::to_string(config_.bin_last).size();
    if (atd_.speed_keys.size() >= need) dial_speed_bin();
    return refresh_attendant();
  }
  switch (k) {
    case 'T':
      return attendant_transfer_key();
    case 'M':
      return attendant_release();
    case 'I':
      // Intercom acts as the release key only on an idle keyset: it answers the next ring or opens
      // dialing. Elsewhere it does nothing.
      if (atd_.mode == Mode::kIdle) return attendant_release();
      return;
    case 'H':
      return attendant_hold();
    case 'N':
      // During an outside call N and K enter number characters instead of their features: N adds
      // '*', K adds a pause 'P'.
      if (atd_.mode == Mode::kCoCall) return attendant_dial_digit('*');  // number entry: N is '*'
      if (atd_.mode == Mode::kIdle) {
        atd_.dnd = !atd_.dnd;
        atd_.notice = atd_.dnd ? "DND ON" : "DND OFF";
      }
      return refresh_attendant();
    case 'K':
      if (atd_.mode == Mode::kCoCall)
        return attendant_dial_digit('P');  // number entry: K is a pause
      // A callback can be set only on an unanswered intercom call to a station that isn't ringing,
      // meaning it was busy or on DND. The station is queued and the keyset returns to idle.
      if (atd_.mode == Mode::kIntercom && !atd_.connected && valid_station(atd_.station) &&
          !stations_[static_cast<std::size_t>(atd_.station)].ringing) {
        callbacks_.push_back(atd_.station);
        atd_.station = -1;
        attendant_to_idle();
        atd_.notice = "CALLBACK SET";
      }
      return refresh_attendant();
    case 'S':
      if (atd_.mode == Mode::kIdle || atd_.mode == Mode::kDialing || atd_.mode == Mode::kCoCall) {
        atd_.speed = true;
        atd_.speed_keys.clear();
      }
      return refresh_attendant();
    case 'R':
      // Redial works only from idle or dialing. It uses the first free line, and
      // attendant_dial_out reports ALL LINES BUSY when there is none.
      if (atd_.mode != Mode::kIdle && atd_.mode != Mode::kDialing) return;
      if (atd_.last_number.empty()) {
        atd_.notice = "NO NUMBER TO REDIAL";
        return refresh_attendant();
      }
      attendant_dial_out(free_co_line(), atd_.last_number);
      return;
    case 'U':
      // Mute toggles only while the attendant is talking: on an outside call or a connected
      // intercom call.
      if (atd_.mode == Mode::kCoCall || (atd_.mode == Mode::kIntercom && atd_.connected))
        atd_.muted = !atd_.muted;
      return refresh_attendant();
    case 'O':
      atd_.notice = "NOT AVAILABLE";
      return refresh_attendant();
    case 'F':
      if (atd_.mode == Mode::kCoCall) atd_.notice = "FLASH";
      return refresh_attendant();
    default:
      break;
  }
  if (is_dial_key(k)) return attendant_dial_digit(k);
}

void Zex::dial_speed_bin() {
  // Speed entry ends here whether or not the bin exists.
  atd_.speed = false;
  const long bin = std::stol(atd_.speed_keys);
  atd_.speed_keys.clear();
  const auto it = config_.bins.find(static_cast<std::uint16_t>(bin));
  // A bin is refused when it lies outside the configured range or has nothing stored.
  if (bin < config_.bin_first || bin > config_.bin_last || it == config_.bins.end()) {
    atd_.notice = "BIN " + std::to_string(bin) + " EMPTY";
    return;
  }
  const SpeedBin& b = it->second;
  // During an outside call the bin's digits are added to the current number instead of seizing
  // another line.
  if (atd_.mode == Mode::kCoCall) {
    for (char d : b.digits) attendant_dial_digit(d);
    return;
  }
  int c = free_co_line();
  // A bin tied to one CO line uses only that line, and only if it is idle and enabled. Otherwise c
  // is -1 and the dial-out reports ALL LINES BUSY rather than falling back to another line.
  if (b.kind == bin_kind::kCoLine && valid_co(b.number)) {
    const auto& co = cos_[b.number];
    c = co.state == state::kCoIdle && !co.disabled ? b.number : -1;
  }
  attendant_dial_out(c, b.digits);
}

void Zex::attendant_dial_out(int c, const std::string& digits) {
  if (c < 0) {
    atd_.notice = "ALL LINES BUSY";
    return refresh_attendant();
  }
  if (atd_.mode == Mode::kDialing) atd_.mode = Mode::kIdle;
  attendant_take_co(c);
  cos_[static_cast<std::size_t>(c)].outgoing = true;
  // Digits go through attendant_dial_digit in kCoCall mode, so each one extends the shown number
  // and last_number.
  for (char d : digits) attendant_dial_digit(d);
}

void Zex::attendant_dial_digit(char d) {
  switch (atd_.mode) {
    case Mode::kIdle:
      // A leading '*' from idle starts a feature code instead of a number. Later digits go to the
      // kFeature branch of attendant_key.
      if (d == '*') {
        atd_.mode = Mode::kFeature;
        atd_.keys = "*";
        return refresh_attendant();
      }
      atd_.mode = Mode::kDialing;
      atd_.keys.clear();
      [[fallthrough]];
    case Mode::kDialing: {
      atd_.keys += d;
      const std::string& k = atd_.keys;
      // Station numbers are matched first, on the whole string so far. The attendant's own number
      // is not callable and falls through to the code checks.
      const int s = config_.station_of_number(k);
      if (s >= 0 && s != own()) {
        atd_.keys.clear();
        return attendant_call_station(s);
      }
      // Each CO line's access code seizes that line and its retrieve code takes it back from hold.
      // The keys are cleared in every matching case so a refusal starts a fresh number.
      for (int c = 0; c < static_cast<int>(cos_.size()); ++c) {
        if (config_.access_code(c) == k) {
          atd_.keys.clear();
          // An access code is refused during a transfer, because the held caller must be sent to a
          // station, not to another outside line.
          if (atd_.transfer_co >= 0) {
            atd_.notice = "NOT ALLOWED";
            return refresh_attendant();
          }
          const auto& co = cos_[static_cast<std::size_t>(c)];
          if (co.state != state::kCoIdle || co.disabled) {
            atd_.notice = "LINE BUSY";
            return refresh_attendant();
          }
          atd_.mode = Mode::kIdle;
          attendant_take_co(c);
          cos_[static_cast<std::size_t>(c)].outgoing = true;
          return;
        }
        if (config_.retrieve_code(c) == k) {
          atd_.keys.clear();
          const auto st = cos_[static_cast<std::size_t>(c)].state;
          if (st == state::kHold || st == state::kCoHoldRecall || st == state::kCoHoldAtdRecall) {
            atd_.mode = Mode::kIdle;
            return attendant_take_co(c);
          }
          atd_.notice = "NOT ON HOLD";
          return refresh_attendant();
        }
      }
      // Wait for more digits while the number can still become one.
      bool prefix = false;
      // Keeps the entry while any station number, access code or retrieve code starts with it.
      // With stations "201" and "202", "2" and "20" wait, while "3" with no match clears and shows
      // INVALID NUMBER.
      for (const auto& st : config_.stations) prefix = prefix || st.number.rfind(k, 0) == 0;
      for (int c = 0; c < config_.co_count() && !prefix; ++c) {
        prefix =
            config_.access_code(c).rfind(k, 0) == 0 || config_.retrieve_code(c).rfind(k, 0) == 0;
      }
      if (!prefix) {
        atd_.keys.clear();
        atd_.notice = "INVALID NUMBER";
      }
      return refresh_attendant();
    }
    case Mode::kCoCall: {
      atd_.keys += d;
      // last_number follows every digit, so redial repeats the full string dialled on the latest
      // outside call.
      atd_.last_number = atd_.keys;
      auto& co = cos_[static_cast<std::size_t>(atd_.co)];
      if (co.outgoing) co.caller = atd_.keys;
      return refresh_attendant();
    }
    case Mode::kIntercom: {
      // In an unanswered intercom call only '*' does anything. On a free station it rings despite
      // do-not-disturb; on a busy, non-ringing station it marks camp-on for a transfer.
      if (d != '*' || atd_.connected || !valid_station(atd_.station)) return;
      const int s = atd_.station;
      auto& st = stations_[static_cast<std::size_t>(s)];
      if (station_free(s)) {  // do-not-disturb overridden
        ring_station(s, Link{Link::kAttendant, own()});
      } else if (!st.ringing) {
        atd_.camp_on = true;
      }
      return refresh_attendant();
    }
    default:
      return;
  }
}

void Zex::attendant_transfer_key() {
  switch (atd_.mode) {
    // Transfer from idle opens programming; attendant_program_key handles every later key until M
    // or H.
    case Mode::kIdle:
      atd_.mode = Mode::kProgramming;
      atd_.keys.clear();
      return refresh_attendant();
    case Mode::kCoCall:
      if (atd_.transfer_co >= 0) return;
      // Starts a transfer: the caller goes on hold for the attendant's station, is remembered in
      // transfer_co, and the keyset dials the target station.
      atd_.transfer_co = atd_.co;
      start_hold(atd_.co, own());
      atd_.co = -1;
      atd_.mode = Mode::kDialing;
      atd_.keys.clear();
      return refresh_attendant();
    case Mode::kDialing:
    case Mode::kIntercom:
      // A second transfer press before release abandons the transfer: the consulted station is
      // dropped and the held caller is retrieved.
      if (atd_.transfer_co >= 0) {  // transfer given up: back to the caller
        const int c = atd_.transfer_co;
        attendant_drop_station();
        atd_.transfer_co = -1;
        return attendant_take_co(c);
      }
      return;
    default:
      return;
  }
}

void Zex::attendant_release() {
  switch (atd_.mode) {
    case Mode::kIdle:
      // Release on an idle keyset answers the oldest ring. With nothing ringing it opens dialing,
      // like lifting the handset.
      if (!attendant_rings_.empty()) return attendant_answer_next();
      atd_.mode = Mode::kDialing;
      atd_.keys.clear();
      return refresh_attendant();
    case Mode::kDialing:
      // Releasing during transfer dialing with no station reached returns to the held caller
      // rather than leaving it on hold.
      if (atd_.transfer_co >= 0) {
        const int c = atd_.transfer_co;
        atd_.transfer_co = -1;
        return attendant_take_co(c);
      }
      return attendant_to_idle();
    case Mode::kIntercom: {
      const int s = atd_.station;
      const int c = atd_.transfer_co;
      if (c < 0 || !valid_station(s)) {
        attendant_drop_station();
        return attendant_to_idle();
      }
      auto& st = stations_[static_cast<std::size_t>(s)];
      auto& co = cos_[static_cast<std::size_t>(c)];
      // Screened transfer: the attendant has talked to the station, so station and line are joined
      // directly. With traffic on, a hang-up is scheduled at a random delay between 10000 and
      // 120000.
      if (atd_.connected && !atd_.intruding) {  // screened transfer
        atd_.station = -1;
        atd_.transfer_co = -1;
        connect_station_co(s, c);
        if (traffic_on()) schedule(st.timer, random_between(10000, 120000), kStaHangUp);
        return attendant_to_idle();
      }
      // Unscreened transfer: the station is still ringing from the attendant, so it is rewired to
      // ring from the line. An attendant recall timer is set for the case where nobody answers.
      if (st.ringing && st.peer.kind == Link::kAttendant) {  // unscreened: the caller rings on
        st.peer = Link{Link::kCo, c};
        co.peer = Link{Link::kStation, s};
        co.held_by = -1;
        set_co(c, state::kRing);
        schedule(co.timer, config_.attendant_recall, kCoAttendantRecall);
        atd_.station = -1;
        atd_.transfer_co = -1;
        update_lamps(false);
        return attendant_to_idle();
      }
      // Camp-on: the line stays held with camped_on set to the busy station, and the attendant is
      // freed.
      if (atd_.camp_on) {  // the caller waits for the busy station
        co.camped_on = s;
        atd_.station = -1;
        atd_.transfer_co = -1;
        return attendant_to_idle();
      }
      // Any other case, a busy station without camp-on or no answer, brings the caller back to the
      // attendant.
      attendant_drop_station();
      atd_.transfer_co = -1;
      return attendant_take_co(c);
    }
    case Mode::kCoCall: {
      const int c = atd_.co;
      atd_.co = -1;
      atd_.mode = Mode::kIdle;
      // atd_.co and the mode are cleared before release_co, so anything it triggers no longer sees
      // the attendant on that line.
      release_co(c);
      return attendant_to_idle();
    }
    default:
      return attendant_to_idle();
  }
}

void Zex::attendant_hold() {
  // Hold works only on a plain outside call. With a transfer pending the caller is already held as
  // transfer_co.
  if (atd_.mode != Mode::kCoCall || atd_.transfer_co >= 0) return;
  const int c = atd_.co;
  atd_.co = -1;
  start_hold(c, own());
  attendant_to_idle();
}

void Zex::attendant_answer_next() {
  if (attendant_rings_.empty()) return;
  const Link next = attendant_rings_.front();
  // Answers the head of the queue. A station entry goes through attendant_call_station, which
  // answers it when the station is calling or rings it for a callback.
  if (next.kind == Link::kCo) return attendant_take_co(next.index);
  attendant_call_station(next.index);
}

// Resets every call field but leaves notice, dnd, last_number and the date and time settings
// alone. Callers can therefore set a notice afterwards and redraw.
void Zex::attendant_to_idle() {
  atd_.mode = Mode::kIdle;
  atd_.station = -1;
  atd_.connected = false;
  atd_.co = -1;
  atd_.transfer_co = -1;
  atd_.camp_on = false;
  atd_.pickup = false;
  atd_.speed = false;
  atd_.intruding = false;
  atd_.muted = false;
  atd_.keys.clear();
  atd_.speed_keys.clear();
  refresh_attendant();
}

// ---------------------------------------------------------------------------
// Programming

void Zex::attendant_program_key(char k) {
  if (k == 'M') {
    attendant_to_idle();
    return;
  }
  if (k == 'H') {
    std::string shown;
    // H runs the whole entry. The two-key command prefix decides whether the keyset stays in
    // programming for the next name or message.
    const bool ok = run_program(atd_.keys, &shown);
    const std::string command = atd_.keys.substr(0, 2);
    atd_.notice = shown;
    // Name and message entry stay in programming for the next entry.
    if (ok && (command == "#8" || command == "*7")) {
      atd_.keys.clear();
      return refresh_attendant();
    }
    // notice is set again after attendant_to_idle, so the result is what the idle display shows.
    attendant_to_idle();
    atd_.notice = shown;
    return refresh_attendant();
  }
  atd_.keys += k;
  // The date and time format toggles take no further keys, so they run as soon as their second key
  // arrives.
  if (atd_.keys == "*5" || atd_.keys == "*6") {
    std::string shown;
    run_program(atd_.keys, &shown);
    attendant_to_idle();
    atd_.notice = shown;
    return refresh_attendant();
  }
  // After "#4" and a two-digit number, the greeting prompt is shown while the entry waits for H.
  if (atd_.keys.size() == 4 && atd_.keys.rfind("#4", 0) == 0) {
    atd_.notice = "RECORD GREETING " + atd_.keys.substr(2);
  }
  refresh_attendant();
}

std::optional<int> Zex::parse_station_at(const std::string& keys, std::size_t* pos) const {
  // Takes the first station, in configuration order, whose non-empty number appears at *pos, and
  // moves *pos past it. A shorter number listed earlier wins over a longer one with the same
  // start.
  for (int s = 0; s < config_.station_count(); ++s) {
    const auto& n = config_.stations[static_cast<std::size_t>(s)].number;
    if (!n.empty() && keys.compare(*pos, n.size(), n) == 0) {
      *pos += n.size();
      return s;
    }
  }
  return std::nullopt;
}

std::optional<std::pair<int, int>> Zex::parse_station_range(const std::string& keys,
                                                            std::size_t* pos) const {
  // The two ends are read back to back with no separator. Either one missing fails the whole
  // range, and *pos may already have moved past the first.
  const auto first = parse_station_at(keys, pos);
  if (!first) return std::nullopt;
  const auto last = parse_station_at(keys, pos);
  if (!last) return std::nullopt;
  return std::make_pair(*first, *last);
}

bool Zex::run_program(const std::string& keys, std::string* shown) {
  *shown = "INVALID ENTRY";
  if (keys.size() < 2) return false;
  const std::string cmd = keys.substr(0, 2);
  std::size_t pos = 2;
  const std::string rest = keys.substr(2);

  // Stations of a range: by numeric value when both ends are plain numbers.
  const auto range_members = [&](int a, int b) {
    std::vector<int> out;
    const auto& na = config_.stations[static_cast<std::size_t>(a)].number;
    const auto& nb = config_.stations[static_cast<std::size_t>(b)].number;
    // With numeric ends the range takes every all-digit station number in lo..hi. Ends "201" and
    // "205" include "203" if it exists, and lo above hi gives no stations. Otherwise only the two
    // named stations are affected.
    if (all_digits(na) && all_digits(nb)) {
      const long lo = std::stol(na), hi = std::stol(nb);
      for (int s = 0; s < config_.station_count(); ++s) {
        const auto& n = config_.stations[static_cast<std::size_t>(s)].number;
        if (all_digits(n) && std::stol(n) >= lo && std::stol(n) <= hi) out.push_back(s);
      }
    } else {
      out = {a, b};
    }
    return out;
  };
  const auto read_digits = [&](std::size_t count) -> std::optional<int> {
    // On too few keys or non-digits nothing is consumed and nullopt is returned, which callers
    // treat as a bad entry.
    if (pos + count > keys.size()) return std::nullopt;
    const std::string d = keys.substr(pos, count);
    if (!all_digits(d)) return std::nullopt;
    pos += count;
    return std::stoi(d);
  };

  if (cmd == "#1") {  // clock: year field (2 or 3 digits), month, day, hour, minute
    // The year field takes whatever is left after the eight digits for month, day, hour and
    // minute. Ten digits give a two-digit year field and eleven a three-digit one, either added to
    // 1900.
    if (!all_digits(rest) || rest.size() < 10 || rest.size() > 11) return false;
    const std::size_t y = rest.size() - 8;
    ZexTime t;
    t.year = 1900 + std::stoi(rest.substr(0, y));
    t.month = std::stoi(rest.substr(y, 2));
    t.day = std::stoi(rest.substr(y + 2, 2));
    t.hour = std::stoi(rest.substr(y + 4, 2));
    t.minute = std::stoi(rest.substr(y + 6, 2));
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute);
    // The fields are formatted as text and passed to parse_date_time; its failure rejects the
    // entry instead of setting the clock.
    const auto parsed = parse_date_time(text);
    if (!parsed) return false;
    set_clock(*parsed);
    *shown = "CLOCK SET";
    return true;
  }
  if (cmd == "*5") {
    atd_.day_first = !atd_.day_first;
    // Overwriting the stored bottom-left text makes it differ from the date text, so the next
    // redraw resends the date in the new order.
    display_[1] = "\x01";
    *shown = atd_.day_first ? "DATE DD MMM YY" : "DATE MMM DD YY";
    return true;
  }
  if (cmd == "*6") {
    atd_.twelve_hour = !atd_.twelve_hour;
    // Same for the right field: the time is resent in the new hour format on the next redraw.
    display_[2] = "\x01";
    *shown = atd_.twelve_hour ? "TIME 12 HOUR" : "TIME 24 HOUR";
    return true;
  }
  if (cmd == "#9") {  // day part, night part: HHMM or '*'
    DayNight d;
    const auto period = [&](std::uint8_t* h, std::uint8_t* m) {
      // Each period is either '*', stored as 0xFF in hour and minute, or four digits HHMM checked
      // against 23 and 59.
      if (pos < keys.size() && keys[pos] == '*') {
        ++pos;
        *h = 0xFF;
        *m = 0xFF;
        return true;
      }
      const auto hh = read_digits(2);
      const auto mm = read_digits(2);
      if (!hh || !mm || *hh > 23 || *mm > 59) return false;
      *h = static_cast<std::uint8_t>(*hh);
      *m = static_cast<std::uint8_t>(*mm);
      return true;
    };
    // The day part comes first, then the night part, and nothing may follow. A partial entry
    // leaves the configuration unchanged.
    if (!period(&d.day_hour, &d.day_minute) || !period(&d.night_hour, &d.night_minute) ||
        pos != keys.size())
      return false;
    config_.day_night = d;
    *shown = "DAY/NIGHT SET";
    return true;
  }
  if (cmd == "41" || cmd == "42") {  // wake-up for a range, or its cancellation
    const auto range = parse_station_range(keys, &pos);
    if (!range) return false;
    WakeUp w;
    // 41 needs a time, and a trailing '#' makes it type 2 instead of 1. 42 keeps the default
    // WakeUp, which is written over each station's setting.
    if (cmd == "41") {
      const auto hh = read_digits(2);
      const auto mm = read_digits(2);
      if (!hh || !mm || *hh > 23 || *mm > 59) return false;
      w = WakeUp{1, static_cast<std::uint8_t>(*hh), static_cast<std::uint8_t>(*mm)};
      if (pos < keys.size() && keys[pos] == '#') {
        w.type = 2;
        ++pos;
      }
    }
    if (pos != keys.size()) return false;
    for (int s : range_members(range->first, range->second))
      config_.stations[static_cast<std::size_t>(s)].wake_up = w;
    *shown = cmd == "41" ? "WAKE-UP SET" : "WAKE-UP CANCELLED";
    return true;
  }
  if (cmd == "*0") {
    const auto ch = read_digits(1);
    if (!ch || pos != keys.size()) return false;
    config_.music = static_cast<std::uint8_t>(*ch);
    *shown = "MUSIC CHANNEL " + std::to_string(*ch);
    return true;
  }
  if (cmd == "*7") {
    const auto number = read_digits(2);
    // Messages 11 to 20 are settable. The text after the number is decoded two keys per character.
    if (!number || *number < 11 || *number > 20) return false;
    const auto text = decode_text(keys.substr(pos));
    if (!text) return false;
    custom_messages_[static_cast<std::size_t>(*number)] = *text;
    *shown = "MESSAGE " + std::to_string(*number) + " SET";
    return true;
  }
  if (cmd == "#4") {
    const auto number = read_digits(2);
    if (!number || *number < 1 || *number > 31 || pos != keys.size()) return false;
    *shown = "GREETING " + two(*number) + " DONE";
    return true;
  }
  if (cmd == "#2" || cmd == "#3" || cmd == "*9" || cmd == "*4") {
    const auto range = parse_station_range(keys, &pos);
    if (!range || pos != keys.size()) return false;
    for (int s : range_members(range->first, range->second)) {
      if (cmd == "#2" || cmd == "#3") {
        // #2 turns the temporary class of service on and #3 turns it off, for each station of the
        // range. *9 clears do-not-disturb. *4 only reports.
        config_.stations[static_cast<std::size_t>(s)].temp_cos = cmd == "#2" ? 1 : 0;
      } else if (cmd == "*9") {
        station_dnd(s, false);
      }
    }
    *shown = cmd == "#2"   ? "TEMP COS ON"
             : cmd == "#3" ? "TEMP COS OFF"
             : cmd == "*9" ? "ATD CANCEL DONE"
                           : "AUTH CODES ERASED";
    return true;
  }
  if (cmd == "#7") {
    const auto op = read_digits(1);
    // The operation digit 1 to 4 picks the text directly from kOps.
    if (!op || *op < 1 || *op > 4 || pos != keys.size()) return false;
    static const char* const kOps[] = {"", "TRAFFIC STARTED", "TRAFFIC STOPPED", "TRAFFIC PRINTING",
                                       "PRINT ABORTED"};
    *shown = kOps[*op];
    return true;
  }
  if (cmd == "#8") {
    // The station number comes first and the rest of the entry is the name in letter keys, which
    // is rejected unless it decodes completely.
    const auto s = parse_station_at(keys, &pos);
    if (!s) return false;
    const auto text = decode_text(keys.substr(pos));
    if (!text) return false;
    set_station_name(*s, *text);
    *shown = "NAME SET";
    return true;
  }
  return false;
}

bool Zex::run_feature_code(const std::string& keys, std::string* shown) {
  *shown = "INVALID ENTRY";
  if (keys.size() < 2) return false;
  const std::string cmd = keys.substr(0, 2);
  std::size_t pos = 2;
  // *0 and *1 print, *2 and *3 erase. The first of each pair takes a station range, the second a
  // group range.
  const char* const what = (cmd == "*0" || cmd == "*1") ? "SMDR PRINT " : "SMDR ERASE ";
  if (cmd == "*0" || cmd == "*2") {
    const auto range = parse_station_range(keys, &pos);
    if (!range || pos != keys.size()) return false;
    *shown = what + config_.stations[static_cast<std::size_t>(range->first)].number + "-" +
             config_.stations[static_cast<std::size_t>(range->second)].number;
    return true;
  }
  if (cmd == "*1" || cmd == "*3") {
    // Group entries are exactly two two-digit numbers. "*10105" shows "SMDR PRINT GRP 01-05",
    // while a first group of 00 or a last group below the first is refused.
    if (keys.size() != 6 || !all_digits(keys.substr(2))) return false;
    const int a = std::stoi(keys.substr(2, 2)), b = std::stoi(keys.substr(4, 2));
    if (a < 1 || b < a) return false;
    *shown = std::string(what) + "GRP " + two(a) + "-" + two(b);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Display and lamps

void Zex::redraw_keyset() {
  // Nothing is drawn unless the keyset is logged on and reporting. display_ keeps the last sent
  // text, so the next successful redraw sends only what differs.
  if (!logged_on_ || !reporting_) return;
  const ZexTime t = now_time();
  const std::string own_number =
      valid_station(own()) ? config_.stations[static_cast<std::size_t>(own())].number : "";

  enum class Kind { kText, kStationLine, kDate, kTime, kClock };
  struct Field {
    Kind kind = Kind::kText;
    std::string text;
  };
  // The right field shows the time of day unless a mode below switches it to the call clock.
  Field top, left, right{Kind::kTime, {}};
  Millis clock_since = 0;

  const auto station_text = [&](int s) {
    const auto& st = config_.stations[static_cast<std::size_t>(s)];
    return "STA " + (st.number.empty() ? two(s) : st.number) + " " + st.name;
  };
  const auto co_text = [&](int c) {
    const int k = config_.co_name_numbers[static_cast<std::size_t>(c)];
    std::string text = "CO" + two(c + 1);
    if (k > 0) text += " " + config_.co_names[static_cast<std::size_t>(k - 1)];
    return text;
  };
  const auto ring_text = [&](const Link& l) {
    if (l.kind == Link::kStation) return station_text(l.index);
    return co_text(l.index);
  };

  switch (atd_.mode) {
    case Mode::kIdle:
      left.kind = Kind::kDate;
      // The idle top line shows, in order of preference, a pending notice, the oldest ring, or the
      // station line.
      if (!atd_.notice.empty()) {
        top.text = atd_.notice;
      } else if (!attendant_rings_.empty()) {
        const Link& first = attendant_rings_.front();
        top.text = ring_text(first);
        if (first.kind == Link::kCo) {
          const auto& co = cos_[static_cast<std::size_t>(first.index)];
          // An outside ring shows the caller number when known, otherwise RINGING.
          left = Field{Kind::kText, co.caller.empty() ? "RINGING" : co.caller};
        } else {
          left = Field{Kind::kText, "RINGING"};
        }
      } else {
        top.kind = Kind::kStationLine;
      }
      break;
    case Mode::kFeature:
      top.text = atd_.keys;
      left.text = "FEATURE";
      break;
    case Mode::kDialing:
      top.text = atd_.notice.empty() ? std::string(atd_.speed ? "SPEED " : "DIAL ") +
                                           (atd_.speed ? atd_.speed_keys : atd_.keys)
                                     : atd_.notice;
      if (atd_.transfer_co >= 0) {
        left.text = "TRANSFER";
      } else {
        left.kind = Kind::kDate;
      }
      break;
    case Mode::kIntercom: {
      const int s = atd_.station;
      top.text = valid_station(s) ? station_text(s) : "INTERCOM";
      if (!atd_.notice.empty()) top.text = atd_.notice;
      if (atd_.connected) {
        left.text = atd_.intruding ? "INTRUDING" : atd_.transfer_co >= 0 ? "TRANSFER" : "";
        right.kind = Kind::kClock;
        clock_since = atd_.since;
      } else if (valid_station(s)) {
        const auto& st = stations_[static_cast<std::size_t>(s)];
        // For an unanswered call the order of the checks sets what is shown: ringing first, then
        // camp-on, then DND on a free station, then busy, else NO ANSWER.
        left.text = st.ringing                  ? "RINGING"
                    : atd_.camp_on              ? "CAMP ON"
                    : st.dnd && station_free(s) ? "DND"
                    : !station_free(s)          ? "BUSY"
                                                : "NO ANSWER";
      }
      break;
    }
    case Mode::kCoCall: {
      const int c = atd_.co;
      const auto& co = cos_[static_cast<std::size_t>(c)];
      top.text = atd_.notice.empty() ? co_text(c) : atd_.notice;
      if (atd_.speed) top.text = "SPEED " + atd_.speed_keys;
      left.text = co.outgoing ? atd_.keys : co.caller;
      // Long numbers keep their last 12 characters, so the most recently dialled digits stay
      // visible.
      if (left.text.size() > 12) left.text = left.text.substr(left.text.size() - 12);
      right.kind = Kind::kClock;
      clock_since = atd_.since;
      break;
    }
    case Mode::kProgramming: {
      const std::string k =
          atd_.keys.size() > 20 ? atd_.keys.substr(atd_.keys.size() - 20) : atd_.keys;
      top.text = atd_.notice.empty() ? "PGM " + k : atd_.notice;
      left.text = "PROGRAM";
      break;
    }
    case Mode::kPaging:
      top.text = atd_.keys;
      left.text = "PAGING";
      right.kind = Kind::kClock;
      clock_since = atd_.since;
      break;
  }

  // What each field will show, as the keyset renders it.
  const auto render = [&](const Field& f) -> std::string {
    switch (f.kind) {
      case Kind::kText:
        return f.text;
      case Kind::kStationLine: {
        // The station line uses the last four characters of the own number, right-aligned: "12"
        // becomes "  12".
        std::string n =
            own_number.size() > 4 ? own_number.substr(own_number.size() - 4) : own_number;
        n.insert(0, 4 - n.size(), ' ');
        return "    STATION " + n + "  ( )";
      }
      case Kind::kDate: {
        // Months count from 1, so (month + 11) % 12 maps 1 to index 0 and 12 to index 11.
        const std::string month = kMonths[(t.month + 11) % 12];
        return atd_.day_first ? " " + two(t.day) + " " + month + " " + two(t.year % 100)
                              : " " + month + " " + two(t.day) + " " + two(t.year % 100);
      }
      case Kind::kTime: {
        if (!atd_.twelve_hour) return "      " + two(t.hour) + ":" + two(t.minute) + "   ";
        // Twelve-hour form: hour 0 shows as 12 am and hour 13 as 01 pm.
        const int h = t.hour % 12 == 0 ? 12 : t.hour % 12;
        return "   " + two(h) + ":" + two(t.minute) + " " + (t.hour < 12 ? "am" : "pm");
      }
      case Kind::kClock:
        // The comparison text holds the call's start time, not the elapsed seconds. The clock
        // field is therefore resent only when a different call starts, not on every redraw.
        return "\x02" + std::to_string(clock_since);
    }
    return {};
  };
  const std::string want[3] = {render(top), render(left), render(right)};
  const Field* fields[3] = {&top, &left, &right};
  const DisplayField where[3] = {DisplayField::kTop, DisplayField::kBottomLeft,
                                 DisplayField::kBottomRight};

  DisplayBytes bytes;
  bool changed = false;
  // A running call clock is stopped before the right field changes to anything else, so the keyset
  // doesn't keep counting over new text.
  if (clock_running_ && want[2] != display_[2]) {
    send(display_control(false));
    clock_running_ = false;
  }
  for (int i = 0; i < 3; ++i) {
    if (want[i] == display_[i]) continue;
    changed = true;
    switch (fields[i]->kind) {
      case Kind::kText:
        bytes.text(where[i], fields[i]->text);
        break;
      case Kind::kStationLine:
        bytes.station_line(own_number);
        break;
      case Kind::kDate:
        // The date command is used only for the bottom-left field. Any other field gets the
        // rendered date as plain text.
        if (where[i] == DisplayField::kBottomLeft) {
          bytes.date(t, atd_.day_first);
        } else {
          bytes.text(where[i], want[i]);
        }
        break;
      case Kind::kTime:
        bytes.time(t, atd_.twelve_hour);
        break;
      case Kind::kClock:
        // The call clock starts from the seconds already elapsed since clock_since, and
        // clock_running_ remembers that it must be stopped later.
        bytes.call_clock(where[i], static_cast<int>((clock_.now() - clock_since) / 1000));
        clock_running_ = true;
        break;
    }
    // The stored text is updated field by field. All changed fields are then sent together, turned
    // into messages only when something differed.
    display_[i] = want[i];
  }
  shown_minute_ = t.minute;
  if (!changed) return;
  for (auto& m : display_messages(bytes.bytes())) send(std::move(m));
}

std::uint8_t Zex::co_lamp_pattern(int c, bool* green) const {
  const auto& co = cos_[static_cast<std::size_t>(c)];
  // The lamp is green when the attendant is the line's peer or the line is held for the
  // attendant's station. A disabled idle line is never green.
  const bool mine = co.peer.kind == Link::kAttendant || co.held_by == own();
  *green = mine;
  switch (co.state) {
    case state::kCoIdle:
      return pattern::kOff;
    case state::kCoIdleDisabled:
      *green = false;
      return 9;  // slow wink
    case state::kRing:
      return pattern::kSlowBlink;
    case state::kBusy:
      // A busy line with the attendant as peer blinks while its ring_kind is non-zero, and is
      // steady otherwise.
      return co.peer.kind == Link::kAttendant && co.ring_kind != 0 ? pattern::kSlowBlink
                                                                   : pattern::kOn;
    case state::kHold:
      return pattern::kFlash;
    case state::kCoHoldRecall:
    case state::kCoHoldAtdRecall:
      return pattern::kFastBlink;
    case state::kInvalid:
      return pattern::kOff;
    default:
      return pattern::kOn;
  }
}

void Zex::update_lamps(bool all) {
  if (!logged_on_ || !reporting_) return;
  // Indexed by lamp number from 1, so entry 0 stays unused. Each entry holds the pattern in the
  // low bits and green in bit 0x80.
  std::vector<std::uint8_t> want(lamp::kCount + 1, 0);
  const auto set = [&](int lamp, bool green, std::uint8_t p) {
    want[static_cast<std::size_t>(lamp)] = static_cast<std::uint8_t>(p | (green ? 0x80 : 0));
  };
  for (int k = 1; k <= 24; ++k) {
    bool green = false;
    const std::uint8_t p = valid_co(k - 1) ? co_lamp_pattern(k - 1, &green) : 0;
    set(k, green, p);
  }
  bool held = false;
  // The hold lamp flashes while any non-idle line is held for the attendant's station.
  for (const auto& co : cos_) held = held || (co.held_by == own() && co.state != state::kCoIdle);
  const bool icm_ring = std::any_of(attendant_rings_.begin(), attendant_rings_.end(),
                                    [](const Link& l) { return l.kind == Link::kStation; });
  set(lamp::kTransfer, true, atd_.transfer_co >= 0 ? pattern::kOn : pattern::kOff);
  set(lamp::kCallback, true, callbacks_.empty() ? pattern::kOff : pattern::kSlowBlink);
  set(lamp::kMute, false, atd_.muted ? pattern::kOn : pattern::kOff);
  set(lamp::kDnd, false, atd_.dnd ? pattern::kOn : pattern::kOff);
  set(lamp::kIntercom, true,
      atd_.mode == Mode::kIntercom ? pattern::kOn
      : icm_ring                   ? pattern::kSlowBlink
                                   : pattern::kOff);
  set(lamp::kMonitor, true,
      atd_.mode == Mode::kIdle || atd_.mode == Mode::kProgramming || atd_.mode == Mode::kFeature
          ? pattern::kOff
          : pattern::kOn);
  set(lamp::kHold, true, held ? pattern::kFlash : pattern::kOff);
  for (int lamp = 1; lamp <= lamp::kCount; ++lamp) {
    const auto w = want[static_cast<std::size_t>(lamp)];
    // Only lamps whose value changed are sent, unless all is set to resend every lamp. The message
    // gets the colour bit and the low four pattern bits separately.
    if (!all && w == lamp_state_[static_cast<std::size_t>(lamp)]) continue;
    lamp_state_[static_cast<std::size_t>(lamp)] = w;
    send(lamp_message(lamp, (w & 0x80) != 0, w & 0x0F));
  }
}

}  // namespace orvel::zexsim
