// The attendant keyset: its state, the buttons and the calls they make, the
// calls ringing the attendant, and what happens to the attendant's calls
// elsewhere. The keys are in attendant_keyset_keys.cpp, display and lamps in
// attendant_keyset_display.cpp.

#include "attendant_keyset.h"

#include <algorithm>

#include "answers.h"
#include "protocol.h"

namespace orvel::zexsim {

// lamp_state_ has kCount+1 entries so that lamps are indexed 1..kCount directly. Every entry
// starts as 0xFF (unknown), so the first update_lamps sends each lamp.
AttendantKeyset::AttendantKeyset(KeysetHost& zex)
    : zex_(zex), lamp_state_(lamp::kCount + 1, 0xFF) {}

// Scans the lines in index order and returns the first that is idle and not disabled, or -1 when
// there is none. loop() turns -1 into the "ALL LINES BUSY" notice.
int AttendantKeyset::free_co_line() {
  for (int c = 0; c < zex_.system().co_count(); ++c) {
    const auto& co = zex_.co(c);
    if (co.state == state::kCoIdle && !co.disabled) return c;
  }
  return -1;
}

std::uint8_t AttendantKeyset::own_state() const {
  // A state forced by command overrides everything the mode would report, until set_raw_state(0)
  // or a button clears it.
  if (atd_.raw_state) return atd_.raw_state;
  switch (atd_.mode) {
    case Mode::kIdle:
      // While idle, a queued ring is reported ahead of DND, so an idle keyset with DND on and a
      // call ringing reports kStaIdleRing.
      if (!rings_.empty()) return state::kStaIdleRing;
      return atd_.dnd ? state::kStaIdleDnd : state::kStaIdle;
    case Mode::kFeature:
      return state::kStaIdle;
    case Mode::kDialing:
    case Mode::kIntercom:
      return state::kStaIcm;
    case Mode::kCoCall:
      return state::kStaCol;
    case Mode::kProgramming:
      return state::kStaPgm;
    case Mode::kPaging:
      return state::kBusy;
  }
  return state::kStaIdle;
}

void AttendantKeyset::set_raw_state(std::uint8_t state) {
  // refresh() reports the new own state to the host and redraws, so the forced byte takes effect
  // at once.
  atd_.raw_state = state;
  refresh();
}

void AttendantKeyset::set_dnd(bool on) {
  atd_.dnd = on;
  refresh();
}

void AttendantKeyset::restart() {
  // to_idle() already refreshes, but the marks set after it make the next redraw resend all three
  // fields and the date and time.
  atd_.raw_state = 0;
  to_idle();
  shown_minute_ = -1;
  display_[0] = display_[1] = display_[2] = kNotDrawn;
}

// ---------------------------------------------------------------------------
// Calls ringing the attendant

void AttendantKeyset::ring_co(int c, std::uint8_t kind) {
  // The ring kind is kept on the line so show_all and co_lamp_pattern can use it later. A line
  // already queued keeps its place; a repeat call only updates the kind and resends the ring
  // start.
  auto& co = zex_.co(c);
  co.ring_kind = kind;
  const auto it = std::find_if(rings_.begin(), rings_.end(),
                               [&](const Link& l) { return l.kind == Link::kCo && l.index == c; });
  if (it == rings_.end()) rings_.push_back(Link{Link::kCo, c});
  if (zex_.console_watching())
    zex_.send(answer::myi_co_ring_start(static_cast<std::uint8_t>(c), kind, co.caller));
  refresh();
}

void AttendantKeyset::stop_co_ring(int c) {
  auto& co = zex_.co(c);
  const auto it = std::find_if(rings_.begin(), rings_.end(),
                               [&](const Link& l) { return l.kind == Link::kCo && l.index == c; });
  // ring_kind is cleared even for a line not in the queue. The stop message and refresh happen
  // only when the line was queued.
  co.ring_kind = 0;
  if (it == rings_.end()) return;
  rings_.erase(it);
  if (zex_.console_watching()) zex_.send(answer::myi_co_ring_stop(static_cast<std::uint8_t>(c)));
  refresh();
}

void AttendantKeyset::ring_from_station(int s) {
  // Appended at the back; answer_next takes the front, so calls are answered oldest first.
  rings_.push_back(Link{Link::kStation, s});
  if (zex_.console_watching()) zex_.send(answer::myi_icm_ring_start(static_cast<std::uint8_t>(s)));
  refresh();
}

void AttendantKeyset::stop_station_ring(int s) {
  const auto it = std::find_if(rings_.begin(), rings_.end(), [&](const Link& l) {
    return l.kind == Link::kStation && l.index == s;
  });
  if (it == rings_.end()) return;
  rings_.erase(it);
  if (zex_.console_watching()) zex_.send(answer::myi_icm_ring_stop(static_cast<std::uint8_t>(s)));
  refresh();
}

void AttendantKeyset::answer_next() {
  // The ring is not removed here. take_co removes a CO ring through stop_co_ring, and call_station
  // removes a station ring through stop_station_ring.
  if (rings_.empty()) return;
  const Link next = rings_.front();
  if (next.kind == Link::kCo) return take_co(next.index);
  call_station(next.index);
}

// ---------------------------------------------------------------------------
// What happens elsewhere

void AttendantKeyset::station_answered(int s) {
  // Only counts when the attendant is in an intercom call to this station; otherwise this just
  // refreshes.
  if (atd_.mode == Mode::kIntercom && atd_.station == s) {
    atd_.connected = true;
    atd_.since = zex_.now();
  }
  refresh();
}

void AttendantKeyset::station_hung_up(int s) {
  // When a transfer is pending, the attendant returns to the held outside caller instead of going
  // idle.
  if (atd_.station != s) return;
  atd_.intruding = false;
  atd_.station = -1;
  atd_.connected = false;
  if (atd_.transfer_co >= 0) {
    // The transfer target went away: back to the held caller.
    const int c = atd_.transfer_co;
    atd_.transfer_co = -1;
    take_co(c);
  } else {
    to_idle();
  }
}

void AttendantKeyset::co_released(int c) {
  // The two checks are independent. The lamps are updated afterwards in every case, because the
  // line's own lamp changed even when it was not the attendant's.
  if (atd_.transfer_co == c) {
    atd_.transfer_co = -1;
    refresh();
  }
  if (atd_.co == c) {
    atd_.co = -1;
    to_idle();
  }
  update_lamps(false);
}

void AttendantKeyset::callback_due(int s) {
  // Each callback entry is used once: it is erased before the station rings the attendant.
  const auto cb = std::find(callbacks_.begin(), callbacks_.end(), s);
  if (cb == callbacks_.end()) return;
  callbacks_.erase(cb);
  ring_from_station(s);
}

bool AttendantKeyset::ring_camped_station(int s) {
  // Rings only while the attendant is still waiting on this same station after '*' (camp-on) and
  // has not been connected. The return value tells the host the station is taken.
  if (atd_.mode != Mode::kIntercom || atd_.station != s || !atd_.camp_on || atd_.connected)
    return false;
  zex_.ring_station(s, Link{Link::kAttendant, own()});
  refresh();
  return true;
}

// ---------------------------------------------------------------------------
// Buttons

void AttendantKeyset::dss(int s) {
  // Any DSS clears the notice and a forced state.
  atd_.notice.clear();
  atd_.raw_state = 0;
  if (!valid_station(s)) return zex_.note("DSS: no station at port " + std::to_string(s));
  if (s == own()) {
    zex_.note("DSS of the attendant's own station");
    return refresh();
  }
  // Pickup was armed by feature(0). This DSS names the ringing station whose call is taken: its
  // ringing is cancelled. An outside caller goes to take_co; a calling station becomes the
  // attendant's connected intercom party, dropping any intercom party first.
  if (atd_.pickup) {
    atd_.pickup = false;
    auto& st = zex_.station(s);
    if (!st.ringing) {
      atd_.notice = "NOTHING TO PICK UP";
      return refresh();
    }
    const Link from = st.peer;
    st.ringing = false;
    st.peer = Link{};
    st.timer = Timer{};
    zex_.refresh_station(s);
    if (from.kind == Link::kCo) return take_co(from.index);
    if (from.kind == Link::kStation) {
      zex_.station(from.index).peer = Link{Link::kAttendant, own()};
      if (atd_.mode == Mode::kIntercom) drop_station();
      atd_.mode = Mode::kIntercom;
      atd_.station = from.index;
      atd_.connected = true;
      atd_.since = zex_.now();
      zex_.refresh_station(from.index);
    }
    return refresh();
  }
  // busy_keyset() is true in programming, feature and paging modes.
  if (busy_keyset()) return zex_.note("DSS ignored while the keyset is busy");
  call_station(s);
}

void AttendantKeyset::call_station(int s) {
  auto& st = zex_.station(s);
  // Two paths. A station that is queued and calling the attendant is answered and connected at
  // once. Anything else becomes a new call from the attendant.
  const bool in_ring_queue = std::any_of(rings_.begin(), rings_.end(), [&](const Link& l) {
    return l.kind == Link::kStation && l.index == s;
  });
  if (in_ring_queue && st.calling_attendant) {
    if (atd_.mode == Mode::kIntercom) drop_station();
    // An outside call without a transfer pending is put on ordinary hold before the attendant
    // answers the station.
    if (atd_.mode == Mode::kCoCall && atd_.transfer_co < 0) zex_.start_hold(atd_.co, own());
    st.calling_attendant = false;
    stop_station_ring(s);
    atd_.mode = Mode::kIntercom;
    atd_.station = s;
    atd_.co = -1;
    atd_.connected = true;
    atd_.since = zex_.now();
    zex_.refresh_station(s);
    return refresh();
  }
  if (in_ring_queue) stop_station_ring(s);  // a callback ring: now call the station
  // A plain outside call becomes a transfer: transfer_key holds the caller as transfer_co and
  // switches to dialing, so this station call is the transfer's inquiry.
  if (atd_.mode == Mode::kCoCall && atd_.transfer_co < 0) transfer_key();
  if (atd_.mode == Mode::kIntercom) drop_station();
  atd_.mode = Mode::kIntercom;
  atd_.station = s;
  atd_.co = -1;
  atd_.connected = false;
  atd_.camp_on = false;
  atd_.intruding = false;
  atd_.keys.clear();
  // The station is rung only when free and not DND. Otherwise the call stays unconnected and
  // redraw shows BUSY or DND, where '*' can camp on.
  if (zex_.station_free(s) && !st.dnd) zex_.ring_station(s, Link{Link::kAttendant, own()});
  refresh();
}

void AttendantKeyset::drop_station() {
  // The attendant's side is cleared first, so the early returns below still leave the keyset with
  // no intercom party.
  const int s = atd_.station;
  atd_.station = -1;
  atd_.connected = false;
  atd_.camp_on = false;
  if (!valid_station(s)) return;
  // While intruding, the station's own call is left as it is.
  if (atd_.intruding) {
    atd_.intruding = false;
    return;
  }
  auto& st = zex_.station(s);
  // The station is reset only if its peer is still the attendant; a station already in another
  // call is not touched.
  if (st.peer.kind != Link::kAttendant) return;
  st.ringing = false;
  st.off_hook = false;
  st.calling_attendant = false;
  st.peer = Link{};
  st.timer = Timer{};
  zex_.refresh_station(s);
  zex_.station_becomes_free(s);
}

void AttendantKeyset::dls(int c) {
  atd_.notice.clear();
  atd_.raw_state = 0;
  // Lines are numbered from 1 in messages, so index 0 is reported as "1".
  if (!valid_co(c)) return zex_.note("DLS: no CO line " + std::to_string(c + 1));
  if (busy_keyset()) return zex_.note("DLS ignored while the keyset is busy");
  auto& co = zex_.co(c);
  // Pressing the key of the line on transfer hold gives up the transfer.
  if (atd_.transfer_co == c) return back_to_held_caller();
  if (atd_.mode == Mode::kCoCall && atd_.co == c) return refresh();
  switch (co.state) {
    case state::kCoIdle:
      // A disabled idle line breaks out of the switch to the "LINE DISABLED" notice.
      if (co.disabled) break;
      return seize_co(c);
    case state::kRing:
    case state::kHold:
    case state::kCoHoldRecall:
    case state::kCoHoldAtdRecall:
      return take_co(c);
    case state::kBusy:
      // A busy line is taken back only when its peer is the attendant.
      if (co.peer.kind == Link::kAttendant) return take_co(c);
      atd_.notice = "LINE BUSY";
      return refresh();
    default:
      break;
  }
  atd_.notice =
      co.disabled || co.state == state::kCoIdleDisabled ? "LINE DISABLED" : "LINE NOT AVAILABLE";
  refresh();
}

void AttendantKeyset::take_co(int c) {
  auto& co = zex_.co(c);
  // Leave the present call: an outside call goes on hold, an intercom call ends.
  if (atd_.mode == Mode::kIntercom) drop_station();
  // An outside call on another line goes on ordinary hold before this line is taken.
  if (atd_.mode == Mode::kCoCall && atd_.co >= 0 && atd_.co != c) zex_.start_hold(atd_.co, own());
  atd_.transfer_co = -1;  // a caller on transfer hold stays held
  zex_.take_co_from_stations(c);
  co.peer = Link{Link::kAttendant, own()};
  co.timer = Timer{};
  co.raw = false;
  // Besides clearing ring_kind, this removes the line from the ring queue, so answer_next does not
  // meet it again.
  stop_co_ring(c);
  zex_.set_co(c, state::kBusy);
  atd_.mode = Mode::kCoCall;
  atd_.co = c;
  atd_.station = -1;
  atd_.connected = true;
  atd_.since = zex_.now();
  atd_.keys.clear();
  refresh();
}

void AttendantKeyset::seize_co(int c) {
  take_co(c);
  // outgoing makes redraw show the keys dialled in the lower left field instead of the caller's
  // digits.
  zex_.co(c).outgoing = true;
}

void AttendantKeyset::loop() {
  atd_.notice.clear();
  const int c = free_co_line();
  if (c < 0) {
    atd_.notice = "ALL LINES BUSY";
    return refresh();
  }
  seize_co(c);
}

void AttendantKeyset::intrude() {
  const int s = atd_.station;
  // Intrusion needs an intercom call to a station that has not answered and is off hook, that is,
  // busy in another call.
  if (atd_.mode != Mode::kIntercom || !valid_station(s) || atd_.connected)
    return zex_.note("intrusion: no busy station called");
  if (!zex_.station(s).off_hook) return zex_.note("intrusion: the station is not in a call");
  // connected is set without changing the station's own peer; drop_station later sees intruding
  // and leaves the station's call alone.
  atd_.intruding = true;
  atd_.connected = true;
  atd_.since = zex_.now();
  refresh();
}

void AttendantKeyset::feature(std::uint8_t feature, std::uint8_t parameter) {
  atd_.notice.clear();
  // Feature 0 only arms pickup for the next DSS, with no redraw. Every other feature is paging.
  if (feature == 0) {
    atd_.pickup = true;
    return;
  }
  if (atd_.mode != Mode::kIdle) return zex_.note("paging needs an idle keyset");
  std::string text;
  switch (feature) {
    case 1:
      // The zone parameter counts from 0 and is shown from 1: parameter 0 with 2 zones gives "PAGE
      // ZONE 1", while parameter 2 gives "NO SUCH ZONE".
      if (parameter >= zex_.system().paging_zones) {
        atd_.notice = "NO SUCH ZONE";
        return refresh();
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
      return zex_.note("feature " + std::to_string(feature) + " is not known");
  }
  // The paging text is kept in keys, so redraw shows it in the top field with a running call
  // clock.
  atd_.mode = Mode::kPaging;
  atd_.keys = text;
  atd_.since = zex_.now();
  refresh();
}

// ---------------------------------------------------------------------------
// Transfer, release and hold

void AttendantKeyset::transfer_key() {
  // Idle starts programming; an outside call goes on transfer hold and the keyset switches to
  // dialing; in dialing or intercom with a transfer pending, the key gives the transfer up.
  switch (atd_.mode) {
    case Mode::kIdle:
      atd_.mode = Mode::kProgramming;
      atd_.keys.clear();
      return refresh();
    case Mode::kCoCall:
      // A second press during a transfer is ignored.
      if (atd_.transfer_co >= 0) return;
      atd_.transfer_co = atd_.co;
      zex_.start_hold(atd_.co, own());
      atd_.co = -1;
      atd_.mode = Mode::kDialing;
      atd_.keys.clear();
      return refresh();
    case Mode::kDialing:
    case Mode::kIntercom:
      // The transfer given up: back to the caller.
      if (atd_.transfer_co >= 0) return back_to_held_caller();
      return;
    default:
      return;
  }
}

void AttendantKeyset::back_to_held_caller() {
  // The held line is read before drop_station and take_co reset the keyset's fields.
  const int c = atd_.transfer_co;
  drop_station();
  atd_.transfer_co = -1;
  take_co(c);
}

void AttendantKeyset::release() {
  switch (atd_.mode) {
    case Mode::kIdle:
      // From idle, the monitor key answers the oldest ring if there is one; otherwise it goes off
      // hook to dial.
      if (!rings_.empty()) return answer_next();
      atd_.mode = Mode::kDialing;
      atd_.keys.clear();
      return refresh();
    case Mode::kDialing:
      if (atd_.transfer_co >= 0) {
        const int c = atd_.transfer_co;
        atd_.transfer_co = -1;
        return take_co(c);
      }
      return to_idle();
    case Mode::kIntercom:
      return release_intercom();
    case Mode::kCoCall: {
      // atd_.co is cleared before release_co, so if the host reports the release back through
      // co_released(c), that call finds no match.
      const int c = atd_.co;
      atd_.co = -1;
      atd_.mode = Mode::kIdle;
      zex_.release_co(c);
      return to_idle();
    }
    default:
      return to_idle();
  }
}

void AttendantKeyset::release_intercom() {
  // Hanging up during a transfer decides how the held caller is passed on, and is checked in this
  // order: connected and not intruding puts the caller through (screened). A station still ringing
  // from the attendant receives the caller's ring (unscreened). Camp-on leaves the caller waiting
  // on the station. Anything else returns the attendant to the caller.
  const int s = atd_.station;
  const int c = atd_.transfer_co;
  if (c < 0 || !valid_station(s)) {
    drop_station();
    return to_idle();
  }
  const auto& st = zex_.station(s);
  if (atd_.connected && !atd_.intruding) {  // screened transfer
    atd_.station = -1;
    atd_.transfer_co = -1;
    zex_.put_through(s, c);
    return to_idle();
  }
  if (st.ringing && st.peer.kind == Link::kAttendant) {  // unscreened: the caller rings on
    zex_.ring_on_at(c, s);
    atd_.station = -1;
    atd_.transfer_co = -1;
    update_lamps(false);
    return to_idle();
  }
  if (atd_.camp_on) {  // the caller waits for the busy station
    zex_.co(c).camped_on = s;
    atd_.station = -1;
    atd_.transfer_co = -1;
    return to_idle();
  }
  back_to_held_caller();
}

void AttendantKeyset::hold() {
  // Hold is only for a plain outside call, never during a transfer.
  if (atd_.mode != Mode::kCoCall || atd_.transfer_co >= 0) return;
  const int c = atd_.co;
  atd_.co = -1;
  zex_.start_hold(c, own());
  to_idle();
}

void AttendantKeyset::to_idle() {
  // Clears all call state; notice, dnd, raw_state and last_number survive, so a notice still shows
  // in the idle top field.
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
  refresh();
}

}  // namespace orvel::zexsim
