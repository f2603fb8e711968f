// The status windows' grid, captions and state words, without widgets.

#include "status/status_layout.h"

#include <gtest/gtest.h>

#include <array>

#include "status/station_table.h"
#include "status_rig.h"

namespace orvel::status {
namespace {

TEST(StatusGrid, FiveColumnsAt400PixelsAndTwelveButtonsInThreeRows) {
  const ButtonGeometry g;  // 75 x 23, gaps 1
  // Columns are the width divided by the 76-pixel cell pitch (button plus gap), cut, but at least
  // one: 400 / 76 is 5.26, so 5.
  EXPECT_EQ(grid_columns(400, g), 5);
  EXPECT_EQ(grid_columns(75, g), 1);  // narrower than a cell: still one column
  EXPECT_EQ(grid_columns(0, g), 1);
  EXPECT_EQ(grid_columns(76 * 7, g), 7);

  const std::array<bool, 12> hidden{};
  const GridLayout l = lay_out_grid(hidden, 5, g);
  // Twelve shown buttons in five columns make three rows, so the scroll area is 3 x 24 = 72 high
  // and 5 x 76 = 380 wide.
  EXPECT_EQ(l.scroll_height, 72);
  EXPECT_EQ(l.scroll_width, 380);
  // Cells are left, top, right, bottom, and each starts one gap in, so cell 6 (row 1, column 1)
  // begins at 1 + 76 = 77 across and 1 + 24 = 25 down.
  EXPECT_EQ(l.cells[0], (CellRect{1, 1, 76, 24}));
  EXPECT_EQ(l.cells[6], (CellRect{77, 25, 152, 48}));  // row 1, column 1
  EXPECT_EQ(l.cells[11], (CellRect{77, 49, 152, 72}));
}

TEST(StatusGrid, AHiddenStationLeavesNoGap) {
  const std::array<bool, 4> hidden{false, true, false, false};
  const GridLayout l = lay_out_grid(hidden, 2, ButtonGeometry{});
  // A hidden station gets an empty cell, and the next shown one moves into its place; three shown
  // buttons in two columns make two rows, 48 high.
  EXPECT_TRUE(l.cells[1].empty());
  EXPECT_EQ(l.cells[2], (CellRect{77, 1, 152, 24}));  // takes the hidden one's cell
  EXPECT_EQ(l.cells[3], (CellRect{1, 25, 76, 48}));
  EXPECT_EQ(l.scroll_height, 48);

  // Nothing shown: still one cell of scroll size.
  const std::array<bool, 2> all_hidden{true, true};
  const GridLayout none = lay_out_grid(all_hidden, 3, ButtonGeometry{});
  EXPECT_EQ(none.scroll_height, 24);
  EXPECT_EQ(none.scroll_width, 228);
}

TEST(StatusGrid, OtherButtonSizesAndGaps) {
  // Width 100, height 30, gaps of 4 across and 2 down: 400 / 104 gives 3 columns, and cell 3 opens
  // row 1 at top 2 + 32 = 34.
  const ButtonGeometry g{100, 30, 4, 2};
  EXPECT_EQ(grid_columns(400, g), 3);
  const std::array<bool, 4> hidden{};
  const GridLayout l = lay_out_grid(hidden, 3, g);
  EXPECT_EQ(l.cells[3], (CellRect{4, 34, 104, 64}));
  EXPECT_EQ(l.scroll_height, 64);
}

struct CaptionTest : ::testing::Test {
  testing::Rig rig;
  CaptionTest() {
    rig.stations.resize(3);
    rig.trunks.resize(12);
  }
  StationStatus& station(int i) { return *rig.stations.record(i); }
  std::string caption(int index, int mode) {
    return station_caption(station(index), mode, &testing::bracket_key);
  }
};

TEST_F(CaptionTest, EveryModeWithItsFallBacks) {
  StationStatus& s = station(2);
  s.set_full_name("Anna Berg");
  s.set_name("ANNA");
  s.mutable_number().set(0x02A1);  // "201": 0 is digit code 10
  // Mode, then what it shows with full name, name and number, then as each
  // goes away.
  EXPECT_EQ(caption(2, 4), "Anna Berg");
  EXPECT_EQ(caption(2, 3), "ANNA");
  EXPECT_EQ(caption(2, 1), "201");
  EXPECT_EQ(caption(2, 0), "[port_title_DLO] 002");
  EXPECT_EQ(caption(2, 2), "[co_title_DLO] 03");
  EXPECT_EQ(caption(2, 5), "....");
  EXPECT_EQ(caption(2, -1), "....");
  s.set_full_name("");
  EXPECT_EQ(caption(2, 4), "ANNA");
  s.set_name("");
  EXPECT_EQ(caption(2, 4), "201");
  EXPECT_EQ(caption(2, 3), "201");
  s.mutable_number().clear();
  EXPECT_EQ(caption(2, 4), "[port_title_DLO] 002");
  EXPECT_EQ(caption(2, 1), "[port_title_DLO] 002");
}

TEST_F(CaptionTest, ATitleEndingInABlankIsNotGivenAnother) {
  auto with_blank = [](std::string_view key) { return std::string(key.substr(2)) + " "; };
  // A title that already ends in a blank gets no second one, and an empty key function leaves the
  // key as it is.
  EXPECT_EQ(station_caption(station(1), 0, with_blank), "port_title_DLO 001");
  EXPECT_EQ(station_caption(station(1), 0, {}), "#:port_title_DLO 001");
}

TEST_F(CaptionTest, CoLinesShowTheirNumberOrAccessCode) {
  TrunkStatus& line = *rig.trunks.record(11);
  // As a CO line, trunk 11 shows "12". With no number, mode 4 falls back to the port title, and
  // once the trunk is numbered, modes 4 and 1 both show the number.
  EXPECT_EQ(trunk_caption(line, 2, &testing::bracket_key), "[co_title_DLO] 12");
  EXPECT_EQ(trunk_caption(line, 4, &testing::bracket_key), "[port_title_DLO] 011");
  line.mutable_number().set(0x0811);
  EXPECT_EQ(trunk_caption(line, 4, &testing::bracket_key), "811");
  EXPECT_EQ(trunk_caption(line, 1, &testing::bracket_key), "811");
  EXPECT_EQ(trunk_caption(line, 0, &testing::bracket_key), "[port_title_DLO] 011");
  EXPECT_EQ(trunk_caption(line, 9, &testing::bracket_key), "....");
}

TEST_F(CaptionTest, EveryStateHasWords) {
  const std::pair<std::uint8_t, const char*> stations[] = {
      {kStInvalid, "#:lamp_unknown"},
      {kStBusy, "#:lamp_busy"},
      {kStHold, "#:lamp_on_hold"},
      {kStRing, "#:lamp_ringing"},
      {kStExtIdle, "#:lamp_idle"},
      {kStExtIdleWithDnd, "#:lamp_dnd"},
      {kStExtIdleWithRing, "#:lamp_ringing"},
      {kStExtIcm, "#:lamp_busy"},
      {kStExtCol, "#:lamp_busy"},
      {kStExtPgm, "#:lamp_busy"},
  };
  // Several states share the same words, and a trunk state not listed falls back to lamp_unknown.
  for (const auto& [state, key] : stations) {
    rig.stations.report_state(0, state);
    EXPECT_STREQ(state_words_key(station(0)), key) << int(state);
  }
  const std::pair<std::uint8_t, const char*> lines[] = {
      {kStTrkIdle, "#:lamp_idle"},
      {kStTrkHoldRecall, "#:lamp_recalling"},
      {kStTrkHoldAtdRecall, "#:lamp_recalling"},
      {kStTrkIdleWithDisable, "#:lamp_outgoing_disabled"},
      {kStBusy, "#:lamp_busy"},
      {kStHold, "#:lamp_on_hold"},
      {kStRing, "#:lamp_ringing"},
      {0x77, "#:lamp_unknown"},
  };
  for (const auto& [state, key] : lines) {
    rig.trunks.report_state(0, state);
    EXPECT_STREQ(state_words_key(*rig.trunks.record(0)), key) << int(state);
  }
}

}  // namespace
}  // namespace orvel::status
