// Live behaviour: state reports, ring indications, keyset display and lamps
// that follow from the console's buttons and keys, from commands and from
// the traffic generator.

#include <gtest/gtest.h>

#include "zex_fixture.h"

namespace zexsim_test {
namespace {

using orvel::zexsim::SpeedBin;

// Station states, as read through station(), own() and zex().station_state(); kBusy is also seen
// as the attendant's own state while paging.
constexpr int kIdle = 0x40, kDnd = 0x41, kIdleRing = 0x42, kIcm = 0x43, kCol = 0x44, kPgm = 0x45;
// States of a CO line while a call is on it, as read through co() and zex().co_state().
constexpr int kBusy = 0x10, kHold = 0x11, kRing = 0x12;
// States of a CO line with no talker on it: idle, recalling its holder, and recalling the
// attendant.
constexpr int kCoIdle = 0x80, kRecall = 0x81, kAtdRecall = 0x82;

// Fixed two-byte key requests; each test sends them through request() as the console's key
// presses.
const Bytes kMonitorKey{0x80, 0x6B};
const Bytes kHoldKey{0x80, 0x6C};
const Bytes kTransferKey{0x80, 0x63};
const Bytes kStarKey{0x80, 0x9A};
// dss(s) builds the request the tests use to press the button of station index s; dls(c) does the
// same for CO line index c.
Bytes dss(std::uint8_t s) { return {0x05, 0x02, 45, s}; }
Bytes dls(std::uint8_t c) { return {0x05, 0x03, 46, c}; }

// Each Live test starts logged on with reporting running, so station(), co() and own() follow what
// the console has been told, while zex() reads the simulator itself.
class Live : public ::testing::Test {
 protected:
  void SetUp() override { z_.log_on_and_report(); }
  ZexFixture z_;
};

// Logging on with reporting sends the whole current picture at once, so states, the idle display
// and lamp 1 are all known before any other action.
TEST_F(Live, ReportingStartsWithTheWholePicture) {
  EXPECT_EQ(z_.station(0), kIdle);
  EXPECT_EQ(z_.station(2), kIdle);
  EXPECT_EQ(z_.co(0), kCoIdle);
  EXPECT_EQ(z_.co(1), kCoIdle);
  EXPECT_EQ(z_.own(), kIdle);
  EXPECT_EQ(z_.display().field(0), "    STATION  101  ( )");
  EXPECT_EQ(z_.display().field(1), " JUN 15 24");
  EXPECT_EQ(z_.display().field(2), "   10:30 am");
  EXPECT_TRUE(z_.lamps()[1].set);
  EXPECT_EQ(z_.lamps()[1].pattern, 0);
}

// Without log_on_and_report only the single request is sent, so no 0x83 or 0x82 message comes
// back, yet zex() shows the call still rings the station.
TEST(LiveBeforeReporting, NoStateReportsUntilTheConsoleAsks) {
  ZexFixture z;
  z.request({0x00, 0x0B});
  const auto msgs = z.request(dss(2));
  EXPECT_EQ(find(msgs, 0x83), nullptr);
  EXPECT_EQ(find(msgs, 0x82), nullptr);
  EXPECT_EQ(z.zex().station_state(2), kIdleRing);  // it rings all the same
}

// The attendant rings station 2 with its button, the station answers on its own, and the monitor
// key releases both sides and brings back the idle display.
TEST_F(Live, AttendantCallsAStationThatAnswersAndHangsUpAgain) {
  z_.request(dss(2));
  EXPECT_EQ(z_.station(2), kIdleRing);
  EXPECT_EQ(z_.own(), kIcm);
  EXPECT_EQ(z_.display().field(0), "STA 102 SALES");
  EXPECT_EQ(z_.display().field(1), "RINGING");
  EXPECT_NE(z_.zex().describe_keyset().find("[STA 102 SALES] [RINGING]"), std::string::npos)
      << z_.zex().describe_keyset();
  // With the default settings a ringing station answers within 4 s; the elapsed-call clock then
  // starts from 00:00:00.
  z_.advance(4000);
  EXPECT_EQ(z_.station(2), kIcm);
  EXPECT_EQ(z_.display().field(2), "   00:00:00");
  EXPECT_TRUE(z_.display().clock_running());
  // Releasing stops the clock and puts the date and time fields back.
  z_.request(kMonitorKey);
  EXPECT_EQ(z_.station(2), kIdle);
  EXPECT_EQ(z_.own(), kIdle);
  EXPECT_FALSE(z_.display().clock_running());
  EXPECT_EQ(z_.display().field(0), "    STATION  101  ( )");
  EXPECT_EQ(z_.display().field(2), "   10:30 am");
}

TEST_F(Live, IncomingCallIsAnsweredHeldRecalledAndRetrieved) {
  // The lambda checks that ring_co succeeded, since every zex() command returns an empty string
  // when it is accepted, and collects the messages the ring produced.
  auto msgs = [&] {
    EXPECT_EQ(z_.zex().ring_co(0, "0123456", 1), "");
    return z_.take();
  }();
  const Msg* ring = find(msgs, 0x0803);
  ASSERT_NE(ring, nullptr);
  // bytes[3] is the line and bytes[4] the ring kind, as the traffic test reads them; here kind 1
  // marks a new incoming call.
  EXPECT_EQ(ring->bytes, (Bytes{0x08, 0x03, 0x06, 0x00, 0x01, 0xA1, 0x23, 0x45, 0x60}));
  EXPECT_EQ(z_.co(0), kRing);
  EXPECT_EQ(z_.own(), kIdleRing);
  EXPECT_TRUE(z_.lamps()[1].green);
  EXPECT_EQ(z_.lamps()[1].pattern, 3);
  EXPECT_EQ(z_.request({0x04, 0x03, 0x00})[0].bytes,
            (Bytes{0x04, 0x03, 0x05, 0x00, 0xA1, 0x23, 0x45, 0x60}));

  msgs = z_.request(dls(0));
  ASSERT_NE(find(msgs, 0x0804), nullptr);
  EXPECT_EQ(find(msgs, 0x0804)->bytes, (Bytes{0x08, 0x04, 0x00}));
  EXPECT_EQ(z_.co(0), kBusy);
  EXPECT_EQ(z_.own(), kCol);
  EXPECT_EQ(z_.display().field(0), "CO01 CITY");
  EXPECT_EQ(z_.display().field(1), "0123456");
  EXPECT_EQ(z_.display().field(2), "   00:00:00");

  // Holding parks the line in kHold with lamp 33 at pattern 10 and frees the attendant.
  z_.request(kHoldKey);
  EXPECT_EQ(z_.co(0), kHold);
  EXPECT_EQ(z_.own(), kIdle);
  EXPECT_EQ(z_.lamps()[33].pattern, 10);

  // After 45 s on hold the line recalls the attendant who held it, with ring kind 3.
  msgs = z_.advance(45000);
  ring = find(msgs, 0x0803);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->bytes[4], 3);  // a recall of the attendant's own hold
  EXPECT_EQ(z_.co(0), kRecall);
  EXPECT_EQ(z_.own(), kIdleRing);

