// The attendant keyset's display and lamps: what each field shows for the
// keyset's state, sent as display bytes where it changed, and the lamps of
// the line keys and feature keys.

#include <algorithm>
#include <cstdio>

#include "answers.h"
#include "attendant_keyset.h"
#include "keyset_display.h"
#include "protocol.h"

namespace orvel::zexsim {

namespace {

// Index 0 is JAN; redraw maps months 1..12 onto 0..11.
const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

}  // namespace

void AttendantKeyset::refresh() {
  // The own state is reported first, then the display and lamps are brought up to date.
  zex_.own_state_changed(own_state());
  redraw();
  update_lamps(false);
}

void AttendantKeyset::redraw_date_and_time() {
  // The minute reset and the not-drawn marks make the date and time fields differ from anything
  // wanted, so they are sent even if their text is the same.
  shown_minute_ = -1;
  display_[1] = display_[2] = kNotDrawn;
  redraw();
}

void AttendantKeyset::show_minute() {
  // redraw sets shown_minute_ after each pass, so this redraws at most once per new minute.
  if (zex_.console_watching() && zex_.now_time().minute != shown_minute_) redraw();
}

void AttendantKeyset::show_all() {
  // Every queued ring is sent again, oldest first, before the display and lamps.
  for (const auto& ring : rings_) {
    if (ring.kind == Link::kCo) {
      const auto& co = zex_.co(ring.index);
      zex_.send(answer::myi_co_ring_start(static_cast<std::uint8_t>(ring.index), co.ring_kind,
                                          co.caller));
    } else {
      zex_.send(answer::myi_icm_ring_start(static_cast<std::uint8_t>(ring.index)));
    }
  }
  display_[0] = display_[1] = display_[2] = kNotDrawn;
  shown_minute_ = -1;
  // All fields are marked not drawn and every lamp is marked unknown, and update_lamps(true) sends
  // each lamp whether or not it changed.
  std::fill(lamp_state_.begin(), lamp_state_.end(), 0xFF);
  redraw();
  update_lamps(true);
}

void AttendantKeyset::redraw() {
  // Without a watching console nothing is drawn, and display_ and shown_minute_ keep their old
  // values.
  if (!zex_.console_watching()) return;
  const ZexTime t = zex_.now_time();
  const SystemConfig& system = zex_.system();
  // The own number is empty when own_station is out of range.
  const std::string own_number =
      valid_station(own()) ? system.stations[static_cast<std::size_t>(own())].number : "";

  enum class Kind { kText, kStationLine, kDate, kTime, kClock };
  struct Field {
    Kind kind = Kind::kText;
    std::string text;
  };
  // The right field shows the time unless a mode turns it into a call clock; top and left start as
  // empty text.
  Field top, left, right{Kind::kTime, {}};
  Millis clock_since = 0;

  const auto station_text = [&](int s) {
    const auto& st = system.stations[static_cast<std::size_t>(s)];
    // A station without a number is named by its port index through two_digits.
    return "STA " + (st.number.empty() ? two_digits(s) : st.number) + " " + st.name;
  };
  const auto co_text = [&](int c) {
    // co_name_numbers holds a 1-based index into co_names, and 0 means the line has no name. For
    // example, line index 2 with entry 1 gives "CO" + two_digits(3) + " " + co_names[0].
    const int k = system.co_name_numbers[static_cast<std::size_t>(c)];
    std::string text = "CO" + two_digits(c + 1);
    if (k > 0) text += " " + system.co_names[static_cast<std::size_t>(k - 1)];
    return text;
  };
  const auto ring_text = [&](const Link& l) {
    if (l.kind == Link::kStation) return station_text(l.index);
    return co_text(l.index);
  };

  switch (atd_.mode) {
    case Mode::kIdle:
      left.kind = Kind::kDate;
      // A notice wins over rings. Otherwise the oldest ring is shown: a CO line shows its caller
      // digits when known, and anything else shows RINGING.
      if (!atd_.notice.empty()) {
        top.text = atd_.notice;
      } else if (!rings_.empty()) {
        const Link& first = rings_.front();
        top.text = ring_text(first);
        if (first.kind == Link::kCo) {
          const auto& co = zex_.co(first.index);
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
      // After the speed key, the bin digits are shown instead of the dialled keys.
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
      // A connected party shows a running call clock. Otherwise the station's condition is checked
      // in this order: ringing, camp-on, DND (only if the station is free), busy, then no answer.
      if (atd_.connected) {
        left.text = atd_.intruding ? "INTRUDING" : atd_.transfer_co >= 0 ? "TRANSFER" : "";
        right.kind = Kind::kClock;
        clock_since = atd_.since;
      } else if (valid_station(s)) {
        const auto& st = zex_.station(s);
        const bool free = zex_.station_free(s);
        left.text = st.ringing       ? "RINGING"
                    : atd_.camp_on   ? "CAMP ON"
                    : st.dnd && free ? "DND"
                    : !free          ? "BUSY"
                                     : "NO ANSWER";
      }
      break;
    }
    case Mode::kCoCall: {
      const int c = atd_.co;
      const auto& co = zex_.co(c);
      top.text = atd_.notice.empty() ? co_text(c) : atd_.notice;
      if (atd_.speed) top.text = "SPEED " + atd_.speed_keys;
      left.text = co.outgoing ? atd_.keys : co.caller;
      // Keeps the last 12 characters, so a 15-digit number loses its first 3.
      if (left.text.size() > 12) left.text = left.text.substr(left.text.size() - 12);
      right.kind = Kind::kClock;
      clock_since = atd_.since;
      break;
    }
    case Mode::kProgramming: {
      // Only the last 20 keys are shown.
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
        // The last four characters of the own number, padded on the left: "1234567" gives "4567",
        // and "21" gives "  21".
        std::string n =
            own_number.size() > 4 ? own_number.substr(own_number.size() - 4) : own_number;
        n.insert(0, 4 - n.size(), ' ');
        return "    STATION " + n + "  ( )";
      }
      case Kind::kDate: {
        // (t.month + 11) % 12 maps month 1 to JAN and month 12 to DEC.
        const std::string month = kMonths[(t.month + 11) % 12];
        return settings_.day_first
                   ? " " + two_digits(t.day) + " " + month + " " + two_digits(t.year % 100)
                   : " " + month + " " + two_digits(t.day) + " " + two_digits(t.year % 100);
      }
      case Kind::kTime: {
        if (!settings_.twelve_hour)
          return "      " + two_digits(t.hour) + ":" + two_digits(t.minute) + "   ";
        // Hour 0 shows as 12 am, 12 as 12 pm, and 13 as 01 pm.
        const int h = t.hour % 12 == 0 ? 12 : t.hour % 12;
        return "   " + two_digits(h) + ":" + two_digits(t.minute) + " " +
               (t.hour < 12 ? "am" : "pm");
      }
      case Kind::kClock:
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
  // A running clock is stopped before the right field changes to anything else.
  if (clock_running_ && want[2] != display_[2]) {
    zex_.send(display_control(false));
    clock_running_ = false;
  }
  for (int i = 0; i < 3; ++i) {
    // Unchanged fields are skipped; the bytes come from the field's kind, while display_ records
    // the rendered string.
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
        // The date kind is sent natively only in the bottom-left field; elsewhere it goes as its
        // rendered text.
        if (where[i] == DisplayField::kBottomLeft) {
          bytes.date(t, settings_.day_first);
        } else {
          bytes.text(where[i], want[i]);
        }
        break;
      case Kind::kTime:
        bytes.time(t, settings_.twelve_hour);
        break;
      case Kind::kClock:
        // Whole seconds since the call started: a start of 10000 ms and a now of 75500 ms give 65.
        bytes.call_clock(where[i], static_cast<int>((zex_.now() - clock_since) / 1000));
        clock_running_ = true;
        break;
    }
    display_[i] = want[i];
  }
  // shown_minute_ advances even when nothing was sent, so show_minute waits for the next minute.
  shown_minute_ = t.minute;
  if (!changed) return;
  for (auto& m : display_messages(bytes.bytes())) zex_.send(std::move(m));
}

std::uint8_t AttendantKeyset::co_lamp_pattern(int c, bool* green) {
  const auto& co = zex_.co(c);
  // Green marks a line whose peer is the attendant or that the own station holds; a disabled idle
  // line is always red.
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
      // A line busy with the attendant blinks slowly while its ring kind is still set.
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

void AttendantKeyset::update_lamps(bool all) {
  if (!zex_.console_watching()) return;
  // Each entry holds the pattern in the low nibble and 0x80 for green, the same form as
  // lamp_state_.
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
  for (int c = 0; c < zex_.system().co_count(); ++c) {
    const auto& co = zex_.co(c);
    // The hold lamp flashes while any non-idle line is held by the own station.
    held = held || (co.held_by == own() && co.state != state::kCoIdle);
  }
  const bool icm_ring = std::any_of(rings_.begin(), rings_.end(),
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
    // Only lamps whose value changed are sent, unless all is set; the value sent is also stored as
    // the lamp's last state.
    if (!all && w == lamp_state_[static_cast<std::size_t>(lamp)]) continue;
    lamp_state_[static_cast<std::size_t>(lamp)] = w;
    zex_.send(lamp_message(lamp, (w & 0x80) != 0, w & 0x0F));
  }
}

std::string AttendantKeyset::describe() const {
  // Fields not drawn yet hold a mark below 0x20; a running call clock is
  // kept as 0x02 and its start.
  const auto field = [&](int i) -> std::string {
    const std::string& f = display_[i];
    // Empty and printable fields are shown as they are.
    if (f.empty() || static_cast<unsigned char>(f[0]) >= 0x20) return "[" + f + "]";
    if (f[0] == '\x02' && f.size() > 1) {
      // A running clock field holds its start after the 0x02 mark, so the seconds are worked out
      // from now.
      const Millis since = std::stoll(f.substr(1));
      return "[call clock " + std::to_string((zex_.now() - since) / 1000) + " s]";
    }
    return "[not drawn]";
  };
  // One buffer is reused for each lamp's text and appended to on.
  char lamps[160] = "";
  std::string on;
  for (int lamp = 1; lamp <= lamp::kCount; ++lamp) {
    const auto v = lamp_state_[static_cast<std::size_t>(lamp)];
    // Unknown (0xFF) and off lamps are left out. A lit lamp appears as, for example, " 3:g1": lamp
    // 3, green, pattern 1.
    if (v == 0xFF || (v & 0x0F) == 0) continue;
    std::snprintf(lamps, sizeof lamps, " %d:%s%d", lamp, (v & 0x80) ? "g" : "r", v & 0x0F);
    on += lamps;
  }
  return field(0) + " " + field(1) + " " + field(2) + "  lamps" + (on.empty() ? " off" : on);
}

}  // namespace orvel::zexsim
