#pragma once

// The pages of a printed listing, apart from any printer: which lines go on
// which page and row, and the ruling drawn with them (the boxes that "="
// lines open and close, the rules of "-" lines, the column separators of
// each database, the grey band of a box's column header) and the page
// numbers. Rows and columns count character cells; the renderer turns them
// into device units.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/listing.h"

namespace orvel::exchange {

// The page geometry in character cells, from the printable area in device
// units and the fixed-pitch font's metrics.
struct PageGeometry {
  int rows = 0;          // rows per page
  int columns = 0;       // characters per line
  int first_column = 0;  // where the 80-column listing starts (centred)
  int line_pitch = 0;    // device units per row
  int char_height = 0;   // the font's height
  int char_width = 0;    // its average character width
};
// The font is H / 78 high; a row is the character height, the external
// leading and a quarter of the character height.
int font_height_for(int page_height);
PageGeometry page_geometry(int page_width, int page_height, int char_height, int leading,
                           int char_width);

// What a page shows, in cells: rule and separator positions are columns of
// the 80-column listing (0 = its first column), rows are rows of the page.
struct PageLine {
  int row;
  std::string text;
};
struct Rule {
  enum class Kind { kBoxRule, kSectionRule, kEdges, kSeparator, kShade };
  Kind kind;
  int row;
  // kBoxRule, kSectionRule: across the box at the middle of the row.
  // kEdges: the box's two edges; `part` says which part of the row they
  // cover. kSeparator: the column `column`, the whole row. kShade: the row
  // is inside a box's column header.
  enum class Part { kWhole, kLowerHalf, kUpperHalf };
  Part part = Part::kWhole;
  int column = 0;
};
struct Page {
  int number = 1;
  std::vector<PageLine> lines;
  std::vector<Rule> rules;
};

// The first row of text on a page, and the rows a page takes.
inline constexpr int kFirstRow = 3;
// The listing's pages: text from row 3, a page full once its row passes
// rows - 5, the page number on row rows - 1. `listing` has CRLF lines.
std::vector<Page> lay_out_pages(std::string_view listing, ListingTable table, int rows);
// The column separators of a table's listing (columns of the listing).
std::vector<int> separator_columns(ListingTable table);

}  // namespace orvel::exchange
