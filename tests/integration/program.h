#pragma once

// A program of ours (the console's monitor, the simulator) run as a child
// process whose output the integration tests read in order.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace orvel::test {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// A program of ours whose output is read in order: each wait looks at what
// came after the text the previous wait found.
class Program {
 public:
  explicit Program(const std::vector<std::string>& args) : child_(args) {}

  // The index of the first of `texts` that appears, or -1 when none did
  // within `timeout` or the program ended first.
  int wait_any(const std::vector<std::string>& texts, milliseconds timeout = 10s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      std::size_t best = std::string::npos;
      int found = -1;
      for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::size_t at = child_.output().find(texts[i], from_);
        if (at < best) {
          best = at;
          found = static_cast<int>(i);
        }
      }
      if (found >= 0) {
        from_ = best + texts[static_cast<std::size_t>(found)].size();
        return found;
      }
      if (std::chrono::steady_clock::now() >= end || ended_) return -1;
      read_for(20ms);
    }
  }
  bool wait_for(const std::string& text, milliseconds timeout = 10s) {
    return wait_any({text}, timeout) == 0;
  }
  // How often `text` appears in all the output so far (what the program
  // has written is read first).
  int count(const std::string& text) {
    read_for(50ms);
    int n = 0;
    for (std::size_t at = child_.output().find(text); at != std::string::npos;
         at = child_.output().find(text, at + text.size())) {
      ++n;
    }
    return n;
  }
  void send(const std::string& line) { child_.send_line(line); }
  void signal(int sig) { child_.signal(sig); }
  std::optional<int> wait_exit(milliseconds timeout = 10s) { return child_.wait_exit(timeout); }
  const std::string& output() const { return child_.output(); }

 private:
  // Reads output for a moment (a text no program prints never matches), and
  // notes the program's end.
  void read_for(milliseconds time) {
    child_.wait_for("\x01\x02", time);
    if (child_.wait_exit(0ms)) ended_ = true;
  }

  ChildProcess child_;
  std::size_t from_ = 0;
  bool ended_ = false;
};

}  // namespace orvel::test
