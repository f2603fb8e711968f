/*
 * Formats the picture chooser's preview text and fits a picture into the preview box.
 * picture_lines turns width, height, depth and file size into four display strings, and
 * fit_centred scales to the box by exact integer aspect comparison. For example, a 640x480 picture
 * in a 200x100 box compares 64000 against 96000, so it fills the height: width 640*100/480 = 133,
 * x = (200-133)/2 = 33.
 */
#include "status/picture_info.h"

namespace orvel::status {

std::string colour_line(int bits_per_pixel) {
  switch (bits_per_pixel) {
    case 1:
      return "Colors: 2 (monocromatic)";
    case 4:
      return "Colors: 16";
    case 8:
      return "Colors: 256";
    case 16:
      return "Colors: 65,536";
    case 24:
      return "Colors: 16 millions";
    default:
      // Depths without a name, such as 32, give an empty line.
      return {};
  }
}

PictureLines picture_lines(int width, int height, int bits_per_pixel, std::uintmax_t file_bytes) {
  return {"Width: " + std::to_string(width) + " pixels",
          "Height: " + std::to_string(height) + " pixels", colour_line(bits_per_pixel),
          "Size: " + std::to_string(file_bytes / 1024) + " Kb"};
}

FitRect fit_centred(int picture_width, int picture_height, int box_width, int box_height) {
  // Any zero or negative side gives the all-zero rectangle.
  if (picture_width <= 0 || picture_height <= 0 || box_width <= 0 || box_height <= 0) return {};
  // Compare the aspects without rounding: w/h against box w/h.
  const long long wide = static_cast<long long>(picture_width) * box_height;
  const long long tall = static_cast<long long>(picture_height) * box_width;
  FitRect r;
  if (wide >= tall) {  // as wide as the box
    r.width = box_width;
    r.height = static_cast<int>(static_cast<long long>(picture_height) * box_width / picture_width);
    // A very thin picture still gets a height of at least 1.
    if (r.height < 1) r.height = 1;
    r.y = (box_height - r.height) / 2;
  } else {  // as tall as the box
    r.height = box_height;
    r.width = static_cast<int>(static_cast<long long>(picture_width) * box_height / picture_height);
    if (r.width < 1) r.width = 1;
    r.x = (box_width - r.width) / 2;
  }
  return r;
}

}  // namespace orvel::status
