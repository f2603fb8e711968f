// The printed listings byte for byte: a station's block with an 80-
// character full name, a memo with a line break and empty fields, a CO
// line's block, the narrower Memo pieces of the speed-bin and phone-number
// listings, and the listing file written from real databases.

#include "exchange/listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/sqlite/database.h"
#include "platform/sqlite/recordset.h"
#include "status/station_database.h"

namespace orvel::exchange {
namespace {

namespace fs = std::filesystem;

// This label function drops the first two characters of the key and brackets the rest, so each
// field line shows which key the listing asked for.
std::string bracket(std::string_view key) { return "[" + std::string(key.substr(2)) + "]"; }

// The 80-character rules of '=' and '-' frame each block and separate its header, its row and its
// field list.
const std::string kEq = std::string(80, '=');
const std::string kDash = std::string(80, '-');

TEST(Listing, StationBlockWithALongFullNameAMemoLineBreakAndEmptyFields) {
  // An 80-character full name wraps in the 37-character FullName column as pieces of 37, 37 and 6.
  // Each continuation is indented 42 spaces, up to that column.
  const std::string first(30, 'F'), middle(19, 'M'), last(29, 'L');  // 30+1+19+1+29 = 80
  // The fields are, in order: port, number, name, first, middle and last name, home number, seven
  // empty fields, and the memo.
  const std::vector<std::vector<std::string>> records{{"3", "103", "DESK", first, middle, last,
                                                       "030 1", "", "", "", "", "", "", "",
                                                       "line one\nline two"}};
  const std::string full = first + " " + middle + " " + last;
  ASSERT_EQ(full.size(), 80u);
  // Every line ends in CRLF, and the title is indented 30 spaces. The memo's line break continues
  // the value under its start, 13 spaces in, the width of " [sd_memo] : ".
  const std::string want =
      std::string(30, ' ') + "< Station Database >\r\n\r\n" + kEq + "\r\n" +
      " Port    StaNumber    StaName             FullName\r\n" + kDash + "\r\n" +
      " 3       103          DESK                " + full.substr(0, 37) + "\r\n" +
      std::string(42, ' ') + full.substr(37, 37) + "\r\n" + std::string(42, ' ') + full.substr(74) +
      "\r\n" + kDash + "\r\n" + " [sd_first_name] : " + first + "\r\n" +
      " [sd_middle_name] : " + middle + "\r\n" + " [sd_last_name] : " + last + "\r\n" +
      " [sd_home] : 030 1\r\n"
      " [sd_cellular] : \r\n"
      " [sd_pager] : \r\n"
      " [sd_email] : \r\n"
      " [sd_picture] : \r\n"
      " [sd_inform1] : \r\n"
      " [sd_inform2] : \r\n"
      " [sd_inform3] : \r\n"
      " [sd_memo] : line one\r\n"
      "             line two\r\n" +
      kEq + "\r\n\r\n";
  EXPECT_EQ(station_listing(records, &bracket), want);
}

TEST(Listing, CoBlockAndFieldEntries) {
  // Every column is padded to its fixed width, the last one included, so the row ends in spaces.
  const std::string want =
      std::string(33, ' ') + "< CO Database >\r\n\r\n" + kEq + "\r\n" +
      " LineNo    TrkName             AccessCode    RetrieveCode\r\n" + kDash + "\r\n" +
      " 2         CITY                802           902         \r\n" + kDash + "\r\n" +
      " [cd_tel_no] : 030 1234\r\n"
      " [cd_inform1] : \r\n"
      " [cd_inform2] : two\r\n"
      " [cd_memo] : \r\n" +
      kEq + "\r\n\r\n";
  EXPECT_EQ(co_listing({{"2", "CITY", "802", "902", "030 1234", "", "two", ""}}, &bracket), want);

  // Pieces of 79 minus the label's length, counted in characters.
  const std::string value(100, 'v');
  // The prefix " Straße : " is 10 characters (11 bytes), so the first piece is 79 − 10 = 69
  // characters and the rest is indented 10. Counting bytes would give 68.
  EXPECT_EQ(field_entry("Straße", value), " Straße : " + value.substr(0, 69) + "\r\n" +
                                              std::string(10, ' ') + value.substr(69) + "\r\n");
}

TEST(Listing, SpeedAndPhoneListingsUseNarrowerMemoPieces) {
  directories::SpeedBinRecord bin;
  bin.spd_no = 200;
  bin.name = "TAXI";
  bin.number = "030";
  bin.co_type = "None";
  bin.memo = std::string(19, 'm');
  // The second argument is the memo's piece width: 19 m's split into 18 and 1, and the second
  // piece is indented 61 spaces.
  const std::string speed = speed_bins_text({bin}, 18);
  EXPECT_NE(speed.find(std::string(18, 'm') + "\r\n" + std::string(61, ' ') + "m\r\n"),
            std::string::npos);
  // With a width of 24, the 25-character memo's first piece is 24 characters.
  const std::string phone = phone_numbers_text({{0, "A", "1", std::string(25, 'p')}}, 24);
  EXPECT_NE(phone.find(std::string(24, 'p') + "\r\n"), std::string::npos);
  EXPECT_EQ(listing_job_name(ListingTable::kCoLines), "TrkDB-Orvel");
  EXPECT_EQ(listing_file(ListingTable::kStations), "ExtDB.txt");
}

TEST(Listing, WrittenFromTheDatabaseWithTheBackupOfThePreviousOne) {
  const fs::path dir = fs::temp_directory_path() / "orvel_listing_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // With no database in the folder, the listing fails with kCannotReadDatabase and no empty
  // ExtDB.mdb is created.
  ListingOutcome out = write_listing(dir.string(), ListingTable::kStations, &bracket);
  EXPECT_EQ(out.status, ListingOutcome::Status::kCannotReadDatabase);
  EXPECT_FALSE(fs::exists(dir / "ExtDB.mdb"));  // not created
  {
    std::string error;
    auto db = platform::sqlite::Database::open(
        (dir / "ExtDB.mdb").string(), platform::sqlite::Database::OpenMode::kCreate, error);
    ASSERT_TRUE(db && db->ensure_table(status::extension_table_def()));
    // The stations are inserted with port 5 before port 2, so the check below shows the listing
    // sorts by port and not by insertion order.
    for (int port : {5, 2}) {
      platform::sqlite::Recordset set(*db, status::extension_table_def());
      set.add_new();
      set.set("Port", std::int64_t{port});
      set.set("StaNumber", std::int64_t{100 + port});
      ASSERT_TRUE(set.update());
    }
  }
  out = write_listing(dir.string(), ListingTable::kStations, &bracket);
  ASSERT_EQ(out.status, ListingOutcome::Status::kWritten) << out.error;
  std::ifstream in(dir / "ExtDB.txt", std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  const std::string text = read.str();
  EXPECT_LT(text.find(" 2       102"), text.find(" 5       105"));  // by port
  // out.lines must equal the number of line feeds actually written.
  EXPECT_EQ(out.lines, static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
  // Writing again while ExtDB.txt exists keeps the previous listing as ExtDB.tx_.
  out = write_listing(dir.string(), ListingTable::kStations, &bracket);
  EXPECT_TRUE(fs::exists(dir / "ExtDB.tx_"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orvel::exchange