  msgs = z_.request({0x80, 0x20});  // flexible key 1 is CO line 1
  EXPECT_NE(find(msgs, 0x0804), nullptr);
  EXPECT_EQ(z_.co(0), kBusy);
  EXPECT_EQ(z_.own(), kCol);
}

// The transfer key holds the line, DSS rings the station, and the monitor key hands the line over
// so it rings there until the station answers.
TEST_F(Live, UnscreenedTransferIsAnsweredByTheStation) {
  ASSERT_EQ(z_.zex().ring_co(0, "0123456", 1), "");
  z_.request(dls(0));
  z_.request(kTransferKey);
  EXPECT_EQ(z_.co(0), kHold);
  EXPECT_EQ(z_.display().field(1), "TRANSFER");
  EXPECT_TRUE(z_.lamps()[26].set && z_.lamps()[26].pattern == 1);
  z_.request(dss(2));
  EXPECT_EQ(z_.station(2), kIdleRing);
  z_.request(kMonitorKey);
  EXPECT_EQ(z_.co(0), kRing);
  EXPECT_EQ(z_.own(), kIdle);
  z_.advance(4000);
  EXPECT_EQ(z_.station(2), kCol);
  EXPECT_EQ(z_.co(0), kBusy);
  // Both queries confirm the connection after the answer.
  EXPECT_EQ(z_.request({0x04, 0x01, 0x00})[0].bytes, (Bytes{0x04, 0x01, 0x00, 0x01, 0x02}));
  EXPECT_EQ(z_.request({0x03, 0x01, 0x02})[0].bytes, (Bytes{0x03, 0x01, 0x02, 0x02, 0x00}));
}

// answer_delay 0 leaves the station unanswered, so after 30 s the line comes back to the attendant
// with ring kind 4 and the station stops ringing.
TEST(LiveNoAnswer, TransferThatIsNotAnsweredComesBackToTheAttendant) {
  auto settings = small_system();
  settings.push_back({"answer_delay", "0", ""});
  ZexFixture z(settings);
  z.log_on_and_report();
  ASSERT_EQ(z.zex().ring_co(1, "777", 1), "");
  z.request(dls(1));
  z.request(kTransferKey);
  z.request(dss(2));
  z.request(kMonitorKey);
  EXPECT_EQ(z.co(1), kRing);
  const auto msgs = z.advance(30000);
  const Msg* ring = find(msgs, 0x0803);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->bytes, (Bytes{0x08, 0x03, 0x04, 0x01, 0x04, 0x77, 0x70}));
  EXPECT_EQ(z.co(1), kAtdRecall);
  EXPECT_EQ(z.station(2), kIdle);
}

