#pragma once

// The simulator's run: one line, one ZEX session, commands from a script
// file and standard input, a single-threaded poll loop, and one printed line
// per message in each direction.

#include <csignal>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "clock.h"
#include "command.h"
#include "line.h"
#include "session.h"

namespace orvel::zexsim {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 2;        // bad options or configuration
inline constexpr int kExitLine = 3;         // the line could not be opened
inline constexpr int kExitScript = 4;       // a bad or failing command in a script file
inline constexpr int kExitWaitTimeout = 5;  // a wait command timed out

struct RunOptions {
  int pace_baud = 0;  // bytes leave no faster than this line speed; 0 no pacing
  Millis frame_timeout = 1000;
  bool quiet = false;  // no line per message
  bool read_stdin = true;
  std::string script;  // a command file run alongside standard input
  double traffic = 0;  // events a minute
  std::uint32_t seed = 1;
};

class Simulator {
 public:
  Simulator(std::unique_ptr<Line> line, SystemConfig config, const RunOptions& options,
            std::ostream& out, const volatile std::sig_atomic_t* stop_flag);
  ~Simulator();
  // Runs until quit, a signal, or a failed script; returns the exit code.
  int run();

 private:
  struct Source {
    std::string name;
    bool strict = false;  // a bad command ends the run
    std::deque<std::string> lines;
    int line_number = 0;
    Millis resume_at = -1;
    std::optional<Command> waiting;
    Millis wait_deadline = 0;
  };
  class Writer;

  void print(const std::string& line);
  bool run_source(Source& s);  // false: the run ends (exit_code_ set)
  bool waiting_done(const Command& c) const;
  void read_line();
  void read_stdin();
  void check_attached();

  std::unique_ptr<Line> line_;
  RunOptions options_;
  std::ostream& out_;
  const volatile std::sig_atomic_t* stop_flag_;
  SteadyClock clock_;
  Millis started_;
  Session session_;
  std::unique_ptr<Writer> writer_;
  Source script_;
  Source input_;
  bool stdin_open_ = true;
  std::string stdin_partial_;
  bool attached_ = false;
  std::optional<int> exit_code_;
};

}  // namespace orvel::zexsim
