// The console on a bad line, end to end: orvel-monitor logs on to zexsim over
// a real pseudo-terminal while the simulator spoils the line (noise, frames
// cut halfway, silence, a log-off from the ZEX, the line gone) or another
// program holds the database files. Whatever happens, the console neither
// crashes nor hangs, ends in a state it says (the download complete, or a
// message), and logs on and downloads again in the same process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "integration/live_console.h"
#include "support/child_process.h"
#include "texts/text_table.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::milliseconds;
using test::Program;

using test::kCoNames;
using test::LiveConsoleTest;
using test::station_name;
using test::text_of;

// The simulator and the monitor on one line, as the fixture starts them.
class FaultTest : public LiveConsoleTest {};

// 1 % of the bytes the ZEX sends are hit, through the whole download: frames
// fail their check or lose their start, the length of another grows, and the
// download goes on by its repeats. It completes, or ends with its message
// (the log-on answer itself may be hit); never a crash or a hang. Two seeds:
// the hits fall elsewhere.
TEST_F(FaultTest, NoiseOnOnePercentOfTheBytesThroughADownload) {
  for (const char* seed : {"7", "31"}) {
    SCOPED_TRACE(std::string("seed ") + seed);
    start_zex({"--seed", seed});
    zex_->send("noise rate 1");
    ASSERT_TRUE(zex_->wait_for("> noise rate 1")) << zex_->output();
    start_monitor();
    const int end =
        monitor_->wait_any({"]All system info received", text_of("#:sysinfo_no_response"),
                            text_of("#:log_on_no_response")},
                           30s);
    ASSERT_GE(end, 0) << monitor_->output();
    EXPECT_GT(zex_->count("hit by noise"), 0) << zex_->output();

    zex_->send("noise rate off");
    ASSERT_TRUE(zex_->wait_for("> noise rate off"));
    log_on_again_and_download();
    stop_monitor();
    zex_.reset();
  }
}

