/*
 * Tests the station and CO status records: DigitNumber packing dialled digits into sixteen bits
 * and back, report_state moving a record between states, and the information lines the status
 * windows show. A Rig supplies the clock the cases advance, the record tables, the sender, and the
 * hint and notice lists. Most cases build a fresh Rig so nothing carries over between them.
 * report_state cases check the state, the flags, whether the start time restarts, and the hints
 * and hold notices raised. request_details and select are checked by the codes and bytes they
 * send.
 */
#include "status/port_status.h"

#include <gtest/gtest.h>

#include "link/dispatcher.h"
#include "status/record_text.h"
#include "status/status_rig.h"

namespace orvel::status {
namespace {

using testing::Bytes;
using testing::Notice;
using testing::Rig;

// The information lines of a record as one text, as the status windows'
// information box shows them.
std::string info(const Rig& rig, const StationStatus& r) {
  // The lines are joined with CRLF, the separator the expected strings use, and take the table's
  // text context so an ASC line can name another record by its number.
  return join_lines(information_lines(r, rig.stations.text_context()), "\r\n");
}
std::string info(const Rig& rig, const TrunkStatus& r) {
  return join_lines(information_lines(r, rig.trunks.text_context()), "\r\n");
}

// Each nibble is a digit code and zero nibbles are skipped; the cases show A read as 0, B and C as
// * and #, and D to F as P, S and F, so 0x0100 gives "1" and 0x01AA gives "100". An empty number
// displays as four dots.
TEST(DigitNumber, FromSixteenBitsSkipsZeroNibbles) {
  const struct {
    std::uint16_t value;
    const char* text;
  } cases[] = {
      {0x0100, "1"},    {0x01AA, "100"}, {0x1AAA, "1000"}, {0x0BC5, "*#5"},
      {0xDEF1, "PSF1"}, {0x0000, ""},    {0xA00A, "00"},
  };
  for (const auto& c : cases) {
    DigitNumber n;
    n.set(0x1234);  // a set replaces what was there
    n.set(c.value);
    EXPECT_EQ(n.text(), c.text) << std::hex << c.value;
    EXPECT_EQ(n.display_text(), *c.text ? c.text : "....");
  }
}

// append adds one code at a time; codes 0 and 16 have no character, so each prints as a dot.
TEST(DigitNumber, CodesWithoutCharacterShowAsDots) {
  DigitNumber n;
  n.append(1);
  n.append(0);
  n.append(16);
  EXPECT_EQ(n.text(), "1..");
}

// The way back keeps only the last four characters and skips letters, so "P1" packs as 0x0001; a
// text with no digit code at all gives 0xFFFF.
TEST(DigitNumber, TextToSixteenBits) {
  const struct {
    const char* text;
    std::uint16_t value;
  } cases[] = {
      {"100", 0x01AA}, {"*#5", 0x0BC5},   {"1000", 0x1AAA},
      {"0", 0x000A},   {"12345", 0x2345},  // the last four characters
      {"P1", 0x0001},                      // letters have no code on the way back
      {"", 0xFFFF},    {"PS", 0xFFFF},
  };
  for (const auto& c : cases) EXPECT_EQ(number_value(c.text), c.value) << c.text;
}

// The offset is added to the numeric tail of base, so 0x01A9, read as 109, plus 1 gives 110. A sum
// that needs more digits than the tail has, such as 999 + 1, leaves the number empty. Each case
// first sets 0x0123, so the expected text also shows that set_from_base replaces the old value.
TEST(DigitNumber, BasePlusOffsetKeepsTheWidthOrEmpties) {
  const struct {
    std::uint16_t base;
    int offset;
    const char* text;
  } cases[] = {
      {0x01AA, 0, "100"}, {0x01AA, 1, "101"},  {0x01AA, 2, "102"},
      {0x01A9, 1, "110"}, {0x0999, 1, ""},      // 1000 does not fit three digits
      {0x0999, 0, "999"}, {0xA1A1, 1, "0102"},  // a leading 0 digit keeps its place
      {0x0BC5, 3, "*#8"},                       // only the tail behind "*#" counts
      {0x0BC5, 5, ""},    {0x0BC0, 0, "*#"},   {0x0BC0, 1, ""},  // no numeric tail at all
      {0x9999, 1, ""},
  };
  for (const auto& c : cases) {
    DigitNumber n;
    n.set(0x0123);
    n.set_from_base(c.base, c.offset);
    EXPECT_EQ(n.text(), c.text) << std::hex << c.base << " + " << std::dec << c.offset;
  }
}

// Bytes are read high nibble first, so 0x12 0x3A 0xB0 gives 1, 2, 3, 0 and *, and stops at the
// final zero nibble.
TEST(DigitNumber, PackedDigitsEndAtTheFirstZeroNibble) {
  const struct {
    Bytes bytes;
    const char* text;
  } cases[] = {
      {{0x12, 0x3A, 0xB0}, "1230*"},
      {{0x12, 0x00, 0x34}, "12"},
      {{0x1C, 0xDE, 0xF0, 0x55}, "1#PSF"},
      {{0x01}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(link::unpack_digits(c.bytes), c.text);
}

TEST(StateNames, KnownAndUnknownBytes) {
  EXPECT_EQ(state_name(kStInvalid), "ST_INVALID");
  EXPECT_EQ(state_name(kStExtIdleWithDnd), "STEXT_IDLE_WITH_DND");
  EXPECT_EQ(state_name(kStTrkIdleWithDisable), "STTRK_IDLE_WITH_DISABLE");
  // A byte with no name prints as Unknown with its value in hex.
  EXPECT_EQ(state_name(0x99), "Unknown(0x99)");
}

// One state change on a record that is in `from`, ten seconds after it got
// there.
struct Transition {
  std::uint8_t from;
  std::uint8_t to;
  // When true, state_start_time moves to the time of the report; the cases expect it 10 higher
  // after 10'000 ms on the clock, so the time is counted in seconds.
  bool restarts;
  // Whether the report raises exactly one hint.
  bool hint;
  // The flags expected after the report.
  std::uint32_t flags_after;
};

// Each case reports `from`, lets ten seconds pass, then reports `to`. A report of 0x00 leaves the
// old state in place, which is why the expected state falls back to `from` when `to` is 0.
TEST(StationStatus, StateReportRules) {
  constexpr auto kDnd = PortStatus::kFlagDoNotDisturb;
  const Transition cases[] = {
      {0x40, 0x40, false, false, 0},    // same state: nothing at all
      {0x40, 0x41, false, true, kDnd},  // idle <-> idle with DND keeps the time
      {0x41, 0x40, false, true, 0},    {0x41, 0x41, false, false, kDnd},
      {0x41, 0x10, true, true, kDnd},  // DND stays set while busy
      {0x10, 0x40, true, true, 0},     {0x40, 0x12, true, true, 0},
      {0x40, 0x00, false, false, 0},  // "no change" changes nothing
  };
  for (const Transition& c : cases) {
    Rig rig;
    rig.stations.resize(3);
    rig.stations.report_state(1, c.from);
    rig.clock.advance(10'000);
    const std::int64_t before = rig.stations.record(1)->state_start_time();
    // The hints are cleared here so that only those raised by the second report are compared.
    rig.station_hints.hints.clear();

    rig.stations.report_state(1, c.to);
    const StationStatus& r = *rig.stations.record(1);
    const std::string what = state_name(c.from) + " -> " + state_name(c.to);
    EXPECT_EQ(r.state(), c.to == 0 ? c.from : c.to) << what;
    EXPECT_EQ(r.flags(), c.flags_after) << what;
    EXPECT_EQ(r.state_start_time(), c.restarts ? before + 10 : before) << what;
    EXPECT_EQ(rig.station_hints.hints,
              c.hint ? std::vector<std::uint32_t>{0x00018002} : std::vector<std::uint32_t>{})
        << what;
  }
}

// Besides times and flags, each case lists the kQltnTrkHold notices for record 2 that the second
// report adds or removes. The queue is cleared after the first report, so only the second report's
// notices are compared.
TEST(TrunkStatus, HoldAndRecallNoticesAndTimes) {
  constexpr auto kOff = PortStatus::kFlagOutgoingDisabled;
  struct Case {
    Transition t;
    std::vector<Notice> notices;
  };
  const Notice add{kQltnTrkHold, 2, true};
  const Notice remove{kQltnTrkHold, 2, false};
  const Case cases[] = {
      {{0x80, 0x11, true, true, 0}, {add}},
      {{0x11, 0x81, true, true, 0}, {}},
      {{0x81, 0x82, false, true, 0}, {}},  // between the recall states the time runs on
      {{0x82, 0x81, false, true, 0}, {}},
      {{0x82, 0x80, true, true, 0}, {remove}},
      {{0x11, 0x10, true, true, 0}, {remove}},
      {{0x80, 0x81, true, true, 0}, {}},  // straight into recall: no entry
      {{0x80, 0x83, true, true, kOff}, {}},
      {{0x83, 0x80, true, true, 0}, {}},
      {{0x83, 0x11, true, true, kOff}, {add}},
      {{0x11, 0x11, false, false, 0}, {}},
      {{0x11, 0x00, false, false, 0}, {}},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.trunks.resize(4);
    rig.trunks.report_state(2, c.t.from);
    rig.clock.advance(10'000);
    const std::int64_t before = rig.trunks.record(2)->state_start_time();
    rig.queue.notices.clear();
    rig.trunk_hints.hints.clear();

    rig.trunks.report_state(2, c.t.to);
    const TrunkStatus& r = *rig.trunks.record(2);
    const std::string what = state_name(c.t.from) + " -> " + state_name(c.t.to);
    EXPECT_EQ(rig.queue.notices, c.notices) << what;
    EXPECT_EQ(r.state_start_time(), c.t.restarts ? before + 10 : before) << what;
    EXPECT_EQ(r.flags(), c.t.flags_after) << what;
    EXPECT_EQ(rig.trunk_hints.hints.size(), c.t.hint ? 1u : 0u) << what;
  }
}

// Port 5 prints as 005. ASC kind 1 with value 11 names station record 11, whose number 0x01AA
// reads 100.
TEST(StationStatus, InformationTextInOrder) {
  Rig rig;
  rig.stations.resize(12);
  rig.trunks.resize(4);
  rig.stations.record(11)->mutable_number().set(0x01AA);
  StationStatus& r = *rig.stations.record(5);
  rig.stations.report_state(5, 0x41);
  rig.stations.report_state(5, 0x10);
  rig.stations.report_state(5, 0x11);  // on hold for 3 s, counted from 1
  rig.clock.advance(3'000);
  // The number and texts are set after the state reports; info reads the record as it stands when
  // called.
  r.mutable_number().set(0x0BC5);
  r.set_name("DESK");
  r.set_full_name("Ann Lee");
  r.set_asc(1, 11);
  r.set_wakeup(2, 7, 5);
  r.set_temp_cos(3);
  r.set_zex_state(0x2A);
  rig.diagnostics.station_state_view = true;
  EXPECT_EQ(info(rig, r),
            "[port_no_DLO] 005\r\n[sta_no_DLO] *#5"
            "\r\n[sta_name_DLO] DESK\r\n[full_name_DLO] Ann Lee"
            "\r\n[dnd_status_DLO]\r\n[hold_time_DLO](00:00:04)"
            "\r\n[asc_title_DLO]: [sta_title_DLO] 100"
            "\r\n[sta_wakeup_C_DLO] 07:05\r\n[sta_temp_COS_DLO]\r\nZEX state: 2A");

  // Nothing optional: an empty number shows dots, idle has no time line,
  // "none" details add no lines, and an ASC value beyond its table is left
  // out.
  StationStatus& plain = *rig.stations.record(7);
  rig.stations.report_state(7, 0x40);
  // clear_details sets every detail to none, so no ASC, wakeup or COS line follows the number.
  plain.clear_details();
  rig.diagnostics.station_state_view = false;
  EXPECT_EQ(info(rig, plain), "[port_no_DLO] 007\r\n[sta_no_DLO] ....");
  // CO values print one higher in two digits (3 gives 04) and DVU values as they are (7 gives 07).
  // CO 4 with four trunks, station 12 with twelve stations, DVU 255 and kind 4 add no line.
  const struct {
    std::uint8_t kind;
    std::uint16_t value;
    const char* line;
  } asc[] = {
      {2, 3, "\r\n[asc_title_DLO]: [co_title_DLO] 04"},  {2, 4, ""},   {1, 12, ""},
      {3, 7, "\r\n[asc_title_DLO]: [dvu_title_DLO] 07"}, {3, 255, ""}, {4, 0, ""},
  };
  for (const auto& a : asc) {
    plain.set_asc(a.kind, a.value);
    EXPECT_EQ(info(rig, plain), std::string("[port_no_DLO] 007\r\n[sta_no_DLO] ....") + a.line)
        << int(a.kind) << "," << a.value;
  }
}

TEST(StationStatus, TimeLineCountsHoursPastADay) {
  Rig rig;
  rig.stations.resize(1);
  rig.stations.report_state(0, 0x12);
  // The hours do not wrap at 24: 25 hours print as 25:00:01, the extra second coming from counting
  // from 1.
  rig.clock.advance(25 * 3600 * 1000);
  EXPECT_NE(info(rig, *rig.stations.record(0)).find("[ring_time_DLO](25:00:01)"),
            std::string::npos);
}

TEST(TrunkStatus, InformationText) {
  Rig rig;
  rig.stations.resize(3);
  rig.trunks.resize(3);
  rig.stations.record(2)->mutable_number().set(0x0123);
  TrunkStatus& r = *rig.trunks.record(1);
  r.mutable_number().set(0x08AA);
  rig.trunks.report_state(1, 0x83);
  rig.trunks.report_state(1, 0x82);
  r.set_asc(1, 2);
  r.set_caller_id("0301234");
  r.set_zex_state(0x07);
  rig.diagnostics.co_state_view = true;
  // Record 1's line number prints as 02 and 0x08AA gives access code 800; the retrieve code is
  // empty, so it shows dots. The outgoing-disable line appears after 0x83 was reported, and the
  // recall time counts from 1 with no time passed. ASC kind 1 with value 2 names station record 2,
  // whose number 0x0123 reads 123.
  EXPECT_EQ(info(rig, r),
            "[line_no_DLO]02\r\n[acs_code_DLO]800\r\n[retreive_code_DLO]...."
            "\r\n[outgoing_disable_DLO]\r\n[recall_time_DLO](00:00:01)"
            "\r\n[asc_title_DLO]: [sta_title_DLO] 123\r\n[caller_id_DLO]0301234\r\nZEX state: 07");
}

// The codes sent depend on the record kind, its state and the state-view setting. A case whose
// state is kStInvalid skips report_state and asks from the record's starting state.
TEST(DetailRefresh, AsksForWhatTheStateCanTell) {
  const struct {
    bool trunk;
    std::uint8_t state;
    bool state_view;
    std::vector<std::uint16_t> sent;
  } cases[] = {
      {false, 0x12, false, {0x0301}},         {false, 0x43, false, {0x0301}},
      {false, 0x40, false, {0x0301, 0x0308}}, {false, 0x10, true, {0x0301, 0x0308, 0x0302}},
      {true, 0x11, false, {0x0401, 0x0403}},  {true, 0x10, false, {0x0401, 0x0403}},
      {true, 0x12, false, {0x0403}},          {true, 0x80, false, {}},
      {true, 0x01, true, {0x0402}},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.stations.resize(2);
    rig.trunks.resize(2);
    rig.diagnostics.station_state_view = rig.diagnostics.co_state_view = c.state_view;
    if (c.trunk) {
      if (c.state != kStInvalid) rig.trunks.report_state(1, c.state);
      rig.trunks.request_details(1);
    } else {
      if (c.state != kStInvalid) rig.stations.report_state(1, c.state);
      rig.stations.request_details(1);
    }
    // Each packet carries the record's index, 1, in its third byte.
    for (const Bytes& p : rig.sender.packets) EXPECT_EQ(p[2], 1) << "the record's index";
    EXPECT_EQ(rig.sent_codes(), c.sent) << (c.trunk ? "CO " : "station ") << state_name(c.state);
  }
  // The details read as none until the answers arrive.
  Rig rig;
  rig.stations.resize(1);
  StationStatus& s = *rig.stations.record(0);
  s.set_wakeup(1, 6, 30);
  rig.stations.request_details(0);
  // The wakeup set just before the request is cleared as well, so old values never show while the
  // answers are pending.
  EXPECT_EQ(s.asc_value(), 0xFFFF);
  EXPECT_EQ(s.wakeup_kind(), 0xFF);
  EXPECT_EQ(s.temp_cos(), 0xFF);
}

// select sends one packet whose first two bytes give 0x0503 and whose last byte is the trunk
// index.
TEST(TrunkStatus, SelectTakesTheLine) {
  Rig rig;
  rig.trunks.resize(8);
  rig.trunks.select(7);
  rig.trunks.select(8);  // beyond the table: nothing
  ASSERT_EQ(rig.sender.packets.size(), 1u);
  const Bytes& p = rig.sender.packets[0];
  // The code is read big-endian from the first two bytes.
  EXPECT_EQ((p[0] << 8 | p[1]), 0x0503);
  EXPECT_EQ(p.back(), 7);
}

}  // namespace
}  // namespace orvel::status
