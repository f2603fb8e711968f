#pragma once

// The system the simulator plays: stations, CO lines, names, numbers,
// versions, speed bins, attendant settings, clock and behaviour timings.
//
// A configuration is built from settings, `key = value` pairs taken first
// from a configuration file and then from the command line, so that options
// override the file. Counts (`stations`, `cos`, `co_names`) are applied first
// and size the tables with generated defaults; every other key then edits
// them, in the order given. Keys are listed by settings_help().

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "protocol.h"

namespace orvel::zexsim {

inline constexpr int kMaxPorts = 256;    // indexes 0..255 travel in one byte
inline constexpr int kMaxCoNames = 255;  // their count travels in one byte

struct WakeUp {
  std::uint8_t type = 0;  // 0 none, 1 one-time, 2 daily
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  friend bool operator==(const WakeUp&, const WakeUp&) = default;
};

struct StationConfig {
  std::string number;  // dial characters, at most 4
  std::string name;
  std::uint8_t attribute = 0;
  WakeUp wake_up;
  std::uint8_t temp_cos = 0;  // 0 not active
};

struct SpeedBin {
  std::string digits;  // dial characters; empty means the bin is empty
  std::string name;
  std::uint8_t kind = 0;    // 0 plain, 1 CO line, 2 CO group
  std::uint8_t number = 0;  // CO line index or group number
  friend bool operator==(const SpeedBin&, const SpeedBin&) = default;
};

struct DayNight {
  // An hour of 0xFF means the period is not set.
  std::uint8_t day_hour = 8, day_minute = 0, night_hour = 18, night_minute = 0;
  friend bool operator==(const DayNight&, const DayNight&) = default;
};

struct SystemConfig {
  std::vector<StationConfig> stations;
  std::vector<std::uint8_t> co_name_numbers;  // per CO line: 1-based CO name number, 0 none
  std::vector<std::string> co_names;
  std::string access_base = "801";  // CO access codes: base + line index
  int access_count = 0;
  std::string retrieve_base = "901";  // retrieve codes of held CO lines
  int retrieve_count = 0;
  int own_station = 0;
  std::uint32_t version = 0x0103;  // low 16 bits: below 0x0103 only EXTI_Multi1
  std::string sw_short = "V2.14A";
  std::string sw_long = "ZEX MPB V2.14A 2024-03-18";
  std::uint16_t nation_code = 0x0001;
  std::string nation = "INTL";
  int paging_zones = 4;
  std::uint16_t bin_first = 200;
  std::uint16_t bin_last = 299;
  std::map<std::uint16_t, SpeedBin> bins;
  DayNight day_night;
  std::uint8_t music = 1;
  std::optional<ZexTime> clock;  // nullopt: the host's local time
  // Behaviour, in milliseconds.
  Millis hold_recall = 45000;       // a held CO line recalls its holder
  Millis attendant_recall = 30000;  // an unanswered recall goes to the attendant
  Millis answer_delay = 4000;       // a rung station answers (0: never)
  Millis status_period = -1;        // state refresh period; -1 the console's, 0 none
  Millis idle_logoff = 0;           // logs the attendant off after this silence; 0 never

  int station_count() const { return static_cast<int>(stations.size()); }
  int co_count() const { return static_cast<int>(co_name_numbers.size()); }
  // Index of the station with this number, or -1.
  int station_of_number(const std::string& number) const;
  // Access and retrieve codes of CO line `index`, empty when it has none.
  std::string access_code(int index) const;
  std::string retrieve_code(int index) const;
};

struct Setting {
  std::string key;
  std::string value;
  std::string origin;  // for messages: "file:12" or "--set"
};

// Builds the configuration; on a bad setting returns nullopt and says why.
std::optional<SystemConfig> build_config(const std::vector<Setting>& settings, std::string* error);

// Reads `key = value` lines ('#' starts a comment) from a file.
bool read_settings_file(const std::string& path, std::vector<Setting>* out, std::string* error);

// Parses one "key=value" text (as given to --set).
std::optional<Setting> parse_setting(const std::string& text, const std::string& origin);

// A text that lists every setting key with its value syntax.
std::string settings_help();

// Parsing helpers shared with the command language.
std::optional<long> parse_integer(const std::string& text);     // decimal or 0x hex
std::optional<Millis> parse_duration(const std::string& text);  // 12s, 500ms, 2m, 1.5s
std::optional<std::pair<int, int>> parse_hour_minute(const std::string& text);  // HH:MM
std::optional<ZexTime> parse_date_time(const std::string& text);  // YYYY-MM-DD HH:MM[:SS]
std::optional<SpeedBin> parse_bin(const std::string& text);    // DIGITS[, NAME[, line L|group G]]
std::optional<WakeUp> parse_wake_up(const std::string& text);  // none | once HH:MM | daily HH:MM
std::vector<std::string> split_list(const std::string& text, char sep);  // trimmed items

}  // namespace orvel::zexsim