// A frame that stops halfway runs into the next one; the decoder drops what
// it cannot check and the console asks again. The log-on answer cut: the
// log-on fails with its message. Frames of the download cut: it completes.
TEST_F(FaultTest, FramesCutHalfway) {
  struct Case {
    const char* name;
    std::vector<std::string> zex_commands;  // before the monitor starts
    bool download_completes;
  };
  const Case cases[] = {
      {"the log-on answer", {"cut 1"}, false},
      {"the first answers of the download", {"wait logon 10s", "cut 4"}, true},
      {"answers all through the download", {"wait logon 10s", "cut 12"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_zex();
    for (const auto& line : c.zex_commands) zex_->send(line);
    start_monitor();
    const int end =
        monitor_->wait_any({"]All system info received", text_of("#:log_on_no_response")}, 15s);
    ASSERT_EQ(end, c.download_completes ? 0 : 1) << monitor_->output();
    EXPECT_GT(zex_->count("frame cut after"), 0) << zex_->output();
    log_on_again_and_download();
    stop_monitor();
    zex_.reset();
  }
}

// The ZEX goes silent after the download: the supervision asks for its state
// after 9230 ms without a packet and logs off 3000 ms later with its message.
// The port stays open; once the ZEX is back, a log-on works.
TEST_F(FaultTest, SilenceEndsTheSessionBySupervisionAndALogOnWorksAfterwards) {
  start_zex();
  start_monitor();
  ASSERT_TRUE(monitor_->wait_for("]All system info received")) << monitor_->output();
  zex_->send("silence on");
  ASSERT_TRUE(zex_->wait_for("> silence on"));
  const auto silent_since = std::chrono::steady_clock::now();
  ASSERT_TRUE(monitor_->wait_for(text_of("#:log_nomore_response"), 20s)) << monitor_->output();
  EXPECT_GE(std::chrono::steady_clock::now() - silent_since, 9s);
  EXPECT_TRUE(monitor_->output().find("IDT_G1_ZEXIDLE_CONFIRM") != std::string::npos);
  EXPECT_EQ(state(), "logged off, logged off, port open");

  zex_->send("silence off");
  ASSERT_TRUE(zex_->wait_for("> silence off"));
  log_on_again_and_download();
  stop_monitor();
}

// LOG_OFF_STATE while the station information comes in: the download ends
// with the ZEX's message, and answers still on their way change nothing. The
// line is paced so that the download lasts long enough to be interrupted.
// Logged on again at once, as soon as LOG_OFF_STATE is in, the new log-on
// comes before the log-off's clean-up (300 ms later), which must not end the
// new download.
TEST_F(FaultTest, LogOffStateInTheMiddleOfTheDownload) {
  write_config(160, kLines);
  for (const bool at_once : {false, true}) {
    SCOPED_TRACE(at_once ? "logged on again at once" : "logged on again after the clean-up");
    start_zex({"--baud", "38400"});
    start_monitor();
    ASSERT_TRUE(monitor_->wait_for("]Progress: " + text_of("#:LogStatusStaInfo"), 10s))
        << monitor_->output();
    zex_->send("logoff");
    ASSERT_EQ(monitor_->wait_any({"]LOG_OFF_STATE", "]All system info received"}, 10s), 0)
        << monitor_->output();
    if (at_once) {
      monitor_->send("logon");
      ASSERT_TRUE(monitor_->wait_for("]All system info received", 15s)) << monitor_->output();
      EXPECT_EQ(monitor_->count(text_of("#:log_off_by_zex")), 1);
      // Well past the time the clean-up would have run.
      std::this_thread::sleep_for(500ms);
      EXPECT_EQ(state(), "logged on, running, port open");
    } else {
      ASSERT_TRUE(monitor_->wait_for(text_of("#:log_off_by_zex"))) << monitor_->output();
      // The late answers have been heard and ignored by now.
      std::this_thread::sleep_for(500ms);
      EXPECT_EQ(state(), "logged off, logged off, port open");
      EXPECT_EQ(monitor_->count("]Download complete"), 0);
    }
    log_on_again_and_download();
    stop_monitor();
    zex_.reset();
  }
}

// The ZEX's end of the line goes away (zexsim killed): the console notices at
// once, closes the port and logs off with one message naming the device; it
// does not wait for the supervision. A simulator started again on the same
// path is logged on to in the same process, the device opened afresh, as
// soon as it is there: mostly before the log-off's clean-up has run. Lost in
// the middle of the download, the line leaves half a frame behind, which
// must not swallow the answer to that log-on.
TEST_F(FaultTest, TheLineVanishesAndALogOnOpensItAfresh) {
  struct Case {
    const char* name;
    bool mid_download;
  };
  for (const Case& c :
       {Case{"while running", false}, Case{"in the middle of the download", true}}) {
    SCOPED_TRACE(c.name);
    write_config(c.mid_download ? 160 : kStations, kLines);
    if (c.mid_download) {
      start_zex({"--baud", "38400"});
    } else {
      start_zex();
    }
    start_monitor();
    ASSERT_TRUE(monitor_->wait_for(c.mid_download ? "]Progress: " + text_of("#:LogStatusStaInfo")
                                                  : "]All system info received"))
        << monitor_->output();
    const auto gone = std::chrono::steady_clock::now();
    zex_->signal(SIGKILL);
    ASSERT_TRUE(zex_->wait_exit());
    const std::string message = text_of("#:comport_line_lost", link_);
    ASSERT_TRUE(monitor_->wait_for(message, 5s)) << monitor_->output();
    EXPECT_LT(std::chrono::steady_clock::now() - gone, 2s);
    EXPECT_TRUE(monitor_->output().find("]Line lost: " + link_) != std::string::npos);
    const std::string after_loss = state();
    EXPECT_EQ(after_loss.rfind("logged off, ", 0), 0u) << after_loss;
    EXPECT_TRUE(after_loss.ends_with(", port closed")) << after_loss;

    start_zex();
    monitor_->send("logon");
    ASSERT_TRUE(monitor_->wait_for("]All system info received", 15s)) << monitor_->output();
    EXPECT_EQ(state(), "logged on, running, port open");
    // One message, and the supervision said nothing of its own.
    EXPECT_EQ(monitor_->count(message), 1) << monitor_->output();
    EXPECT_EQ(monitor_->count(text_of("#:log_nomore_response")), 0);
    EXPECT_EQ(monitor_->count(text_of("#:log_on_no_response")), 0);
    log_on_again_and_download();
    stop_monitor();
    zex_.reset();
  }
}

// ---- the databases held by another program ----

// One connection of the test to a database file of the console.
class Connection {
 public:
  explicit Connection(const fs::path& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
    }
    if (db_) sqlite3_busy_timeout(db_, 5000);
  }
  ~Connection() { sqlite3_close(db_); }
  bool ok() const { return db_ != nullptr; }
  bool exec(const char* sql) {
    return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  // The first column of the first row, as text; none when there is none.
  std::optional<std::string> text(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    std::optional<std::string> out;
    if (db_ && sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* t = sqlite3_column_text(stmt, 0);
      out = t ? reinterpret_cast<const char*>(t) : "";
    }
    sqlite3_finalize(stmt);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Sets or clears the immutable attribute of a file: no process may write it
// then, not root, and not a connection that has it open already (access
// rights are checked at the opening only). False where the file system or
// the test's rights do not allow it.
bool set_immutable(const fs::path& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

// The files of both databases, the write-ahead logs included.
std::vector<fs::path> database_files(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const char* name : {"ExtDB.mdb", "TrkDB.mdb"}) {
    for (const char* suffix : {"", "-wal"}) files.push_back(folder / (std::string(name) + suffix));
  }
  return files;
}

class DatabaseFaultTest : public FaultTest {
 protected:
  void TearDown() override {
    for (const fs::path& file : database_files(db_)) set_immutable(file, false);
    FaultTest::TearDown();
  }

  enum class Hold { kLocked, kReadOnly };
  // Can the test make the files read-only for the console's open
  // connections?
  bool can_make_read_only() {
    const fs::path probe = dir_ / "probe";
    std::ofstream(probe) << "x";
    const bool can = set_immutable(probe, true);
    set_immutable(probe, false);
    return can;
  }
  void held_during_a_download(Hold hold);
};

// While the second download runs, the database files are locked by another
// program (BEGIN EXCLUSIVE on a connection of its own) or made read-only.
// The console says it cannot write, keeps the changes the ZEX reported, and
// writes them once the files are writable again: nothing it downloaded is
// lost, and what it did not change stays.
void DatabaseFaultTest::held_during_a_download(Hold hold) {
  const bool locked = hold == Hold::kLocked;
  start_zex();
  start_monitor(true);
  ASSERT_TRUE(monitor_->wait_for("]All system info received")) << monitor_->output();
  monitor_->send("logoff");
  ASSERT_TRUE(monitor_->wait_for("]Log Off\n")) << monitor_->output();

  // The ZEX changes while the console is away; the next download brings
  // the changes.
  zex_->send("name sta 5 FRONT DESK");
  zex_->send("name co 2 TOWN");
  ASSERT_TRUE(zex_->wait_for("> name co 2 TOWN"));

  const fs::path ext = db_ / "ExtDB.mdb";
  const fs::path trk = db_ / "TrkDB.mdb";
  Connection ext_holder(ext), trk_holder(trk);
  ASSERT_TRUE(ext_holder.ok() && trk_holder.ok());
  if (locked) {
    ASSERT_TRUE(ext_holder.exec("BEGIN EXCLUSIVE"));
    ASSERT_TRUE(trk_holder.exec("BEGIN EXCLUSIVE"));
  } else {
    for (const fs::path& file : database_files(db_)) ASSERT_TRUE(set_immutable(file, true));
  }

  monitor_->send("logon");
  ASSERT_TRUE(monitor_->wait_for("]All system info received", 20s)) << monitor_->output();
  EXPECT_EQ(state(), "logged on, running, port open");
  // Said once for the whole download, not once a station.
  EXPECT_EQ(monitor_->count("] Cannot Open Station Database Recordset."), 1) << monitor_->output();
  EXPECT_EQ(monitor_->count("] Cannot Open CO Database Recordset."), 1);

  if (locked) {
    ASSERT_TRUE(ext_holder.exec("COMMIT"));
    ASSERT_TRUE(trk_holder.exec("COMMIT"));
  } else {
    for (const fs::path& file : database_files(db_)) ASSERT_TRUE(set_immutable(file, false));
  }

  // The console writes again on its own (every 3 s while it is refused).
  Connection ext_reader(ext), trk_reader(trk);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline &&
         (ext_reader.text("SELECT StaName FROM Extension WHERE Port = 5") != "FRONT DESK" ||
          trk_reader.text("SELECT TrkName FROM Trunk WHERE LineNo = 5") != "TOWN")) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(ext_reader.text("SELECT StaName FROM Extension WHERE Port = 5"), "FRONT DESK");
  EXPECT_EQ(ext_reader.text("SELECT StaName FROM Extension WHERE Port = 6"), station_name(6));
  EXPECT_EQ(ext_reader.text("SELECT COUNT(*) FROM Extension"), std::to_string(kStations));
  // CO name 2 is that of lines 1, 5, 9 and 13.
  for (int line : {1, 5, 9, 13}) {
    EXPECT_EQ(trk_reader.text("SELECT TrkName FROM Trunk WHERE LineNo = " + std::to_string(line)),
              "TOWN")
        << "line " << line;
  }
  EXPECT_EQ(trk_reader.text("SELECT TrkName FROM Trunk WHERE LineNo = 2"), kCoNames[2]);
  EXPECT_EQ(trk_reader.text("SELECT COUNT(*) FROM Trunk"), std::to_string(kLines));

  log_on_again_and_download();
  stop_monitor();
}

TEST_F(DatabaseFaultTest, LockedByAnotherProgramDuringADownloadLosesNoChange) {
  held_during_a_download(Hold::kLocked);
}

TEST_F(DatabaseFaultTest, MadeReadOnlyDuringADownloadLosesNoChange) {
  if (!can_make_read_only()) GTEST_SKIP() << "no immutable files here (root on ext4 needed)";
  held_during_a_download(Hold::kReadOnly);
}

}  // namespace
}  // namespace orvel
