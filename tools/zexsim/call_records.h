#pragma once

// The records of the ZEX's calls: what each station and CO line is doing,
// who it is engaged with, and the timer that moves it on. The Zex keeps
// them and the rules that keep them consistent; the attendant keyset reads
// them and changes them through the Zex (KeysetHost).

#include <cstdint>
#include <string>

#include "clock.h"

namespace orvel::zexsim {

// Who a station or line is engaged with.
struct Link {
  enum Kind { kNone, kStation, kCo, kAttendant } kind = kNone;
  int index = -1;
};

// When a station's or line's timer fires (-1: not set), and what it does then.
struct Timer {
  Millis at = -1;
  int what = 0;
};

struct Station {
  std::uint8_t state = 0x40;
  bool dnd = false;
  bool off_hook = false;  // in a call, dialling or holding the handset
  Link peer;              // connected to, calling, or rung by
  bool ringing = false;   // being rung by `peer`
  bool calling_attendant = false;
  int held_co = -1;  // a CO line this station holds
  bool raw = false;  // state byte set by command, not by behaviour
  Timer timer;
};

struct CoLine {
  std::uint8_t state = 0x80;
  bool disabled = false;
  std::string caller;
  Link peer;                   // connected to, or ringing
  int held_by = -1;            // station index holding it (the attendant's own index too)
  std::uint8_t ring_kind = 0;  // MYI ring kind while it rings the attendant, 0 none
  int camped_on = -1;          // station it waits for after a transfer to a busy station
  bool outgoing = false;       // seized for an outgoing call: the caller id is the dialled number
  Millis since = 0;            // start of the current call
  bool raw = false;
  Timer timer;
};

}  // namespace orvel::zexsim
