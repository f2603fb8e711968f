/*
 * Tests TrunkTable as it takes in trunk messages and keeps its CO name list, observers,
 * information requests, base-number codes and database rows. Each test builds a rig whose sender,
 * notifier, queue, progress and trace keep what the table does; payloads go in through rig.feed,
 * whose result starts with the length the table gives for the message. Tests that touch the file
 * attach a TrunkDatabase in a temporary folder and read it back with CTrkSet over that database's
 * own connection.
 */
#include "status/trunk_table.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "status/status_rig.h"
#include "status/trunk_database.h"

namespace orvel::status {
namespace {

using testing::Bytes;
using testing::Notice;
using testing::Rig;
using testing::TempFolder;

std::string describe(const TrunkTable& t) {
  const TrunkStatus& r = *t.record(1);
  char s[200];
  std::snprintf(s, sizeof s, "asc=%d/%d zex=%02X cid=%s bin=%d st=%02X info=%d names=%s,%s",
                r.asc_kind(), r.asc_value(), r.zex_state(), r.caller_id().c_str(),
                r.co_name_number(), r.state(), r.info_received(), t.co_name_of_number(1).c_str(),
                t.co_name_of_number(2).c_str());
  return s;
}

// The summary of a table nothing has changed; cases that must have no effect compare against it.
constexpr const char* kUntouched = "asc=0/0 zex=00 cid= bin=0 st=01 info=0 names=,";

// Each case gives a payload, the length the table must report, its one trace line or none, and the
// summary afterwards; "short" cases cut the payload and expect no trace and no effect while the
// length is still reported.
TEST(TrunkTable, EveryMessageLengthTraceAndEffect) {
  const struct {
    const char* what;
    Bytes payload;
    std::uint16_t length;
    const char* trace;
    const char* line1;
  } cases[] = {
      {"TRKI_Asc",
       {0x04, 0x01, 1, 0x01, 12},
       5,
       "TRKI_Asc:1,01.012,",
       "asc=1/12 zex=00 cid= bin=0 st=01 info=0 names=,"},
      {"TRKI_Asc short", {0x04, 0x01, 1}, 5, nullptr, kUntouched},
      {"TRKI_ZexState",
       {0x04, 0x02, 1, 0x3C},
       4,
       "TRKI_ZexState:1,3C.",
       "asc=0/0 zex=3C cid= bin=0 st=01 info=0 names=,"},
      {"TRKI_CallerID",
       {0x04, 0x03, 4, 1, 0x12, 0x3A, 0xB0},
       7,
       "TRKI_CallerId:1,1230*",
       "asc=0/0 zex=00 cid=1230* bin=0 st=01 info=0 names=,"},
      {"TRKI_CallerID to the message end",
       {0x04, 0x03, 2, 1, 0x98},
       5,
       "TRKI_CallerId:1,98",
       "asc=0/0 zex=00 cid=98 bin=0 st=01 info=0 names=,"},
      {"TRKI_CallerID beyond the lines",
       {0x04, 0x03, 2, 3, 0x98},
       5,
       "TRKI_CallerId:3,98",
       kUntouched},
      {"TRKI_CallerID cut before its count: its least length",
       {0x04, 0x03},
       4,
       nullptr,
       kUntouched},
      {"TRKI_Coname",
       {0x04, 0x04, 6, 1, 'C', 'I', 'T', 'Y', 0},
       9,
       "TRKI_CoName:1,CITY",
       "asc=0/0 zex=00 cid= bin=0 st=01 info=0 names=,CITY"},
      {"TRKI_Coname beyond the list",
       {0x04, 0x04, 3, 2, 'X', 'Y'},
       6,
       "TRKI_CoName:2,XY",
       kUntouched},
      {"TRKI_Coname short", {0x04, 0x04, 6, 1, 'C'}, 9, nullptr, kUntouched},
      {"TRKI_Conamebin",
       {0x04, 0x05, 1, 0x02},
       4,
       "TRKI_CoNameBin:1,02.",
       "asc=0/0 zex=00 cid= bin=2 st=01 info=1 names=,"},
      {"TRKI_Conamebin short", {0x04, 0x05, 1}, 4, nullptr, kUntouched},
      {"states",
       {0x84, 4, 1, 0x80, 7, 0x11},
       6,
       nullptr,
       "asc=0/0 zex=00 cid= bin=0 st=80 info=0 names=,"},
      {"states cut before the count: the count and itself", {0x84}, 2, nullptr, kUntouched},
      {"unknown code", {0x04, 0x06, 0, 0}, 0xFFFF, nullptr, kUntouched},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.trunks.resize(3);
    rig.trunks.resize_co_names(2);
    EXPECT_EQ(rig.feed(rig.trunks, c.payload).front(), c.length) << c.what;
    EXPECT_EQ(rig.received_lines(),
              c.trace ? std::vector<std::string>{c.trace} : std::vector<std::string>{})
        << c.what;
    EXPECT_EQ(describe(rig.trunks), c.line1) << c.what;
  }
}

TEST(TrunkTable, CoNamesAreFetchedOneByOne) {
  Rig rig;
  rig.trunks.resize_co_names(3);
  // Names are numbered from 1 over positions 0 to 2, so 0 and 4 fall outside and give an empty
  // string.
  EXPECT_EQ(rig.trunks.co_name_of_number(0), "");
  EXPECT_EQ(rig.trunks.co_name_of_number(1), "") << "not received yet";
  EXPECT_EQ(rig.trunks.co_name_of_number(4), "");
  EXPECT_FALSE(rig.trunks.all_co_names_received());

  std::vector<int> asked;
  // Each call sends one request, for the positions in order, and is false once every name is in;
  // the answer is fed back before the next call so that position counts as received.
  while (rig.trunks.request_next_co_name()) {
    ASSERT_EQ(rig.sender.packets.size(), 1u);
    const Bytes p = rig.sender.packets[0];
    rig.sender.packets.clear();
    EXPECT_EQ((p[0] << 8 | p[1]), 0x0404);
    asked.push_back(p[2]);
    const std::uint8_t pos = p[2];
    rig.feed(rig.trunks, {0x04, 0x04, 3, pos, static_cast<std::uint8_t>('A' + pos), 'Z'});
    // Stops the loop if the table never stops asking.
    ASSERT_LT(asked.size(), 5u);
  }
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 2}));
  // One progress value per position, 100 × position / 3 cut to a whole number: 0, 33 and 66.
  EXPECT_EQ(rig.progress.conames, (std::vector<int>{0, 33, 66}));
  EXPECT_TRUE(rig.trunks.all_co_names_received());
  // Number 2 is position 1, filled with 'A' + 1, so its name is "BZ".
  EXPECT_EQ(rig.trunks.co_name_of_number(2), "BZ");

  // Resizing the list starts over: earlier names are dropped, not kept.
  rig.trunks.resize_co_names(2);
  EXPECT_EQ(rig.trunks.co_name_of_number(2), "") << "a new list starts unreceived";
}

