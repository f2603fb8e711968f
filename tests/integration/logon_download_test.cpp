// The whole console core on a real line: orvel-monitor logs on to zexsim over
// a pseudo-terminal, downloads a system of 200 stations and 64 CO lines, and
// leaves in the database files exactly what the simulator was configured
// with.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/sqlite/database.h"
#include "platform/sqlite/recordset.h"
#include "status/station_database.h"
#include "status/trunk_database.h"
#include "support/child_process.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ChildProcess;

constexpr int kStations = 200;
constexpr int kLines = 64;
const char* const kCoNames[] = {"CITY", "LOCAL", "MOBILE", "ISDN"};

// Zero-padded to three digits: port 7 gives "ROOM 007". The same function fills the simulator's
// config and checks the database.
std::string station_name(int port) {
  char b[16];
  std::snprintf(b, sizeof b, "ROOM %03d", port);
  return b;
}
int co_name_number(int line) { return 1 + line % 4; }  // line from 1

class LogonDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name includes the process id, and any leftover from an earlier run is removed
    // first.
    dir_ = fs::temp_directory_path() / ("orvel_logon_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Points the monitor's configuration at the temporary folder and its language data at the
    // source tree.
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    setenv("ORVEL_DATA_DIR", ORVEL_SOURCE_DIR "/lang", 1);
    std::ofstream cfg(dir_ / "zex.cfg");
    cfg << "stations = " << kStations << "\ncos = " << kLines << "\nown = 0\n"
        << "co_names = CITY, LOCAL, MOBILE, ISDN\ntrunk_base = 801 " << kLines << " 901 " << kLines
        << "\n";
    for (int i = 0; i < kStations; ++i) {
      cfg << "station." << i << " = " << 200 + i << ", " << station_name(i) << "\n";
    }
    for (int l = 1; l <= kLines; ++l) cfg << "co." << l << " = " << co_name_number(l) << "\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(LogonDownloadTest, TheDatabasesHoldExactlyWhatTheZexReported) {
  const std::string link = (dir_ / "zex").string();
  ChildProcess zex(
      {ZEXSIM, "--link", link, "--config", (dir_ / "zex.cfg").string(), "--no-stdin", "--quiet"});
  // Polls for up to 2 s (200 × 10 ms) until the simulator has published its link.
  for (int i = 0; i < 200 && !fs::exists(link); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(fs::exists(link)) << zex.output();

  ChildProcess monitor(
      {ORVEL_MONITOR, "--port", link, "--logon", "--db", (dir_ / "Database").string()});
  ASSERT_TRUE(monitor.wait_for("]All system info received", 60s)) << monitor.output();
  // SIGTERM must end the monitor with exit code 0, after a log-off exchange that shows in its
  // output.
  monitor.signal(SIGTERM);
  EXPECT_EQ(monitor.wait_exit(), 0) << monitor.output();
  EXPECT_TRUE(monitor.output().find("]LOG_OFF_REQ") != std::string::npos);
  EXPECT_TRUE(monitor.output().find("]LOG_OFF_ACK") != std::string::npos);

  std::string error;
  // kExisting: the files must already be there, created by the monitor's download.
  auto ext =
      platform::sqlite::Database::open((dir_ / "Database" / "ExtDB.mdb").string(),
                                       platform::sqlite::Database::OpenMode::kExisting, error);
  ASSERT_TRUE(ext) << error;
  status::CExtSet stations(*ext);
  // Sorted by Port so that record i matches port i in the loop; the same holds for LineNo below.
  stations.set_sort({{"Port"}});
  ASSERT_TRUE(stations.open());
  ASSERT_EQ(stations.record_count(), static_cast<std::size_t>(kStations));
  for (int i = 0; i < kStations; ++i, stations.move_next()) {
    EXPECT_EQ(stations.integer("Port"), i);
    EXPECT_EQ(stations.integer("StaNumber"), 200 + i);
    EXPECT_EQ(stations.text("StaName"), station_name(i));
  }

  auto trk =
      platform::sqlite::Database::open((dir_ / "Database" / "TrkDB.mdb").string(),
                                       platform::sqlite::Database::OpenMode::kExisting, error);
  ASSERT_TRUE(trk) << error;
  status::CTrkSet lines(*trk);
  lines.set_sort({{"LineNo"}});
  ASSERT_TRUE(lines.open());
  ASSERT_EQ(lines.record_count(), static_cast<std::size_t>(kLines));
  for (int l = 1; l <= kLines; ++l, lines.move_next()) {
    EXPECT_EQ(lines.integer("LineNo"), l);
    EXPECT_EQ(lines.text("TrkName"), kCoNames[co_name_number(l) - 1]) << "line " << l;
    EXPECT_EQ(lines.text("AccessCode"), std::to_string(800 + l));
    EXPECT_EQ(lines.text("RetrieveCode"), std::to_string(900 + l));
  }
}

}  // namespace
}  // namespace orvel
