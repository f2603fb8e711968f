#pragma once

// The console's session (orvel-monitor --logon --commands) against zexsim
// over a real pseudo-terminal, in a folder of its own: the fixture of the
// integration tests that drive both.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "integration/program.h"
#include "texts/text_table.h"

namespace orvel::test {

namespace fs = std::filesystem;

inline const char* const kCoNames[] = {"CITY", "LOCAL", "MOBILE", "ISDN"};

inline std::string station_name(int port) {
  char b[16];
  std::snprintf(b, sizeof b, "ROOM %03d", port);
  return b;
}

// The English text of a message key, as the monitor prints it; %1 is
// replaced by `arg`.
inline std::string text_of(const char* key, const std::string& arg = {}) {
  texts::Language language;
  std::string text = texts::TextTable(language).tr(key);
  if (const auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, arg);
  return text;
}

class LiveConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("orvel_live_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    setenv("ORVEL_DATA_DIR", ORVEL_SOURCE_DIR "/lang", 1);
    link_ = (dir_ / "zex").string();
    db_ = dir_ / "Database";
    write_config(kStations, kLines);
  }
  void TearDown() override {
    monitor_.reset();
    zex_.reset();
    fs::remove_all(dir_);
  }

  // A system small enough for a download in a few hundred milliseconds on a
  // clean line, large enough for dozens of frames.
  static constexpr int kStations = 64;
  static constexpr int kLines = 16;

  void write_config(int stations, int lines) {
    std::ofstream cfg(dir_ / "zex.cfg");
    cfg << "stations = " << stations << "\ncos = " << lines << "\nown = 0\n"
        << "co_names = CITY, LOCAL, MOBILE, ISDN\ntrunk_base = 801 " << lines << " 901 " << lines
        << "\n";
    for (int i = 0; i < stations; ++i) {
      cfg << "station." << i << " = " << 200 + i << ", " << station_name(i) << "\n";
    }
    for (int l = 1; l <= lines; ++l) cfg << "co." << l << " = " << 1 + l % 4 << "\n";
  }

  // zexsim on a new pseudo-terminal published as link_ (replacing the link
  // of one that ended), taking commands on its standard input.
  void start_zex(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{
        ZEXSIM, "--link", link_, "--config", (dir_ / "zex.cfg").string(), "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    zex_ = std::make_unique<Program>(args);
    ASSERT_TRUE(zex_->wait_for("(link " + link_ + ")")) << zex_->output();
  }

  // The console's session on link_, logging on at once; with the databases
  // in db_ or without any.
  void start_monitor(bool databases = false) {
    std::vector<std::string> args{ORVEL_MONITOR, "--port", link_, "--logon", "--commands"};
    if (databases) {
      args.insert(args.end(), {"--db", db_.string()});
    } else {
      args.push_back("--no-db");
    }
    monitor_ = std::make_unique<Program>(args);
  }

  // The monitor's own account of the session.
  std::string state() {
    monitor_->send("state");
    if (!monitor_->wait_for("]State: ", 5s)) return "no answer";
    const std::string& out = monitor_->output();
    const std::size_t at = out.rfind("]State: ") + 8;
    return out.substr(at, out.find('\n', at) - at);
  }

  // The proof that a fault left nothing behind: the same console process
  // logs off when it still is logged on, logs on again and completes a
  // download.
  void log_on_again_and_download() {
    if (state().rfind("logged on", 0) == 0) {
      monitor_->send("logoff");
      ASSERT_TRUE(monitor_->wait_for("]Log Off\n")) << monitor_->output();
    }
    monitor_->send("logon");
    ASSERT_TRUE(monitor_->wait_for("]All system info received", 20s)) << monitor_->output();
    EXPECT_EQ(state(), "logged on, running, port open");
  }

  // Ends the monitor as an operator would; a crash or a sanitizer report
  // would show in its exit code.
  void stop_monitor() {
    monitor_->signal(SIGTERM);
    EXPECT_EQ(monitor_->wait_exit(), 0) << monitor_->output();
  }

  fs::path dir_;
  fs::path db_;
  std::string link_;
  std::unique_ptr<Program> zex_;
  std::unique_ptr<Program> monitor_;
};

}  // namespace orvel::test