TEST(TrunkTable, ConamebinWritesTheLinesNameAndReportsProgress) {
  TempFolder folder;
  Rig rig;
  TrunkDatabase db(folder.str(), rig.clock, rig.notifier, &testing::bracket_key);
  rig.trunks.set_database(&db);
  rig.trunks.resize(4);
  rig.trunks.resize_co_names(2);
  rig.trunks.set_co_name(1, "HEAD OFFICE");
  rig.feed(rig.trunks, {0x04, 0x05, 3, 2, 0x04, 0x05, 0, 1});

  EXPECT_EQ(rig.progress.trunks, (std::vector<int>{75, 0}));
  EXPECT_TRUE(rig.trunks.record(3)->info_received());
  // The lines' names changed; the CO name list itself is no record.
  EXPECT_EQ(rig.trunk_hints.hints, (std::vector<std::uint32_t>{0x00038001, 0x00008001}));
  CTrkSet rs(*db.database());
  rs.set_sort({{"LineNo"}});
  ASSERT_TRUE(rs.open());
  ASSERT_EQ(rs.record_count(), 2u);
  EXPECT_EQ(rs.integer("LineNo"), 1);
  EXPECT_EQ(rs.text("TrkName"), "") << "name number 1 not received yet";
  rs.move_next();
  EXPECT_EQ(rs.integer("LineNo"), 4);
  EXPECT_EQ(rs.text("TrkName"), "HEAD OFFICE");
}

