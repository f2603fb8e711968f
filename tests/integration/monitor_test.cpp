// orvel-monitor as a site technician runs it: a real process on a real
// pseudo-terminal, checked by what it prints.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "link/frame_codec.h"
#include "support/pty_pair.h"

extern char** environ;

namespace orvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A child process with its standard output and error on one pipe.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
  }

  // Reads output until it contains `text` or `timeout` passes.
  bool wait_for(const std::string& text, std::chrono::milliseconds timeout = 10s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (output_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[512];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) return output_.find(text) != std::string::npos;
      output_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  // Waits for the exit and returns the status, or -1 after 10 s.
  int wait_exit() {
    for (int i = 0; i < 1000; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        wait_for("\x01", 200ms);  // collect what is left
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(10000);
    }
    return -1;
  }
  void signal(int sig) { kill(pid_, sig); }
  bool started() const { return pid_ > 0; }
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
};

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
  Child monitor({ORVEL_MONITOR, "--port", line.slave_path(), "--baud", "38400", "--echo",
                 "hello ZEX"});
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
  Child missing({ORVEL_MONITOR, "--port", "/dev/orvel-no-such-tty"});
  EXPECT_EQ(missing.wait_exit(), 1);
  EXPECT_NE(missing.output().find("/dev/orvel-no-such-tty"), std::string::npos)
      << missing.output();

  Child wrong({ORVEL_MONITOR, "--baud", "12345"});
  EXPECT_EQ(wrong.wait_exit(), 2);
  EXPECT_NE(wrong.output().find("12345 is not a baud rate"), std::string::npos);
}

}  // namespace
}  // namespace orvel
