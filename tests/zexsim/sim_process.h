#pragma once

// The zexsim program as a child process for tests: commands go to its
// standard input, its printed lines are read back to synchronise with it,
// and a console-side client talks to it over its line.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "console_side.h"

namespace zexsim_test {

using namespace std::chrono_literals;

class SimProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& args);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // Sends one command line.
  void command(const std::string& line);
  void close_input();
  // Waits until a printed line contains `text` (searching from the last match on).
  bool wait_for(const std::string& text, std::chrono::milliseconds timeout = 5000ms);
  // Waits for the program to end; its exit code, or nullopt on time-out.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = 5000ms);
  const std::string& output() const { return output_; }

 private:
  void read_some(int timeout_ms);

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string output_;
  std::size_t searched_ = 0;
};

// The console's end of the line: a pseudo-terminal path or a TCP port.
class LineClient {
 public:
  static std::optional<LineClient> open_path(const std::string& path);
  static std::optional<LineClient> connect_tcp(int port);
  LineClient(LineClient&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ~LineClient();

  void send(const Bytes& bytes);
  void send_packet(const Bytes& payload) { send(frame(payload)); }
  // Bytes read for at most `timeout`, stopping early once `count` arrived.
  Bytes read(std::size_t count, std::chrono::milliseconds timeout = 5000ms);
  // The next `n` frames; fewer on a time-out.
  std::vector<FrameReader::Frame> frames(std::size_t n, std::chrono::milliseconds timeout = 5000ms);
  // Sends a request and returns the messages of the next frame.
  std::vector<Msg> ask(const Bytes& payload);
  FrameReader& reader() { return reader_; }
  int fd() const { return fd_; }

 private:
  explicit LineClient(int fd) : fd_(fd) {}
  int fd_;
  FrameReader reader_;
};

}  // namespace zexsim_test
