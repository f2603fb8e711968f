/*
 * Tests a trace that formats each line as a four-digit time and a bracketed mark in front of its
 * text, and hands finished lines through a user-interface poster to an attached view. The poster
 * only queues work, so nothing reaches a view until drain() runs the queue, and it is then handled
 * in posting order whatever thread traced it. Trace kinds the keyset switches govern are dropped
 * while their switch is off, and long texts are cut to kMaxText. TraceViewText, tested last, keeps
 * a bounded tail of the trace text.
 */
#include "link/trace.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/fake/fake_ui_poster.h"

namespace orvel::link {
namespace {

std::int64_t fixed_seconds() { return 1'700'012'345; }  // 2345 modulo 10000

// A view that keeps every line it is given, in arrival order; the kind argument is ignored.
struct Lines : TraceSink {
  std::vector<std::string> lines;
  void trace_line(int, const std::string& line) override { lines.push_back(line); }
};

TEST(Trace, WithoutAViewNothingIsPosted) {
  platform::FakeUiPoster poster;
  Trace trace(poster, &fixed_seconds);
  trace.trace(kTraceSent, "LOG_STATE_REQ");
  trace.trace_text(kTraceReceived, "LOG_ON_ACK");
  // With no view attached, tracing posts nothing, so the poster's queue stays empty.
  EXPECT_EQ(poster.pending(), 0u);
}

TEST(Trace, LinesCarryTimeAndMarkAndKeepTheirOrderAcrossThreads) {
  platform::FakeUiPoster poster;
  Trace trace(poster, &fixed_seconds);
  Lines view;
  trace.attach(&view);
  trace.trace_text(kTraceReceived, "LOG_ON_ACK");
  trace.trace(kTraceSent, "EXTI_Asc:%d,", 7);
  trace.trace_general("Log On");
  trace.trace(kTraceTimer, "IDT_G1_ZEXIDLE");
  // A kind with no known mark gets three blanks between the brackets.
  trace.trace(42, "odd");
  std::thread reader([&] { trace.trace_text(kTraceReceived, "from the reader"); });
  reader.join();
  // Only here do the queued lines reach the view, the reader thread's line included, after the
  // five traced before it.
  poster.drain();
  const std::vector<std::string> expected = {"2345[.R.]LOG_ON_ACK", "2345[S..]EXTI_Asc:7,",
                                             "2345[..D]Log On",     "2345[..T]IDT_G1_ZEXIDLE",
                                             "2345[   ]odd",        "2345[.R.]from the reader"};
  EXPECT_EQ(view.lines, expected);
  EXPECT_EQ(Trace::prefix(7, ".R."), "   7[.R.]");
}

TEST(Trace, KeysetLinesNeedTheirSwitchesAndTextsAreCut) {
  platform::FakeUiPoster poster;
  Trace trace(poster, &fixed_seconds);
  Lines view;
  trace.attach(&view);
  trace.trace(kTraceKeysetEvent, "MY_SINGLE_DUDI_EVENT:%2x.", 0x90);
  trace.trace(kTraceKeysetCommand, "cmd");
  poster.drain();
  EXPECT_TRUE(view.lines.empty());
  trace.keyset_events = true;
  trace.keyset_commands = true;
  trace.trace(kTraceKeysetEvent, "MY_SINGLE_DUDI_EVENT:%2x.", 0x90);
  trace.trace(kTraceKeysetCommand, "cmd");
  trace.trace_text(kTraceGeneral, std::string(600, 'x'));
  poster.drain();
  ASSERT_EQ(view.lines.size(), 3u);
  EXPECT_EQ(view.lines[0], "2345[S..]MY_SINGLE_DUDI_EVENT:90.");
  EXPECT_EQ(view.lines[1], "2345[.P.]cmd");
  // The prefix is 9 characters, four of time and five of bracketed mark, so a 600-character text
  // cut to kMaxText leaves a line of 9 + kMaxText.
  EXPECT_EQ(view.lines[2].size(), 9 + Trace::kMaxText);
}

TEST(Trace, ALinePostedAsTheLastViewClosesIsDropped) {
  platform::FakeUiPoster poster;
  Trace trace(poster, &fixed_seconds);
  Lines view;
  trace.attach(&view);
  trace.trace_text(kTraceGeneral, "late");
  trace.detach(&view);
  poster.drain();
  EXPECT_TRUE(view.lines.empty());
  EXPECT_FALSE(trace.active());
}

TEST(TraceViewText, KeepsRoughlyTheLast32KB) {
  TraceViewText view;
  const std::string line(98, 'a');  // 100 characters with the line break
  std::size_t cut = 0;
  for (int i = 0; i < 328; ++i) cut += view.append(line);
  EXPECT_EQ(cut, 0u);  // the text passes 32768 only with the 328th line
  EXPECT_EQ(view.text().size(), 32800u);
  EXPECT_EQ(view.append("last"), TraceViewText::kCut);
  // The 328th line took the text to 32800 with no cut. The next append finds it past 32768, drops
  // 4096 characters from the front and adds the 6 of "last\r\n".
  EXPECT_EQ(view.text().size(), 32800u - 4096u + 6u);
  EXPECT_EQ(view.text().substr(view.text().size() - 6), "last\r\n");
}

}  // namespace
}  // namespace orvel::link
