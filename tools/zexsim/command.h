#pragma once

// The control language: one command per line, from standard input or a
// script file. Words are separated by blanks; '#' starts a comment. Stations
// are given by port (0-based, as the console shows them), CO lines by line
// number (1-based, as the console shows them).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "digits.h"
#include "system_config.h"

namespace orvel::zexsim {

enum class Verb {
  kHelp,
  kQuit,
  kSleep,
  kWait,
  kShow,
  kRingCo,
  kRingSta,
  kCallCo,
  kCallSta,
  kAnswer,
  kHangUpSta,
  kHangUpCo,
  kHold,
  kRetrieve,
  kTransfer,
  kDnd,
  kStateSta,
  kStateCo,
  kStateMe,
  kNameSta,
  kNameCo,
  kNumber,
  kBin,
  kBinClear,
  kTime,
  kDayNight,
  kMusic,
  kWakeUp,
  kTempCos,
  kTraffic,
  kLogOff,
  kPacketMiss,
  kRefuseLogOn,
  kRefuseLogOff,
  kZeroStations,
  kAdmin,
  kNoise,
  kNoiseRate,
  kCorrupt,
  kCut,
  kSilence,
  kDrop,
  kEcho,
  kDebug,
  kRaw,
  kLine,
};

enum class WaitFor { kLogOn, kReady, kLogOff };
enum class ShowWhat { kSystem, kStation, kCoLine, kKeyset, kBins, kFaults };

struct Command {
  Verb verb = Verb::kHelp;
  int station = -1;  // port
  int other = -1;    // second station, or CO name position
  int line = -1;     // CO line index (0-based)
  long value = 0;    // counts, codes, exit code, bin number, rate
  bool on = false;   // on/off switches; "forever" for silence
  Millis duration = 0;
  std::string text;  // caller, digits, name, echo text
  std::uint8_t state = 0;
  std::uint8_t kind = 1;  // ring kind
  WaitFor wait = WaitFor::kLogOn;
  ShowWhat show = ShowWhat::kSystem;
  SpeedBin bin;
  ZexTime time;
  DayNight day_night;
  WakeUp wake_up;
  Bytes bytes;
  double rate = 0;
};

struct Parsed {
  std::optional<Command> command;  // nullopt with an empty error: a blank or comment line
  std::string error;
};

Parsed parse_command(const std::string& line);

// Every command with its syntax and meaning, for `help` and --help.
std::string commands_help();

// One documented example per command, for checking the documentation.
std::vector<std::string> command_examples();

// State names: idle dnd ringing icm col pgm busy hold ring invalid (stations),
// idle busy hold ring recall atdrecall disabled invalid (CO lines), or 0xNN.
std::optional<std::uint8_t> station_state_byte(const std::string& name);
std::optional<std::uint8_t> co_state_byte(const std::string& name);

}  // namespace orvel::zexsim
