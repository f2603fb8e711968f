// The attendant's call operations on a station: the whole decision table of
// a left click, every numbered operation, and the double click that ends a
// transfer.

#include "status/call_operations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sent_messages.h"
#include "status_rig.h"

namespace orvel::status {
namespace {

using testing::describe_all;
using Words = std::vector<std::string>;

// Stub console state, logged on by default with own station 0 in kStExtIdle. Tests change
// own_state and own to set the attendant's situation.
struct Console : link::ConsoleState {
  bool logged_on = true;
  std::uint8_t own_state = kStExtIdle;
  int own = 0;
  bool is_logged_on() const override { return logged_on; }
  std::uint8_t own_station_state() const override { return own_state; }
  int own_station() const override { return own; }
};

struct CallOperationsTest : ::testing::Test {
  testing::Rig rig;
  Console console;
  CallOperations ops{CallOperationServices{rig.builder, rig.stations, console}};

  CallOperationsTest() {
    rig.stations.resize(8);
    // Registers ops with the table, so the table's run_call_operation reaches this object.
    rig.stations.set_call_operations(&ops);
  }
  void station_state(int index, std::uint8_t state) { rig.stations.report_state(index, state); }
  // Returns the packets sent since the last call as text and clears them, so each check sees only
  // what the last action sent.
  Words sent() {
    Words w = describe_all(rig.sender.packets);
    rig.sender.packets.clear();
    return w;
  }
};

// kDone and kInvalid carry no menu name. menu() builds a kMenu selection for a named menu.
constexpr Selection kDone{Selection::kDone, nullptr};
constexpr Selection kInvalid{Selection::kInvalid, nullptr};
Selection menu(const char* name) { return Selection{Selection::kMenu, name}; }

// One row of the click decision table, always applied to station 3.
struct ClickCase {
  std::uint8_t station;  // the clicked station's state
  Selection outcome;
  Words sent;
  std::uint32_t pending;  // the station's pending operation afterwards
};

void expect_clicks(CallOperationsTest& t, std::uint8_t attendant,
                   const std::vector<ClickCase>& cases) {
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "attendant 0x" << std::hex << int(attendant)
                                      << ", station 0x" << int(c.station));
    t.console.own_state = attendant;
    t.station_state(3, c.station);
    // Pending is set to 7 first, so an expected pending of 0 proves that the click cleared it.
    t.rig.stations.record(3)->set_pending_operation(7);  // cleared by every click
    const Selection s = t.ops.select_station(3);
    // A menu is compared by outcome and by its text, since the returned pointer need not be the
    // case's string.
    if (c.outcome.menu) {
      EXPECT_EQ(s.outcome, Selection::kMenu);
      EXPECT_STREQ(s.menu, c.outcome.menu);
    } else {
      EXPECT_EQ(s, c.outcome);
    }
    EXPECT_EQ(t.sent(), c.sent);
    EXPECT_EQ(t.rig.stations.record(3)->pending_operation(), c.pending);
  }
}

// Every station state the ZEX reports, with those outside the table.
TEST_F(CallOperationsTest, ClickWhileTheAttendantIsInACall) {
  // Rows that open a menu send "KEYS T" and leave pending 1. Idle rows transfer at once and leave
  // pending 2. Invalid rows send nothing and leave 0.
  const std::vector<ClickCase> cases = {
      {kStInvalid, kInvalid, {}, 0},
      {kStBusy, menu("DLO_STABUSY"), {"KEYS T"}, 1},
      {kStHold, kInvalid, {}, 0},
      {kStRing, kInvalid, {}, 0},
      {kStExtIdle, kDone, {"KEYS T", "DSS 3"}, 2},
      {kStExtIdleWithDnd, kDone, {"KEYS T", "DSS 3", "KEYS *"}, 2},
      {kStExtIdleWithRing, kDone, {"KEYS T", "DSS 3"}, 2},
      {kStExtIcm, menu("DLO_STAICMCOL"), {"KEYS T"}, 1},
      {kStExtCol, menu("DLO_STAICMCOL"), {"KEYS T"}, 1},
      {kStExtPgm, menu("DLO_STABUSY"), {"KEYS T"}, 1},
      {kStTrkIdle, kInvalid, {}, 0},
  };
  // The same table holds for both in-call attendant states.
  expect_clicks(*this, kStExtIcm, cases);
  expect_clicks(*this, kStExtCol, cases);
}

TEST_F(CallOperationsTest, ClickWhileTheAttendantIsIdleOrElsewhere) {
  const std::vector<ClickCase> cases = {
      {kStInvalid, kInvalid, {}, 0},
      {kStBusy, menu("DLO_STABUSY"), {}, 0},
      {kStHold, menu("DLO_STABUSY"), {}, 0},
      {kStRing, kDone, {"FEATURE 0,0", "DSS 3"}, 0},
      {kStExtIdle, kDone, {"DSS 3"}, 0},
      {kStExtIdleWithDnd, kDone, {"DSS 3", "KEYS *"}, 0},
      {kStExtIdleWithRing, menu("DLO_STARING"), {}, 0},
      {kStExtIcm, menu("DLO_STAICMCOL"), {}, 0},
      {kStExtCol, menu("DLO_STAICMCOL"), {}, 0},
      {kStExtPgm, menu("DLO_STABUSY"), {}, 0},
      {kStTrkIdle, kInvalid, {}, 0},
  };
  // One table holds for each of these six attendant states. None of them leaves anything pending.
  for (std::uint8_t a :
       {kStExtIdle, kStExtIdleWithDnd, kStExtIdleWithRing, kStBusy, kStRing, kStInvalid})
    expect_clicks(*this, a, cases);
}

