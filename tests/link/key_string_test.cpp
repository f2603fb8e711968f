#include "link/key_string.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "link/message_builder.h"
#include "platform/fake/fake_ui_poster.h"

namespace orvel::link {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(KeyString, ValidStringsGiveTheirKeyCodes) {
  const struct {
    const char* keys;
    Bytes codes;
  } cases[] = {
      {"T#2201205H", {99, 155, 145, 145, 153, 144, 145, 153, 148, 108}},
      {"{AB}", {145, 144, 145, 145}},
      {"<P*S>", {102, 104, 154}},
      {"<S>{A}", {154, 145, 144}},
      {"", {}},
      {"{}<>", {}},
      // Every key letter, in the order of their codes' table.
      {"1234567890*#ABCDRTSOKUNFIMH",
       {0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D,
        0x9E, 0x9F, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C}},
      // Punctuation and digits of the text entry.
      {"{ .,:0Z9}", {154, 144, 144, 146, 154, 146, 154, 145, 153, 153, 144, 145, 152, 153}},
      // The number entry: digits, "#" and "F" stay.
      {"<0#F9>", {153, 155, 105, 152}},
      {"S{Q}H", {100, 144, 144, 108}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    const std::optional<Bytes> codes = key_codes(c.keys);
    ASSERT_TRUE(codes.has_value());
    EXPECT_EQ(*codes, c.codes);
  }
}

TEST(KeyString, RuleBreaksMakeTheStringInvalid) {
  const char* const cases[] = {
      "{a}",     // lower case is not in the text set
      "{AB",     // text run left open
      "<12",     // number run left open
      "AB}",     // closing brace without an opening one
      "1>",      // closing bracket without an opening one
      "{A<1>}",  // number run inside a text run
      "<1{A}>",  // text run inside a number run
      "{{A}}",   // text run inside a text run
      "{A>",     // closed by the other kind
      "<1}",
      "t",      // lower-case key letter
      "T 1",    // a space is a key only inside a text run
      "P",      // "P" is a key only inside a number run
      "<A>",    // not in the dial set
      "{-}",    // not in the text set
      "1\xE9",  // not ASCII
  };
  for (const char* keys : cases) {
    SCOPED_TRACE(keys);
    EXPECT_FALSE(translate_key_string(keys).has_value());
    EXPECT_FALSE(key_codes(keys).has_value());
  }
  EXPECT_FALSE(key_codes(std::string_view("1\0"
                                          "2",
                                          3))
                   .has_value());  // an embedded NUL
}

TEST(KeyString, OnlyTheKeyLettersHaveCodesAndNoTwoShareOne) {
  std::set<std::uint8_t> codes;
  int letters = 0;
  for (int c = 0; c < 256; ++c) {
    const std::optional<std::uint8_t> code = key_code(static_cast<char>(c));
    if (!code) continue;
    ++letters;
    codes.insert(*code);
    EXPECT_NE(std::string_view("1234567890*#ABCDRTSOKUNFIMH").find(static_cast<char>(c)),
              std::string_view::npos)
        << c;
  }
  EXPECT_EQ(letters, 27);
  EXPECT_EQ(codes.size(), 27u);
}

// The character sets are exactly what the text and number runs accept, so a
// text that passes the check can always be sent.
TEST(KeyString, CharacterSetsMatchWhatTheRunsAccept) {
  int text = 0;
  int dial = 0;
  for (int i = 0; i < 256; ++i) {
    const char c = static_cast<char>(i);
    SCOPED_TRACE(i);
    const std::string one(1, c);
    EXPECT_EQ(is_zex_text_char(c), key_codes("{" + one + "}").has_value());
    EXPECT_EQ(is_zex_dial_char(c), key_codes("<" + one + ">").has_value());
    text += is_zex_text_char(c);
    dial += is_zex_dial_char(c);
  }
  EXPECT_EQ(text, 40);
  EXPECT_EQ(dial, 15);
  EXPECT_TRUE(is_zex_text("HELLO, WORLD. 12:30"));
  EXPECT_TRUE(is_zex_text(""));
  EXPECT_FALSE(is_zex_text("Hello"));
  EXPECT_FALSE(is_zex_text(std::string_view("A\0B", 3)));
  EXPECT_TRUE(is_zex_dial_number("0123456789*#PSF"));
  EXPECT_FALSE(is_zex_dial_number("12-3"));
  EXPECT_FALSE(is_zex_dial_number("12p"));
}

TEST(KeyString, KeysAreSplitIntoMessagesOfAtMost61) {
  const struct {
    std::size_t keys;
    std::vector<std::size_t> counts;
  } cases[] = {{0, {}}, {1, {1}}, {61, {61}}, {62, {61, 1}}, {122, {61, 61}}, {123, {61, 61, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Bytes codes(c.keys);
    for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = static_cast<std::uint8_t>(i);
    const std::vector<Bytes> messages = key_messages(codes);
    std::vector<std::size_t> counts;
    Bytes joined;
    for (const Bytes& m : messages) {
      ASSERT_GE(m.size(), 2u);
      EXPECT_EQ(m[0], 0x81);
      EXPECT_EQ(m[1], m.size() - 2);
      counts.push_back(m[1]);
      joined.insert(joined.end(), m.begin() + 2, m.end());
    }
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(joined, codes);
  }
}

struct Console : ConsoleState {
  bool logged_on = true;
  std::uint8_t state = STEXT_IDLE;
  bool is_logged_on() const override { return logged_on; }
  std::uint8_t own_station_state() const override { return state; }
};

TEST(KeyString, ProgrammingNeedsLogOnAndAnIdleOwnStation) {
  const struct {
    bool logged_on;
    std::uint8_t state;
    bool can;
  } cases[] = {
      {true, 0x40, true},  {true, 0x41, true},   {true, 0x42, true},
      {true, 0x43, false}, {true, 0x3F, false},  {true, 0x00, false},
      {true, 'a', false},  {false, 0x40, false}, {false, 0x42, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.logged_on << " " << int{c.state});
    Console console;
    console.logged_on = c.logged_on;
    console.state = c.state;
    EXPECT_EQ(can_program(console), c.can);
  }
}

// Sending key strings through the message builder.

std::int64_t fixed_seconds() { return 1'700'012'345; }

// Records payloads; refuses them from the `fail_from`-th on (0-based).
struct RecordingSender : PacketSender {
  std::vector<Bytes> packets;
  std::size_t fail_from = SIZE_MAX;
  bool send_packet(const std::uint8_t* bytes, std::size_t count) override {
    packets.emplace_back(bytes, bytes + count);
    return packets.size() <= fail_from;
  }
};

struct Lines : TraceSink {
  std::vector<std::string> lines;
  void trace_line(int, const std::string& line) override { lines.push_back(line.substr(9)); }
};

class KeyStringSend : public testing::Test {
 protected:
  KeyStringSend() {
    trace_.attach(&view_);
    trace_.keyset_events = true;
  }
  ~KeyStringSend() override { trace_.detach(&view_); }

  std::vector<std::string> lines() {
    poster_.drain();
    return view_.lines;
  }

  platform::FakeUiPoster poster_;
  Trace trace_{poster_, &fixed_seconds};
  RecordingSender sender_;
  MessageBuilder builder_{sender_, trace_};
  Lines view_;
};

TEST_F(KeyStringSend, AProgrammingCommandGoesOutAsOneMessage) {
  EXPECT_TRUE(builder_.send_key_string("T#2201205H"));
  const std::vector<Bytes> expected = {{0x81, 10, 99, 155, 145, 145, 153, 144, 145, 153, 148, 108}};
  EXPECT_EQ(sender_.packets, expected);
  EXPECT_EQ(lines(),
            std::vector<std::string>{"MY_MULTIPLE_DUDI_EVENT:63.9b.91.91.99.90.91.99.94.6c."});
}

TEST_F(KeyStringSend, SixtyTwoKeysGoOutAs61And1) {
  EXPECT_TRUE(builder_.send_key_string(std::string(62, '5')));
  ASSERT_EQ(sender_.packets.size(), 2u);
  Bytes first = {0x81, 61};
  first.insert(first.end(), 61, 0x94);
  EXPECT_EQ(sender_.packets[0], first);
  EXPECT_EQ(sender_.packets[1], (Bytes{0x81, 1, 0x94}));
  EXPECT_EQ(lines().size(), 2u);
}

TEST_F(KeyStringSend, EmptyAndInvalidStringsSendNothing) {
  EXPECT_TRUE(builder_.send_key_string(""));
  EXPECT_FALSE(builder_.send_key_string(std::string(100, '1') + "{a}"));
  EXPECT_FALSE(builder_.dial_key_string("12{"));
  EXPECT_TRUE(sender_.packets.empty());
  EXPECT_TRUE(lines().empty());
}

TEST_F(KeyStringSend, AFailedSendStopsTheRestAndKeepsWhatWentOut) {
  sender_.fail_from = 1;
  EXPECT_FALSE(builder_.send_key_string(std::string(130, '1')));
  EXPECT_EQ(sender_.packets.size(), 2u);  // the third message is not tried
  EXPECT_EQ(sender_.packets[0].size(), 63u);
}

TEST_F(KeyStringSend, DiallingTakesALineFirst) {
  EXPECT_TRUE(builder_.dial_key_string("0123"));
  const std::vector<Bytes> expected = {{0x05, 0x05, 45, 0x00}, {0x81, 4, 0x99, 0x90, 0x91, 0x92}};
  EXPECT_EQ(sender_.packets, expected);
  const std::vector<std::string> trace = {"DYNBTN_General:45,LOOP,",
                                          "MY_MULTIPLE_DUDI_EVENT:99.90.91.92."};
  EXPECT_EQ(lines(), trace);
}

TEST_F(KeyStringSend, NoKeysAreDialledWhenTheLineCannotBeTaken) {
  sender_.fail_from = 0;
  EXPECT_FALSE(builder_.dial_key_string("0123"));
  ASSERT_EQ(sender_.packets.size(), 1u);
  EXPECT_EQ(sender_.packets[0][1], 0x05);
}

}  // namespace
}  // namespace orvel::link
