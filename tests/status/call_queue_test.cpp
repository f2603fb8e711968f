/*
 * Exercises the attendant's call queue against the rig's real station and trunk tables. Rows come
 * from ring events and from the trunk table's hold notices, and they are keyed "CO" plus the line
 * index plus one, or "STA" plus the station's number. Ring stops, line states, answers and clear
 * remove rows. While any row exists, a per-second tick counts each row's waited seconds and checks
 * CO rows against their line's current state, dropping mismatches with a general trace line.
 * Observers count changes and attention requests, and the queue sends messages only when a row is
 * answered.
 */
#include "status/call_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "status/status_rig.h"

namespace orvel::status {
namespace {

using testing::Bytes;
using testing::Rig;

// General-level trace lines, without time and mark.
struct GeneralLines : link::TraceSink {
  std::vector<std::string> lines;
  // Keeps general-level lines with everything up to the first ']' cut off. A line without ']' is
  // kept whole, since npos plus one is zero.
  void trace_line(int level, const std::string& line) override {
    if (level == link::kTraceGeneral) lines.push_back(line.substr(line.find(']') + 1));
  }
};

// Counts observer calls, so tests can check how many changes and attention requests each step
// caused.
struct Heard : CallQueueObserver {
  int changes = 0;
  int attention = 0;
  void queue_changed() override { ++changes; }
  void queue_wants_attention() override { ++attention; }
};

// The rig's tables with the session's queue on them: eight CO lines, four
// stations numbered 201 to 204 named STA1 to STA4, the trunk table's hold
// notices going to the queue.
struct QueueRig : Rig {
  GeneralLines general;
  Heard heard;
  // The rig's members are a base-class subobject and are built before this member, so the queue
  // can take references to them.
  CallQueue queue{CallQueueServices{builder, trace, clock, stations, trunks}};

  QueueRig() {
    trace.attach(&general);
    trunks.resize(8);
    stations.resize(4);
    for (int i = 0; i < 4; ++i) {
      // Raw number values whose rows read STA 201 to STA 204.
      stations.record(i)->mutable_number().set(static_cast<std::uint16_t>(0x02A1 + i));
      stations.record(i)->set_name("STA" + std::to_string(i + 1));
      stations.report_state(i, kStExtIdle);
    }
    // Routes the trunk table's hold notices into the queue, so report_state on a line can add or
    // drop a hold row.
    trunks.set_queue_notices(&queue);
    queue.add_observer(&heard);
    // Drops packets sent during setup, so sent() starts empty.
    sender.packets.clear();
  }
  // Detaches the sink before the rig's trace is destroyed.
  ~QueueRig() { trace.detach(&general); }

