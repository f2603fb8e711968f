/*
 * Formats trace lines on the calling thread and posts them to the user-interface thread, where
 * each gets its level's mark and time prefix and goes to every attached sink. The views_ count
 * kept by attach() and detach() is checked before formatting and again at delivery, so nothing is
 * built while no sink is attached.
 */
#include "link/trace.h"

#include <cstdio>
#include <ctime>

namespace orvel::link {
namespace {

std::int64_t system_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace

// A null clock function falls back to the system time in seconds.
Trace::Trace(platform::UiPoster& poster, std::int64_t (*seconds_now)())
    : poster_(poster), seconds_now_(seconds_now ? seconds_now : &system_seconds) {}

void Trace::trace(int level, const char* format, ...) {
  if (!active()) return;
  va_list args;
  va_start(args, format);
  vtrace(level, format, args);
  va_end(args);
}

void Trace::trace_general(const char* format, ...) {
  if (!active()) return;
  va_list args;
  va_start(args, format);
  vtrace(kTraceGeneral, format, args);
  va_end(args);
}

// Formatting stops at kMaxText characters. vsnprintf returns the full length, so a 600-character
// result gives n = 600, and only the 511 characters held in buf are kept.
void Trace::vtrace(int level, const char* format, va_list args) {
  if (!active()) return;
  char buf[kMaxText + 1];
  const int n = std::vsnprintf(buf, sizeof buf, format, args);
  if (n < 0) return;
  deliver(level, std::string(buf, std::min<std::size_t>(static_cast<std::size_t>(n), kMaxText)));
}

void Trace::trace_text(int level, std::string_view text) {
  if (!active()) return;
  deliver(level, std::string(text.substr(0, kMaxText)));
}

// The level's switch and the sink count are checked when the posted task runs, not when the line
// was made. A line made while a switch was on is dropped if the switch is off by delivery time.
void Trace::deliver(int level, std::string text) {
  poster_.post([this, level, text = std::move(text)] {
    const char* m = mark(level);
    if (!m || views_.load(std::memory_order_relaxed) == 0) return;
    const std::string line = prefix(seconds_now_(), m) + text;
    for (TraceSink* sink : sinks_) {
      if (sink) sink->trace_line(level, line);
    }
  });
}

// Levels outside the enum get three spaces as their mark and are never dropped.
const char* Trace::mark(int level) const {
  switch (level) {
    case kTraceGeneral:
      return "..D";
    case kTraceSent:
      return "S..";
    case kTraceReceived:
      return ".R.";
    case kTraceTimer:
      return "..T";
    case kTraceKeysetCommand:
      return keyset_commands.load() ? ".P." : nullptr;
    case kTraceKeysetEvent:
      return keyset_events.load() ? "S.." : nullptr;
    default:
      return "   ";
  }
}

// Seconds 123456 become 3456 and give "3456[..D]". Only the last four digits remain, so the prefix
// wraps every 10000 seconds.
std::string Trace::prefix(std::int64_t seconds, const char* mark) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%4ld[%s]", static_cast<long>(seconds % 10000), mark);
  return buf;
}

// A sink already attached is ignored. When all eight slots are taken, the sink is not attached and
// views_ does not change.
void Trace::attach(TraceSink* sink) {
  for (TraceSink*& slot : sinks_) {
    if (slot == sink) return;
  }
  for (TraceSink*& slot : sinks_) {
    if (!slot) {
      slot = sink;
      views_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
  }
}

// Clears every slot holding the sink. Detaching a sink that was never attached changes nothing.
void Trace::detach(TraceSink* sink) {
  for (TraceSink*& slot : sinks_) {
    if (slot == sink) {
      slot = nullptr;
      views_.fetch_sub(1, std::memory_order_relaxed);
    }
  }
}

// The length is checked before appending. A 32770-character text loses its first 4096 characters
// and becomes 28674 before the new line is added.
std::size_t TraceViewText::append(std::string_view line) {
  std::size_t cut = 0;
  if (text_.size() > kLimit) {
    text_.erase(0, kCut);
    cut = kCut;
  }
  text_.append(line);
  text_.append("\r\n");
  return cut;
}

}  // namespace orvel::link