// Several windows watch one table at once; each is told every change, with
// what changed, in order, and one that leaves while told is told no more.
TEST(TrunkTable, EveryObserverIsToldEveryChange) {
  using What = TableChange::What;
  constexpr auto kTrunks = TableChange::Table::kTrunks;
  Rig rig;
  testing::Hints second;
  // Removes itself while it is being told of a change, so the table must cope with its observer
  // list changing during a notification.
  struct Leaver : TableObserver {
    TrunkTable* table = nullptr;
    int told = 0;
    void table_changed(const TableChange&) override {
      ++told;
      table->remove_observer(this);
    }
  } leaver;
  leaver.table = &rig.trunks;
  rig.trunks.add_observer(&leaver);
  rig.trunks.add_observer(&second);
  rig.trunks.add_observer(&second);  // twice: told once

  // The resize is reported as kRebuilt for every line, with index -1.
  rig.trunks.resize(3);
  rig.trunks.report_state(1, 0x80);
  rig.trunks.report_state(1, 0x11);                                     // on hold
  rig.feed(rig.trunks, {0x04, 0x03, 2, 1, 0x12, 0x04, 0x01, 1, 1, 2});  // caller, ASC
  rig.trunks.report_state(1, 0x10);                                     // off hold
  // Port 7 lies beyond the three lines, so nothing is reported.
  rig.trunks.report_state(7, 0x11);                                     // nobody
  rig.trunks.request_details(2);

  const std::vector<TableChange> expected = {
      {kTrunks, What::kRebuilt, -1},    {kTrunks, What::kState, 1},
      {kTrunks, What::kState, 1, true}, {kTrunks, What::kDetails, 1},
      {kTrunks, What::kDetails, 1},     {kTrunks, What::kState, 1, false, true},
      {kTrunks, What::kDetails, 2},
  };
  EXPECT_EQ(second.changes, expected);
  // The rig's own observer gets the same list, so the duplicate add made no difference and the
  // leaver's removal made the table skip no one.
  EXPECT_EQ(rig.trunk_hints.changes, expected);
  EXPECT_EQ(leaver.told, 1);
  EXPECT_EQ(rig.trunks.record(1)->caller_id(), "12");
}

TEST(TrunkTable, MissingInformationIsAskedForTwentyAtATime) {
  Rig rig;
  rig.trunks.resize(45);
  std::vector<int> batches;
  int next = 0;
  // Each call sends one packet of up to twenty 3-byte requests and returns how many it queued;
  // answers are fed back at once so those lines count as received.
  for (int queued; (queued = rig.trunks.request_missing_information()) > 0;) {
    batches.push_back(queued);
    ASSERT_EQ(rig.sender.packets.size(), 1u);
    const Bytes p = rig.sender.packets[0];
    rig.sender.packets.clear();
    ASSERT_EQ(p.size(), 3u * queued);
    for (std::size_t i = 0; i < p.size(); i += 3) {
      EXPECT_EQ((p[i] << 8 | p[i + 1]), 0x0405);
      EXPECT_EQ(p[i + 2], next++);
      rig.feed(rig.trunks, {0x04, 0x05, p[i + 2], 0});
    }
    ASSERT_LT(batches.size(), 5u);
  }
  // 45 lines are asked for in batches of 20, 20 and 5.
  EXPECT_EQ(batches, (std::vector<int>{20, 20, 5}));
  EXPECT_TRUE(rig.trunks.all_information_received());
}

