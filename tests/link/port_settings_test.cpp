// The seven stored values of a port: defaults, the choice tables, the
// fallback for texts that match no row, and the forms they are stored in.

#include "link/port_settings.h"

#include <gtest/gtest.h>

#include "link/serial_port.h"
#include "platform/fake/memory_settings_store.h"

namespace orvel::link {
namespace {

using platform::Parity;
using platform::StopBits;

// With an empty store every text takes its default, and config() turns those texts into numbers
// and enums with all three flow-control switches off.
TEST(PortSettings, NothingStoredGivesCom1At9600NoParityOneStopBitNoFlowControl) {
  platform::MemorySettingsStore store;
  const PortSettings p = PortSettings::load(store, kMainPortSection);
  EXPECT_EQ(p.port_number, "COM1");
  EXPECT_EQ(p.baud_rate, "9600");
  EXPECT_EQ(p.parity, "None");
  EXPECT_EQ(p.stop_bits, "1");
  const platform::SerialConfig c = p.config();
  EXPECT_EQ(c.baud, 9600);
  EXPECT_EQ(c.parity, Parity::kNone);
  EXPECT_EQ(c.stop_bits, StopBits::kOne);
  EXPECT_FALSE(c.dtr_dsr);
  EXPECT_FALSE(c.rts_cts);
  EXPECT_FALSE(c.xon_xoff);
}

TEST(PortSettings, EachStoredTextSelectsItsValue) {
  // Rows pair the stored text with the number config() must produce; from 14400 up the texts use
  // the shorthand "k" form, so "19.2k" must come out as 19200.
  const std::pair<const char*, int> bauds[] = {
      {"110", 110},   {"300", 300},     {"600", 600},     {"1200", 1200},   {"2400", 2400},
      {"4800", 4800}, {"9600", 9600},   {"14.4k", 14400}, {"19.2k", 19200}, {"38.4k", 38400},
      {"56k", 56000}, {"128k", 128000}, {"256k", 256000},
  };
  const std::pair<const char*, Parity> parities[] = {
      {"None", Parity::kNone}, {"Even", Parity::kEven},   {"Odd", Parity::kOdd},
      {"Mark", Parity::kMark}, {"Space", Parity::kSpace},
  };
  const std::pair<const char*, StopBits> stops[] = {
      {"1", StopBits::kOne}, {"1.5", StopBits::kOneAndHalf}, {"2", StopBits::kTwo}};

  platform::MemorySettingsStore store;
  // load reads the store again on every call, so each loop sees the text it just wrote; keys not
  // yet written in this section keep their defaults.
  auto load = [&] { return PortSettings::load(store, kSubPortSection).config(); };
  for (const auto& [text, baud] : bauds) {
    store.write_string(kSubPortSection, kKeyBaudRate, text);
    EXPECT_EQ(load().baud, baud) << text;
  }
  for (const auto& [text, parity] : parities) {
    store.write_string(kSubPortSection, kKeyParity, text);
    EXPECT_EQ(load().parity, parity) << text;
  }
  for (const auto& [text, stop] : stops) {
    store.write_string(kSubPortSection, kKeyStopBits, text);
    EXPECT_EQ(load().stop_bits, stop) << text;
  }
  // Rows in the order the dialog lists them.
  EXPECT_STREQ(kBaudChoices.front().text, "110");
  // front() and back() pin both ends of the baud table, and index 1 pins the second row of the
  // parity and stop-bit tables.
  EXPECT_STREQ(kBaudChoices.back().text, "256k");
  EXPECT_STREQ(kParityChoices[1].text, "Even");
  EXPECT_STREQ(kStopBitsChoices[1].text, "1.5");
}

TEST(PortSettings, ATextThatMatchesNoRowFallsBackToTheDefault) {
  struct Case {
    const char* key;
    const char* text;
  };
  // Matching is exact: a rate written out in digits ("57600"), a shorthand not in the table
  // ("9.6k"), a change of case ("14.4K", "none"), a comma decimal ("1,5"), an abbreviation and an
  // empty text each miss every row.
  const Case cases[] = {
      {kKeyBaudRate, "57600"}, {kKeyBaudRate, "9.6k"}, {kKeyBaudRate, "14.4K"}, {kKeyBaudRate, ""},
      {kKeyParity, "none"},    {kKeyParity, "N"},      {kKeyStopBits, "1,5"},   {kKeyStopBits, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text);
    // A fresh store per case keeps an earlier bad text from leaking into the next case.
    platform::MemorySettingsStore store;
    store.write_string(kMainPortSection, kKeyPortNumber, "COM2");
    store.write_string(kMainPortSection, kKeyBaudRate, "38.4k");
    store.write_string(kMainPortSection, kKeyParity, "Odd");
    store.write_string(kMainPortSection, kKeyStopBits, "2");
    // All four keys first get non-default texts, then the key under test is overwritten, so only
    // that one field may fall back.
    store.write_string(kMainPortSection, c.key, c.text);
    const PortSettings p = PortSettings::load(store, kMainPortSection);

    PortSettings expected;
    expected.port_number = "COM2";
    // Worked case {kKeyParity, "N"}: baud stays "38.4k", parity becomes "None", stop bits stay
    // "2".
    expected.baud_rate = std::string(c.key) == kKeyBaudRate ? "9600" : "38.4k";
    expected.parity = std::string(c.key) == kKeyParity ? "None" : "Odd";
    expected.stop_bits = std::string(c.key) == kKeyStopBits ? "1" : "2";
    // The flags are written to neither side, so the whole-value comparison also checks that they
    // load as their defaults.
    EXPECT_EQ(p, expected);
  }
}

TEST(PortSettings, AnEmptyPortNumberOpensCom1) {
  platform::MemorySettingsStore store;
  store.write_string(kMainPortSection, kKeyPortNumber, "");
  // An empty port text is treated like a missing one.
  EXPECT_EQ(PortSettings::load(store, kMainPortSection).port_number, "COM1");
}

TEST(PortSettings, StoresFourTextsAndThreeIntegersInTheirSection) {
  PortSettings p;
  // A "tcp:" name is stored verbatim as the port text, like any device name.
  p.port_number = "tcp:10.0.0.5:4001";
  p.baud_rate = "19.2k";
  p.parity = "Space";
  p.stop_bits = "1.5";
  p.dtr_dsr = true;
  p.rts_cts = false;
  p.xon_xoff = true;

  platform::MemorySettingsStore store;
  ASSERT_TRUE(p.store(store, kSubPortSection));
  using V = platform::MemorySettingsStore::Value;
  // The four texts are stored as strings and the three flags as integers 1 or 0, under the key
  // names listed here.
  const std::map<platform::MemorySettingsStore::Key, V> expected = {
      {{kSubPortSection, "Port Number"}, V{std::string("tcp:10.0.0.5:4001")}},
      {{kSubPortSection, "Baud Rate"}, V{std::string("19.2k")}},
      {{kSubPortSection, "Parity"}, V{std::string("Space")}},
      {{kSubPortSection, "Stop Bits"}, V{std::string("1.5")}},
      {{kSubPortSection, "DTR/DSR"}, V{1}},
      {{kSubPortSection, "RTS/CTS"}, V{0}},
      {{kSubPortSection, "XON/XOFF"}, V{1}},
  };
  EXPECT_EQ(store.values(), expected);
  // Loading back what was stored must give an equal value, flags included.
  EXPECT_EQ(PortSettings::load(store, kSubPortSection), p);
  // Everything goes to the section passed in; the main section is never created.
  EXPECT_FALSE(store.has_section(kMainPortSection));

  // With writes failing, store() reports false instead of succeeding silently.
  store.set_fail_writes(true);
  EXPECT_FALSE(p.store(store, kSubPortSection));
}

}  // namespace
}  // namespace orvel::link
