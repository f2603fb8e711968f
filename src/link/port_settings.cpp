/*
 * Reads and writes one serial port's settings in a section of the settings store, and turns the
 * stored texts into a numeric serial configuration. load falls back to the defaults for a missing
 * or empty port name and for any baud, parity or stop-bit text that is no row of its choice table.
 * baud and config look the texts up again in the same tables, so a text set directly on the struct
 * that matches no row also gives the default's value.
 */
#include "link/port_settings.h"

#include "settings/settings.h"

namespace orvel::link {
namespace {

// The stored text when it is a row of `table`, else the default.
template <typename T, std::size_t N>
std::string table_text(const platform::SettingsStore& store, std::string_view section,
                       const char* key, const std::array<Choice<T>, N>& table, const char* def) {
  std::string text = store.read_string(section, key).value_or(def);
  return find_choice(table, text) >= 0 ? text : std::string(def);
}

// A missing key reads as off; any nonzero stored number counts as on.
bool flag(const platform::SettingsStore& store, std::string_view section, const char* key) {
  return store.read_int(section, key).value_or(0) != 0;
}

template <typename T, std::size_t N>
T table_value(const std::array<Choice<T>, N>& table, std::string_view text, const char* def) {
  // Text matching no row, such as one assigned after load, takes the default's row instead.
  int row = find_choice(table, text);
  if (row < 0) row = find_choice(table, def);
  return table[static_cast<std::size_t>(row)].value;
}

}  // namespace

PortSettings PortSettings::load(const platform::SettingsStore& store, std::string_view section) {
  PortSettings p;
  p.port_number = store.read_string(section, kKeyPortNumber).value_or(kDefaultPortNumber);
  if (p.port_number.empty()) p.port_number = kDefaultPortNumber;  // an empty name opens nothing
  p.baud_rate = table_text(store, section, kKeyBaudRate, kBaudChoices, kDefaultBaudRate);
  p.parity = table_text(store, section, kKeyParity, kParityChoices, kDefaultParity);
  p.stop_bits = table_text(store, section, kKeyStopBits, kStopBitsChoices, kDefaultStopBits);
  p.dtr_dsr = flag(store, section, kKeyDtrDsr);
  p.rts_cts = flag(store, section, kKeyRtsCts);
  p.xon_xoff = flag(store, section, kKeyXonXoff);
  return p;
}

bool PortSettings::store(platform::SettingsStore& store, std::string_view section) const {
  settings::Settings s(store, std::string(section));
  bool ok = s.put_string(kKeyPortNumber, port_number);
  // The put comes before `&& ok`, so every key is still written after an earlier write fails; the
  // result is true only if all seven succeeded.
  ok = s.put_string(kKeyBaudRate, baud_rate) && ok;
  ok = s.put_string(kKeyParity, parity) && ok;
  ok = s.put_string(kKeyStopBits, stop_bits) && ok;
  ok = s.put_int(kKeyDtrDsr, dtr_dsr ? 1 : 0) && ok;
  ok = s.put_int(kKeyRtsCts, rts_cts ? 1 : 0) && ok;
  ok = s.put_int(kKeyXonXoff, xon_xoff ? 1 : 0) && ok;
  return ok;
}

int PortSettings::baud() const { return table_value(kBaudChoices, baud_rate, kDefaultBaudRate); }

platform::SerialConfig PortSettings::config() const {
  platform::SerialConfig c;
  c.baud = baud();
  c.parity = table_value(kParityChoices, parity, kDefaultParity);
  c.stop_bits = table_value(kStopBitsChoices, stop_bits, kDefaultStopBits);
  c.dtr_dsr = dtr_dsr;
  c.rts_cts = rts_cts;
  c.xon_xoff = xon_xoff;
  return c;
}

}  // namespace orvel::link
