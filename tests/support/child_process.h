#pragma once

// A program of ours run as a child process in a test: its standard output
// and error are read back on one pipe, its standard input can take lines.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace orvel::test {

using namespace std::chrono_literals;

class ChildProcess {
 public:
  // Starts args[0] with the other arguments and the test's environment.
  explicit ChildProcess(const std::vector<std::string>& args);
  // Kills a child that is still running.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0 || exited_; }
  // Writes one line to the child's standard input.
  void send_line(const std::string& line);
  void close_input();
  void signal(int sig);

  // Reads output until it holds `text` after the last match, or `timeout`
  // passes.
  bool wait_for(const std::string& text, std::chrono::milliseconds timeout = 10s);
  // Waits for the exit: the exit code (128 + signal for a killed child), or
  // nothing on a time-out.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = 10s);
  const std::string& output() const { return output_; }

 private:
  bool read_some(int timeout_ms);
  void reaped(int status);

  pid_t pid_ = -1;
  bool exited_ = false;
  int exit_code_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string output_;
  std::size_t searched_ = 0;
};

}  // namespace orvel::test
