#pragma once

// Carries out the commands that act on the ZEX and the line. Commands about
// the simulator's own run (quit, sleep, wait, help) are the caller's.

#include <string>

#include "command.h"
#include "session.h"

namespace orvel::zexsim {

struct Outcome {
  bool ok = true;
  std::string message;  // why it failed, or what `show` printed
};

Outcome apply_command(const Command& c, Session& session);

}  // namespace orvel::zexsim