// A station's own hold first recalls the station at 45 s with no ring sent to the console; 30 s
// later it recalls the attendant with kind 4 and the station goes idle.
TEST_F(Live, HeldCallRecallsItsHolderThenTheAttendant) {
  ASSERT_EQ(z_.zex().station_call_co(0, 1, "0800"), "");
  z_.take();
  EXPECT_EQ(z_.station(0), kCol);
  EXPECT_EQ(z_.co(1), kBusy);
  ASSERT_EQ(z_.zex().station_hold(0), "");
  z_.take();
  EXPECT_EQ(z_.co(1), kHold);
  EXPECT_EQ(z_.station(0), kHold);
  auto msgs = z_.advance(45000);
  EXPECT_EQ(z_.co(1), kRecall);
  EXPECT_EQ(find(msgs, 0x0803), nullptr);
  msgs = z_.advance(30000);
  ASSERT_NE(find(msgs, 0x0803), nullptr);
  EXPECT_EQ(find(msgs, 0x0803)->bytes[4], 4);
  EXPECT_EQ(z_.co(1), kAtdRecall);
  EXPECT_EQ(z_.station(0), kIdle);
}

// A station calling the attendant arrives as a 0x0801 naming the station; the monitor key answers
// it with a 0x0802 and starts the call clock.
TEST_F(Live, StationCallingTheAttendantIsAnsweredWithTheMonitorKey) {
  ASSERT_EQ(z_.zex().ring_attendant_from(2), "");
  auto msgs = z_.take();
  ASSERT_NE(find(msgs, 0x0801), nullptr);
  EXPECT_EQ(find(msgs, 0x0801)->bytes, (Bytes{0x08, 0x01, 0x02}));
  EXPECT_EQ(z_.station(2), kIcm);
  EXPECT_EQ(z_.own(), kIdleRing);
  EXPECT_EQ(z_.display().field(0), "STA 102 SALES");
  msgs = z_.request(kMonitorKey);
  ASSERT_NE(find(msgs, 0x0802), nullptr);
  EXPECT_EQ(find(msgs, 0x0802)->bytes, (Bytes{0x08, 0x02, 0x02}));
  EXPECT_EQ(z_.own(), kIcm);
  EXPECT_TRUE(z_.display().clock_running());
}

