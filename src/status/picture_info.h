#pragma once

// The picture chooser's preview apart from its widgets: the four lines
// about the selected picture, and where the picture stands in the preview
// box.

#include <cstdint>
#include <string>

namespace orvel::status {

struct PictureLines {
  std::string width;    // "Width: 640 pixels"
  std::string height;   // "Height: 480 pixels"
  std::string colours;  // by bits per pixel; empty for a depth without a name
  std::string size;     // "Size: 37 Kb": the file's bytes / 1024
};

// The colour line of a depth: 1, 4, 8, 16 and 24 bits per pixel have one;
// any other depth none.
std::string colour_line(int bits_per_pixel);
PictureLines picture_lines(int width, int height, int bits_per_pixel, std::uintmax_t file_bytes);

struct FitRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const FitRect&, const FitRect&) = default;
};
// The largest rectangle of the picture's aspect inside a box, centred
// along the side it does not fill. Empty for an empty picture or box.
FitRect fit_centred(int picture_width, int picture_height, int box_width, int box_height);

}  // namespace orvel::status