TEST(TrunkTable, BaseNumbersGiveCodesAndDatabaseFields) {
  TempFolder folder;
  Rig rig;
  TrunkDatabase db(folder.str(), rig.clock, rig.notifier, &testing::bracket_key);
  rig.trunks.set_database(&db);
  rig.trunks.resize(5);
  // The arguments come in pairs, a base and a count for the access codes and then for the retrieve
  // codes; the table holds five lines.
  rig.trunks.apply_base_numbers(0x01AA, 3, 0x0998, 5);

  const char* access[] = {"100", "101", "102", "", ""};
  const char* retrieve[] = {"998", "999", "", "", ""};  // 1000 does not fit three digits
  CTrkSet rs(*db.database());
  rs.set_sort({{"LineNo"}});
  ASSERT_TRUE(rs.open());
  ASSERT_EQ(rs.record_count(), 5u);
  // Table records and file rows are checked side by side: record i is LineNo i + 1.
  for (int i = 0; i < 5; ++i, rs.move_next()) {
    EXPECT_EQ(rig.trunks.record(i)->access_code().text(), access[i]) << i;
    EXPECT_EQ(rig.trunks.record(i)->retrieve_code().text(), retrieve[i]) << i;
    EXPECT_EQ(rs.integer("LineNo"), i + 1);
    EXPECT_EQ(rs.text("AccessCode"), access[i]);
    EXPECT_EQ(rs.text("RetrieveCode"), retrieve[i]);
  }
  // Record 3 has no access code and shows "...." for it; the line number is shown as 04.
  EXPECT_EQ(join_lines(information_lines(*rig.trunks.record(3), rig.trunks.text_context()), "\r\n")
                .substr(0, 40),
            "[line_no_DLO]04\r\n[acs_code_DLO]....\r\n[re");

  // A second answer replaces the codes; a shorter count clears the rest.
  rig.trunks.apply_base_numbers(0x08AA, 1, 0x0999, 0);
  // The new counts cover one access code and no retrieve code, so every other code is cleared.
  EXPECT_EQ(rig.trunks.record(0)->access_code().text(), "800");
  EXPECT_EQ(rig.trunks.record(1)->access_code().text(), "");
  EXPECT_EQ(rig.trunks.record(0)->retrieve_code().text(), "");
}

TEST(TrunkTable, StateReportsDriveTheQueue) {
  Rig rig;
  rig.trunks.resize(3);
  // Only changes into and out of hold give notices: three packets give four, in the order the
  // lines change.
  rig.feed(rig.trunks, {0x84, 6, 0, 0x80, 1, 0x80, 2, 0x11});
  rig.feed(rig.trunks, {0x84, 4, 2, 0x81, 0, 0x11});
  rig.feed(rig.trunks, {0x84, 4, 2, 0x80, 0, 0x80});
  EXPECT_EQ(rig.queue.notices, (std::vector<Notice>{{kQltnTrkHold, 2, true},
                                                    {kQltnTrkHold, 0, true},
                                                    {kQltnTrkHold, 2, false},
                                                    {kQltnTrkHold, 0, false}}));
}

TEST(TrunkTable, WithoutDatabaseOneBoxPerDownload) {
  Rig rig;
  rig.trunks.resize(3);
  // With no database attached, the writes fail once for the download: one box although three lines
  // got codes, and the table still keeps its own codes.
  rig.trunks.apply_base_numbers(0x01AA, 3, 0x02AA, 3);
  ASSERT_EQ(rig.notifier.boxes.size(), 1u);
  EXPECT_EQ(rig.notifier.boxes[0].text, "Cannot Open CO Database.");
  EXPECT_EQ(rig.trunks.record(2)->access_code().text(), "102");
}

TEST(TrunkTable, UpdateDatabaseRemovesLinesBeyondTheTable) {
  TempFolder folder;
  Rig rig;
  TrunkDatabase db(folder.str(), rig.clock, rig.notifier, &testing::bracket_key);
  rig.trunks.set_database(&db);
  rig.trunks.resize(5);
  rig.trunks.apply_base_numbers(0x01AA, 5, 0, 0);
  rig.trunks.resize(3);
  rig.trunks.update_database();
  EXPECT_FALSE(db.file().batch_open());
  CTrkSet rs(*db.database());
  // Sorted in descending order, so the cursor opens on the highest line left, 3.
  rs.set_sort({{"LineNo", true}});
  ASSERT_TRUE(rs.open());
  EXPECT_EQ(rs.record_count(), 3u);
  EXPECT_EQ(rs.integer("LineNo"), 3);
}

}  // namespace
}  // namespace orvel::status
