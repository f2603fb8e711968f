#pragma once

namespace orvel::platform {

// Timer ids of the main window. They are global: whoever starts an id owns
// it until it is killed or started again by someone else.
enum TimerId : int {
  kTimerFrameTimeout = 1,
  kTimerLogonWait = 2,
  kTimerLogoffWait = 3,
  kTimerKeepAlive = 4,
  kTimerZexIdle = 5,
  kTimerIdleConfirm = 6,
  kTimerLogoffCleanup = 7,
  kTimerDownloadWatchdog = 8,
  kTimerDownloadStep = 9,
  kTimerDisplayClock = 10,
  kTimerDisplayBlink = 12,
  kTimerSpeedBinSync = 13,
  kTimerMailTimeout = 28567,
  kTimerStationDatabase = 28601,  // commit or retry of station database writes
  kTimerTrunkDatabase = 28602,    // the same for the CO line database
};

}  // namespace orvel::platform
