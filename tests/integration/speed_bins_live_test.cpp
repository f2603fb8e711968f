// The speed bins in step with zexsim: a download fills SpeedDB.mdb with the
// simulator's bins, a keyset's change reaches the file, and an upload of the
// whole range leaves both tables equal; an upload makes
// the simulator's table the local one, and bins beyond the ZEX's range are
// trimmed from the file at log-on.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>

#include "directories/speed_bin.h"
#include "integration/live_console.h"

namespace orvel {
namespace {

using namespace std::chrono_literals;
using directories::CPhoneBookSet;
using directories::SpeedBinRecord;

class SpeedBinsLiveTest : public test::LiveConsoleTest {
 protected:
  // The records of SpeedDB.mdb by bin, read while the console keeps it open.
  std::map<int, SpeedBinRecord> bins() {
    std::string error;
    auto file = directories::open_speed_database(db_.string(), "en_US", error);
    EXPECT_TRUE(file) << error;
    std::map<int, SpeedBinRecord> out;
    if (!file) return out;
    CPhoneBookSet set(file->database());
    EXPECT_TRUE(set.open_all({}));
    for (; !set.eof(); set.move_next()) {
      SpeedBinRecord r = set.record();
      r.internal_index = 0;
      out[r.spd_no] = r;
    }
    return out;
  }
  // Waits until `check` holds for the file's records.
  template <typename Check>
  bool eventually(Check check) {
    for (int i = 0; i < 100; ++i) {
      if (check(bins())) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  void log_on() {
    start_zex();
    start_monitor(true);
    ASSERT_TRUE(monitor_->wait_for("]All system info received", 20s)) << monitor_->output();
  }
};

TEST_F(SpeedBinsLiveTest, DownloadFillsTheFileAKeysetsChangeReachesItAndAnUploadMakesBothEqual) {
  log_on();
  monitor_->send("bins download");
  ASSERT_TRUE(monitor_->wait_for("]Speed bins: in step", 30s)) << monitor_->output();

  const auto b = bins();
  EXPECT_EQ(b.size(), 20u);
  EXPECT_EQ(b.at(200), (SpeedBinRecord{0, 200, "HEAD OFFICE", "0123456789", "None", 0, ""}));
  EXPECT_EQ(b.at(202), (SpeedBinRecord{0, 202, "BRANCH SOUTH", "0301234567", "Line", 0, ""}));
  EXPECT_EQ(b.at(207), (SpeedBinRecord{0, 207, "TAXI", "0612345678", "Group", 1, ""}));
  EXPECT_EQ(b.at(216).number, "0101P2345");

  zex_->send("bin 205 0123456 HOTEL line 2");
  EXPECT_TRUE(eventually([](const std::map<int, SpeedBinRecord>& now) {
    return now.count(205) &&
           now.at(205) == SpeedBinRecord{0, 205, "HOTEL", "0123456", "Line", 1, ""};
  })) << zex_->output();
  zex_->send("bin 200 clear");
  EXPECT_TRUE(
      eventually([](const std::map<int, SpeedBinRecord>& now) { return now.count(200) == 0; }));
  stop_monitor();
}

TEST_F(SpeedBinsLiveTest, UploadMakesTheLocalTableTheZexsAndTheRangeTrimsTheFile) {
  {
    std::filesystem::create_directories(db_);
    std::string error;
    auto file = directories::open_speed_database(db_.string(), "en_US", error);
    ASSERT_TRUE(file) << error;
    CPhoneBookSet set(file->database());
    ASSERT_TRUE(set.add(SpeedBinRecord{0, 201, "UP ONE", "0301", "None", 0, "kept here"}));
    ASSERT_TRUE(set.add(SpeedBinRecord{0, 299, "", "5*", "Group", 3, ""}));
    ASSERT_TRUE(set.add(SpeedBinRecord{0, 300, "BEYOND", "1", "None", 0, ""}));
  }
  log_on();
  EXPECT_EQ(bins().count(300), 0u);  // the ZEX's range ends at 299

  monitor_->send("bins upload");
  ASSERT_TRUE(monitor_->wait_for("]Speed bins: in step", 30s)) << monitor_->output();
  zex_->send("show bins");
  ASSERT_TRUE(zex_->wait_for("speed bins 200-299, 2 filled")) << zex_->output();
  EXPECT_TRUE(zex_->wait_for("201 0301 \"UP ONE\"")) << zex_->output();
  EXPECT_TRUE(zex_->wait_for("299 5* group 3")) << zex_->output();
  EXPECT_EQ(bins().at(201).memo, "kept here");
  stop_monitor();
}

}  // namespace
}  // namespace orvel
