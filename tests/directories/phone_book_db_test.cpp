// The speed bins kept in step with the ZEX: the download and upload after
// log-on, bin by bin, each request going out when the previous answer is
// in; their time-outs and failure endings; what a report of the ZEX does to
// the local table; and what opening the window is told.

#include <gtest/gtest.h>

#include "sync_rig.h"

namespace orvel::directories::testing {
namespace {

using Strings = std::vector<std::string>;

class PhoneBookDBTest : public SyncRig {};

TEST_F(PhoneBookDBTest, DownloadAsksEachBinOnlyAfterThePreviousAnswer) {
  add(205, "999");  // beyond the range: trimmed
  db_.set_range(200, 202);
  db_.trim_to_range();
  EXPECT_EQ(count(), 0);

  db_.start_download();
  EXPECT_TRUE(db_.busy());
  EXPECT_EQ(sent(), Strings{"REQ 200"});
  clock_.advance(400);  // nothing more until the answer
  EXPECT_EQ(sent(), Strings{"REQ 200"});
  db_.speed_bin(rep(200, "0123", "HOTEL", 1, 4));
  EXPECT_EQ(sent(), (Strings{"REQ 200", "REQ 201"}));
  db_.speed_bin(empty(201));
  EXPECT_EQ(sent(), (Strings{"REQ 200", "REQ 201", "REQ 202"}));
  db_.speed_bin(rep(202, "55", "", 2, 7));
  EXPECT_EQ(sent().size(), 3u);  // the last answer ends it
  EXPECT_FALSE(db_.busy());
  EXPECT_TRUE(db_.initialised());
  EXPECT_EQ(db_.mode(), CPhoneBookDB::Mode::kIdle);
  EXPECT_EQ(db_.opening(), CPhoneBookDB::Opening::kOpen);
  clock_.advance(10000);
  EXPECT_EQ(sent().size(), 3u);

  EXPECT_EQ(records(200), (std::vector<SpeedBinRecord>{{records(200).at(0).internal_index, 200,
                                                        "HOTEL", "0123", "Line", 4, ""}}));
  EXPECT_TRUE(records(201).empty());
  EXPECT_EQ(records(202).at(0).co_type, "Group");
  EXPECT_EQ(events_.log, (Strings{"range 200-202", "progress #:pb_now_processing_bin_no 200 @200",
                                  "progress #:pb_now_processing_bin_no 201 @201",
                                  "progress #:pb_now_processing_bin_no 202 @202", "in step"}));
  EXPECT_TRUE(notices_.boxes.empty());  // a download's reports are not told
}

TEST_F(PhoneBookDBTest, SilentDownloadAsksFourTimesAndFailsAt3500) {
  db_.set_range(200, 999);
  db_.start_download();
  const std::pair<int, std::size_t> steps[] = {{499, 1}, {1, 2}, {999, 2}, {1, 3}, {1000, 4}};
  for (const auto& [ms, requests] : steps) {
    clock_.advance(ms);
    EXPECT_EQ(sent().size(), requests) << clock_.now_ms();
  }
  EXPECT_EQ(sent(), (Strings{"REQ 200", "REQ 200", "REQ 200", "REQ 200"}));
  EXPECT_TRUE(db_.busy());
  clock_.advance(999);
  EXPECT_TRUE(db_.busy());
  clock_.advance(1);  // 3500 ms
  EXPECT_FALSE(db_.busy());
  EXPECT_TRUE(db_.download_failed());
  EXPECT_FALSE(db_.upload_failed());
  EXPECT_FALSE(db_.initialised());
  ASSERT_EQ(notices_.boxes.size(), 1u);
  EXPECT_EQ(notices_.boxes[0].text, "#:pb_db_init_failed");
  EXPECT_EQ(notices_.boxes[0].caption, "");
  EXPECT_EQ(events_.log.back(), "failed");
  EXPECT_EQ(events_.log[events_.log.size() - 2], "progress #:pb_db_init_failed @200");

  // A late answer is stored as any report but starts nothing again.
  db_.speed_bin(rep(200, "1"));
  clock_.advance(5000);
  EXPECT_EQ(sent().size(), 4u);
  EXPECT_EQ(records(200).size(), 1u);
}

TEST_F(PhoneBookDBTest, AnotherBinsReportDuringADownloadIsStoredAndRestartsTheWait) {
  db_.set_range(200, 201);
  db_.start_download();
  clock_.advance(300);
  db_.speed_bin(rep(500, "77"));  // changed at a keyset meanwhile
  EXPECT_EQ(records(500).size(), 1u);
  EXPECT_EQ(sent(), Strings{"REQ 200"});
  clock_.advance(499);  // the wait started again with the report
  EXPECT_EQ(sent(), Strings{"REQ 200"});
  clock_.advance(1);
  EXPECT_EQ(sent(), (Strings{"REQ 200", "REQ 200"}));
  db_.speed_bin(empty(200));
  EXPECT_EQ(sent().back(), "REQ 201");
  db_.speed_bin(rep(999, "1"));  // a foreign report while the last bin is awaited
  EXPECT_TRUE(db_.busy());
  db_.speed_bin(empty(201));
  EXPECT_TRUE(db_.initialised());
}

TEST_F(PhoneBookDBTest, ReportsAddEditAndDeleteRecordsAndKeepTheMemoOnlyForTheSameNumber) {
  add(300, "111", "ring after 5");
  add(301, "222", "keep me");
  add(302, "333", "a");
  add(302, "333", "b");  // the file allows two records of one bin
  db_.store_report(rep(300, "112", "NEW"));
  db_.store_report(rep(301, "222", "RENAMED", 1, 0));
  db_.store_report(empty(302));
  db_.store_report(empty(303));  // empty and unknown: nothing added
  db_.store_report(rep(304, "9", "ADDED", 2, 12));

  EXPECT_EQ(records(300).at(0).memo, "");
  EXPECT_EQ(records(300).at(0).number, "112");
  EXPECT_EQ(records(300).at(0).name, "NEW");
  EXPECT_EQ(records(301).at(0).memo, "keep me");
  EXPECT_EQ(records(301).at(0).co_type, "Line");
  EXPECT_TRUE(records(302).empty());
  EXPECT_TRUE(records(303).empty());
  const SpeedBinRecord added = records(304).at(0);
  EXPECT_EQ(added.co_type, "Group");
  EXPECT_EQ(added.co_no, 12);
  EXPECT_EQ(count(), 3);
}

TEST_F(PhoneBookDBTest, AReportTheFileRefusesIsToldOnceADownload) {
  const std::string too_long(17, 'N');  // Name holds 16
  db_.store_report(rep(300, "1", too_long));
  ASSERT_EQ(notices_.boxes.size(), 1u);
  EXPECT_EQ(notices_.boxes[0].text, "#:pbe_pb_db_edit_failed");
  EXPECT_EQ(notices_.boxes[0].caption, "#:database_error");
  EXPECT_TRUE(records(300).empty());

  db_.set_range(200, 202);
  db_.start_download();
  for (int bin : {200, 201, 202}) db_.speed_bin(rep(bin, "1", too_long));
  EXPECT_TRUE(db_.initialised());
  EXPECT_EQ(notices_.boxes.size(), 2u);  // one box for the download, at its end
  EXPECT_EQ(count(), 0);
}

TEST_F(PhoneBookDBTest, AKeysetsChangeIsToldOnlyWithTheWindowOpenAndNumbered) {
  db_.store_report(rep(250, "1"));  // window closed: stored silently
  EXPECT_TRUE(notices_.boxes.empty());
  EXPECT_EQ(records(250).size(), 1u);
  const int changes = events_.changes;

  db_.set_window_open(true);
  db_.store_report(rep(251, "0123", "HOTEL", 1, 1));
  db_.store_report(rep(252, "4", "", 2, 7));
  db_.store_report(empty(250));
  ASSERT_EQ(notices_.boxes.size(), 3u);
  EXPECT_EQ(notices_.boxes[0].text,
            "#:speed_bin_input_by_keyset (#:message_no 1)\n\n#:pb_bin_no [251]    "
            "#:pb_name [HOTEL]    #:pb_phone_no [0123]    #:pb_co_type [Line]    #:pb_co_no [2]");
  EXPECT_EQ(notices_.boxes[1].text.substr(0, 46),
            "#:speed_bin_input_by_keyset (#:message_no 2)\n\n");
  EXPECT_NE(notices_.boxes[1].text.find("#:pb_co_type [Group]    #:pb_co_no [7]"),
            std::string::npos);
  EXPECT_NE(notices_.boxes[2].text.find("#:pb_co_type [None]    #:pb_co_no []"), std::string::npos);
  EXPECT_EQ(notices_.boxes[0].caption, "");
  EXPECT_EQ(notices_.boxes[0].style, platform::kDeferredBox);
  EXPECT_EQ(events_.changes, changes + 3);  // the open list reads them again
  EXPECT_EQ(db_.reports_shown(), 3);
}

TEST_F(PhoneBookDBTest, UploadWritesEachBinAfterThePreviousAnswer) {
  add(200, "0123", "", "AB", "Line", 0);
  add(202, "p5*", "", "", "Group", 3);
  db_.set_range(200, 202);
  db_.start_upload();
  EXPECT_EQ(sent(), Strings{"WRITE 200 k1 n0 '0123' 'AB'"});
  clock_.advance(400);
  db_.speed_bin(rep(200, "0123", "AB", 1, 0));
  EXPECT_EQ(sent().back(), "WRITE 201 k0 n255 '' ''");
  db_.speed_bin(rep(700, "5"));  // a keyset's change meanwhile: told, no step
  EXPECT_EQ(sent().size(), 2u);
  EXPECT_EQ(records(700).size(), 1u);
  db_.speed_bin(empty(201));
  EXPECT_EQ(sent().back(), "WRITE 202 k2 n3 'P5*' ''");
  db_.speed_bin(rep(202, "P5*", "", 2, 3));
  EXPECT_EQ(sent().size(), 3u);
  EXPECT_TRUE(db_.initialised());
  EXPECT_FALSE(db_.busy());
  EXPECT_EQ(events_.log.back(), "in step");
}

// An upload into a ZEX that never answers must not end as "in step": after
// the fourth silent wait on one bin it fails, as the download does.
TEST_F(PhoneBookDBTest, UploadIntoASilentZexFailsAfterFourWritesOfTheFirstBin) {
  add(200, "1");
  db_.set_range(200, 999);
  db_.start_upload();
  clock_.advance(500 + 1000 + 1000);
  EXPECT_EQ(sent(), Strings(4, "WRITE 200 k0 n0 '1' ''"));
  EXPECT_TRUE(db_.busy());
  clock_.advance(1000);
  EXPECT_FALSE(db_.busy());
  EXPECT_FALSE(db_.initialised());
  EXPECT_TRUE(db_.upload_failed());
  EXPECT_FALSE(db_.download_failed());
  ASSERT_EQ(notices_.boxes.size(), 1u);
  EXPECT_EQ(notices_.boxes[0].text, "#:zex_speed_bin_init_failed");
  EXPECT_EQ(events_.log.back(), "failed");
  EXPECT_EQ(db_.previous_init_status(), "Upload Failure");
  clock_.advance(10000);
  EXPECT_EQ(sent().size(), 4u);

  // One answer in between starts the count again for the next bin.
  forget_sent();
  db_.start_upload();
  clock_.advance(2500);
  db_.speed_bin(rep(200, "1"));
  EXPECT_EQ(sent().back(), "WRITE 201 k0 n255 '' ''");
  clock_.advance(3499);
  EXPECT_TRUE(db_.busy());
}

TEST_F(PhoneBookDBTest, OpeningTheWindowFollowsTheStateOfTheSynchronisation) {
  using O = CPhoneBookDB::Opening;
  EXPECT_EQ(db_.opening(), O::kWarnThenOpen);  // not in step after start-up
  db_.set_range(200, 200);
  db_.start_download();
  EXPECT_EQ(db_.opening(), O::kStillInitialising);
  clock_.advance(3500);
  EXPECT_EQ(db_.opening(), O::kWarnThenOpen);
  EXPECT_EQ(db_.previous_init_status(), "Download Failure");

  db_.skip();
  EXPECT_EQ(db_.opening(), O::kOfferReinit);
  EXPECT_EQ(db_.previous_init_status(), "Cancel Initialization");
  db_.clear_failed_flags();
  EXPECT_EQ(db_.opening(), O::kOpen);

  // Log-off: no longer in step, whatever was going on.
  db_.start_download();
  db_.reset();
  EXPECT_FALSE(db_.busy());
  EXPECT_FALSE(db_.initialised());
  EXPECT_EQ(db_.mode(), CPhoneBookDB::Mode::kIdle);
  const auto before = sent().size();
  clock_.advance(5000);
  EXPECT_EQ(sent().size(), before);
}

TEST_F(PhoneBookDBTest, WithoutItsFileTheSynchronisationStillTalksToTheZex) {
  db_.attach(nullptr);
  db_.set_range(200, 201);
  db_.trim_to_range();
  db_.start_download();
  db_.speed_bin(rep(200, "1"));
  db_.speed_bin(rep(201, "2"));
  EXPECT_TRUE(db_.initialised());
  EXPECT_TRUE(notices_.boxes.empty());
  // An upload would send every bin as empty: it ends at once as failed.
  db_.start_upload();
  EXPECT_EQ(sent().size(), 2u);
  EXPECT_TRUE(db_.upload_failed());
}

}  // namespace
}  // namespace orvel::directories::testing