// Against DND the star key overrides and rings the station; after release it falls back to DND.
TEST_F(Live, DoNotDisturbIsOverriddenAndABusyStationIsCampedOn) {
  ASSERT_EQ(z_.zex().station_dnd(2, true), "");
  z_.take();
  EXPECT_EQ(z_.station(2), kDnd);
  z_.request(dss(2));
  EXPECT_EQ(z_.station(2), kDnd);
  EXPECT_EQ(z_.display().field(1), "DND");
  z_.request(kStarKey);
  EXPECT_EQ(z_.station(2), kIdleRing);
  z_.request(kMonitorKey);
  EXPECT_EQ(z_.station(2), kDnd);

  // Against a busy station the star key camps on instead; when the station hangs up the camped
  // call rings it and its CO line goes idle.
  ASSERT_EQ(z_.zex().station_dnd(2, false), "");
  ASSERT_EQ(z_.zex().station_call_co(2, 0, "1"), "");
  z_.take();
  z_.request(dss(2));
  EXPECT_EQ(z_.display().field(1), "BUSY");
  z_.request(kStarKey);
  EXPECT_EQ(z_.display().field(1), "CAMP ON");
  ASSERT_EQ(z_.zex().station_hang_up(2), "");
  z_.take();
  EXPECT_EQ(z_.station(2), kIdleRing);
  EXPECT_EQ(z_.co(0), kCoIdle);
}

// Programming by key strings changes what the attendant feature requests answer.
TEST_F(Live, ProgrammingKeyStringsChangeTheSystem) {
  // An empty answer marks an entry that must be refused: the display then shows INVALID ENTRY and
  // the request is not checked.
  struct Case {
    const char* keys;
    Bytes request;
    Bytes answer;
  };
  const Case cases[] = {
      {"T#2100102H", {0x09, 0x04, 0x00}, {0x09, 0x04, 0x00, 0x01}},
      {"T#3102102H", {0x09, 0x04, 0x02}, {0x09, 0x04, 0x02, 0x00}},
      {"T411001020630#H", {0x09, 0x03, 0x00}, {0x09, 0x03, 0x00, 0x02, 6, 30}},
      {"T411021020705H", {0x09, 0x03, 0x02}, {0x09, 0x03, 0x02, 0x01, 7, 5}},
      {"T42100100H", {0x09, 0x03, 0x00}, {0x09, 0x03, 0x00, 0x00, 0, 0}},
      {"T#908301800H", {0x09, 0x01}, {0x09, 0x01, 8, 30, 18, 0}},
      {"T#9*2215H", {0x09, 0x01}, {0x09, 0x01, 0xFF, 0xFF, 22, 15}},
      {"T*07H", {0x09, 0x02}, {0x09, 0x02, 7}},
      {"T#11240701083000H", {0x01, 0x0D}, {}},  // one digit too many: refused
      {"T#112407010830H", {0x01, 0x0D}, {0x01, 0x0D, 124, 7, 1, 1, 8, 30, 0}},
      // Two digits are the year of the century: 2026, and 1985.
      {"T#12607010830H", {0x01, 0x0D}, {0x01, 0x0D, 126, 7, 1, 3, 8, 30, 0}},
      {"T#18507010830H", {0x01, 0x0D}, {0x01, 0x0D, 85, 7, 1, 1, 8, 30, 0}},
      {"T#81022122HM", {0x03, 0x04, 0x02}, {0x03, 0x04, 0x03, 0x02, 'A', 'B'}},
  };
  // The cases share one fixture in order, so each sees what earlier ones set; the T42 entry clears
  // the range that the first T41 entry set, and the same request reads back zeros.
  for (const auto& c : cases) {
    z_.request(ZexFixture::keys(c.keys));
    // Every key string ends with H, which closes the entry and leaves the keyset idle before the
    // request is read back.
    EXPECT_EQ(z_.own(), kIdle) << c.keys;
    const auto answer = z_.request(c.request);
    if (c.answer.empty()) {
      EXPECT_EQ(z_.display().field(0), "INVALID ENTRY") << c.keys;
      continue;
    }
    ASSERT_FALSE(answer.empty()) << c.keys;
    EXPECT_EQ(answer[0].bytes, c.answer) << c.keys;
  }
}

