/*
 * Feeds packets to Dispatcher::dispatch and checks how it splits them into messages using the
 * incoming table's length rules. Target implements every event interface, records each effect as
 * text and answers is_logged_on from a flag. Station, trunk and attendant family messages go to
 * FamilyHandler instances that record codes and lengths, and Lines collects the trace text. feed
 * drains the fake poster after each dispatch, so posted trace lines are in place before a test
 * checks them. The last tests check incoming_messages() against a layout written out here, and
 * check message_at directly.
 */
#include "link/dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fake/fake_ui_poster.h"

namespace orvel::link {
namespace {

// Records every effect as a short text, in order.
struct Target : LogOnEvents,
                SystemEvents,
                AdminEvents,
                SpeedBinEvents,
                RingEvents,
                OwnStationEvents {
  // Returned by is_logged_on, which the dispatcher consults; tests that read more than log-on
  // messages set it first.
  bool logged_on = false;
  // Counted for every packet, even one that is not read.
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
  // The first byte is shown as a character, so {0x85, '@', 0x01} gives "own @ 1".
  void own_station_state(std::uint8_t s, std::uint8_t v) override {
    add(std::string("own ") + static_cast<char>(s) + " " + std::to_string(v));
  }
};

// A family handler that records the codes and lengths it was given.
struct FamilyHandler : MessageHandler {
  std::vector<std::uint16_t> codes;
  std::vector<std::size_t> lengths;
  void handle(const IncomingMessage& info, std::span<const std::uint8_t> m) override {
    codes.push_back(info.code);
    lengths.push_back(m.size());
  }
};

struct Lines : TraceSink {
  std::vector<std::string> lines;
  // Drops the first nine characters of each line so the tests compare only the message text; the
  // level is ignored.
  void trace_line(int, const std::string& line) override { lines.push_back(line.substr(9)); }
};

class DispatcherTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so poster_, trace_ and target_ exist before
  // dispatcher_ takes target_ and trace_; lines_ is built last and attached in the body. The
  // log-on events come from the constructor, and each other event set from its setter.
  DispatcherTest() : trace_(poster_), dispatcher_(target_, trace_) {
    trace_.attach(&lines_);
    dispatcher_.set_system_events(&target_);
    dispatcher_.set_admin_events(&target_);
    dispatcher_.set_speed_bin_events(&target_);
    dispatcher_.set_ring_events(&target_);
    dispatcher_.set_own_station_events(&target_);
  }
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
  // The first message, 0x03 0x03, is not a log-on message and the target is not logged on, so the
  // whole packet, including the 0x01 0x01 after it, is ignored.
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
  // The trace names the first byte and the two-byte code; the 0x00 0x01 after the unknown code is
  // never read.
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
  // Multi-byte values are read high byte first: 00 00 01 03 gives 259, 00 C8 and 01 2B give 200
  // and 299, 01 AA and 0B AA give 426 and 2986. The long version stops at its zero byte, giving
  // "ZEX" although the count is 5. An own-station message leaves no trace line.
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
      {{0x01, 0x04, 0x01, 0xAA, 0x03, 0x0B, 0xAA, 0x02},
       "bases 426 3 2986 2",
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
    // Each case is fed alone with the records cleared; the expected trace line names the case on
    // failure.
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
  FamilyHandler stations, trunks;
  dispatcher_.set_station_handler(&stations);
  dispatcher_.set_trunk_handler(&trunks);
  // Split as 03 02 05 40 (0x0302, four fixed bytes), then 83 02 05 40 (header 0x83, whose second
  // byte counts two more), then 84 00 (count 0), then 00 06 (LOG_ON_STATE). Stations get 0x0302
  // and 0x83; trunks get 0x84.
  feed({0x03, 0x02, 0x05, 0x40, 0x83, 0x02, 0x05, 0x40, 0x84, 0x00, 0x00, 0x06});
  EXPECT_EQ(stations.codes, (std::vector<std::uint16_t>{0x0302, 0x83}));
  EXPECT_EQ(stations.lengths, (std::vector<std::size_t>{4, 4}));
  EXPECT_EQ(trunks.codes, (std::vector<std::uint16_t>{0x84}));
  EXPECT_EQ(target_.calls, (std::vector<std::string>{"log_on_state"}));
  // A code of the family that the table does not know ends the payload.
  feed({0x03, 0x77, 0x00, 0x06});
  EXPECT_EQ(lines_.lines.back(), "Unknown:03. or 0377");
  // The 00 06 after the unknown code is not read, so log_on_state is still the only call.
  EXPECT_EQ(target_.calls.size(), 1u);
}

TEST_F(DispatcherTest, SpeedBinReportsAreUnpacked) {
  target_.logged_on = true;
  // 0x0A02 is three bytes plus the count in byte 2: counts 9, 8 and 7 give 12, 11 and 10 bytes,
  // each packet's whole length. 0x0A01 is a fixed four bytes and reports bin 0x00CA = 202 as
  // empty.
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
  // 0x0803 is counted: counts 4 and 2 make seven and five bytes. 0x0801 and 0x0804 are three bytes
  // each. 0x11 is station 17.
  feed({0x08, 0x03, 0x04, 0x02, 0x03, 0x12, 0x3A,  // CO line 2, ring kind 3, "1230"
        0x08, 0x03, 0x02, 0x05, 0x00,              // CO line 5 stops
        0x08, 0x01, 0x11,                          // intercom from station 17
        0x08, 0x04, 0x02});
  const std::vector<RingEvent> expected = {{2, 2, true, "1230"},
                                           {0, 5, false, ""},
                                           {RingEvent::kIntercom, 17, true, ""},
                                           {0, 2, false, ""}};
  EXPECT_EQ(target_.rings, expected);
  EXPECT_EQ(lines_.lines[0], "MYI_CoRingStart:02.03.(1230)");
  EXPECT_EQ(lines_.lines[2], "MYI_IcmRingStart:11.");
}

TEST_F(DispatcherTest, ClockDebugTextAndDumps) {
  target_.logged_on = true;
  // The year byte 126 reads as 2026, so 1900 is added; the later bytes fill the other fields in
  // order.
  feed({0x01, 0x0D, 126, 12, 12, 6, 16, 30, 5});
  EXPECT_EQ(target_.time, (ZexTime{2026, 12, 12, 6, 16, 30, 5}));
  lines_.lines.clear();
  // 0x86 counts three text bytes in its second byte, so "abc" ends the message and 00 06 is read
  // next.
  feed({0x86, 0x03, 'a', 'b', 'c', 0x00, 0x06});
  EXPECT_EQ(lines_.lines, (std::vector<std::string>{"DBGI:abc", "LOG_ON_STATE"}));
  lines_.lines.clear();
  // With dump_received on, the LOG_ON_STATE line is followed by its hex dump; the 0x85 message
  // adds neither a line nor a dump.
  trace_.dump_received = true;
  feed({0x00, 0x06, 0x85, '@', 0x00});
  EXPECT_EQ(lines_.lines, (std::vector<std::string>{"LOG_ON_STATE", "00.06."}));
}

// Every message of the table, each followed in the same packet by
// LOG_ON_STATE: the length rule of each is right (the follower is read), the
// right receiver gets it whole, and the trace line is the table's. Then the
// same message one byte short: nothing acts on it.
TEST_F(DispatcherTest, EveryIncomingMessageIsSplitByItsRuleAndRouted) {
  target_.logged_on = true;
  FamilyHandler stations, trunks, attendant;
  dispatcher_.set_station_handler(&stations);
  dispatcher_.set_trunk_handler(&trunks);
  dispatcher_.set_attendant_handler(&attendant);
  trace_.keyset_commands = true;
  int checked = 0;
  for (const IncomingMessage& info : incoming_messages()) {
    SCOPED_TRACE(info.name);
    // The message at its least length, its count saying so; the counted
    // ones one byte longer than their least, to check the count is read.
    std::vector<std::uint8_t> m;
    // Codes 0x80 to 0xFF are a single header byte; all others are written high byte first.
    if (info.code >= 0x80 && info.code <= 0xFF) {  // a header byte
      m.push_back(static_cast<std::uint8_t>(info.code));
    } else {
      m = {static_cast<std::uint8_t>(info.code >> 8), static_cast<std::uint8_t>(info.code)};
    }
    std::size_t length = info.size;
    // Counted messages get max(least, 4) + 1 bytes with byte 2 = length - 3: 0x0108 (least 3)
    // becomes 5 bytes with count 2, and 0x0A02 (least 7) becomes 8 bytes with count 5. Byte-count
    // messages get four bytes with byte 1 = 2.
    if (info.rule == LengthRule::kCounted) length = std::max<std::size_t>(info.size, 4) + 1;
    if (info.rule == LengthRule::kByteCount) length = 4;
    // Sixteen bytes hold "KEY ", two hex digits and the terminator with room to spare.
    m.resize(length, 0);
    if (info.rule == LengthRule::kCounted) m[2] = static_cast<std::uint8_t>(length - 3);
    if (info.rule == LengthRule::kByteCount) m[1] = static_cast<std::uint8_t>(length - 2);
    for (std::size_t i = 3; i < m.size(); ++i) {
      // 0x11 fills from index 3 on, so no zero byte cuts a text short; debug messages get 'x' and
      // 'y' at indexes 2 and 3 instead.
      if (info.family != Family::kDebug) m[i] = 0x11;  // digits and indexes, no terminator
    }
    if (info.family == Family::kDebug) m[2] = 'x', m[3] = 'y';

    for (FamilyHandler* h : {&stations, &trunks, &attendant}) h->codes.clear(), h->lengths.clear();
    target_.calls.clear();
    lines_.lines.clear();
    std::vector<std::uint8_t> packet = m;
    // LOG_ON_STATE follows and is only reached if the message's length was read right.
    packet.insert(packet.end(), {0x00, 0x06});
    feed(packet);
    ASSERT_FALSE(target_.calls.empty()) << (lines_.lines.empty() ? "" : lines_.lines[0]);
    EXPECT_EQ(target_.calls.back(), "log_on_state") << "the follower was misread";
    FamilyHandler* handler = info.family == Family::kStation     ? &stations
                             : info.family == Family::kTrunk     ? &trunks
                             : info.family == Family::kAttendant ? &attendant
                                                                 : nullptr;
    if (handler) {
      EXPECT_EQ(handler->codes, std::vector<std::uint16_t>{info.code});
      EXPECT_EQ(handler->lengths, std::vector<std::size_t>{m.size()});
    } else if (*info.trace) {
      ASSERT_FALSE(lines_.lines.empty());
      // Only the trace format up to its first '%' is fixed text, so only that prefix is compared.
      const std::string prefix(info.trace, std::strcspn(info.trace, "%"));
      EXPECT_EQ(lines_.lines.front().substr(0, prefix.size()), prefix);
    }

    ++checked;
    // One byte short, at the end of its packet: skipped, nothing acts. (A
    // two-byte message one byte short is only a group byte.)
    if (m.size() <= 2) continue;
    for (FamilyHandler* h : {&stations, &trunks, &attendant}) h->codes.clear(), h->lengths.clear();
    target_.calls.clear();
    lines_.lines.clear();
    // Dropping the last byte leaves the message incomplete at the end of its packet.
    m.pop_back();
    feed(m);
    EXPECT_TRUE(target_.calls.empty());
    if (handler) {
      EXPECT_TRUE(handler->codes.empty());
    }
    EXPECT_TRUE(lines_.lines.empty()) << (lines_.lines.empty() ? "" : lines_.lines.front());
  }
  // The table holds 52 messages, and every one must have reached the check.
  EXPECT_EQ(checked, 52);
}

// The table against the message layouts, written out again here: every
// code with its least length and whether a count byte (third, or second for
// the header bytes) makes it longer.
TEST(IncomingMessages, TheTableHoldsEveryMessageWithItsLength) {
  struct Expected {
    std::uint16_t code;
    std::size_t least;
    LengthRule rule;
  };
  // Shorthands for the three length rules keep the table narrow.
  constexpr auto F = LengthRule::kFixed;
  constexpr auto C = LengthRule::kCounted;
  constexpr auto B = LengthRule::kByteCount;
  const Expected expected[] = {
      {0x0001, 2, F}, {0x0002, 3, F}, {0x0003, 2, F}, {0x0004, 2, F}, {0x0006, 2, F},
      {0x0007, 2, F}, {0x0008, 6, F}, {0x0009, 2, F}, {0x000C, 6, F}, {0x0082, 4, F},
      {0x0083, 2, B}, {0x0084, 2, B}, {0x0085, 3, F}, {0x0086, 2, B}, {0x0101, 4, F},
      {0x0102, 4, F}, {0x0104, 8, F}, {0x0105, 3, F}, {0x0107, 8, F}, {0x0108, 3, C},
      {0x0109, 5, C}, {0x010A, 3, F}, {0x010B, 3, F}, {0x010C, 6, F}, {0x010D, 9, F},
      {0x0301, 5, F}, {0x0302, 4, F}, {0x0303, 5, F}, {0x0304, 4, C}, {0x0305, 6, C},
      {0x0308, 7, F}, {0x0309, 7, C}, {0x0401, 5, F}, {0x0402, 4, F}, {0x0403, 4, C},
      {0x0404, 4, C}, {0x0405, 4, F}, {0x0601, 2, F}, {0x0602, 2, F}, {0x0603, 2, F},
      {0x0604, 2, F}, {0x0605, 2, F}, {0x0801, 3, F}, {0x0802, 3, F}, {0x0803, 5, C},
      {0x0804, 3, F}, {0x0901, 6, F}, {0x0902, 3, F}, {0x0903, 6, F}, {0x0904, 4, F},
      {0x0A01, 4, F}, {0x0A02, 7, C},
  };
  const auto table = incoming_messages();
  // Compared index by index, so the table's order matters as well as its contents.
  ASSERT_EQ(table.size(), std::size(expected));
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].code, expected[i].code) << i;
    EXPECT_EQ(table[i].size, expected[i].least) << table[i].name;
    EXPECT_EQ(table[i].rule, expected[i].rule) << table[i].name;
  }
}

TEST(IncomingMessages, HeaderBytesAndLogOnCodesAreNotConfused) {
  // "00 82" is no keyset command, and "82" alone is one, cut short.
  EXPECT_EQ(message_at(std::vector<std::uint8_t>{0x00, 0x82, 1, 2}).info, nullptr);
  // 0x82 alone is found as a keyset command of four bytes; with only two present, complete is
  // false.
  const MessageAt keyset = message_at(std::vector<std::uint8_t>{0x82, 1});
  ASSERT_NE(keyset.info, nullptr);
  EXPECT_EQ(keyset.info->family, Family::kKeyset);
  EXPECT_FALSE(keyset.complete);
  EXPECT_EQ(keyset.length, 4u);
  // A counted message below its least length takes the least.
  const MessageAt multi1 = message_at(std::vector<std::uint8_t>{0x03, 0x05, 1, 1, 0, 0x12});
  EXPECT_EQ(multi1.length, 6u);
  EXPECT_TRUE(multi1.complete);
}

}  // namespace
}  // namespace orvel::link
