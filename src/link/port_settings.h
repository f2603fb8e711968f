#pragma once

// The stored settings of one serial port: seven values in the port's
// settings section, with the fixed choice tables the port settings dialog
// offers.

#include <array>
#include <string>
#include <string_view>

#include "platform/serial_device.h"
#include "platform/settings_store.h"

namespace orvel::link {

// Keys of a port section.
inline constexpr const char* kKeyPortNumber = "Port Number";
inline constexpr const char* kKeyBaudRate = "Baud Rate";
inline constexpr const char* kKeyParity = "Parity";
inline constexpr const char* kKeyStopBits = "Stop Bits";
inline constexpr const char* kKeyDtrDsr = "DTR/DSR";
inline constexpr const char* kKeyRtsCts = "RTS/CTS";
inline constexpr const char* kKeyXonXoff = "XON/XOFF";

// One row of a choice table: the text shown and stored, and the value used.
template <typename T>
struct Choice {
  const char* text;
  T value;
};

inline constexpr std::array<const char*, 4> kPortNames = {"COM1", "COM2", "COM3", "COM4"};

inline constexpr std::array<Choice<int>, 13> kBaudChoices = {{
    {"110", 110},
    {"300", 300},
    {"600", 600},
    {"1200", 1200},
    {"2400", 2400},
    {"4800", 4800},
    {"9600", 9600},
    {"14.4k", 14400},
    {"19.2k", 19200},
    {"38.4k", 38400},
    {"56k", 56000},
    {"128k", 128000},
    {"256k", 256000},
}};

inline constexpr std::array<Choice<platform::Parity>, 5> kParityChoices = {{
    {"None", platform::Parity::kNone},
    {"Even", platform::Parity::kEven},
    {"Odd", platform::Parity::kOdd},
    {"Mark", platform::Parity::kMark},
    {"Space", platform::Parity::kSpace},
}};

inline constexpr std::array<Choice<platform::StopBits>, 3> kStopBitsChoices = {{
    {"1", platform::StopBits::kOne},
    {"1.5", platform::StopBits::kOneAndHalf},
    {"2", platform::StopBits::kTwo},
}};

inline constexpr const char* kDefaultPortNumber = "COM1";
inline constexpr const char* kDefaultBaudRate = "9600";
inline constexpr const char* kDefaultParity = "None";
inline constexpr const char* kDefaultStopBits = "1";

// The seven values as stored. The three texts are always rows of their
// tables; the port number is any text (a COM name, a device path or
// "tcp:HOST:PORT").
struct PortSettings {
  std::string port_number = kDefaultPortNumber;
  std::string baud_rate = kDefaultBaudRate;
  std::string parity = kDefaultParity;
  std::string stop_bits = kDefaultStopBits;
  bool dtr_dsr = false;
  bool rts_cts = false;
  bool xon_xoff = false;

  // Reads the section; missing values take their defaults, and so does a
  // stored text that matches no row of its table (only an old or hand-edited
  // profile holds one, and the default is a setting every ZEX answers on).
  static PortSettings load(const platform::SettingsStore& store, std::string_view section);
  // Writes all seven values: four texts and three integers 0/1. True when
  // every write succeeded.
  bool store(platform::SettingsStore& store, std::string_view section) const;

  // The line configuration the texts stand for.
  platform::SerialConfig config() const;
  int baud() const;

  friend bool operator==(const PortSettings&, const PortSettings&) = default;
};

// Row index of `text` in a table, or -1.
template <typename T, std::size_t N>
int find_choice(const std::array<Choice<T>, N>& table, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (text == table[i].text) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace orvel::link
