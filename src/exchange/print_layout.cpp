/*
 * Turns a listing's text into pages of character-cell positions for a renderer. page_geometry
 * sizes a page in rows and columns from the device metrics. lay_out_pages splits the listing into
 * lines and cuts them into pages of rows - 7 text rows each. It walks the lines once, tracking
 * whether a box is open, which section is current and whether the header is still shaded, and
 * emits each row's rules from that state. The state carries across page breaks, so a box split by
 * a page still has its edges on the next page.
 */
#include "exchange/print_layout.h"

namespace orvel::exchange {
namespace {

using Kind = Rule::Kind;
using Part = Rule::Part;

bool sectioned(ListingTable table) {
  return table == ListingTable::kStations || table == ListingTable::kCoLines;
}

// The lines of a listing: each ended by CRLF (a last line without one is a
// line too).
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A lone CR or a lone LF also ends a line. CRLF counts as one line end because the LF after a
    // CR is skipped.
    if (c == '\r') {
      lines.push_back(std::move(line));
      line.clear();
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line += c;
    }
  }
  // An empty remainder after the final line end adds no line, so text ending in CRLF gives no
  // trailing empty line.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace

// For example, a page 7800 units high gives a font 100 units high.
int font_height_for(int page_height) { return page_height / 78; }

PageGeometry page_geometry(int page_width, int page_height, int char_height, int leading,
                           int char_width) {
  PageGeometry g;
  g.char_height = char_height;
  // The clamps here and on line_pitch keep the divisions below from dividing by zero.
  g.char_width = char_width > 0 ? char_width : 1;
  // For example, height 100 and leading 10 give 100 + 10 + 25 = 135 units per row, and 7800 / 135
  // = 57 rows.
  g.line_pitch = char_height + leading + char_height / 4;
  if (g.line_pitch <= 0) g.line_pitch = 1;
  g.rows = page_height / g.line_pitch;
  g.columns = page_width / g.char_width;
  // Centres the 80-column listing: 100 columns give first column 50 - 40 = 10. Pages narrower than
  // 80 columns start at 0.
  g.first_column = g.columns / 2 - 40;
  if (g.first_column < 0) g.first_column = 0;
  return g;
}

std::vector<int> separator_columns(ListingTable table) {
  switch (table) {
    case ListingTable::kSpeedBins:
      return {6, 23, 48, 55, 60};
    case ListingTable::kPhoneNumbers:
      return {27, 54};
    case ListingTable::kStations:
      return {8, 21, 41};
    case ListingTable::kCoLines:
      return {10, 30, 44};
  }
  return {};
}

std::vector<Page> lay_out_pages(std::string_view listing, ListingTable table, int rows) {
  const std::vector<std::string> lines = split_lines(listing);
  // Text takes rows 3 through rows - 5 inclusive, which is rows - 7 rows; 57 rows give 50 text
  // rows per page.
  const int per_page = rows - 7;
  std::vector<Page> pages;
  if (per_page <= 0) return pages;
  std::size_t count = lines.size();
  if (sectioned(table) && count > 0) --count;  // the blank line after the last block
  // Rounds up. With 50 rows per page, 101 sectioned lines count as 100, which gives 2 pages.
  const std::size_t total = count / per_page + (count % per_page != 0 ? 1 : 0);
  const std::vector<int> separators = separator_columns(table);

  bool in_box = false;
  bool shading = false;
  int section = 0;
  int row = kFirstRow;
  // Separators show in every box of the speed-bin and phone-number
  // listings, and in the sections of the others' boxes but their entries.
  const auto separated = [&](int s) { return !sectioned(table) || s != 0; };
  const auto add_separators = [&](Page& page, int r, Part part) {
    for (int column : separators) page.rules.push_back({Kind::kSeparator, r, part, column});
  };

  for (const std::string& line : lines) {
    // Stops the trailing blank line of a sectioned listing from opening a page of its own. In the
    // 101-line example it would start page 3.
    if (pages.size() == total && row == kFirstRow) break;  // past the last page
    if (row == kFirstRow) pages.push_back(Page{static_cast<int>(pages.size()) + 1, {}, {}});
    Page& page = pages.back();
    page.lines.push_back({row, line});
    const char first = line.empty() ? ' ' : line[0];
    if (first == '=') {
      page.rules.push_back({Kind::kBoxRule, row});
      if (!in_box) {
        in_box = true;
        section = 1;
        shading = true;
        page.rules.push_back({Kind::kEdges, row, Part::kLowerHalf});
        page.rules.push_back({Kind::kShade, row, Part::kLowerHalf});
        if (separated(section)) add_separators(page, row, Part::kLowerHalf);
      } else {
        page.rules.push_back({Kind::kEdges, row, Part::kUpperHalf});
        if (separated(section)) add_separators(page, row, Part::kUpperHalf);
        in_box = false;
        shading = false;
        section = 0;
      }
    } else if (first == '-') {
      page.rules.push_back({Kind::kSectionRule, row});
      if (in_box) {
        page.rules.push_back({Kind::kEdges, row, Part::kWhole});
        // The first '-' after a box opens ends the header, so only its upper half is shaded.
        if (shading) page.rules.push_back({Kind::kShade, row, Part::kUpperHalf});
        shading = false;
        const int before = section;
        section = section + 1 >= 3 ? 0 : section + 1;  // 1, 2, then 3 wraps to 0
        if (separated(before)) add_separators(page, row, Part::kUpperHalf);
        if (separated(section)) add_separators(page, row, Part::kLowerHalf);
      }
    } else if (in_box) {
      page.rules.push_back({Kind::kEdges, row, Part::kWhole});
      if (shading) page.rules.push_back({Kind::kShade, row, Part::kWhole});
      if (separated(section)) add_separators(page, row, Part::kWhole);
    }
    ++row;
    // Resetting to the first row makes the next line open a new page.
    if (row > rows - 5) row = kFirstRow;  // the page is full
  }
  return pages;
}

}  // namespace orvel::exchange
