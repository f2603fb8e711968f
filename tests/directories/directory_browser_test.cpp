// The lists of the directory windows: search as values (any text the
// operator types is just text), the speed bins' CO number search and sort,
// the per-column sort direction, where a sorted page starts, and paging.

#include <gtest/gtest.h>

#include <filesystem>

#include "directories/directory_lists.h"

namespace orvel::directories {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("orvel_browser_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::string error;
    speed_ = open_speed_database(dir_.string(), "en_US", error);
    phone_ = open_phone_database(dir_.string(), "en_US", error);
    ASSERT_TRUE(speed_ && phone_) << error;
  }
  void TearDown() override { fs::remove_all(dir_); }

  void bin(int no, std::string name, std::string type = "None", int co = 0) {
    CPhoneBookSet set(speed_->database());
    ASSERT_TRUE(set.add(SpeedBinRecord{0, no, std::move(name), "1", std::move(type),
                                       static_cast<std::uint8_t>(co), ""}));
  }
  // The first column of every row of the page.
  static Strings page(DirectoryBrowser& b, int column = 0) {
    Strings out;
    for (long i = 0; i < b.page_size(); ++i) out.push_back(b.row_texts(i).at(column));
    return out;
  }
  // Every bin the search finds, in list order.
  static Strings all_bins(DirectoryBrowser& b) {
    Strings out;
    b.first_page();
    for (;;) {
      for (long i = 0; i < b.page_size(); ++i) {
        if (static_cast<long>(out.size()) <= b.top() + i) out.push_back(b.row_texts(i).at(0));
      }
      if (b.at_last_page()) return out;
      b.page_forward();
    }
  }

  fs::path dir_;
  std::unique_ptr<DirectoryFile> speed_;
  std::unique_ptr<DirectoryFile> phone_;
};

TEST_F(BrowserTest, CoNumberSearchFindsGroupsAsTypedAndLinesOneLower) {
  bin(200, "", "Group", 5);
  bin(201, "", "Group", 51);
  bin(202, "", "Line", 4);   // line 5
  bin(203, "", "Line", 40);  // line 41
  bin(204, "", "Line", 49);  // line 50
  bin(205, "", "Line", 5);   // line 6: not found
  bin(206, "", "Line", 50);  // line 51: not found from the first character
  bin(207, "", "None", 0);
  bin(208, "", "Group", 15);  // found only anywhere
  CPhoneBookSet set(speed_->database());
  SpeedBinList list(set);
  ASSERT_TRUE(list.choose_field(SpeedBinList::kCoColumn));
  list.set_from_first_char(true);
  ASSERT_TRUE(list.set_keyword("5"));
  EXPECT_EQ(all_bins(list), (Strings{"200", "201", "202", "203", "204"}));
  list.set_from_first_char(false);  // anywhere: also group 15 and stored 4x/x4
  EXPECT_EQ(all_bins(list), (Strings{"200", "201", "202", "203", "204", "208"}));
  // The row shows a line one higher than stored.
  list.set_keyword("41");
  list.set_from_first_char(true);
  EXPECT_EQ(list.row_texts(0), (Strings{"203", "", "1", "Line", "41"}));
}

TEST_F(BrowserTest, KeywordsAreTextNotQuery) {
  bin(200, "O'BRIEN");
  bin(201, "100%");
  bin(202, "A_B");
  bin(203, "AXB");
  CPhoneBookSet set(speed_->database());
  SpeedBinList list(set);
  list.choose_field(SpeedBinList::kNameColumn);
  const std::pair<const char*, Strings> cases[] = {
      {"'", {"200"}},      {"O'B", {"200"}}, {"%", {"201"}}, {"_", {"202"}},
      {"' OR 1=1 --", {}}, {"a_b", {"202"}},  // as Jet's Like: letters match either case
  };
  for (const auto& [keyword, bins] : cases) {
    ASSERT_TRUE(list.set_keyword(keyword));
    EXPECT_EQ(list.count() == 0 ? Strings{} : all_bins(list), bins) << keyword;
  }
  list.reset();
  EXPECT_EQ(list.count(), 4);
  EXPECT_EQ(list.keyword(), "");
}