// Entering T#21 shows PGM on the keyset and holds own() at kPgm until the entry is closed.
TEST_F(Live, ProgrammingShowsOnTheKeysetAndBlocksTheAttendant) {
  z_.request(ZexFixture::keys("T#21"));
  EXPECT_EQ(z_.own(), kPgm);
  EXPECT_EQ(z_.display().field(0), "PGM #21");
  EXPECT_EQ(z_.display().field(1), "PROGRAM");
  z_.request(ZexFixture::keys("00100H"));
  EXPECT_EQ(z_.own(), kIdle);
  EXPECT_EQ(z_.display().field(0), "TEMP COS ON");
  // A name entry stays in programming after H, so the trailing M is what brings own() back to
  // idle; the new name is reported in the same response.
  const auto msgs = z_.request(ZexFixture::keys("T#8102212223HM"));
  const Msg* name = find(msgs, 0x0304);
  ASSERT_NE(name, nullptr);  // the console hears of the new name at once
  EXPECT_EQ(name->bytes, (Bytes{0x03, 0x04, 0x04, 0x02, 'A', 'B', 'C'}));
  EXPECT_EQ(z_.own(), kIdle);
}

// The first monitor key clears the notice left by T*5; only then does the date field show the new
// order.
TEST_F(Live, DateAndTimeFormatKeys) {
  z_.request(ZexFixture::keys("T*5"));
  z_.request(kMonitorKey);  // a notice shows until the next key
  z_.request(kMonitorKey);
  EXPECT_EQ(z_.display().field(1), " 15 JUN 24");
  z_.request(ZexFixture::keys("T*6"));
  EXPECT_EQ(z_.display().field(2), "      10:30   ");
  // One minute later the new time format shows 10:31, proving the field keeps updating.
  z_.advance(60000);
  EXPECT_EQ(z_.display().field(2), "      10:31   ");
}

TEST_F(Live, SpeedBinChangedAtAKeysetIsReported) {
  // A bin written at a keyset is reported at once as a single message; the bin number 201 appears
  // as its two bytes, high first: 0x00, 0xC9.
  EXPECT_EQ(z_.zex().keyset_bin(201, SpeedBin{"555", "NEW", 0, 0}), "");
  auto msgs = z_.take();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].bytes,
            (Bytes{0x0A, 0x02, 0x0A, 0x00, 0xC9, 0x00, 0x00, 0x55, 0x50, 0x00, 'N', 'E', 'W'}));
  // Clearing the bin sends the shorter message; bin 300 is refused with a non-empty string.
  EXPECT_EQ(z_.zex().keyset_bin(201, std::nullopt), "");
  msgs = z_.take();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].bytes, (Bytes{0x0A, 0x01, 0x00, 0xC9}));
  EXPECT_NE(z_.zex().keyset_bin(300, std::nullopt), "");
}

TEST_F(Live, LoopSeizesALineAndTheDigitsGoOut) {
  z_.request({0x05, 0x05, 45, 0x00});  // DYNBTN_General LOOP
  EXPECT_EQ(z_.own(), kCol);
  EXPECT_EQ(z_.co(0), kBusy);
  z_.request(ZexFixture::keys("0123"));
  EXPECT_EQ(z_.display().field(0), "CO01 CITY");
  EXPECT_EQ(z_.display().field(1), "0123");
  EXPECT_EQ(z_.request({0x04, 0x03, 0x00})[0].bytes, (Bytes{0x04, 0x03, 0x03, 0x00, 0xA1, 0x23}));
  z_.request(kMonitorKey);
  EXPECT_EQ(z_.co(0), kCoIdle);
  EXPECT_EQ(z_.own(), kIdle);
}

// Each case is released with the monitor key so the next one starts from idle.
TEST_F(Live, DialledNumbersReachStationsAndLines) {
  struct Case {
    const char* keys;
    int own;
    const char* top;
  };
  const Case cases[] = {
      {"102", kIcm, "STA 102 SALES"},  // a station number rings the station
      {"801", kCol, "CO01 CITY"},      // an access code seizes the line
      {"5", kIcm, "INVALID NUMBER"},   // no number begins with 5
  };
  for (const auto& c : cases) {
    z_.request(ZexFixture::keys(c.keys));
    EXPECT_EQ(z_.own(), c.own) << c.keys;
    EXPECT_EQ(z_.display().field(0), c.top) << c.keys;
    z_.request(kMonitorKey);
    EXPECT_EQ(z_.own(), kIdle) << c.keys;
  }
  // A retrieve code takes back a held line.
  z_.request(dls(1));
  z_.request(kHoldKey);
  EXPECT_EQ(z_.co(1), kHold);
  z_.request(ZexFixture::keys("902"));
  EXPECT_EQ(z_.co(1), kBusy);
  EXPECT_EQ(z_.own(), kCol);
}