  void ring(int kind, int index, bool start, std::string digits = {}) {
    queue.ring(link::RingEvent{kind, index, start, std::move(digits)});
  }
  // Each row as "key|type name|description|waited".
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (const QueueEntry& e : queue.entries()) {
      out.push_back(e.key + "|" + queue_type_name(e.type) + "|" + e.description + "|" +
                    std::to_string(e.waited));
    }
    return out;
  }
  // Drains the poster first so that posted work has run, then returns the lines and empties the
  // list.
  std::vector<std::string> general_lines() {
    poster.drain();
    return std::exchange(general.lines, {});
  }
  // The sent messages as "code:argument" ("0503:2" is DYNBTN_DLS for line
  // index 2).
  std::vector<std::string> sent() {
    std::vector<std::string> out;
    for (const Bytes& p : sender.packets) {
      char s[16];
      // The argument is the fourth byte, or -1 when the packet has three bytes or fewer.
      std::snprintf(s, sizeof s, "%02X%02X:%d", p[0], p[1], p.size() > 3 ? p[3] : -1);
      out.push_back(s);
    }
    sender.packets.clear();
    return out;
  }
};

using Rows = std::vector<std::string>;

TEST(CallQueue, EveryNoticeSourceAddsOrRemovesItsRow) {
  const struct {
    const char* what;
    std::function<void(QueueRig&)> steps;
    Rows rows;
    int attention;  // how often the window was asked to come forward
  } cases[] = {
      {"CO ring kind 0 (incoming)",
       [](QueueRig& r) { r.ring(0, 2, true, "5551234"); },
       {"CO 03|QLTN_TRK_INCOMING|5551234|0"},
       1},
      {"CO ring kind 1 (transferred)",
       [](QueueRig& r) { r.ring(1, 0, true, "77"); },
       {"CO 01|QLTN_TRK_XFER|77|0"},
       1},
      {"CO ring kind 2 (recall)",
       [](QueueRig& r) { r.ring(2, 7, true, "8"); },
       {"CO 08|QLTN_TRK_RECALL|8|0"},
       1},
      {"CO ring kind 3 (attendant recall)",
       [](QueueRig& r) { r.ring(3, 4, true, ""); },
       {"CO 05|QLTN_TRK_ATDRECALL||0"},
       1},
      {"station rings the attendant",
       [](QueueRig& r) { r.ring(link::RingEvent::kIntercom, 1, true); },
       {"STA 202|QLTN_EXT_RING|STA2|0"},
       1},
      {"station stops ringing",
       [](QueueRig& r) {
         r.ring(link::RingEvent::kIntercom, 1, true);
         r.ring(link::RingEvent::kIntercom, 1, false);
       },
       {},
       2},
      {"CO ring stop removes whatever the line has (a recall here)",
       [](QueueRig& r) {
         // A stop of kind 0 still removes the kind-2 recall row, because a stop removes the line's
         // row whatever its kind.
         r.ring(2, 3, true, "1");
         r.ring(0, 3, false);
       },
       {},
       2},
      {"CO ring stop of another line leaves the row",
       [](QueueRig& r) {
         r.ring(0, 3, true, "1");
         r.ring(0, 4, false);
       },
       {"CO 04|QLTN_TRK_INCOMING|1|0"},
       2},
      {"line enters plain hold",
       [](QueueRig& r) { r.trunks.report_state(5, kStHold); },
       {"CO 06|QLTN_TRK_HOLD||0"},
       0},
      {"line moves from hold to a recall state: still held",
       [](QueueRig& r) {
         // Moving to a recall state after hold keeps the existing hold row, and no attention is
         // asked.
         r.trunks.report_state(5, kStHold);
         r.trunks.report_state(5, kStTrkHoldRecall);
       },
       {"CO 06|QLTN_TRK_HOLD||0"},
       0},
      {"line leaves hold",
       [](QueueRig& r) {
         r.trunks.report_state(5, kStHold);
         r.trunks.report_state(5, kStBusy);
       },
       {},
       0},
      {"leaving hold removes the recall row that replaced the hold row",
       [](QueueRig& r) {
         r.trunks.report_state(5, kStHold);
         r.ring(3, 5, true, "9");
         r.trunks.report_state(5, kStTrkIdle);
       },
       {},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case runs in a fresh rig.
    QueueRig r;
    c.steps(r);
    EXPECT_EQ(r.rows(), c.rows);
    EXPECT_EQ(r.heard.attention, c.attention);
    // The tick runs exactly when rows exist, and no notice sends any message.
    EXPECT_EQ(r.queue.ticking(), !c.rows.empty());
    EXPECT_TRUE(r.sent().empty());
  }
}

TEST(CallQueue, ANewNoticeForTheSameLineReplacesItsRowAtTheEnd) {
  QueueRig r;
  r.trunks.report_state(2, kStRing);
  r.trunks.report_state(6, kStBusy);
  r.ring(0, 2, true, "111");
  r.ring(link::RingEvent::kIntercom, 0, true);
  r.ring(1, 6, true, "222");
  // Three seconds on, every row has waited 3.
  r.clock.advance(3000);
  ASSERT_EQ(r.rows(), (Rows{"CO 03|QLTN_TRK_INCOMING|111|3", "STA 201|QLTN_EXT_RING|STA1|3",
                            "CO 07|QLTN_TRK_XFER|222|3"}));

  r.ring(2, 2, true, "333");  // CO 03 recalls: one row, new, last, waited from zero
  EXPECT_EQ(r.rows(), (Rows{"STA 201|QLTN_EXT_RING|STA1|3", "CO 07|QLTN_TRK_XFER|222|3",
                            "CO 03|QLTN_TRK_RECALL|333|0"}));
  EXPECT_EQ(r.queue.entries().back().type, kQltnTrkRecall);
}

TEST(CallQueue, UnknownTypesOnlyRemoveAndTheNoneTypeDoesNothing) {
  QueueRig r;
  r.ring(0, 2, true, "1");
  r.ring(0, 3, true, "2");
  // Baseline counts after two ring rows, so later checks see only what this test's steps cause.
  const int changes = r.heard.changes, attention = r.heard.attention;

  // kQltnNone neither adds nor removes, even for index 2, which has a row.
  r.queue.queue_notice(kQltnNone, 2, true, "x");
  r.queue.queue_notice(kQltnNone, 2, false, {});
  EXPECT_EQ(r.rows(), (Rows{"CO 03|QLTN_TRK_INCOMING|1|0", "CO 04|QLTN_TRK_INCOMING|2|0"}));
  EXPECT_EQ(r.heard.changes, changes);

  // Type 6 removes line index 2's row, so CO 03 disappears and changes rises by one.
  r.queue.queue_notice(6, 2, true, "x");     // keyed like a CO line, never added
  // There is no row for index 9, so no change is counted.
  r.queue.queue_notice(0x40, 9, true, "y");  // no row to remove
  EXPECT_EQ(r.rows(), (Rows{"CO 04|QLTN_TRK_INCOMING|2|0"}));
  EXPECT_EQ(r.heard.changes, changes + 1);
  EXPECT_EQ(r.heard.attention, attention);
  // Unknown types are named by their value in hex, and their key is empty.
  EXPECT_EQ(queue_type_name(6), "Unknown(0x6)");
  EXPECT_EQ(queue_type_name(0x40), "Unknown(0x40)");
  EXPECT_STREQ(queue_type_key(6), "");
}

TEST(CallQueue, ARingingStationIsDescribedByItsFullNameElseItsName) {
  const struct {
    const char* full_name;
    const char* name;
    const char* description;
  } cases[] = {
      {"Ann Lee", "ANN", "Ann Lee"},
      {"", "ANN", "ANN"},
      {"", "", ""},
      {"Ann Lee", "", "Ann Lee"},
  };
  // The full name wins when it is set, then the short name, otherwise the description is empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    QueueRig r;
    r.stations.record(2)->set_full_name(c.full_name);
    r.stations.record(2)->set_name(c.name);
    // The notice's own text never shows for a station.
    r.queue.queue_notice(kQltnExtRing, 2, true, "ignored");
    EXPECT_EQ(r.rows(), (Rows{std::string("STA 203|QLTN_EXT_RING|") + c.description + "|0"}));
  }
}

TEST(CallQueue, WaitingTimeText) {
  const struct {
    std::int64_t seconds;
    const char* text;
  } cases[] = {
      {0, "00:00"},      {59, "00:59"},     {60, "01:00"},       {3599, "59:59"},
      {3600, "1:00:00"}, {3661, "1:01:01"}, {36000, "10:00:00"}, {-5, "00:00"},
  };
  // Under an hour the text is mm:ss. From 3600 seconds it is h:mm:ss with unpadded hours. Negative
  // values show as zero.
  for (const auto& c : cases) EXPECT_EQ(waiting_text(c.seconds), c.text) << c.seconds;
}

// Each CO type against each state a line can report: the row stays while
// the state fits its type, and goes with a trace line at the first tick
// whose seconds are 2 or more.
TEST(CallQueue, EachSecondCoRowsAreCheckedAgainstTheirLine) {
  constexpr std::uint8_t states[] = {kStInvalid,
                                     kStBusy,
                                     kStHold,
                                     kStRing,
                                     kStTrkIdle,
                                     kStTrkHoldRecall,
                                     kStTrkHoldAtdRecall,
                                     kStTrkIdleWithDisable};
  const struct {
    int type;
    std::vector<std::uint8_t> matching;
  } rules[] = {
      {kQltnTrkIncoming, {kStRing, kStBusy}},
      {kQltnTrkXfer, {kStBusy}},
      {kQltnTrkRecall, {kStHold, kStTrkHoldRecall, kStTrkHoldAtdRecall}},
      {kQltnTrkAtdRecall, {kStHold, kStTrkHoldRecall, kStTrkHoldAtdRecall}},
      {kQltnTrkHold, {kStHold, kStTrkHoldRecall, kStTrkHoldAtdRecall}},
  };
  for (const auto& rule : rules) {
    for (const std::uint8_t state : states) {
      SCOPED_TRACE(queue_type_name(rule.type) + " in " + state_name(state));
      QueueRig r;
      // Without notices, reporting kStHold adds no hold row of its own, so only the tested row and
      // the station row exist.
      r.trunks.set_queue_notices(nullptr);  // the line's own hold notices aside
      r.trunks.report_state(1, state);
      r.queue.queue_notice(rule.type, 1, true, "");
      // The station row is never removed by the check, so it must remain last.
      r.ring(link::RingEvent::kIntercom, 0, true);  // never checked

      r.clock.advance(1000);
      // At waited 1 the check has not run, so even mismatched rows remain.
      ASSERT_EQ(r.queue.entries().size(), 2u) << "checked at second 1";
      EXPECT_TRUE(r.general_lines().empty());

      // The tick at waited 2 runs the check. A state outside the rule's list removes the row and
      // writes one mismatch line.
      r.clock.advance(1000);
      const bool matches =
          std::find(rule.matching.begin(), rule.matching.end(), state) != rule.matching.end();
      EXPECT_EQ(r.queue.entries().size(), matches ? 2u : 1u);
      EXPECT_EQ(r.queue.entries().back().key, "STA 201");
      EXPECT_EQ(r.general_lines(), matches
                                       ? Rows{}
                                       : Rows{"QueueView:mismatch " + queue_type_name(rule.type) +
                                              ":" + state_name(state)});
    }
  }
}

TEST(CallQueue, AnIdleLineLeavesAtTheNextTickPastTheMinutesFirstTwoSeconds) {
  QueueRig r;
  r.trunks.report_state(2, kStRing);
  r.ring(0, 2, true, "5551234");
  r.clock.advance(59'500);
  r.trunks.report_state(2, kStTrkIdle);  // the caller gave up, the ring stop was missed

  // The idle line is not checked at 60 or 61, where the minute's seconds are 0 and 1. The tick at
  // 62 finds the mismatch.
  r.clock.advance(500);   // 01:00
  r.clock.advance(1000);  // 01:01
  EXPECT_EQ(r.rows(), (Rows{"CO 03|QLTN_TRK_INCOMING|5551234|61"}));
  EXPECT_TRUE(r.general_lines().empty());

  r.clock.advance(1000);  // 01:02
  EXPECT_TRUE(r.rows().empty());
  EXPECT_EQ(r.general_lines(), (Rows{"QueueView:mismatch QLTN_TRK_INCOMING:STTRK_IDLE"}));
  // Removing the last row stops the tick.
  EXPECT_FALSE(r.queue.ticking());
}

TEST(CallQueue, ARowWhoseLineIsGoneLeavesAtTheCheck) {
  QueueRig r;
  r.trunks.report_state(6, kStRing);
  r.ring(0, 6, true, "1");
  // Shrinking to four lines drops index 6, which the check then reports as ST_INVALID.
  r.trunks.resize(4);
  r.clock.advance(2000);
  EXPECT_TRUE(r.rows().empty());
  EXPECT_EQ(r.general_lines(), (Rows{"QueueView:mismatch QLTN_TRK_INCOMING:ST_INVALID"}));
}

TEST(CallQueue, TheTickRunsOnlyWhileThereAreRows) {
  QueueRig r;
  EXPECT_FALSE(r.queue.ticking());
  r.trunks.report_state(1, kStRing);
  r.ring(0, 1, true, "1");
  EXPECT_TRUE(r.queue.ticking());
  r.clock.advance(500);
  // The second row waits on the running tick, so both rows show waited 1 at 1000 ms.
  r.ring(link::RingEvent::kIntercom, 3, true);  // a second row does not restart the tick
  r.clock.advance(500);
  EXPECT_EQ(r.rows(), (Rows{"CO 02|QLTN_TRK_INCOMING|1|1", "STA 204|QLTN_EXT_RING|STA4|1"}));

  r.ring(0, 1, false);
  r.ring(link::RingEvent::kIntercom, 3, false);
  EXPECT_FALSE(r.queue.ticking());
  const int changes = r.heard.changes;
  // With no rows there is no tick, so five seconds pass without a change notice.
  r.clock.advance(5000);
  EXPECT_EQ(r.heard.changes, changes);

  r.ring(1, 0, true, "2");
  r.clock.advance(1000);
  EXPECT_EQ(r.rows(), (Rows{"CO 01|QLTN_TRK_XFER|2|1"}));
  r.queue.clear();
  EXPECT_TRUE(r.rows().empty());
  EXPECT_FALSE(r.queue.ticking());
  EXPECT_EQ(r.heard.changes, changes + 3);  // added, a second, cleared
  r.queue.clear();
  // Clearing an empty queue reports no change.
  EXPECT_EQ(r.heard.changes, changes + 3);
}

TEST(CallQueue, AnswerPressesTheRowsKeyOrRemovesTheRow) {
  const struct {
    const char* what;
    std::function<void(QueueRig&)> steps;  // leaves the row to answer first
    bool sent;
    Rows messages;
  } cases[] = {
      {"ringing CO line",
       [](QueueRig& r) {
         r.trunks.report_state(2, kStRing);
         r.ring(0, 2, true, "1");
       },
       true,
       {"0503:2"}},
      {"CO line on hold", [](QueueRig& r) { r.trunks.report_state(7, kStHold); }, true, {"0503:7"}},
      {"CO line not reported yet", [](QueueRig& r) { r.ring(0, 2, true, "1"); }, false, {}},
      {"CO line gone",
       [](QueueRig& r) {
         r.trunks.report_state(6, kStRing);
         r.ring(0, 6, true, "1");
         r.trunks.resize(4);
       },
       false,
       {}},
      {"ringing station",
       [](QueueRig& r) { r.ring(link::RingEvent::kIntercom, 2, true); },
       true,
       {"0502:2"}},
      {"station found by the number the row shows, not its index",
       [](QueueRig& r) {
         r.ring(link::RingEvent::kIntercom, 1, true);  // STA 202
         // The row still shows 202. Record 1 no longer has that number and record 3 now does, so
         // the answer goes to index 3.
         r.stations.record(1)->mutable_number().set(0x0299);
         r.stations.record(3)->mutable_number().set(0x02A2);
       },
       true,
       {"0502:3"}},
      {"station not reported yet",
       [](QueueRig& r) {
         r.stations.resize(4);
         r.stations.record(1)->mutable_number().set(0x02A2);
         r.ring(link::RingEvent::kIntercom, 1, true);
       },
       false,
       {}},
      {"station number given away",
       [](QueueRig& r) {
         r.ring(link::RingEvent::kIntercom, 1, true);
         r.stations.record(1)->mutable_number().set(0x0299);
       },
       false,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QueueRig r;
    c.steps(r);
    // A second row on line index 0 is added after the steps, so it is last and shows that answer
    // touches only row 0.
    r.ring(3, 0, true, "other");  // a second row, that stays
    ASSERT_EQ(r.queue.entries().size(), 2u);
    // Discards the messages sent during the steps.
    r.sent();
    const int changes = r.heard.changes;
    // True means the row's key was sent and the row kept. False means the row was removed with one
    // change reported.
    EXPECT_EQ(r.queue.answer(0), c.sent);
    EXPECT_EQ(r.sent(), c.messages);
    EXPECT_EQ(r.queue.entries().size(), c.sent ? 2u : 1u);
    EXPECT_EQ(r.queue.entries().back().key, "CO 01");
    EXPECT_EQ(r.heard.changes, changes + (c.sent ? 0 : 1));
  }
}

TEST(CallQueue, AnswerOfARowThatIsNoneDoesNothing) {
  QueueRig r;
  r.trunks.report_state(2, kStRing);
  r.ring(0, 2, true, "1");
  // Indices outside the single row return false and leave the queue unchanged.
  for (const int row : {-1, 1, 5}) EXPECT_FALSE(r.queue.answer(row)) << row;
  EXPECT_EQ(r.queue.entries().size(), 1u);
  EXPECT_TRUE(r.sent().empty());
}

}  // namespace
}  // namespace orvel::status
