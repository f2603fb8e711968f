/*
 * Pure layout and text helpers for the status windows. grid_columns() and lay_out_grid() turn
 * button geometry and per-record hidden flags into cell rectangles and a scroll size.
 * station_caption() and trunk_caption() pick a button caption by mode, falling back to the number
 * or port title, and state_words_key() maps a state to a message key.
 */
#include "status/status_layout.h"

#include <algorithm>
#include <cstdio>

namespace orvel::status {
namespace {

std::string tr(const Translator& translate, const char* key) {
  // With no translator the key itself is the text.
  return translate ? translate(key) : std::string(key);
}

// "%s%02d" / "%s%03d" with a space after the title unless it brings one.
std::string titled_number(const std::string& title, int value, int width) {
  char digits[16];
  // Zero-pads to the width without cutting: width 3 turns 7 into "007" and leaves 1234 as "1234".
  std::snprintf(digits, sizeof digits, "%0*d", width, value);
  const bool spaced = title.empty() || title.back() == ' ';
  // Title "Port" gives "Port 007"; title "Port " stays "Port 007" with no doubled space.
  return title + (spaced ? "" : " ") + digits;
}

// The fall-backs common to both kinds from mode 1 down.
std::string number_or_port(const PortStatus& r, int mode, const Translator& translate) {
  if (mode == kCaptionStationNumber) {
    std::string number = r.number().text();
    if (!number.empty()) return number;
  }
  // Port numbers are always three digits after the port title.
  return titled_number(tr(translate, "#:port_title_DLO"), r.index(), 3);
}

}  // namespace

int grid_columns(int client_width, const ButtonGeometry& g) {
  // The cell width is at least 1 so the division cannot be by zero; width 400 with 76-pixel cells
  // gives 5 columns, and a window narrower than a cell still gets 1.
  const int cell = std::max(1, g.cell_width());
  return std::max(1, client_width / cell);
}

GridLayout lay_out_grid(std::span<const bool> hidden, int columns, const ButtonGeometry& g) {
  GridLayout layout;
  layout.columns = std::max(1, columns);
  layout.cells.resize(hidden.size());
  const int cw = g.cell_width(), ch = g.cell_height();
  int k = 0;
  for (std::size_t i = 0; i < hidden.size(); ++i) {
    // Hidden records keep the default all-zero rectangle, which CellRect::empty() reports as
    // empty.
    if (hidden[i]) continue;
    // k counts only shown records, so with 5 columns the seventh shown one (k = 6) lands in row 1,
    // column 1: left 77, top 25, right 152, bottom 48 with the default geometry.
    const int row = k / layout.columns, column = k % layout.columns;
    layout.cells[i] =
        CellRect{column * cw + g.gap_x, row * ch + g.gap_y, (column + 1) * cw, (row + 1) * ch};
    ++k;
  }
  // Rows are rounded up and the scroll area is at least one cell even with nothing shown.
  const int rows = (k + layout.columns - 1) / layout.columns;
  layout.scroll_width = std::max(cw, layout.columns * cw);
  layout.scroll_height = std::max(ch, rows * ch);
  return layout;
}

std::string station_caption(const StationStatus& s, int mode, const Translator& translate) {
  switch (mode) {
    case kCaptionCoLine:
      // The CO line number is the index plus one, in two digits.
      return titled_number(tr(translate, "#:co_title_DLO"), s.index() + 1, 2);
    case kCaptionFullName:
      if (!s.full_name().empty()) return s.full_name();
      [[fallthrough]];
    // Fall-through chain: an empty full name drops to the name, an empty name to the number, an
    // empty number to the port title.
    case kCaptionStationName:
      if (!s.name().empty()) return s.name();
      [[fallthrough]];
    case kCaptionStationNumber:
      return number_or_port(s, kCaptionStationNumber, translate);
    case kCaptionPort:
      return number_or_port(s, kCaptionPort, translate);
    default:
      return "....";
  }
}

std::string trunk_caption(const TrunkStatus& line, int mode, const Translator& translate) {
  switch (mode) {
    case kCaptionCoLine:
      return titled_number(tr(translate, "#:co_title_DLO"), line.index() + 1, 2);
    case kCaptionFullName:
    // All name modes show the number, or the port title when the number is empty.
    case kCaptionStationName:  // a CO line has no name of its own here
    case kCaptionStationNumber:
      return number_or_port(line, kCaptionStationNumber, translate);
    case kCaptionPort:
      return number_or_port(line, kCaptionPort, translate);
    default:
      return "....";
  }
}

const char* state_words_key(const PortStatus& record) {
  switch (record.state()) {
    case kStBusy:
    case kStExtIcm:
    case kStExtCol:
    case kStExtPgm:
      return "#:lamp_busy";
    case kStHold:
      return "#:lamp_on_hold";
    case kStRing:
    case kStExtIdleWithRing:
      return "#:lamp_ringing";
    case kStExtIdle:
    case kStTrkIdle:
      return "#:lamp_idle";
    case kStExtIdleWithDnd:
      return "#:lamp_dnd";
    case kStTrkIdleWithDisable:
      return "#:lamp_outgoing_disabled";
    case kStTrkHoldRecall:
    case kStTrkHoldAtdRecall:
      return "#:lamp_recalling";
    default:
      // Any state not listed, including unknown codes, reads as unknown.
      return "#:lamp_unknown";
  }
}

}  // namespace orvel::status