TEST_F(Live, SpeedKeyDialsABinOnItsLine) {
  z_.request(ZexFixture::keys("S200"));
  EXPECT_EQ(z_.co(0), kBusy);  // bin 200 names CO line 1
  EXPECT_EQ(z_.display().field(1), "0123");
  z_.request(kMonitorKey);
  z_.request(ZexFixture::keys("S201"));
  EXPECT_EQ(z_.display().field(0), "BIN 201 EMPTY");
  EXPECT_EQ(z_.own(), kIdle);
  // "*" or "#" names no bin; the simulator says so and goes on.
  z_.request(ZexFixture::keys("S#89"));
  EXPECT_EQ(z_.display().field(0), "INVALID ENTRY");
  EXPECT_EQ(z_.own(), kIdle);
}

// Paging shows the zone, pickup takes a ringing station's call, intrusion joins a busy station's
// call without ending it, and callback rings the attendant once the station frees.
TEST_F(Live, PagingPickupIntrusionAndCallback) {
  z_.request({0x82, 0x01, 0x01});  // internal zone 2
  EXPECT_EQ(z_.own(), kBusy);
  EXPECT_EQ(z_.display().field(0), "PAGE ZONE 2");
  z_.request(kMonitorKey);
  EXPECT_EQ(z_.own(), kIdle);

  ASSERT_EQ(z_.zex().station_call_station(0, 2), "");
  z_.take();
  EXPECT_EQ(z_.station(2), kIdleRing);
  z_.request({0x82, 0x00, 0x00});  // pickup, then the ringing station's button
  z_.request(dss(2));
  EXPECT_EQ(z_.station(2), kIdle);
  EXPECT_EQ(z_.station(0), kIcm);
  EXPECT_EQ(z_.own(), kIcm);
  EXPECT_EQ(z_.display().field(0), "STA 100 RECEPT");
  z_.request(kMonitorKey);
  EXPECT_EQ(z_.station(0), kIdle);

  ASSERT_EQ(z_.zex().station_call_co(2, 0, "55"), "");
  z_.take();
  z_.request(dss(2));
  EXPECT_EQ(z_.display().field(1), "BUSY");
  z_.request({0x05, 0x05, 46, 0x01});  // intrusion
  EXPECT_EQ(z_.display().field(1), "INTRUDING");
  EXPECT_TRUE(z_.display().clock_running());
  z_.request(kMonitorKey);
  EXPECT_EQ(z_.station(2), kCol);  // the station's call goes on

  z_.request(dss(2));
  z_.request({0x80, 0x66});  // callback
  // A set callback lights lamp 28 at pattern 3; the station hanging up sends 0x0801, and answering
  // with the monitor key makes the attendant ring the station.
  EXPECT_EQ(z_.display().field(0), "CALLBACK SET");
  EXPECT_EQ(z_.lamps()[28].pattern, 3);
  ASSERT_EQ(z_.zex().station_hang_up(2), "");
  auto msgs = z_.take();
  ASSERT_NE(find(msgs, 0x0801), nullptr);
  EXPECT_EQ(find(msgs, 0x0801)->bytes, (Bytes{0x08, 0x01, 0x02}));
  EXPECT_EQ(z_.own(), kIdleRing);
  msgs = z_.request(kMonitorKey);
  EXPECT_NE(find(msgs, 0x0802), nullptr);
  EXPECT_EQ(z_.station(2), kIdleRing);  // the attendant now calls it
}

// Restarting the trunk drops the line and the station on it; restarting the attendant's extension
// also leaves programming and restores the idle display.
TEST_F(Live, RestartsFromTheConsole) {
  ASSERT_EQ(z_.zex().station_call_co(0, 1, "55"), "");
  z_.take();
  z_.request({0x0B, 0x02, 0x01});  // SCTL_RestartTrk drops the line
  EXPECT_EQ(z_.co(1), kCoIdle);
  EXPECT_EQ(z_.station(0), kIdle);
  z_.request(ZexFixture::keys("T#2"));
  EXPECT_EQ(z_.own(), kPgm);
  z_.request({0x0B, 0x01, 0x01});  // SCTL_RestartExt of the attendant
  EXPECT_EQ(z_.own(), kIdle);
  EXPECT_EQ(z_.display().field(0), "    STATION  101  ( )");
}