TEST_F(CallOperationsTest, NothingIsSelectableWhileTheAttendantPrograms) {
  for (std::uint8_t s : {kStBusy, kStRing, kStExtIdle, kStExtIdleWithDnd, kStExtIcm}) {
    console.own_state = kStExtPgm;
    station_state(3, s);
    // While the attendant programs, every listed state gives kInvalid and nothing is sent.
    EXPECT_EQ(ops.select_station(3), kInvalid);
    EXPECT_TRUE(sent().empty());
  }
}

TEST_F(CallOperationsTest, TheOwnButtonAnswersOnlyWhileItRings) {
  // The own station is 2, so selecting station 2 is a click on the attendant's own button.
  console.own = 2;
  for (std::uint8_t a : {kStRing, kStExtIdleWithRing}) {
    console.own_state = a;
    EXPECT_EQ(ops.select_station(2), kDone);
    // A ringing own station is answered with "KEYS M". The other states below give
    // kCannotSelectMe.
    EXPECT_EQ(sent(), Words{"KEYS M"});
  }
  for (std::uint8_t a : {kStExtIdle, kStExtIcm, kStBusy}) {
    console.own_state = a;
    EXPECT_EQ(ops.select_station(2), (Selection{Selection::kCannotSelectMe, nullptr}));
    EXPECT_TRUE(sent().empty());
  }
  // A double click on it does nothing either.
  rig.stations.record(2)->set_pending_operation(1);
  // Even with pending operation 1 set, complete_pending on the own station refuses and sends
  // nothing.
  EXPECT_EQ(ops.complete_pending(2), (Selection{Selection::kCannotSelectMe, nullptr}));
  EXPECT_TRUE(sent().empty());
}

TEST_F(CallOperationsTest, ATransferIsCompletedByTheDoubleClick) {
  // In an intercom call: a click on an idle station starts the transfer,
  // the double click completes it.
  console.own_state = kStExtIcm;
  station_state(4, kStExtIdle);
  ops.select_station(4);
  EXPECT_EQ(sent(), (Words{"KEYS T", "DSS 4"}));
  // The click left pending 2, so the double click sends only "KEYS M".
  EXPECT_EQ(ops.complete_pending(4), kDone);
  EXPECT_EQ(sent(), Words{"KEYS M"});

  // A busy one: "T" and the menu; the double click calls it and presses M.
  station_state(5, kStBusy);
  ops.select_station(5);
  EXPECT_EQ(sent(), Words{"KEYS T"});
  // The busy click left pending 1, so the double click dials the station before pressing M.
  ops.complete_pending(5);
  EXPECT_EQ(sent(), (Words{"DSS 5", "KEYS M"}));

  // Nothing pending: nothing sent.
  rig.stations.record(6)->set_pending_operation(0);
  EXPECT_EQ(ops.complete_pending(6), kInvalid);
  EXPECT_TRUE(sent().empty());
}

TEST_F(CallOperationsTest, EveryOperationSendsItsMessages) {
  // The index is the operation number. Each pair gives the expected messages and the pending value
  // afterwards, where 9 means the run left the earlier value untouched.
  const std::vector<std::pair<Words, std::uint32_t>> table = {
      {{"DSS 3"}, 9},                       // 0 make call
      {{"FEATURE 0,0", "DSS 3"}, 9},        // 1 pick up
      {{}, 9},                              // 2 nothing
      {{"DSS 3", "KEYS K"}, 9},             // 3 call back
      {{}, 9},                              // 4 nothing
      {{"DSS 3", "KEYS *"}, 9},             // 5 camp on
      {{"DSS 3", "GENERAL Intrusion"}, 9},  // 6 intrusion
      {{"KEYS T"}, 1},                      // 7
      {{"KEYS T", "DSS 3"}, 2},             // 8
      {{"KEYS T", "DSS 3", "KEYS *"}, 2},   // 9
      {{"DSS 3", "KEYS M"}, 9},             // 10
      {{"KEYS M"}, 9},                      // 11
  };
  for (int op = 0; op < static_cast<int>(table.size()); ++op) {
    SCOPED_TRACE(op);
    rig.stations.record(3)->set_pending_operation(9);
    rig.stations.run_call_operation(3, op);  // through the table's forwarding
    EXPECT_EQ(sent(), table[op].first);
    EXPECT_EQ(rig.stations.record(3)->pending_operation(), table[op].second);
  }
  // Operation 12 lies past the table and station 99 past the eight stations, so both send nothing.
  ops.run(3, 12);
  ops.run(99, 0);
  EXPECT_TRUE(sent().empty());
}

TEST(StationMenus, EachOffersOperationsWithMenuTexts) {
  for (const char* name : {"DLO_STABUSY", "DLO_STARING", "DLO_STAICMCOL"}) {
    const StationMenu* m = station_menu(name);
    ASSERT_NE(m, nullptr) << name;
    ASSERT_GT(m->count, 0);
    for (int i = 0; i < m->count; ++i) EXPECT_NE(operation_key(m->operations[i]), nullptr);
  }
  EXPECT_EQ(station_menu("DLO_STA"), nullptr);
  int keyed = 0;
  // Counts keyed operations from -1 to 12, numbers outside the table included. Only five have a
  // menu text.
  for (int op = -1; op <= 12; ++op) keyed += operation_key(op) != nullptr;
  EXPECT_EQ(keyed, 5);  // 0, 1, 3, 5, 6
}

}  // namespace
}  // namespace orvel::status
