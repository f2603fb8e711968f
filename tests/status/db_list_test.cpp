// The lists of the station and CO database windows: every column, a row's
// texts from a real ExtDB.mdb and TrkDB.mdb, the sort of column clicks
// shared by a kind's windows, and how far an ascending sort scrolls.

#include "status/db_list.h"

#include <gtest/gtest.h>

#include "status/station_database.h"
#include "status/status_rig.h"
#include "status/trunk_database.h"

namespace orvel::status {
namespace {

namespace sql = platform::sqlite;
using testing::bracket_key;
using testing::Rig;
using testing::TempFolder;
using Strings = std::vector<std::string>;

// Each column is flattened to its header key, width and sort fields, so one comparison checks the
// whole table and its order. The full-name column lists three sort fields.
TEST(DbColumns, EveryColumnWithItsHeaderWidthAndSort) {
  const auto describe = [](DbKind kind) {
    Strings out;
    for (const DbColumn& c : db_columns(kind)) {
      std::string s = std::string(c.header_key) + " " + std::to_string(c.width);
      for (const char* f : c.sort_fields) s += std::string(" ") + f;
      out.push_back(s);
    }
    return out;
  };
  EXPECT_EQ(
      describe(DbKind::kStation),
      (Strings{"#:sd_port 60 Port", "#:sd_number 70 StaNumber", "#:sd_sta_name 100 StaName",
               "#:sd_full_name 150 FirstName MiddleName LastName", "#:sd_home 110 HomeNo",
               "#:sd_cellular 110 Cellular", "#:sd_pager 110 Pager", "#:sd_inform1 80 Inform1",
               "#:sd_inform2 80 Inform2", "#:sd_inform3 80 Inform3", "#:sd_email 150 Mail",
               "#:sd_picture 80 FileName", "#:sd_memo 150 Memo"}));
  EXPECT_EQ(describe(DbKind::kTrunk),
            (Strings{"#:cd_line_no 70 LineNo", "#:cd_co_name 120 TrkName",
                     "#:cd_access_code 70 AccessCode", "#:cd_retrieve_code 70 RetrieveCode",
                     "#:cd_tel_no 110 TelNo", "#:cd_inform1 100 FullName",
                     "#:cd_inform2 100 Inform1", "#:cd_memo 150 Memo"}));
}

// Two station rows are written through StationDatabase, flushed, and read back through a CExtSet,
// so the texts come from the stored database and not from the rows in memory.
TEST(DbRows, RowsAsTheListsShowThem) {
  TempFolder folder;
  Rig rig;
  StationDatabase stations(folder.str(), rig.clock, rig.notifier, &bracket_key);
  ASSERT_TRUE(stations.create_if_missing());
  StationRow row{};
  row[kColPort] = "3";
  row[kColStaNumber] = "0";
  row[kColStaName] = "RECEPT";
  row[kColLastName] = "O'Neill";
  // Row index 9 comes out as the eleventh shown text, so StationRow indexes and list columns do
  // not line up one to one.
  row[9] = "anna@example.com";
  ASSERT_TRUE(stations.write_row(row).has_value());
  // The second row reuses the first, so it keeps station name, last name and mail and changes only
  // port, number and first name.
  row[kColPort] = "4";
  row[kColStaNumber] = "104";
  row[kColFirstName] = "Anna";
  ASSERT_TRUE(stations.write_row(row).has_value());
  ASSERT_TRUE(stations.flush());
  CExtSet set(*stations.database());
  // Sorting on Port ascending puts port 3 first; the expected texts below depend on that order.
  set.set_sort({{"Port", false}});
  ASSERT_TRUE(set.open());
  // Number 0 shows as four dots, and with no first or middle name the full name is the last name
  // alone.
  EXPECT_EQ(db_row_texts(DbKind::kStation, set),
            (Strings{"3", "....", "RECEPT", "O'Neill", "", "", "", "", "", "", "anna@example.com",
                     "", ""}));
  EXPECT_TRUE(db_value_empty(DbKind::kStation, 1, set));   // number 0
  EXPECT_FALSE(db_value_empty(DbKind::kStation, 3, set));  // a last name is a full name
  EXPECT_TRUE(db_value_empty(DbKind::kStation, 4, set));
  set.move_next();
  EXPECT_EQ(db_row_texts(DbKind::kStation, set)[1], "104");
  // The full name joins first and last name with a single space; the empty middle name adds
  // nothing.
  EXPECT_EQ(db_row_texts(DbKind::kStation, set)[3], "Anna O'Neill");

  TrunkDatabase trunks(folder.str(), rig.clock, rig.notifier, &bracket_key);
  ASSERT_TRUE(trunks.create_if_missing());
  TrunkRow co{"2", "CITY", "801", "901", "030 1234", "info one", "info two", "memo"};
  ASSERT_TRUE(trunks.write_row(co).has_value());
  ASSERT_TRUE(trunks.flush());
  CTrkSet trunk_set(*trunks.database());
  ASSERT_TRUE(trunk_set.open());
  // Trunk texts come out in TrunkRow field order, one column each.
  EXPECT_EQ(db_row_texts(DbKind::kTrunk, trunk_set),
            (Strings{"2", "CITY", "801", "901", "030 1234", "info one", "info two", "memo"}));
}

TEST(DbSort, ClicksAlternateAndAnotherColumnStartsAscending) {
  DbSortFlags flags(db_columns(DbKind::kStation).size());
  // click reports the direction it chose through this variable.
  bool ascending = false;
  const auto keys = [](const sql::Sort& s) {
    std::string out;
    for (const auto& k : s) out += k.field + (k.descending ? " DESC," : " ASC,");
    return out;
  };
  EXPECT_EQ(keys(flags.click(DbKind::kStation, 2, ascending)), "StaName ASC,");
  EXPECT_TRUE(ascending);
  EXPECT_EQ(keys(flags.click(DbKind::kStation, 2, ascending)), "StaName DESC,");
  EXPECT_FALSE(ascending);
  EXPECT_EQ(keys(flags.click(DbKind::kStation, 2, ascending)), "StaName ASC,");
  // Clicking column 4 starts it ascending and resets column 2, whose next click would otherwise
  // have been descending.
  EXPECT_EQ(keys(flags.click(DbKind::kStation, 4, ascending)), "HomeNo ASC,");
  EXPECT_TRUE(flags.next_ascending(2));
  // A column with several sort fields sorts all of them in the same direction.
  EXPECT_EQ(keys(flags.click(DbKind::kStation, 3, ascending)),
            "FirstName ASC,MiddleName ASC,LastName ASC,");
  EXPECT_EQ(keys(flags.click(DbKind::kStation, 3, ascending)),
            "FirstName DESC,MiddleName DESC,LastName DESC,");
  // Every window of a kind shares one set of flags, for the whole run.
  EXPECT_EQ(&shared_sort_flags(DbKind::kTrunk), &shared_sort_flags(DbKind::kTrunk));
  EXPECT_NE(&shared_sort_flags(DbKind::kTrunk), &shared_sort_flags(DbKind::kStation));
}

TEST(DbSort, AnAscendingSortScrollsPastTheRowsWithoutAValue) {
  // The first `empty` flags are set: these are the rows without a value that an ascending sort
  // puts on top.
  const auto rows = [](int all, int empty) {
    std::vector<bool> v(static_cast<std::size_t>(all), false);
    for (int i = 0; i < empty && i < all; ++i) v[static_cast<std::size_t>(i)] = true;
    return v;
  };
  const struct {
    int all, empty, page, skip;
  } cases[] = {{40, 5, 20, 5}, {22, 5, 20, 3},  {25, 5, 20, 5},  {0, 0, 20, 0},
               {30, 0, 20, 0}, {10, 10, 20, 0}, {30, 30, 20, 11}};
  for (const auto& c : cases) {
    EXPECT_EQ(skip_count(rows(c.all, c.empty), c.page), c.skip)
        << c.all << " rows, " << c.empty << " empty";
  }
}

TEST(DbNumbers, FourDotsAreNumberZero) {
  // Zero and four dots map to each other both ways; an empty text or one with a non-digit has no
  // stored number.
  EXPECT_EQ(shown_station_number(0), "....");
  EXPECT_EQ(shown_station_number(205), "205");
  EXPECT_EQ(stored_station_number("...."), 0);
  EXPECT_EQ(stored_station_number("205"), 205);
  EXPECT_EQ(stored_station_number(""), std::nullopt);
  EXPECT_EQ(stored_station_number("2a"), std::nullopt);
}

}  // namespace
}  // namespace orvel::status