// Over hours of generated traffic, every ring indication agrees with the
// line's state, and the states the console was told end up equal to the ZEX's.
TEST(LiveTraffic, ReportsStayConsistentWithTheSystem) {
  ZexFixture z({{"clock", "2024-06-15 10:30:00", ""}});
  z.log_on_and_report();
  z.zex().set_traffic(30);
  // The counters must pass their minimums so the checks are known to have run on real traffic.
  int rings = 0, station_reports = 0, trunk_reports = 0;
  for (int minute = 0; minute < 180; ++minute) {
    const auto msgs = z.advance(60000);
    for (std::size_t i = 0; i < msgs.size(); ++i) {
      const auto& m = msgs[i];
      if (m.code == 0x83) ++station_reports;
      if (m.code == 0x84) ++trunk_reports;
      // A 0x85 message's state in bytes[1] must be kBusy or a station state from kIdle to kPgm.
      if (m.code == 0x85) {
        const int s = m.bytes[1];
        EXPECT_TRUE(s == kBusy || (s >= kIdle && s <= kPgm)) << std::hex << s;
      }
      if (m.code != 0x0803) continue;
      ++rings;
      const int line = m.bytes[3], kind = m.bytes[4];
      // A ring followed in the same minute by a 0x0804 for its line is skipped, because the line's
      // state at the minute's end no longer belongs to that ring.
      bool stopped_later = false;
      for (std::size_t j = i + 1; j < msgs.size(); ++j)
        stopped_later = stopped_later || (msgs[j].code == 0x0804 && msgs[j].bytes[2] == line);
      if (stopped_later) continue;
      const int st = z.zex().co_state(line);
      // Kind 1 needs a ringing or already answered line, kind 2 a busy one, and any other kind a
      // held or recalling line.
      const bool matches = kind == 1   ? (st == kRing || st == kBusy)
                           : kind == 2 ? st == kBusy
                                       : (st == kHold || st == kRecall || st == kAtdRecall);
      EXPECT_TRUE(matches) << "ring kind " << kind << " on a line in state " << st;
    }
  }
  EXPECT_GT(rings, 10);
  EXPECT_GT(station_reports, 50);
  EXPECT_GT(trunk_reports, 50);
  for (int s = 0; s < 24; ++s) EXPECT_EQ(z.station(s), z.zex().station_state(s)) << "station " << s;
  for (int c = 0; c < 8; ++c) EXPECT_EQ(z.co(c), z.zex().co_state(c)) << "CO " << c;
}

// The console's reporting period refreshes states round the system; the
// setting overrides it.
TEST(LiveRefresh, StatesAreRefreshedInTheConsolesPeriodUnlessSetOtherwise) {
  // Counts the state pairs in 0x83 and 0x84 reports over 9 s: two header bytes, then two bytes for
  // each state.
  const auto refreshes = [](std::vector<orvel::zexsim::Setting> settings) {
    ZexFixture z(settings);
    z.log_on_and_report();  // period 3 s, up to 20 states
    int pairs = 0;
    for (const auto& m : z.advance(9000))
      if (m.code == 0x83 || m.code == 0x84) pairs += (m.bytes.size() - 2) / 2;
    return pairs;
  };
  EXPECT_EQ(refreshes(small_system()), 3 * 5);  // 5 ports, all of them each time
  auto off = small_system();
  off.push_back({"status_period", "0", ""});
  // A status_period of 0 turns the refresh off, so no report arrives in those 9 s.
  EXPECT_EQ(refreshes(off), 0);
}

// Two runs from the same settings and clock must produce identical message bytes, so the traffic
// generator is deterministic.
TEST(LiveTraffic, SameSeedSameTraffic) {
  const auto run = [] {
    ZexFixture z({{"clock", "2024-06-15 10:30:00", ""}});
    z.log_on_and_report();
    z.zex().set_traffic(20);
    std::vector<Bytes> out;
    for (int i = 0; i < 30; ++i)
      for (const auto& m : z.advance(60000)) out.push_back(m.bytes);
    return out;
  };
  EXPECT_EQ(run(), run());
}

}  // namespace
}  // namespace zexsim_test
