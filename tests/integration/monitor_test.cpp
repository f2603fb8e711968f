// orvel-monitor as a site technician runs it: a real process on a real
// pseudo-terminal, checked by what it prints.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link/frame_codec.h"
#include "support/child_process.h"
#include "support/pty_pair.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::ChildProcess;

class MonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("orvel_monitor_" + std::to_string(getpid()));
    fs::create_directories(home_);
    // Settings of a home of its own; the language file from the sources.
    setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    setenv("ORVEL_DATA_DIR", ORVEL_SOURCE_DIR "/lang", 1);
  }
  void TearDown() override { fs::remove_all(home_); }
  fs::path home_;
};

// Installed anywhere (bin/ beside share/orvel/), the program finds its
// language file without ORVEL_DATA_DIR and whatever the current directory.
TEST_F(MonitorTest, FindsItsLanguageFileBesideItsBinFolder) {
  unsetenv("ORVEL_DATA_DIR");
  const fs::path prefix = home_ / "prefix";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share" / "orvel");
  fs::copy_file(ORVEL_MONITOR, prefix / "bin" / "orvel-monitor");
  // A file of its own, so that the text shows which file was read.
  std::ofstream(prefix / "share" / "orvel" / "ORVELLLS.TXT")
      << "LLS\n#:comport_err_missing \"Installed text: no device %1\"\n";
  ChildProcess monitor({(prefix / "bin" / "orvel-monitor").string(), "--port", "/dev/orvel-none"});
  ASSERT_TRUE(monitor.started());
  EXPECT_EQ(monitor.wait_exit(), 1);
  EXPECT_NE(monitor.output().find("Installed text: no device /dev/orvel-none"), std::string::npos)
      << monitor.output();
  EXPECT_EQ(monitor.output().find("Cannot find ORVELLLS.TXT"), std::string::npos);
}

struct Frames : link::FrameDecoderEvents {
  std::vector<std::pair<int, std::string>> frames;
  void on_frame_started() override {}
  void on_frame_ended() override {}
  void on_frame(const link::DecodedFrame& f) override {
    frames.emplace_back(f.type, std::string(f.payload, f.payload + f.payload_size));
  }
  void on_rejected(const std::uint8_t*, std::size_t) override {}
};

TEST_F(MonitorTest, SendsAnEchoRequestShowsTheReplyAndStopsCleanlyOnSigint) {
  test::PtyPair line;
  ChildProcess monitor(
      {ORVEL_MONITOR, "--port", line.slave_path(), "--baud", "38400", "--echo", "hello ZEX"});
  ASSERT_TRUE(monitor.started());

  // The far end: read the echo request, answer it.
  Frames got;
  link::FrameDecoder decoder(got);
  for (int i = 0; i < 50 && got.frames.empty(); ++i) {
    const auto bytes = line.read_master(64, 200ms);
    decoder.feed(bytes.data(), bytes.size());
  }
  ASSERT_EQ(got.frames.size(), 1u) << monitor.output();
  EXPECT_EQ(got.frames[0], (std::pair<int, std::string>{14, "hello ZEX"}));
  link::EncodedFrame reply;
  ASSERT_TRUE(link::encode_frame(15, reinterpret_cast<const std::uint8_t*>("hello ZEX"), 9, reply));
  ASSERT_TRUE(line.write_master(reply.data(), reply.size));

  ASSERT_TRUE(monitor.wait_for("[..D]Echo reply: hello ZEX\n")) << monitor.output();
  EXPECT_TRUE(monitor.output().find("[S..]Echo request: hello ZEX") != std::string::npos);
  monitor.signal(SIGINT);
  EXPECT_EQ(monitor.wait_exit(), 0) << monitor.output();
}

TEST_F(MonitorTest, AMissingDeviceOrAWrongCommandLineSayWhy) {
  ChildProcess missing({ORVEL_MONITOR, "--port", "/dev/orvel-no-such-tty"});
  EXPECT_EQ(missing.wait_exit(), 1);
  EXPECT_NE(missing.output().find("/dev/orvel-no-such-tty"), std::string::npos) << missing.output();

  ChildProcess wrong({ORVEL_MONITOR, "--baud", "12345"});
  EXPECT_EQ(wrong.wait_exit(), 2);
  EXPECT_NE(wrong.output().find("12345 is not a baud rate"), std::string::npos);
}

}  // namespace
}  // namespace orvel
