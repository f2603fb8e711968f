/*
 * Builds the information lines of a station or CO line from its live record. Each label is a key
 * passed through the context's translator, and format() fills in the values. Both entry points
 * call the same two helpers for the shared status lines and the connected-party line; the party
 * line looks the party up in the context's tables. join_lines turns the list into one text.
 */
#include "status/record_text.h"

#include <cstdio>

#include "status/station_table.h"
#include "status/trunk_table.h"

namespace orvel::status {
namespace {

template <typename... Args>
std::string format(const char* fmt, Args... args) {
  // The first call only measures. The string is then sized to that length and written with room
  // for the terminator it keeps past its end; a negative result gives an empty string.
  const int n = std::snprintf(nullptr, 0, fmt, args...);
  std::string s(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  std::snprintf(s.data(), s.size() + 1, fmt, args...);
  return s;
}

std::string tr(const RecordTextContext& c, std::string_view key) {
  return c.translate ? c.translate(key) : std::string(key);
}

// The label of the time line for a state, or none.
const char* time_label(std::uint8_t state) {
  // States left out here, such as busy and the idle states, show no time line.
  switch (state) {
    case kStInvalid:
      return "#:invalid_time_DLO";
    case kStHold:
      return "#:hold_time_DLO";
    case kStRing:
    case kStExtIdleWithRing:
      return "#:ring_time_DLO";
    case kStExtPgm:
      return "#:pgm_time_DLO";
    case kStTrkHoldRecall:
    case kStTrkHoldAtdRecall:
      return "#:recall_time_DLO";
    default:
      return nullptr;
  }
}

// The lines both kinds share: do-not-disturb, outgoing disabled, and the
// time in the current state for states that have one.
void append_status_lines(std::vector<std::string>& lines, const PortStatus& r,
                         const RecordTextContext& c) {
  if (r.do_not_disturb()) lines.push_back(tr(c, "#:dnd_status_DLO"));
  if (r.outgoing_disabled()) lines.push_back(tr(c, "#:outgoing_disable_DLO"));
  const char* label = time_label(r.state());
  if (!label) return;
  // The elapsed time counts the current second; hours are not wrapped at a
  // day, so a call held since yesterday does not look fresh.
  std::int64_t elapsed = c.now - r.state_start_time() + 1;
  // A start time later than now shows as 00:00:00.
  if (elapsed < 0) elapsed = 0;
  // An elapsed time of 90061 seconds shows as (25:01:01).
  lines.push_back(format("%s(%02lld:%02d:%02d)", tr(c, label).c_str(),
                         static_cast<long long>(elapsed / 3600),
                         static_cast<int>(elapsed / 60 % 60), static_cast<int>(elapsed % 60)));
}

// The line naming the party a line is connected to.
void append_asc_line(std::vector<std::string>& lines, std::uint8_t kind, std::uint16_t value,
                     const RecordTextContext& c) {
  const std::string title = tr(c, "#:asc_title_DLO");
  // A missing table counts as empty, so a party of that kind adds no line.
  const int stations = c.stations ? c.stations->count() : 0;
  const int trunks = c.trunks ? c.trunks->count() : 0;
  // Kind 1 is named by the station's number, kind 2 by its 1-based line (value 0 shows as 01) and
  // kind 3 by the value itself. Any other kind, or a value out of range such as 0xFFFF, adds no
  // line.
  if (kind == 1 && value < stations) {
    lines.push_back(format("%s: %s %s", title.c_str(), tr(c, "#:sta_title_DLO").c_str(),
                           c.stations->record(value)->number().text().c_str()));
  } else if (kind == 2 && value < trunks) {
    lines.push_back(
        format("%s: %s %02d", title.c_str(), tr(c, "#:co_title_DLO").c_str(), value + 1));
  } else if (kind == 3 && value < 255) {
    lines.push_back(format("%s: %s %02d", title.c_str(), tr(c, "#:dvu_title_DLO").c_str(),
                           static_cast<int>(value)));
  }
}

}  // namespace

std::vector<std::string> information_lines(const StationStatus& r, const RecordTextContext& c) {
  std::vector<std::string> lines;
  // The port is the 0-based index, so index 7 shows as 007.
  lines.push_back(format("%s %03d", tr(c, "#:port_no_DLO").c_str(), r.index()));
  lines.push_back(tr(c, "#:sta_no_DLO") + " " + r.number().display_text());
  if (!r.name().empty()) lines.push_back(tr(c, "#:sta_name_DLO") + " " + r.name());
  if (!r.full_name().empty()) lines.push_back(tr(c, "#:full_name_DLO") + " " + r.full_name());
  append_status_lines(lines, r, c);
  append_asc_line(lines, r.asc_kind(), r.asc_value(), c);
  // 0 and 0xFF mean no wake-up; kind 1 has its own label, and every other kind uses the second
  // one.
  if (r.wakeup_kind() != 0 && r.wakeup_kind() != 0xFF) {
    const char* key = r.wakeup_kind() == 1 ? "#:sta_wakeup_S_DLO" : "#:sta_wakeup_C_DLO";
    lines.push_back(format("%s %02d:%02d", tr(c, key).c_str(), r.wakeup_hour(), r.wakeup_minute()));
  }
  if (r.temp_cos() != 0 && r.temp_cos() != 0xFF) lines.push_back(tr(c, "#:sta_temp_COS_DLO"));
  if (c.state_view) lines.push_back(format("ZEX state: %02X", r.zex_state()));
  return lines;
}

std::vector<std::string> information_lines(const TrunkStatus& r, const RecordTextContext& c) {
  std::vector<std::string> lines;
  // Lines are numbered from 1, so index 0 shows as 01.
  lines.push_back(format("%s%02d", tr(c, "#:line_no_DLO").c_str(), r.index() + 1));
  lines.push_back(tr(c, "#:acs_code_DLO") + r.access_code().display_text());
  lines.push_back(tr(c, "#:retreive_code_DLO") + r.retrieve_code().display_text());
  append_status_lines(lines, r, c);
  append_asc_line(lines, r.asc_kind(), r.asc_value(), c);
  if (!r.caller_id().empty()) lines.push_back(tr(c, "#:caller_id_DLO") + r.caller_id());
  if (c.state_view) lines.push_back(format("ZEX state: %02X", r.zex_state()));
  return lines;
}

// The separator goes only between lines; an empty list gives an empty text.
std::string join_lines(const std::vector<std::string>& lines, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += separator;
    text += lines[i];
  }
  return text;
}

}  // namespace orvel::status
