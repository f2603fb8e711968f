#include "link/dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_ui_poster.h"

namespace orvel::link {
namespace {

// Records every effect as a short text, in order.
struct Target : DispatchTarget {
  bool logged_on = false;
  int packets = 0;
  std::vector<std::string> calls;
  std::vector<SpeedBinReport> bins;
  std::vector<RingEvent> rings;
  ZexTime time;

  void add(std::string s) { calls.push_back(std::move(s)); }
  bool is_logged_on() const override { return logged_on; }
  void packet_received() override { ++packets; }
  void log_on_ack() override { add("log_on_ack"); }
  void log_on_nak(std::uint8_t r) override { add("log_on_nak " + std::to_string(r)); }
  void log_off_ack() override { add("log_off_ack"); }
  void log_off_nak() override { add("log_off_nak"); }
  void log_on_state() override { add("log_on_state"); }
  void log_off_state() override { add("log_off_state"); }
  void zex_version(std::uint32_t v) override { add("version " + std::to_string(v)); }
  void packet_miss() override { add("packet_miss"); }
  void station_count(int n) override { add("stations " + std::to_string(n)); }
  void trunk_count(int n) override { add("trunks " + std::to_string(n)); }
  void trunk_base_numbers(std::uint16_t a, int ac, std::uint16_t r, int rc) override {
    add("bases " + std::to_string(a) + " " + std::to_string(ac) + " " + std::to_string(r) + " " +
        std::to_string(rc));
  }
  void my_id(int s) override { add("my_id " + std::to_string(s)); }
  void short_version(const std::string& t) override { add("short [" + t + "]"); }
  void long_version(const std::string& t) override { add("long [" + t + "]"); }
  void co_name_count(int n) override { add("co_names " + std::to_string(n)); }
  void paging_zones(int n) override { add("zones " + std::to_string(n)); }
  void speed_bin_range(int f, int l) override {
    add("range " + std::to_string(f) + "-" + std::to_string(l));
  }
  void zex_time(const ZexTime& t) override {
    time = t;
    add("time");
  }
  void admin_result(int r) override { add("admin " + std::to_string(r)); }
  void speed_bin(const SpeedBinReport& r) override { bins.push_back(r); }
  void ring(const RingEvent& e) override { rings.push_back(e); }
  void own_station_state(std::uint8_t s, std::uint8_t v) override {
    add(std::string("own ") + static_cast<char>(s) + " " + std::to_string(v));
  }
};

// A family handler that consumes fixed-size messages and records codes.
struct Family : MessageHandler {
  std::uint16_t length = 4;
  std::vector<std::uint16_t> codes;
  std::uint16_t handle(std::uint16_t code, std::span<const std::uint8_t>, std::size_t) override {
    codes.push_back(code);
    return length;
  }
};

struct Lines : TraceSink {
  std::vector<std::string> lines;
  void trace_line(int, const std::string& line) override { lines.push_back(line.substr(9)); }
};

class DispatcherTest : public ::testing::Test {
 protected:
  DispatcherTest() : trace_(poster_), dispatcher_(target_, trace_) { trace_.attach(&lines_); }
  void feed(std::vector<std::uint8_t> bytes) {
    dispatcher_.dispatch(bytes);
    poster_.drain();
  }
  platform::FakeUiPoster poster_;
  Trace trace_;
  Target target_;
  Dispatcher dispatcher_;
  Lines lines_;
};

TEST_F(DispatcherTest, BeforeLogOnOnlyPayloadsStartingWithALogOnMessageAreRead) {
  feed({0x03, 0x03, 0x01, 0x01, 0xAA});
  EXPECT_TRUE(target_.calls.empty());
  EXPECT_EQ(target_.packets, 1);  // still counts for the idle supervision
  // LOG_ON_ACK followed by SYSI_MyID: two messages, in order.
  feed({0x00, 0x01, 0x01, 0x05, 0x07});
  EXPECT_EQ(target_.calls, (std::vector<std::string>{"log_on_ack", "my_id 7"}));
  EXPECT_EQ(lines_.lines, (std::vector<std::string>{"LOG_ON_ACK", "SYSI_MyID:7,"}));
}

TEST_F(DispatcherTest, AnUnknownCodeIsTracedAndEndsThePayload) {
  target_.logged_on = true;
  feed({0x07, 0x99, 0x00, 0x01});
  EXPECT_TRUE(target_.calls.empty());
  EXPECT_EQ(lines_.lines, (std::vector<std::string>{"Unknown:07. or 0799"}));
  lines_.lines.clear();
  // A family without a handler is unknown too.
  feed({0x09, 0x02, 0x05, 0x00, 0x01});
  EXPECT_EQ(lines_.lines, (std::vector<std::string>{"Unknown:09. or 0902"}));
}

TEST_F(DispatcherTest, OwnMessagesAndTheirEffects) {
  target_.logged_on = true;
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string call;
    std::string line;
  };
  const Case cases[] = {
      {{0x00, 0x02, 0x04}, "log_on_nak 4", "LOG_ON_NAK"},
      {{0x00, 0x03}, "log_off_ack", "LOG_OFF_ACK"},
      {{0x00, 0x04}, "log_off_nak", "LOG_OFF_NAK"},
      {{0x00, 0x06}, "log_on_state", "LOG_ON_STATE"},
      {{0x00, 0x07}, "log_off_state", "LOG_OFF_STATE"},
      {{0x00, 0x08, 0x00, 0x00, 0x01, 0x03}, "version 259", "LOG_Version:00000103"},
      {{0x00, 0x09}, "packet_miss", "LOG_PacketMissRep"},
      {{0x01, 0x01, 0x00, 0x00}, "stations 0", "SYSI_EXTNums:0,"},
      {{0x01, 0x02, 0x00, 0x40}, "trunks 64", "SYSI_TRKNums:64,"},
      {{0x01, 0x04, 0x01, 0xAA, 0x03, 0x0B, 0xAA, 0x02}, "bases 426 3 2986 2",
       "TRKBASENumber: 1AA. 3, baa. 2,"},
      {{0x01, 0x07, 'V', '1', '.', '0', '3', 'a'}, "short [V1.03a]", "SYSI_MpbVerS:V1.03a,"},
      {{0x01, 0x08, 0x05, 'Z', 'E', 'X', 0, 'q'}, "long [ZEX]", "SYSI_MpbVerL:ZEX"},
      {{0x01, 0x0A, 0x03}, "co_names 3", "SYSI_CoNameNum:3"},
      {{0x01, 0x0B, 0x04}, "zones 4", "SYSI_IntPageNum:4,"},
      {{0x01, 0x0C, 0x00, 0xC8, 0x01, 0x2B}, "range 200-299", "SPDI_SysRange:200,299"},
      {{0x06, 0x04}, "admin 4", "ADM Fail"},
      {{0x85, '@', 0x01}, "own @ 1", ""},
  };
  for (const Case& c : cases) {
    target_.calls.clear();
    lines_.lines.clear();
    feed(c.bytes);
    EXPECT_EQ(target_.calls, std::vector<std::string>{c.call}) << c.line;
    if (!c.line.empty()) {
      EXPECT_EQ(lines_.lines, std::vector<std::string>{c.line});
    } else {
      EXPECT_TRUE(lines_.lines.empty());
    }
  }
}

TEST_F(DispatcherTest, ShortMessagesAreSkippedWithTheirFixedLength) {
  target_.logged_on = true;
  // SYSI_EXTNums cut after one count byte: nothing happens, nothing is
  // misread as a new message.
  feed({0x01, 0x01, 0x00});
  EXPECT_TRUE(target_.calls.empty());
  EXPECT_TRUE(lines_.lines.empty());
  // A variable-length message announcing more than the payload holds.
  feed({0x01, 0x08, 0x09, 'A', 'B'});
  EXPECT_TRUE(target_.calls.empty());
}

TEST_F(DispatcherTest, FamiliesGoToTheirHandlersWithTheirCodes) {
  target_.logged_on = true;
  Family stations, trunks;
  trunks.length = 2;
  dispatcher_.set_station_handler(&stations);
  dispatcher_.set_trunk_handler(&trunks);
  feed({0x03, 0x02, 0x05, 0x40, 0x83, 0x02, 0x05, 0x40, 0x84, 0x00, 0x00, 0x06});
  EXPECT_EQ(stations.codes, (std::vector<std::uint16_t>{0x0302, 0x83}));
  EXPECT_EQ(trunks.codes, (std::vector<std::uint16_t>{0x84}));
  EXPECT_EQ(target_.calls, (std::vector<std::string>{"log_on_state"}));
  // A handler that does not know its code ends the payload.
  stations.length = kUnknownMessage;
  feed({0x03, 0x77, 0x00, 0x06});
  EXPECT_EQ(lines_.lines.back(), "Unknown:03. or 0377");
  EXPECT_EQ(target_.calls.size(), 1u);
}

TEST_F(DispatcherTest, SpeedBinReportsAreUnpacked) {
  target_.logged_on = true;
  feed({0x0A, 0x02, 0x09, 0x01, 0x2C, 0x01, 0x00, 0xA1, 0x23, 0x00, 'A', 'B'});
  feed({0x0A, 0x02, 0x08, 0x00, 0xC8, 0x02, 0x03, 0x12, 0x30, 0x00, 'X'});
  feed({0x0A, 0x02, 0x07, 0x00, 0xC9, 0x00, 0x00, 0x00, 'N', 'O'});
  feed({0x0A, 0x01, 0x00, 0xCA});
  ASSERT_EQ(target_.bins.size(), 4u);
  EXPECT_EQ(target_.bins[0], (SpeedBinReport{300, 1, 0, "0123", "AB"}));
  EXPECT_EQ(target_.bins[1], (SpeedBinReport{200, 2, 3, "123", "X"}));
  EXPECT_EQ(target_.bins[2], (SpeedBinReport{201, 0, 0, "", "NO"}));
  EXPECT_EQ(target_.bins[3], (SpeedBinReport{202, 0, 0, "", ""}));
  EXPECT_EQ(lines_.lines[0], "SPDI_Rep:300,:[L01]0123\"AB\"");
  EXPECT_EQ(lines_.lines[1], "SPDI_Rep:200,:[G03]123\"X\"");
  EXPECT_EQ(lines_.lines[3], "SPDI_Empty:202");
}

TEST_F(DispatcherTest, RingsOfTheOwnStation) {
  target_.logged_on = true;
  feed({0x08, 0x03, 0x04, 0x02, 0x03, 0x12, 0x3A,  // CO line 2, ring kind 3, "1230"
        0x08, 0x03, 0x02, 0x05, 0x00,              // CO line 5 stops
        0x08, 0x01, 0x11,                          // intercom from station 17
        0x08, 0x04, 0x02});
  const std::vector<RingEvent> expected = {
      {2, 2, true, "1230"}, {0, 5, false, ""}, {RingEvent::kIntercom, 17, true, ""}, {0, 2, false, ""}};
  EXPECT_EQ(target_.rings, expected);
  EXPECT_EQ(lines_.lines[0], "MYI_CoRingStart:02.03.(1230)");
  EXPECT_EQ(lines_.lines[2], "MYI_IcmRingStart:11.");
}

TEST_F(DispatcherTest, ClockDebugTextAndDumps) {
  target_.logged_on = true;
  feed({0x01, 0x0D, 126, 12, 12, 6, 16, 30, 5});
  EXPECT_EQ(target_.time, (ZexTime{2026, 12, 12, 6, 16, 30, 5}));
  lines_.lines.clear();
  feed({0x86, 0x03, 'a', 'b', 'c', 0x00, 0x06});
  EXPECT_EQ(lines_.lines, (std::vector<std::string>{"DBGI:abc", "LOG_ON_STATE"}));
  lines_.lines.clear();
  trace_.dump_received = true;
  feed({0x00, 0x06, 0x85, '@', 0x00});
  EXPECT_EQ(lines_.lines, (std::vector<std::string>{"LOG_ON_STATE", "00.06."}));
}

}  // namespace
}  // namespace orvel::link
