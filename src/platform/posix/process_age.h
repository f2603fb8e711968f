#pragma once

namespace orvel::platform {

// Milliseconds since this process started: its start time in /proc against
// the boot clock, so that loading the libraries counts too. -1 when /proc
// cannot tell. For the start-up measurements of the console and of a bare
// window beside it.
double ms_since_process_start();

}  // namespace orvel::platform
