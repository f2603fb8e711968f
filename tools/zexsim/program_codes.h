#pragma once

// Programming at the attendant keyset by key strings: after the transfer
// key, a code of keys chooses what to program, the keys after it give the
// values, and HOLD ends the entry (MONITOR gives it up). Feature codes work
// the same way from '*' at the idle keyset.
//
// Each code is one row of a table: its keys, a parse of the keys after it
// into arguments (or a refusal, which the keyset shows as INVALID ENTRY),
// its effect on the system, and what the display shows afterwards.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "clock.h"
#include "keyset_host.h"
#include "system_config.h"

namespace orvel::zexsim {

// What the keys after a code said.
struct ProgramArgs {
  int first = -1;                       // a station (port), or the first of a range of stations
  int last = -1;                        // the last of a range of stations
  int number = 0;                       // a channel, message, greeting or operation number
  int group_first = 0, group_last = 0;  // a range of groups
  std::string text;                     // a name or message, entered two keys a letter
  ZexTime time;
  DayNight day_night;
  WakeUp wake_up;
};

// The keyset's own settings that programming changes.
struct KeysetSettings {
  bool twelve_hour = true;
  bool day_first = false;
  std::vector<std::string> messages = std::vector<std::string>(21);  // custom messages by number
};

// What a code may change: the ZEX and the keyset's settings.
struct ProgramScope {
  KeysetHost& zex;
  KeysetSettings& keyset;
};

struct ProgramCode {
  using Parse = std::optional<ProgramArgs> (*)(std::string_view keys, const SystemConfig& system);
  using Apply = void (*)(const ProgramArgs& args, ProgramScope& scope);
  using Show = std::string (*)(const ProgramArgs& args, const ProgramScope& scope);
  using Prompt = std::optional<std::string> (*)(std::string_view keys);

  // How an entry of the code ends.
  enum class Ending {
    kHold,       // HOLD runs it, and the keyset goes back to idle
    kAtOnce,     // runs as soon as the code is keyed
    kHoldAgain,  // HOLD runs it; after a good one, programming waits for the next
  };

  std::string_view code;  // the keys that choose it
  Parse parse;            // the keys after the code
  Apply apply;            // nullptr: the display is all it does
  Show show;              // the top field afterwards
  Ending ending = Ending::kHold;
  Prompt prompt = nullptr;  // a notice while the keys after the code are entered
};

// The codes after the transfer key, and the feature codes after '*'.
std::span<const ProgramCode> program_codes();
std::span<const ProgramCode> feature_codes();

// The code that `keys` begins with, or nullptr.
const ProgramCode* find_code(std::span<const ProgramCode> codes, std::string_view keys);

// Runs the entry `keys`: the display text, or nullopt for a refused entry.
std::optional<std::string> run_code(std::span<const ProgramCode> codes, std::string_view keys,
                                    ProgramScope& scope);

// Letters as the keyset enters them, two keypad keys a character ("21" is
// A); nullopt for an odd count or an unknown pair.
std::optional<std::string> decode_text(std::string_view keys);

}  // namespace orvel::zexsim
