/*
 * Checks the station table both as a handler of incoming messages and as the owner of the station
 * records. Payloads go through Rig::feed, which cuts them into messages by the incoming table and
 * hands over only complete ones, so each case checks the reported length, the received trace line
 * and the station's fields together. Further tests attach a StationDatabase through set_database
 * to check rows written and removed and full names loaded, and they watch the rig's progress and
 * hint recorders. The rest covers requests for missing information in batches, range checks,
 * number lookups and the joining of full names.
 */
#include "status/station_table.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "status/station_database.h"
#include "status/status_rig.h"

namespace orvel::status {
namespace {

using testing::Bytes;
using testing::Rig;
using testing::TempFolder;

// What the handlers can change on a station, in one line.
std::string describe(const StationStatus& r) {
  char s[200];
  std::snprintf(s, sizeof s,
                "n=%s name=%s asc=%d/%d zex=%02X wake=%d,%d:%d cos=%d st=%02X info=%d attr=%02X",
                r.number().text().c_str(), r.name().c_str(), r.asc_kind(), r.asc_value(),
                r.zex_state(), r.wakeup_kind(), r.wakeup_hour(), r.wakeup_minute(), r.temp_cos(),
                r.state(), r.info_received(), r.attribute());
  return s;
}

// A freshly sized station: no number or name, state 01, attribute FC and every other value 0.
constexpr const char* kUntouched = "n= name= asc=0/0 zex=00 wake=0,0:0 cos=0 st=01 info=0 attr=FC";

TEST(StationTable, EveryMessageLengthTraceAndEffect) {
  // For EXTI_Asc, ZexState, Number and Multi2 the third byte is the station index. For EXTI_Name,
  // Multi1 and Multi3 it is a count and the index follows, and the length is 3 + count (count 5
  // gives 8 bytes), but never below the message's least length, so Multi1 with count 1 is still 6.
  // Numbers show digit code 10 as 0, B as * and C as #, so 0x01AA reads "100" and 0x0BC5 reads
  // "*#5".
  const struct {
    const char* what;
    Bytes payload;
    // 0xFFFF is the length feed reports for an unknown code.
    std::uint16_t length;
    const char* trace;  // nullptr: none
    // How station 1 reads afterwards, in the form that describe gives.
    const char* station1;
  } cases[] = {
      {"EXTI_Asc",
       {0x03, 0x01, 1, 0x02, 7},
       5,
       "EXTI_Asc:1,02.007,",
       "n= name= asc=2/7 zex=00 wake=0,0:0 cos=0 st=01 info=0 attr=FC"},
      {"EXTI_Asc short", {0x03, 0x01, 1, 0x02}, 5, nullptr, kUntouched},
      {"EXTI_ZexState",
       {0x03, 0x02, 1, 0x45},
       4,
       "EXTI_ZexState:1,45.",
       "n= name= asc=0/0 zex=45 wake=0,0:0 cos=0 st=01 info=0 attr=FC"},
      {"EXTI_Number",
       {0x03, 0x03, 1, 0x01, 0xAA},
       5,
       "EXTI_Number:  1, 1AA.",
       "n=100 name= asc=0/0 zex=00 wake=0,0:0 cos=0 st=01 info=0 attr=FC"},
      {"EXTI_Number short", {0x03, 0x03, 1, 0x01}, 5, nullptr, kUntouched},
      {"EXTI_Name stops at zero",
       {0x03, 0x04, 5, 1, 'A', 'B', 0, 'C'},
       8,
       "EXTI_Name:AB",
       "n= name=AB asc=0/0 zex=00 wake=0,0:0 cos=0 st=01 info=0 attr=FC"},
      {"EXTI_Name cut before its count: its least length", {0x03, 0x04}, 4, nullptr, kUntouched},
      {"EXTI_Name short", {0x03, 0x04, 5, 1, 'A'}, 8, nullptr, kUntouched},
      {"EXTI_Name count 0 still has its index", {0x03, 0x04, 0, 1}, 4, "EXTI_Name:", kUntouched},
      {"EXTI_Multi1",
       {0x03, 0x05, 4, 1, 0x01, 0xAA, 'X'},
       7,
       "EXTI_Multi1:  1, 1AA.:X",
       "n=100 name=X asc=0/0 zex=00 wake=0,0:0 cos=0 st=01 info=1 attr=FC"},
      {"EXTI_Multi1 below its minimum",
       {0x03, 0x05, 1, 1, 0x00, 0x12},
       6,
       "EXTI_Multi1:  1,  12.:",
       "n=12 name= asc=0/0 zex=00 wake=0,0:0 cos=0 st=01 info=1 attr=FC"},
      {"EXTI_Multi1 short", {0x03, 0x05, 4, 1, 0x01, 0xAA}, 7, nullptr, kUntouched},
      {"EXTI_Multi2",
       {0x03, 0x08, 1, 1, 6, 30, 0},
       7,
       "EXTI_Multi2(1,):Wakeup(1,6:30):COS(0)",
       "n= name= asc=0/0 zex=00 wake=1,6:30 cos=0 st=01 info=0 attr=FC"},
      {"EXTI_Multi2 short", {0x03, 0x08, 1, 1, 6, 30}, 7, nullptr, kUntouched},
      {"EXTI_Multi3",
       {0x03, 0x09, 5, 1, 0xFF, 0x0B, 0xC5, 'Q'},
       8,
       "EXTI_Multi3:  1, BC5.FF:Q",
       "n=*#5 name=Q asc=0/0 zex=00 wake=0,0:0 cos=0 st=01 info=1 attr=FF"},
      {"EXTI_Multi3 cut before its count: its least length", {0x03, 0x09}, 7, nullptr, kUntouched},
      {"states, index beyond the table skipped",
       {0x83, 4, 9, 0x12, 1, 0x40},
       6,
       nullptr,
       "n= name= asc=0/0 zex=00 wake=0,0:0 cos=0 st=40 info=0 attr=FC"},
      {"states, odd count",
       {0x83, 3, 1, 0x41, 2},
       5,
       nullptr,
       "n= name= asc=0/0 zex=00 wake=0,0:0 cos=0 st=41 info=0 attr=FC"},
      {"states short", {0x83, 4, 1, 0x40}, 6, nullptr, kUntouched},
      {"states cut before the count: the count and itself", {0x83}, 2, nullptr, kUntouched},
      {"unknown code", {0x03, 0x06, 1, 2, 3}, 0xFFFF, nullptr, kUntouched},
  };
  // In the 0x83 states message the second byte counts the index and state bytes after it, and the
  // length is that count + 2. Index 9 lies beyond the four stations and is skipped, and the
  // unpaired last byte of an odd count changes no station.
  for (const auto& c : cases) {
    Rig rig;
    rig.stations.resize(4);
    // Each payload here holds one message, so only the first length is checked.
    EXPECT_EQ(rig.feed(rig.stations, c.payload).front(), c.length) << c.what;
    EXPECT_EQ(rig.received_lines(),
              c.trace ? std::vector<std::string>{c.trace} : std::vector<std::string>{})
        << c.what;
    EXPECT_EQ(describe(*rig.stations.record(1)), c.station1) << c.what;
    // Every case other than the state ones must leave stations 0, 2 and 3 as they were.
    for (int other : {0, 2, 3}) {
      if (std::string(c.what).find("states") != std::string::npos) continue;
      EXPECT_EQ(describe(*rig.stations.record(other)), kUntouched)
          << c.what << " station " << other;
    }
  }
}

// Count 16 covers index 2, attribute 7, number 0x01AA and twelve name bytes, so the message is 3 +
// 16 = 19 bytes and ends exactly where the 2 + 2 = 4 byte states message begins.
TEST(StationTable, Multi3FillingTheMessageUpdatesEverythingOnce) {
  TempFolder folder;
  Rig rig;
  StationDatabase db(folder.str(), rig.clock, rig.notifier, &testing::bracket_key);
  rig.stations.set_database(&db);
  rig.stations.resize(4);
  // Twelve name bytes up to the end of the message, then a state report in
  // the same payload.
  Bytes payload{0x03, 0x09, 16, 2, 0x07, 0x01, 0xAA};
  for (char c : std::string("RECEPTION 12")) payload.push_back(static_cast<std::uint8_t>(c));
  payload.insert(payload.end(), {0x83, 2, 3, 0x40});

  EXPECT_EQ(rig.feed(rig.stations, payload), (std::vector<std::uint16_t>{19, 4}));
  const StationStatus& r = *rig.stations.record(2);
  EXPECT_EQ(r.number().text(), "100");
  EXPECT_EQ(r.name(), "RECEPTION 12");
  EXPECT_EQ(r.attribute(), 0x07);
  EXPECT_TRUE(r.info_received());
  EXPECT_EQ(rig.progress.stations, std::vector<int>{50});
  // 0x00028001 is the number-or-name change of station 2, and 0x00038002 is the state change of
  // station 3.
  EXPECT_EQ(rig.station_hints.hints, (std::vector<std::uint32_t>{0x00028001, 0x00038002}));
  EXPECT_EQ(rig.stations.record(3)->state(), 0x40);

  // The received number and name reach the file as a single row for port 2.
  CExtSet rs(*db.database());
  ASSERT_TRUE(rs.open());
  ASSERT_EQ(rs.record_count(), 1u);
  EXPECT_EQ(rs.integer("Port"), 2);
  EXPECT_EQ(rs.integer("StaNumber"), 100);
  EXPECT_EQ(rs.text("StaName"), "RECEPTION 12");
  EXPECT_TRUE(rig.notifier.boxes.empty());
}

TEST(StationTable, IndexesBeyondTheTableChangeNothing) {
  TempFolder folder;
  Rig rig;
  StationDatabase db(folder.str(), rig.clock, rig.notifier, &testing::bracket_key);
  rig.stations.set_database(&db);
  rig.stations.resize(4);
  // EXTI_Number for index 4, EXTI_Multi1 for index 200 and states for 4 and -1 all lie outside the
  // four stations, so there is no progress, no hint and no row.
  rig.feed(rig.stations, {0x03, 0x03, 4, 0x01, 0xAA});
  rig.feed(rig.stations, {0x03, 0x05, 4, 200, 0x01, 0xAA, 'X'});
  rig.stations.report_state(4, 0x40);
  rig.stations.report_state(-1, 0x40);
  EXPECT_TRUE(rig.progress.stations.empty());
  EXPECT_TRUE(rig.station_hints.hints.empty());
  EXPECT_EQ(rig.stations.record(4), nullptr);
  CExtSet rs(*db.database());
  ASSERT_TRUE(rs.open());
  EXPECT_EQ(rs.record_count(), 0u);
}

// resize drops every value set before, even for indexes that stay, and gives each record its index
// and kind 0x10001. With no stations, all information counts as received.
TEST(StationTable, ResizeStartsAfresh) {
  Rig rig;
  rig.stations.resize(3);
  rig.feed(rig.stations, {0x03, 0x05, 4, 1, 0x01, 0xAA, 'X', 0x83, 2, 1, 0x40});
  rig.stations.resize(2);
  ASSERT_EQ(rig.stations.count(), 2);
  for (int i = 0; i < 2; ++i) {
    const StationStatus& r = *rig.stations.record(i);
    EXPECT_EQ(describe(r), kUntouched);
    EXPECT_EQ(r.kind(), 0x10001u);
    EXPECT_EQ(r.index(), i);
  }
  rig.stations.resize(0);
  EXPECT_TRUE(rig.stations.all_information_received());
}

TEST(StationTable, MissingInformationIsAskedForTenAtATime) {
  for (std::uint32_t version : {0x0102u, 0x0103u}) {
    Rig rig;
    rig.builder.set_zex_version(version);
    // Version 0x0103 and later ask with code 0x09; older versions ask with 0x05.
    const std::uint8_t code = version >= 0x0103 ? 0x09 : 0x05;
    rig.stations.resize(25);
    rig.stations.record(3)->set_info_received(true);

    std::vector<int> batches;
    for (int round = 0; round < 4; ++round) {
      const int queued = rig.stations.request_missing_information();
      batches.push_back(queued);
      if (queued == 0) {
        EXPECT_TRUE(rig.sender.packets.empty());
        break;
      }
      // One packet of `queued` requests, each code and index.
      ASSERT_EQ(rig.sender.packets.size(), 1u);
      const Bytes packet = rig.sender.packets[0];
      rig.sender.packets.clear();
      ASSERT_EQ(packet.size(), 3u * queued);
      for (std::size_t p = 0; p < packet.size(); p += 3) {
        EXPECT_EQ(packet[p], 0x03);
        EXPECT_EQ(packet[p + 1], code);
        StationStatus* r = rig.stations.record(packet[p + 2]);
        ASSERT_NE(r, nullptr);
        EXPECT_FALSE(r->info_received()) << "asked again for " << int(packet[p + 2]);
        // Marking the station as answered takes the place of its reply, so the next round moves
        // past it.
        r->set_info_received(true);
      }
      EXPECT_EQ(packet[2], round == 0 ? 0 : round == 1 ? 11 : 21);
    }
    // Station 3 already has its information, so 24 of the 25 are asked for, as 10, 10 and 4. The
    // first batch skips index 3 and so reaches index 10, the second starts at 11, and the last
    // starts at 21 and covers 21 to 24.
    EXPECT_EQ(batches, (std::vector<int>{10, 10, 4, 0}));
    EXPECT_TRUE(rig.stations.all_information_received());
  }
}

// 0x01AA, 0x01A1, 0x02A5 and 0x0BC5 read "100", "101", "205" and "*#5"; station 4 has no number.
struct NumberedStations : ::testing::Test {
  Rig rig;
  void SetUp() override {
    rig.stations.resize(5);
    const std::uint16_t numbers[] = {0x01AA, 0x01A1, 0x02A5, 0x0BC5, 0};
    for (int i = 0; i < 5; ++i) rig.stations.record(i)->mutable_number().set(numbers[i]);
  }
};

// Each bit flags one fault: an unknown first number, an unknown last number, and a last number
// below the first; 7 sets all three. Values are compared even when a number is unknown, so "300"
// before "205" still sets the order bit.
TEST_F(NumberedStations, RangeCheck) {
  const struct {
    const char* first;
    const char* last;
    int bits;
  } cases[] = {
      {"100", "205", 0},
      {"100", "100", 0},
      {"100", "99", kRangeLastUnknown | kRangeLastBelowFirst},
      {"300", "205", kRangeFirstUnknown | kRangeLastBelowFirst},
      {"999", "998", 7},
      {"", "101", kRangeFirstUnknown},  // station 4 has no number, yet "" names none
      {"*#5", "101", 0},                // a star number exists; its value counts as 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rig.stations.station_range_check(c.first, c.last), c.bits)
        << c.first << ".." << c.last;
  }
  // The text is a heading and a blank line, then one line for each set bit, in the order first,
  // last, order.
  EXPECT_EQ(StationTable::station_range_text(7, &testing::bracket_key),
            "[input_error_directive]\n"
            "\n[first_stn_no_invalid]\n[last_stn_no_invalid]\n[first_stn_greater_than_last_stn]");
  EXPECT_EQ(StationTable::station_range_text(kRangeLastUnknown, &testing::bracket_key),
            "[input_error_directive]\n\n[last_stn_no_invalid]");
}

TEST_F(NumberedStations, LookUpByNumber) {
  EXPECT_EQ(rig.stations.index_of_number(100), 0);
  EXPECT_EQ(rig.stations.index_of_number(205), 2);
  EXPECT_EQ(rig.stations.index_of_number(5), StationTable::kNoIndex);
  EXPECT_TRUE(rig.stations.number_exists("*#5"));
  EXPECT_FALSE(rig.stations.number_exists("10"));
  EXPECT_FALSE(rig.stations.number_exists(""));
}

// Without a database, the three EXTI_Multi1 messages bring one stop box between them, and their
// values are still taken.
TEST(StationTable, WithoutDatabaseOneBoxPerDownloadAndValuesKept) {
  Rig rig;
  rig.stations.resize(3);
  for (std::uint8_t i = 0; i < 3; ++i) rig.feed(rig.stations, {0x03, 0x05, 4, i, 0x01, 0xAA, 'X'});
  ASSERT_EQ(rig.notifier.boxes.size(), 1u);
  EXPECT_EQ(rig.notifier.boxes[0].text, "Cannot Open Station Database.");
  EXPECT_EQ(rig.notifier.boxes[0].caption, "");
  EXPECT_EQ(rig.notifier.boxes[0].style.icon, platform::Icon::kStop);
  EXPECT_EQ(rig.stations.record(2)->number().text(), "100");
  EXPECT_TRUE(rig.stations.all_information_received());

  // resize starts a new download, so the next message that needs the database shows the box once
  // more.
  rig.stations.resize(3);
  rig.feed(rig.stations, {0x03, 0x03, 0, 0x01, 0xAA});
  EXPECT_EQ(rig.notifier.boxes.size(), 2u);
}

TEST(StationTable, UpdateDatabaseRemovesSurplusRowsAndLoadsFullNames) {
  TempFolder folder;
  Rig rig;
  {
    // The five seed rows for ports 0 to 4 are written through a first connection that closes
    // before the table opens its own.
    StationDatabase seed(folder.str(), rig.clock, rig.notifier, &testing::bracket_key);
    const char* names[][3] = {
        {"Ann", "", "Lee"}, {"", "", ""}, {"", "B", "C"}, {"Old", "", "Row"}, {"Gone", "", ""}};
    for (int port = 0; port < 5; ++port) {
      StationRow row{};
      row[kColPort] = std::to_string(port);
      row[kColFirstName] = names[port][0];
      row[kColMiddleName] = names[port][1];
      row[kColLastName] = names[port][2];
      ASSERT_EQ(seed.write_row(row), RowOutcome::kAdded);
    }
  }
  StationDatabase db(folder.str(), rig.clock, rig.notifier, &testing::bracket_key);
  rig.stations.set_database(&db);
  rig.stations.resize(3);
  // With three stations, the rows for ports 3 and 4 are removed, and the name parts of each kept
  // row are joined into the live full name.
  rig.stations.update_database();

  EXPECT_EQ(rig.stations.record(0)->full_name(), "Ann Lee");
  EXPECT_EQ(rig.stations.record(1)->full_name(), "");
  EXPECT_EQ(rig.stations.record(2)->full_name(), "B C");
  // Hints come only for stations 0 and 2, whose joined full names are not empty.
  EXPECT_EQ(rig.station_hints.hints, (std::vector<std::uint32_t>{0x00008001, 0x00028001}));
  EXPECT_FALSE(db.file().batch_open()) << "the end of the download commits";

  std::string error;
  // A second connection reads the file, so the check sees only what was committed.
  auto other = platform::sqlite::Database::open(
      folder.str() + "/ExtDB.mdb", platform::sqlite::Database::OpenMode::kExisting, error);
  ASSERT_TRUE(other) << error;
  CExtSet rs(*other);
  rs.set_sort({{"Port"}});
  ASSERT_TRUE(rs.open());
  std::vector<std::int64_t> ports;
  for (rs.move_first(); !rs.eof(); rs.move_next()) ports.push_back(rs.integer("Port"));
  EXPECT_EQ(ports, (std::vector<std::int64_t>{0, 1, 2}));
  EXPECT_TRUE(rig.notifier.boxes.empty());
}

TEST(FullName, JoinsThePresentPartsWithOneBlank) {
  const struct {
    const char* first;
    const char* middle;
    const char* last;
    const char* full;
  } cases[] = {
      {"", "B", "C", "B C"},         {"A", "B", "", "A B"},  {"", "", "", ""},
      {"Ann", "", "Lee", "Ann Lee"}, {"", "", "Lee", "Lee"}, {"A", "", "", "A"},
      {"A", "B", "C", "A B C"},
  };
  // Empty parts are left out, so no leading, trailing or double blank appears.
  for (const auto& c : cases) EXPECT_EQ(join_full_name(c.first, c.middle, c.last), c.full);
}

}  // namespace
}  // namespace orvel::status
