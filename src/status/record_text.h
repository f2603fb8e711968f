#pragma once

// The texts a window shows of a live record: the information lines of a
// station or a CO line (the tool tip and the information box of the status
// windows), from the record's data, in the current language.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "status/port_status.h"
#include "status/table_events.h"

namespace orvel::status {

class StationTable;
class TrunkTable;

struct RecordTextContext {
  Translator translate;  // none: keys as they are
  std::int64_t now = 0;  // seconds since 1970, for the time in the state
  // The tables that name the party a line is connected to; none: no such
  // line.
  const StationTable* stations = nullptr;
  const TrunkTable* trunks = nullptr;
  bool state_view = false;  // the developer's view of the ZEX's raw state
};

// Port number, station number, names, do-not-disturb, the time in the
// state, the connected party, wake-up, temporary class of service; one line
// each, in that order, the optional ones only when they have something to
// say.
std::vector<std::string> information_lines(const StationStatus& station,
                                           const RecordTextContext& context);
// Line number, access and retrieve code, outgoing disabled, the time in the
// state, the connected party, the caller's number.
std::vector<std::string> information_lines(const TrunkStatus& line,
                                           const RecordTextContext& context);

std::string join_lines(const std::vector<std::string>& lines, std::string_view separator = "\n");

}  // namespace orvel::status
