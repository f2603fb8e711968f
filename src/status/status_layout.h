#pragma once

// What the status windows show of the live tables, without the widgets: the
// grid of line buttons, the caption of a button by the window's caption
// mode, and the line's state in words for those who cannot see the lamp.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "status/port_status.h"
#include "status/table_events.h"

namespace orvel::status {

// Caption modes of the status windows ("Button Title").
enum CaptionMode : int {
  kCaptionPort = 0,
  kCaptionStationNumber = 1,
  kCaptionCoLine = 2,
  kCaptionStationName = 3,
  kCaptionFullName = 4,
};

// The button of one line: "Button Size" and "Button Distance".
struct ButtonGeometry {
  int width = 75;
  int height = 23;
  int gap_x = 1;
  int gap_y = 1;
  int cell_width() const { return width + gap_x; }
  int cell_height() const { return height + gap_y; }
};

struct CellRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  friend bool operator==(const CellRect&, const CellRect&) = default;
};

struct GridLayout {
  int columns = 1;
  // Per record in index order; an empty rectangle for a hidden record.
  std::vector<CellRect> cells;
  int scroll_width = 0;
  int scroll_height = 0;
};

// The columns that fit `client_width`: at least one.
int grid_columns(int client_width, const ButtonGeometry& geometry);
// Lays the shown records out row by row; a hidden record takes no cell, so
// the next one moves up into its place.
GridLayout lay_out_grid(std::span<const bool> hidden, int columns, const ButtonGeometry& geometry);
// A station without a button (attribute byte 0xFF).
inline bool hidden_station(const StationStatus& s) {
  return s.attribute() == PortStatus::kHiddenAttribute;
}

// The caption of a button by mode, falling back from full name to name to
// number to port; "...." for a mode not known.
std::string station_caption(const StationStatus& station, int mode, const Translator& translate);
std::string trunk_caption(const TrunkStatus& line, int mode, const Translator& translate);

// The message key of a line's state in words ("#:lamp_idle", ...): what
// the lamp's colour and blinking say.
const char* state_words_key(const PortStatus& record);

}  // namespace orvel::status
