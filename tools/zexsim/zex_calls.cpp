// Stations and CO lines: calls, holds, recalls, and the traffic generator.

#include <algorithm>

#include "protocol.h"
#include "zex.h"

namespace orvel::zexsim {

// Simulates the switch side of an exchange: internal stations, outside CO lines, the attendant's
// keyset and a random traffic generator. Station and line entries in stations_ and cos_ point at
// each other through peer links, held_by/held_co and camped_on, and most steps update both ends so
// those links agree. Each entry has one Timer: schedule stores its due time and action, clamping a
// negative delay to zero so it falls due at once, and run_station_timer or run_co_timer later
// carry the action out. Public commands check their input and return an error text, or an empty
// string on success after calling flush_reports. The traffic generator relies on that empty result
// to decide whether to schedule the next step of a scenario.
void Zex::schedule(Timer& t, Millis delay, int what) {
  t.at = clock_.now() + std::max<Millis>(0, delay);
  t.what = what;
}

// Returns a uniform value from low to high inclusive; if high is below low the range collapses, so
// (5000, 3000) always yields 5000.
Millis Zex::random_between(Millis low, Millis high) {
  return std::uniform_int_distribution<Millis>(low, std::max(low, high))(rng_);
}

// Only call state counts here: do-not-disturb and a held line do not make a station busy.
bool Zex::station_free(int s) const {
  const auto& st = stations_[static_cast<std::size_t>(s)];
  return !st.off_hook && !st.ringing && !st.calling_attendant;
}

// Stricter test used by the traffic generator: it also excludes the attendant's port,
// do-not-disturb, a held line, raw state and a station whose timer time is set, so new scenarios
// leave those stations alone.
bool Zex::station_is_idle(int s) const {
  const auto& st = stations_[static_cast<std::size_t>(s)];
  return s != own() && station_free(s) && !st.dnd && st.held_co < 0 && !st.raw && st.timer.at < 0;
}

// When true, peer.index is the line that hold and transfer-to-attendant act on.
bool Zex::station_on_co(int s) const {
  const auto& st = stations_[static_cast<std::size_t>(s)];
  return s != own() && st.off_hook && st.peer.kind == Link::kCo;
}

// Any pending station timer is dropped so an older action cannot fire during the new ring.
void Zex::ring_station(int s, Link from) {
  auto& st = stations_[static_cast<std::size_t>(s)];
  st.ringing = true;
  st.peer = from;
  st.raw = false;
  st.timer = Timer{};
  // With a zero answer_delay no automatic answer is set, and the station rings until a command, a
  // hang-up or the line's attendant recall ends it.
  if (config_.answer_delay > 0) {
    // With traffic on the delay is spread around the setting, e.g. 4000 gives 2000 to 6000 ms.
    const Millis d = traffic_on()
                         ? random_between(config_.answer_delay / 2, config_.answer_delay * 3 / 2)
                         : config_.answer_delay;
    schedule(st.timer, d, kStaAnswer);
  }
  refresh_station(s);
}

void Zex::connect_station_co(int s, int c) {
  auto& st = stations_[static_cast<std::size_t>(s)];
  auto& co = cos_[static_cast<std::size_t>(c)];
  // Another station that held this line loses its held_co, so it no longer points at a line now
  // talking elsewhere.
  if (co.held_by >= 0 && co.held_by != own() && co.held_by != s)
    stations_[static_cast<std::size_t>(co.held_by)].held_co = -1;
  // Covers the holder itself retrieving the line.
  if (st.held_co == c) st.held_co = -1;
  st.off_hook = true;
  st.ringing = false;
  st.peer = Link{Link::kCo, c};
  st.raw = false;
  co.peer = Link{Link::kStation, s};
  // The line leaves hold and camp-on, drops its recall timer and restarts its call duration.
  co.held_by = -1;
  co.camped_on = -1;
  co.timer = Timer{};
  co.raw = false;
  co.since = clock_.now();
  // The line is answered here, so the keyset stops ringing it.
  keyset_.stop_co_ring(c);
  set_co(c, state::kBusy);
  refresh_station(s);
  keyset_.update_lamps();
}

void Zex::put_through(int s, int c) {
  connect_station_co(s, c);
  // A put-through call with traffic on is ended by the station itself after 10 to 120 seconds.
  if (traffic_on())
    schedule(stations_[static_cast<std::size_t>(s)].timer, random_between(10000, 120000),
             kStaHangUp);
}

void Zex::ring_on_at(int c, int s) {
  auto& co = cos_[static_cast<std::size_t>(c)];
  // Links line and station both ways without calling ring_station, so the station's ringing flag
  // is left as it is.
  stations_[static_cast<std::size_t>(s)].peer = Link{Link::kCo, c};
  co.peer = Link{Link::kStation, s};
  co.held_by = -1;
  set_co(c, state::kRing);
  // If nobody answers, the attendant recall returns the line to the keyset.
  schedule(co.timer, config_.attendant_recall, kCoAttendantRecall);
}

void Zex::start_hold(int c, int holder) {
  auto& co = cos_[static_cast<std::size_t>(c)];
  // A station holder goes on hook and keeps the line in held_co; when the attendant holds, only
  // held_by records it.
  co.peer = Link{};
  co.held_by = holder;
  co.raw = false;
  if (holder != own()) {
    auto& st = stations_[static_cast<std::size_t>(holder)];
    st.off_hook = false;
    st.peer = Link{};
    st.held_co = c;
    refresh_station(holder);
  }
  set_co(c, state::kHold);
  // When hold_recall elapses, run_co_timer turns the hold into a hold recall.
  schedule(co.timer, config_.hold_recall, kCoRecall);
  keyset_.update_lamps();
}

void Zex::release_co(int c) {
  auto& co = cos_[static_cast<std::size_t>(c)];
  // Peer and holder are copied because the line's fields are cleared before the station side is
  // unwound.
  const Link peer = co.peer;
  const int holder = co.held_by;
  keyset_.stop_co_ring(c);
  co.caller.clear();
  co.peer = Link{};
  co.held_by = -1;
  co.camped_on = -1;
  co.timer = Timer{};
  co.ring_kind = 0;
  co.raw = false;
  co.outgoing = false;
  // A disabled line returns to its own idle state.
  set_co(c, co.disabled ? state::kCoIdleDisabled : state::kCoIdle);
  if (peer.kind == Link::kStation && valid_station(peer.index)) {
    auto& st = stations_[static_cast<std::size_t>(peer.index)];
    // The station is freed only if it still points back at this line, so a station already on
    // another call is untouched.
    if (st.peer.kind == Link::kCo && st.peer.index == c) {
      st.off_hook = false;
      st.ringing = false;
      st.peer = Link{};
      st.timer = Timer{};
      refresh_station(peer.index);
      // Freeing may hand the station a callback or a camped-on call at once.
      station_becomes_free(peer.index);
    }
  }
  if (holder >= 0 && holder != own() && valid_station(holder)) {
    stations_[static_cast<std::size_t>(holder)].held_co = -1;
    refresh_station(holder);
  }
  keyset_.co_released(c);
}

void Zex::station_becomes_free(int s) {
  // Only a real, non-attendant station that is truly free is considered.
  if (!valid_station(s) || s == own() || !station_free(s)) return;
  auto& st = stations_[static_cast<std::size_t>(s)];
  // Callback notice comes before the do-not-disturb check, so it is given even to a station in
  // DND.
  keyset_.callback_due(s);
  if (st.dnd) return;
  // A camp-on held by the keyset has priority over lines camped on the station.
  if (keyset_.ring_camped_station(s)) return;
  // Lines are searched in index order, and only the first line camped on the station rings.
  for (int c = 0; c < static_cast<int>(cos_.size()); ++c) {
    auto& co = cos_[static_cast<std::size_t>(c)];
    if (co.camped_on != s) continue;
    co.camped_on = -1;
    co.held_by = -1;
    co.peer = Link{Link::kStation, s};
    set_co(c, state::kRing);
    ring_station(s, Link{Link::kCo, c});
    schedule(co.timer, config_.attendant_recall, kCoAttendantRecall);
    return;
  }
}

// ---------------------------------------------------------------------------
// Timers

void Zex::run_station_timer(int s) {
  auto& st = stations_[static_cast<std::size_t>(s)];
  const int what = st.timer.what;
  // The timer is cleared before dispatch, so a handler can schedule the next step on the same
  // timer, as hold and retrieve do.
  st.timer = Timer{};
  switch (what) {
    case kStaAnswer:
      // If the ring was withdrawn meanwhile, the answer is dropped.
      if (st.ringing) station_answer(s);
      break;
    case kStaHangUp:
    case kStaGiveUp:
    case kStaOnHook:
      station_hang_up(s);
      break;
    case kStaHold:
      // Hold is dropped if the station is no longer on an outside call.
      if (station_on_co(s)) {
        station_hold(s);
        // Half the holders come back before the recall.
        if (std::uniform_int_distribution<int>(0, 1)(rng_) == 0)
          schedule(st.timer, random_between(config_.hold_recall / 4, config_.hold_recall * 3 / 4),
                   kStaRetrieve);
      }
      break;
    case kStaRetrieve:
      if (st.held_co >= 0) {
        station_retrieve(s);
        // After retrieval the call lasts another 5 to 60 seconds.
        schedule(st.timer, random_between(5000, 60000), kStaHangUp);
      }
      break;
    case kStaDndOff:
      station_dnd(s, false);
      break;
    default:
      break;
  }
}

void Zex::run_co_timer(int c) {
  auto& co = cos_[static_cast<std::size_t>(c)];
  const int what = co.timer.what;
  // Cleared first so the recall branch can set a new attendant-recall timer.
  co.timer = Timer{};
  switch (what) {
    case kCoGiveUp:
    case kCoHangUp:
      release_co(c);
      break;
    case kCoRecall:
      // A recall for a line that was retrieved or released meanwhile is ignored.
      if (co.state != state::kHold) break;
      set_co(c, state::kCoHoldRecall);
      // The attendant's own hold, or a hold with no holder, rings the keyset now; a station's hold
      // waits another attendant_recall before it goes to the attendant.
      if (co.held_by == own() || co.held_by < 0) {
        keyset_.ring_co(c, ring_kind::kRecall);
      } else {
        schedule(co.timer, config_.attendant_recall, kCoAttendantRecall);
      }
      keyset_.update_lamps();
      break;
    case kCoAttendantRecall: {
      // The call comes back to the attendant: from a holder that did not
      // return, or from a station that did not answer a transfer.
      take_co_from_stations(c);
      co.peer = Link{Link::kAttendant, own()};
      set_co(c, state::kCoHoldAtdRecall);
      keyset_.ring_co(c, ring_kind::kAttendantRecall);
      keyset_.update_lamps();
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Commands on stations and lines

std::string Zex::ring_co(int c, const std::string& caller, std::uint8_t kind) {
  // c is zero-based, while messages show the line number one-based.
  if (!valid_co(c)) return "no CO line " + std::to_string(c + 1);
  auto& co = cos_[static_cast<std::size_t>(c)];
  if (co.disabled) return "CO line " + std::to_string(c + 1) + " is disabled";
  // A raw line may be rung even when its state is not idle.
  if (co.state != state::kCoIdle && !co.raw)
    return "CO line " + std::to_string(c + 1) + " is in use";
  if (!is_dial_text(caller)) return "a caller number is made of 0-9 * # P S F";
  if (kind < ring_kind::kIncoming || kind > ring_kind::kAttendantRecall)
    return "a ring kind is 1 to 4";
  co.caller = caller;
  co.peer = Link{Link::kAttendant, own()};
  co.since = clock_.now();
  co.raw = false;
  // Each ring kind puts the line in a matching state: a transfer shows busy, a recall shows hold
  // recall.
  const std::uint8_t st = kind == ring_kind::kIncoming   ? state::kRing
                          : kind == ring_kind::kTransfer ? state::kBusy
                          : kind == ring_kind::kRecall   ? state::kCoHoldRecall
                                                         : state::kCoHoldAtdRecall;
  set_co(c, st);
  // A recall marks the attendant as holder, so later recall handling treats it as the attendant's
  // hold.
  if (kind == ring_kind::kRecall) co.held_by = own();
  keyset_.ring_co(c, kind);
  keyset_.update_lamps();
  flush_reports();
  return {};
}

void Zex::ring_co_at_station(int c, const std::string& caller, int s) {
  // Nothing is checked here, so callers must pass a valid, idle line and station.
  auto& co = cos_[static_cast<std::size_t>(c)];
  co.caller = caller;
  co.peer = Link{Link::kStation, s};
  co.since = clock_.now();
  set_co(c, state::kRing);
  ring_station(s, Link{Link::kCo, c});
  // An unanswered direct call falls back to the attendant after attendant_recall.
  schedule(co.timer, config_.attendant_recall, kCoAttendantRecall);
  keyset_.update_lamps();
}

std::string Zex::ring_attendant_from(int s) {
  if (!valid_station(s)) return "no station at port " + std::to_string(s);
  if (s == own()) return "station " + std::to_string(s) + " is the attendant";
  auto& st = stations_[static_cast<std::size_t>(s)];
  if (!station_free(s)) return "station " + std::to_string(s) + " is busy";
  st.off_hook = true;
  st.peer = Link{Link::kAttendant, own()};
  // calling_attendant keeps station_free false until the station hangs up or the keyset answers.
  st.calling_attendant = true;
  st.raw = false;
  refresh_station(s);
  keyset_.ring_from_station(s);
  flush_reports();
  return {};
}

std::string Zex::station_answer(int s) {
  if (!valid_station(s)) return "no station at port " + std::to_string(s);
  if (s == own()) return "the attendant answers with its keyset";
  auto& st = stations_[static_cast<std::size_t>(s)];
  if (!st.ringing) {
    // A station that is not ringing but holds a line no longer in plain hold, such as one now
    // recalling, answers by retrieving that line.
    if (st.held_co >= 0 && cos_[static_cast<std::size_t>(st.held_co)].state != state::kHold)
      return station_retrieve(s);
    return "station " + std::to_string(s) + " is not ringing";
  }
  const Link from = st.peer;
  // Cancels the automatic answer, whoever answers.
  st.timer = Timer{};
  switch (from.kind) {
    case Link::kAttendant:
      st.ringing = false;
      st.off_hook = true;
      refresh_station(s);
      keyset_.station_answered(s);
      break;
    case Link::kStation:
      st.ringing = false;
      st.off_hook = true;
      refresh_station(s);
      // With traffic on, the called station of an intercom call hangs up after 5 to 60 seconds.
      if (traffic_on()) schedule(st.timer, random_between(5000, 60000), kStaHangUp);
      break;
    case Link::kCo:
      put_through(s, from.index);
      break;
    default:
      st.ringing = false;
      refresh_station(s);
      break;
  }
  flush_reports();
  return {};
}

std::string Zex::station_hang_up(int s) {
  if (!valid_station(s)) return "no station at port " + std::to_string(s);
  if (s == own()) return "the attendant hangs up with its keyset";
  auto& st = stations_[static_cast<std::size_t>(s)];
  // Any pending timer is dropped, because hanging up ends every scenario of this station.
  st.timer = Timer{};
  st.raw = false;
  if (st.calling_attendant) {
    st.calling_attendant = false;
    keyset_.stop_station_ring(s);
  }
  const Link peer = st.peer;
  // A ringing station refuses the call instead of ending a connection.
  if (st.ringing) {
    // Refusing a call: the caller learns of it.
    st.ringing = false;
    st.peer = Link{};
    if (peer.kind == Link::kCo) {
      auto& co = cos_[static_cast<std::size_t>(peer.index)];
      // A refused outside call goes straight to the attendant as a recall, and its recall timer is
      // cancelled.
      co.peer = Link{Link::kAttendant, own()};
      co.timer = Timer{};
      set_co(peer.index, state::kCoHoldAtdRecall);
      keyset_.ring_co(peer.index, ring_kind::kAttendantRecall);
    } else if (peer.kind == Link::kStation) {
      auto& caller = stations_[static_cast<std::size_t>(peer.index)];
      // The calling station of an intercom call is put back on hook.
      caller.off_hook = false;
      caller.peer = Link{};
      caller.timer = Timer{};
      refresh_station(peer.index);
    } else if (peer.kind == Link::kAttendant) {
      keyset_.refresh();
    }
  } else if (st.off_hook) {
    st.off_hook = false;
    st.peer = Link{};
    if (peer.kind == Link::kCo) {
      auto& co = cos_[static_cast<std::size_t>(peer.index)];
      // The line is released only if it is still connected to this station.
      if (co.peer.kind == Link::kStation && co.peer.index == s) release_co(peer.index);
    } else if (peer.kind == Link::kStation) {
      auto& other = stations_[static_cast<std::size_t>(peer.index)];
      // The other station is cleared only if it still points back here, then may take waiting
      // calls.
      if (other.peer.kind == Link::kStation && other.peer.index == s) {
        other.off_hook = false;
        other.ringing = false;
        other.peer = Link{};
        other.timer = Timer{};
        refresh_station(peer.index);
        station_becomes_free(peer.index);
      }
    } else if (peer.kind == Link::kAttendant) {
      keyset_.station_hung_up(s);
    }
  }
  refresh_station(s);
  // Freeing comes last, after both ends are cleared, so camped calls and callbacks find a
  // consistent state.
  station_becomes_free(s);
  keyset_.update_lamps();
  flush_reports();
  return {};
}

std::string Zex::station_hold(int s) {
  if (!valid_station(s)) return "no station at port " + std::to_string(s);
  if (!station_on_co(s)) return "station " + std::to_string(s) + " is not in a CO call";
  const int c = stations_[static_cast<std::size_t>(s)].peer.index;
  start_hold(c, s);
  flush_reports();
  return {};
}

std::string Zex::station_retrieve(int s) {
  if (!valid_station(s)) return "no station at port " + std::to_string(s);
  auto& st = stations_[static_cast<std::size_t>(s)];
  if (st.held_co < 0) return "station " + std::to_string(s) + " holds no call";
  // A held line is retrieved only from on hook; an off-hook station would lose its current call.
  if (st.off_hook) return "station " + std::to_string(s) + " is busy";
  const int c = st.held_co;
  // Cleared before connecting so connect_station_co does not handle the same hold twice.
  st.held_co = -1;
  connect_station_co(s, c);
  flush_reports();
  return {};
}

std::string Zex::station_call_co(int s, int c, const std::string& number) {
  if (!valid_station(s)) return "no station at port " + std::to_string(s);
  if (s == own()) return "the attendant calls with its keyset";
  if (!valid_co(c)) return "no CO line " + std::to_string(c + 1);
  if (!station_free(s)) return "station " + std::to_string(s) + " is busy";
  auto& co = cos_[static_cast<std::size_t>(c)];
  // Only a line in plain idle state can be seized, so raw or disabled lines are refused.
  if (co.state != state::kCoIdle || co.disabled)
    return "CO line " + std::to_string(c + 1) + " is not free";
  if (!is_dial_text(number)) return "a number is made of 0-9 * # P S F";
  // Caller and outgoing are set after connecting; release_co clears both when the call ends.
  connect_station_co(s, c);
  co.caller = number;
  co.outgoing = true;
  flush_reports();
  return {};
}

std::string Zex::station_call_station(int s, int t) {
  if (!valid_station(s)) return "no station at port " + std::to_string(s);
  if (!valid_station(t)) return "no station at port " + std::to_string(t);
  if (s == own()) return "the attendant calls with its keyset";
  // A call to the attendant's port becomes a call to the attendant before the other checks run.
  if (t == own()) return ring_attendant_from(s);
  if (s == t) return "a station cannot call itself";
  if (!station_free(s)) return "station " + std::to_string(s) + " is busy";
  if (!station_free(t) || stations_[static_cast<std::size_t>(t)].dnd)
    return "station " + std::to_string(t) + " is busy or in do-not-disturb";
  auto& st = stations_[static_cast<std::size_t>(s)];
  st.off_hook = true;
  st.peer = Link{Link::kStation, t};
  st.raw = false;
  refresh_station(s);
  ring_station(t, Link{Link::kStation, s});
  flush_reports();
  return {};
}

std::string Zex::station_transfer_to_attendant(int s) {
  if (!valid_station(s)) return "no station at port " + std::to_string(s);
  if (!station_on_co(s)) return "station " + std::to_string(s) + " is not in a CO call";
  auto& st = stations_[static_cast<std::size_t>(s)];
  const int c = st.peer.index;
  st.off_hook = false;
  st.peer = Link{};
  st.timer = Timer{};
  refresh_station(s);
  auto& co = cos_[static_cast<std::size_t>(c)];
  // The line keeps its state; only its peer moves to the attendant, and the keyset rings it as a
  // transfer.
  co.peer = Link{Link::kAttendant, own()};
  keyset_.ring_co(c, ring_kind::kTransfer);
  // The station is free at once and may take waiting calls.
  station_becomes_free(s);
  keyset_.update_lamps();
  flush_reports();
  return {};
}

std::string Zex::station_dnd(int s, bool on) {
  if (!valid_station(s)) return "no station at port " + std::to_string(s);
  if (s == own()) {
    // The attendant's do-not-disturb lives on the keyset.
    keyset_.set_dnd(on);
    flush_reports();
    return {};
  }
  auto& st = stations_[static_cast<std::size_t>(s)];
  st.dnd = on;
  st.raw = false;
  refresh_station(s);
  // Turning do-not-disturb off lets callbacks and camped calls reach the station.
  if (!on) station_becomes_free(s);
  flush_reports();
  return {};
}

std::string Zex::co_hang_up(int c) {
  if (!valid_co(c)) return "no CO line " + std::to_string(c + 1);
  auto& co = cos_[static_cast<std::size_t>(c)];
  // A line counts as idle only if its state is idle, it is not raw and it has no peer.
  if (co.state == state::kCoIdle && !co.raw && co.peer.kind == Link::kNone)
    return "CO line " + std::to_string(c + 1) + " is idle";
  release_co(c);
  flush_reports();
  return {};
}

// ---------------------------------------------------------------------------
// Traffic

void Zex::set_traffic(double per_minute) {
  // A zero or negative rate stops the generator, with traffic_at_ set to -1.
  traffic_rate_ = std::max(0.0, per_minute);
  traffic_at_ = traffic_rate_ > 0 ? clock_.now() + traffic_interval() : -1;
}

Millis Zex::traffic_interval() {
  // Gaps are random, as calls come, and at least 5 ms: up to 200 events a
  // second for the heavy traffic of a soak run.
  std::exponential_distribution<double> gap(traffic_rate_ / 60000.0);
  return std::max<Millis>(5, static_cast<Millis>(gap(rng_)));
}

int Zex::random_station(bool (Zex::*pred)(int) const, int except) {
  std::vector<int> candidates;
  for (int s = 0; s < static_cast<int>(stations_.size()); ++s) {
    // Every station is tested against the predicate, skipping except, and one match is picked
    // uniformly; -1 means none matched.
    if (s != except && (this->*pred)(s)) candidates.push_back(s);
  }
  if (candidates.empty()) return -1;
  return candidates[std::uniform_int_distribution<std::size_t>(0, candidates.size() - 1)(rng_)];
}

std::string Zex::random_caller() {
  // One caller in ten is withheld and returns an empty number.
  if (std::uniform_int_distribution<int>(0, 9)(rng_) == 0) return {};  // number withheld
  std::string number = "0";
  // The length includes the leading 0, so numbers have 8 to 10 digits.
  const int length = std::uniform_int_distribution<int>(8, 10)(rng_);
  for (int i = 1; i < length; ++i)
    number += static_cast<char>('0' + std::uniform_int_distribution<int>(0, 9)(rng_));
  return number;
}

void Zex::traffic_event() {
  // Idle lines are collected once; any_line is only called after checking the list is not empty.
  std::vector<int> idle_lines;
  for (int c = 0; c < static_cast<int>(cos_.size()); ++c) {
    const auto& co = cos_[static_cast<std::size_t>(c)];
    if (co.state == state::kCoIdle && !co.disabled && !co.raw) idle_lines.push_back(c);
  }
  const auto any_line = [&]() {
    return idle_lines[std::uniform_int_distribution<std::size_t>(0, idle_lines.size() - 1)(rng_)];
  };
  // Weights of the scenarios, in the order of the cases below.
  static constexpr int kWeights[] = {30, 20, 12, 10, 10, 8, 10};
  // The weights add up to 100, so each is a percentage, e.g. a 30 percent chance of an outside
  // call.
  const int pick = std::discrete_distribution<int>(std::begin(kWeights), std::end(kWeights))(rng_);
  switch (pick) {
    case 0: {  // an outside call for the attendant
      if (idle_lines.empty()) return;
      const int c = any_line();
      // The give-up timer is set only when the ring succeeded.
      if (ring_co(c, random_caller(), ring_kind::kIncoming).empty())
        schedule(cos_[static_cast<std::size_t>(c)].timer, random_between(20000, 60000), kCoGiveUp);
      return;
    }
    case 1: {  // a station calls out, and may put the call on hold
      const int s = random_station(&Zex::station_is_idle);
      if (s < 0 || idle_lines.empty()) return;
      std::string number = random_caller();
      // An outgoing call needs digits, so a withheld number is replaced with a fixed one.
      if (number.empty()) number = "0123456789";
      if (!station_call_co(s, any_line(), number).empty()) return;
      auto& st = stations_[static_cast<std::size_t>(s)];
      // One call in four is put on hold after 5 to 30 seconds; the rest hang up after 10 to 120
      // seconds.
      if (std::uniform_int_distribution<int>(0, 3)(rng_) == 0) {
        schedule(st.timer, random_between(5000, 30000), kStaHold);
      } else {
        schedule(st.timer, random_between(10000, 120000), kStaHangUp);
      }
      return;
    }
    case 2: {  // an intercom call between two stations
      const int s = random_station(&Zex::station_is_idle);
      if (s < 0) return;
      const int t = random_station(&Zex::station_is_idle, s);
      if (t < 0 || !station_call_station(s, t).empty()) return;
      // The caller's hang-up is offset by answer_delay so the talk time follows the expected
      // answer.
      schedule(stations_[static_cast<std::size_t>(s)].timer,
               config_.answer_delay + random_between(5000, 60000), kStaHangUp);
      return;
    }
    case 3: {  // a station calls the attendant
      const int s = random_station(&Zex::station_is_idle);
      if (s < 0 || !ring_attendant_from(s).empty()) return;
      // The station gives up if the attendant has not answered within 30 seconds.
      schedule(stations_[static_cast<std::size_t>(s)].timer, 30000, kStaGiveUp);
      return;
    }
    case 4: {  // a station hands its outside call to the attendant, or a direct call rings a
               // station
      const int s = random_station(&Zex::station_on_co);
      // A transfer is chosen whenever any station is on an outside call; only otherwise does a
      // direct call ring an idle station.
      if (s >= 0) {
        station_transfer_to_attendant(s);
        return;
      }
      const int t = random_station(&Zex::station_is_idle);
      if (t < 0 || idle_lines.empty()) return;
      ring_co_at_station(any_line(), random_caller(), t);
      return;
    }
    case 5: {  // do-not-disturb for a while
      const int s = random_station(&Zex::station_is_idle);
      if (s < 0) return;
      station_dnd(s, true);
      schedule(stations_[static_cast<std::size_t>(s)].timer, random_between(30000, 300000),
               kStaDndOff);
      return;
    }
    // Covers the last weight; the station goes off hook with no peer and returns on hook after 3
    // to 10 seconds.
    default: {  // off-hook for a moment
      const int s = random_station(&Zex::station_is_idle);
      if (s < 0) return;
      auto& st = stations_[static_cast<std::size_t>(s)];
      st.off_hook = true;
      st.peer = Link{};
      refresh_station(s);
      schedule(st.timer, random_between(3000, 10000), kStaOnHook);
      return;
    }
  }
}

void Zex::take_co_from_stations(int c) {
  auto& co = cos_[static_cast<std::size_t>(c)];
  // A station still ringing for this line stops ringing and loses its pending answer.
  if (co.peer.kind == Link::kStation && valid_station(co.peer.index)) {
    auto& st = stations_[static_cast<std::size_t>(co.peer.index)];
    if (st.ringing && st.peer.kind == Link::kCo && st.peer.index == c) {
      st.ringing = false;
      st.peer = Link{};
      st.timer = Timer{};
      refresh_station(co.peer.index);
    }
  }
  // A station holder loses its held_co, because the line is leaving it for the attendant.
  if (co.held_by >= 0 && co.held_by != own() && valid_station(co.held_by)) {
    stations_[static_cast<std::size_t>(co.held_by)].held_co = -1;
    refresh_station(co.held_by);
  }
  // Hold and camp-on end here, so the attendant recall owns the line.
  co.held_by = -1;
  co.camped_on = -1;
}

}  // namespace orvel::zexsim