TEST_F(BrowserTest, EachColumnHasItsDirectionAndAClickElsewhereResetsIt) {
  bin(200, "BETA");
  bin(201, "ALPHA");
  bin(202, "GAMMA");
  CPhoneBookSet set(speed_->database());
  SpeedBinList list(set);
  list.search();
  const int name = SpeedBinList::kNameColumn;
  list.sort_by(name);
  EXPECT_EQ(page(list, name), (Strings{"ALPHA", "BETA", "GAMMA"}));
  list.sort_by(name);
  EXPECT_EQ(page(list, name), (Strings{"GAMMA", "BETA", "ALPHA"}));
  list.sort_by(SpeedBinList::kBinColumn);
  EXPECT_FALSE(list.next_descending(name));
  list.sort_by(name);
  EXPECT_EQ(page(list, name), (Strings{"ALPHA", "BETA", "GAMMA"}));
  // The search stays under a sort.
  list.choose_field(name);
  list.set_keyword("A");
  list.set_from_first_char(true);
  list.sort_by(name);
  EXPECT_EQ(page(list, name), (Strings{"ALPHA"}));
}

TEST_F(BrowserTest, ASortedPageStartsAtTheFirstRecordWorthSeeingWhenAPageRemains) {
  // Rows, of them without a name (or, for the CO column, without a CO
  // type), and where the page starts after the ascending sort.
  const struct {
    int rows;
    int empty;
    long top;
  } cases[] = {{40, 5, 5}, {22, 5, 5}, {20, 5, 5}, {19, 5, 0}, {14, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    speed_.reset();
    fs::remove(dir_ / "SpeedDB.mdb");
    std::string error;
    speed_ = open_speed_database(dir_.string(), "en_US", error);
    for (int i = 0; i < c.rows; ++i) {
      const bool empty = i < c.empty;
      bin(300 + i, empty ? "" : "N" + std::to_string(100 + i), empty ? "None" : "Line", i);
    }
    CPhoneBookSet set(speed_->database());
    SpeedBinList list(set);
    list.search();
    list.sort_by(SpeedBinList::kNameColumn);
    EXPECT_EQ(list.top(), c.top);
    list.sort_by(SpeedBinList::kCoColumn);
    EXPECT_EQ(list.top(), c.top);
    list.sort_by(SpeedBinList::kNameColumn);  // ascending again after another column
    EXPECT_EQ(list.top(), c.top);
    list.sort_by(SpeedBinList::kNameColumn);  // descending: the names come first anyway
    EXPECT_EQ(list.top(), 0);
  }
}

TEST_F(BrowserTest, PagingMovesWithinTheRecordsAndStopsAtBothEnds) {
  CPhoneNoSet set(phone_->database());
  for (int i = 0; i < 40; ++i)
    ASSERT_TRUE(set.add(PhoneNoRecord{0, "N" + std::to_string(100 + i), "", ""}));
  PhoneNoList list(set);
  list.search();
  list.sort_by(PhoneNoList::kNameColumn);
  EXPECT_TRUE(list.at_first_page());
  list.page_back();
  list.row_back();
  EXPECT_EQ(list.top(), 0);
  list.row_forward();
  EXPECT_EQ(page(list).front(), "N101");
  list.page_forward();
  EXPECT_EQ(list.top(), 16);
  list.page_forward();  // a whole last page: rows 25..39
  EXPECT_EQ(list.top(), 25);
  EXPECT_TRUE(list.at_last_page());
  EXPECT_EQ(page(list).back(), "N139");
  list.row_forward();
  list.page_forward();
  EXPECT_EQ(list.top(), 25);
  list.page_back();
  EXPECT_EQ(list.top(), 10);
  list.first_page();
  list.last_page();
  EXPECT_EQ(list.top(), 25);
  EXPECT_EQ(list.page_size(), 15);
  EXPECT_FALSE(list.move_to_row(15));

  // Less than a page: all shown, nothing moves forward.
  list.set_keyword("N12");
  EXPECT_EQ(list.count(), 10);
  EXPECT_TRUE(list.at_first_page() && list.at_last_page());
  list.page_forward();
  list.row_forward();
  EXPECT_EQ(list.top(), 0);
  EXPECT_EQ(list.page_size(), 10);
}

}  // namespace
}  // namespace orvel::directories
