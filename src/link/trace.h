#pragma once

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/poster.h"

namespace orvel::link {

// Levels of trace lines.
enum TraceLevel : int {
  kTraceGeneral = 0,        // "..D"
  kTraceSent = 1,           // "S.."
  kTraceReceived = 2,       // ".R."
  kTraceTimer = 3,          // "..T"
  kTraceKeysetCommand = 4,  // ".P.", only while the keyset-command switch is on
  kTraceKeysetEvent = 5,    // "S..", only while the keyset-event switch is on
};

// Receives finished trace lines on the user-interface thread: a trace window,
// or the monitor's standard output.
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  // `line` is the whole line with its prefix ("%4ld[%s]" and the text),
  // without a line break.
  virtual void trace_line(int level, const std::string& line) = 0;
};

// The protocol trace. trace() may be called from any thread; while no sink is
// attached it costs one comparison and formats nothing. Lines are carried to
// the user-interface thread by the poster, in the order they were made, and
// handed to the attached sinks there with the prefix of their level.
class Trace {
 public:
  static constexpr std::size_t kMaxText = 511;

  // `seconds_now` gives whole seconds since 1970 for the line prefix.
  Trace(platform::UiPoster& poster, std::int64_t (*seconds_now)() = nullptr);

  // Cheap check for callers that would build an expensive text.
  bool active() const { return views_.load(std::memory_order_relaxed) > 0; }

  void trace(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void vtrace(int level, const char* format, va_list args);
  void trace_text(int level, std::string_view text);
  void trace_general(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // The four switches of the developer option page (all off at start).
  std::atomic<bool> dump_sent{false};        // hex dump of every sent message
  std::atomic<bool> dump_received{false};    // hex dump of every received message
  std::atomic<bool> keyset_commands{false};  // level 4 lines
  std::atomic<bool> keyset_events{false};    // level 5 lines

  // User-interface thread. A sink attached receives every line posted from
  // then on; a line that arrives after the last sink left is dropped.
  void attach(TraceSink* sink);
  void detach(TraceSink* sink);

  // The prefix of a line: time in whole seconds modulo 10000, right-aligned
  // in four places, then the mark in brackets ("  42[.R.]").
  static std::string prefix(std::int64_t seconds, const char* mark);
  // The mark of a level, or nothing when the line is to be dropped because
  // its switch is off.
  const char* mark(int level) const;

 private:
  void deliver(int level, std::string text);

  platform::UiPoster& poster_;
  std::int64_t (*seconds_now_)();
  // Attached sinks; views_ counts them (read on any thread, written on the
  // user-interface thread).
  std::atomic<int> views_{0};
  TraceSink* sinks_[8] = {};  // user-interface thread only
};

// The text of a trace view, kept to roughly its last 32 KB: before a line is
// appended to a text longer than 32768 characters, the first 4096 go.
class TraceViewText {
 public:
  static constexpr std::size_t kLimit = 0x8000;
  static constexpr std::size_t kCut = 4096;

  // Appends the line and "\r\n"; returns how many characters were cut from the
  // front (0 or kCut).
  std::size_t append(std::string_view line);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace orvel::link
