// The pages of a printed listing: the geometry from the printable area,
// the page count (exactly one page's lines make one page), and the ruling
// of a speed-bin listing and of a station block, row by row.

#include "exchange/print_layout.h"

#include <gtest/gtest.h>

#include <map>

namespace orvel::exchange {
namespace {

using Kind = Rule::Kind;
using Part = Rule::Part;

// The rules of a row as a short text: "B" box rule, "S" section rule, "E"
// edges, "G" grey, "|n" a separator at column n; a part as "v" (lower
// half), "^" (upper half).
std::map<int, std::string> rules_by_row(const Page& page) {
  std::map<int, std::string> out;
  for (const Rule& r : page.rules) {
    std::string s;
    switch (r.kind) {
      case Kind::kBoxRule:
        s = "B";
        break;
      case Kind::kSectionRule:
        s = "S";
        break;
      case Kind::kEdges:
        s = "E";
        break;
      case Kind::kShade:
        s = "G";
        break;
      case Kind::kSeparator:
        s = "|" + std::to_string(r.column);
        break;
    }
    if (r.kind != Kind::kBoxRule && r.kind != Kind::kSectionRule) {
      s += r.part == Part::kLowerHalf ? "v" : r.part == Part::kUpperHalf ? "^" : "";
    }
    out[r.row] += (out[r.row].empty() ? "" : " ") + s;
  }
  return out;
}

TEST(PrintLayout, GeometryFromThePrintableArea) {
  EXPECT_EQ(font_height_for(6600), 84);
  const PageGeometry g = page_geometry(4800, 6600, 84, 0, 50);
  EXPECT_EQ(g.line_pitch, 84 + 0 + 21);
  EXPECT_EQ(g.rows, 62);
  EXPECT_EQ(g.columns, 96);
  EXPECT_EQ(g.first_column, 8);
  EXPECT_EQ(page_geometry(3000, 6600, 84, 0, 50).first_column, 0);  // narrower than 80
}

TEST(PrintLayout, PagesAndTheirNumbers) {
  const int rows = 20;  // 13 lines a page, on rows 3 to 15
  std::string one_page;
  for (int i = 0; i < 13; ++i) one_page += "line " + std::to_string(i) + "\r\n";
  auto pages = lay_out_pages(one_page, ListingTable::kPhoneNumbers, rows);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].number, 1);
  EXPECT_EQ(pages[0].lines.front().row, 3);
  EXPECT_EQ(pages[0].lines.back().row, 15);
  pages = lay_out_pages(one_page + "one more\r\n", ListingTable::kPhoneNumbers, rows);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].number, 2);
  EXPECT_EQ(pages[1].lines.size(), 1u);
  EXPECT_EQ(pages[1].lines[0].row, 3);
  // A station listing ends with a blank line, which starts no page.
  pages = lay_out_pages(one_page + "\r\n", ListingTable::kStations, rows);
  EXPECT_EQ(pages.size(), 1u);
  EXPECT_TRUE(lay_out_pages("", ListingTable::kSpeedBins, rows).empty());
}

TEST(PrintLayout, RulingOfASpeedBinListingAndAStationBlock) {
  const std::string eq(80, '='), dash(80, '-');
  const std::string speed =
      "   title\r\n\r\n" + eq + "\r\n header\r\n" + dash + "\r\n 200 A\r\n" + eq + "\r\n";
  auto rows = rules_by_row(lay_out_pages(speed, ListingTable::kSpeedBins, 60).at(0));
  EXPECT_EQ(rows.count(3), 0u);  // the title: outside a box
  EXPECT_EQ(rows[5], "B Ev Gv |6v |23v |48v |55v |60v");
  EXPECT_EQ(rows[6], "E G |6 |23 |48 |55 |60");
  EXPECT_EQ(rows[7], "S E G^ |6^ |23^ |48^ |55^ |60^ |6v |23v |48v |55v |60v");
  EXPECT_EQ(rows[8], "E |6 |23 |48 |55 |60");
  EXPECT_EQ(rows[9], "B E^ |6^ |23^ |48^ |55^ |60^");

  // A station block: separators in the header and the main lines only.
  const std::string station =
      eq + "\r\n header\r\n" + dash + "\r\n 3 main\r\n" + dash + "\r\n entry\r\n" + eq + "\r\n\r\n";
  rows = rules_by_row(lay_out_pages(station, ListingTable::kStations, 60).at(0));
  EXPECT_EQ(rows[3], "B Ev Gv |8v |21v |41v");
  EXPECT_EQ(rows[4], "E G |8 |21 |41");
  EXPECT_EQ(rows[5], "S E G^ |8^ |21^ |41^ |8v |21v |41v");
  EXPECT_EQ(rows[6], "E |8 |21 |41");
  EXPECT_EQ(rows[7], "S E |8^ |21^ |41^");
  EXPECT_EQ(rows[8], "E");
  EXPECT_EQ(rows[9], "B E^");
  EXPECT_EQ(rows.count(10), 0u);
}

}  // namespace
}  // namespace orvel::exchange
