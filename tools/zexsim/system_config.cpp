/*
 * Builds a `SystemConfig` from "key = value" settings in two passes. Pass 1 reads only the keys
 * that size the tables, then fills in default stations, CO names, trunk codes and speed bins. Pass
 * 2 applies every setting in order over these defaults, so a later duplicate wins. After that,
 * `check` checks the result as a whole, including the numbering plan. The file also reads settings
 * files with '#' comments and provides the value parsers (integers, durations, times, dates, bins,
 * wake-ups, lists) that the builder uses.
 */
#include "system_config.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "digits.h"
#include "protocol.h"

namespace orvel::zexsim {

namespace {

// Names of stations 0 to 15; later stations are named "STA nnn" by their index.
const char* const kDefaultNames[] = {
    "ATTEND",  "RECEPT",  "SALES 1", "SALES 2", "ACCOUNT", "SUPPORT",  "STORE", "LOBBY",
    "MEETING", "KITCHEN", "MANAGER", "OFFICE",  "LAB",     "SHIPPING", "HR",    "IT DESK",
};

const char* const kDefaultCoNames[] = {"CITY", "LOCAL", "MOBILE", "ISDN"};

// `offset` counts from the configured first bin. `kind` is a `bin_kind` value, and `number` is a
// 0-based CO line or a group number.
struct DefaultBin {
  std::uint16_t offset;
  const char* digits;
  const char* name;
  std::uint8_t kind;
  std::uint8_t number;
};

// The default directory fills about a fifth of the range.
const DefaultBin kDefaultBins[] = {
    {0, "0123456789", "HEAD OFFICE", 0, 0},  {1, "0201234567", "BRANCH NORTH", 0, 0},
    {2, "0301234567", "BRANCH SOUTH", 1, 0}, {4, "0800123456", "SERVICE DESK", 0, 0},
    {5, "*720123", "FORWARD OFF", 0, 0},     {7, "0612345678", "TAXI", 2, 1},
    {8, "0699887766", "COURIER", 0, 0},      {10, "112", "EMERGENCY", 0, 0},
    {11, "0455667788", "PLUMBER", 0, 0},     {13, "0044207946", "LONDON", 1, 1},
    {15, "0033144556", "PARIS", 0, 0},       {16, "0101P2345", "BANK", 0, 0},
    {19, "0123000111", "HOTEL", 0, 0},       {21, "0123000222", "AIRPORT", 2, 2},
    {23, "0123000333", "STATION", 0, 0},     {30, "0987654321", "SUPPLIER", 0, 0},
    {42, "0555123123", "LAWYER", 0, 0},      {57, "0555321321", "DOCTOR", 0, 0},
    {64, "0777000777", "CATERING", 0, 0},    {88, "0888888888", "SECURITY", 1, 2},
};

// The casts to unsigned char keep `std::isspace` defined for characters with the high bit set.
std::string trim(const std::string& s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// "station.12.name" -> {"station", 12, "name"}
struct Key {
  std::string head;
  long index = -1;
  std::string tail;
};

// Works on the first two dots: "co.3" gives index 3 and no tail, a key with no dot keeps index -1,
// and a middle part that is not an integer gives nullopt. Everything after the second dot, dots
// included, becomes the tail.
std::optional<Key> split_key(const std::string& key) {
  Key k;
  const auto dot = key.find('.');
  k.head = key.substr(0, dot);
  if (dot == std::string::npos) return k;
  const auto dot2 = key.find('.', dot + 1);
  const auto index = parse_integer(key.substr(dot + 1, dot2 - dot - 1));
  if (!index) return std::nullopt;
  k.index = *index;
  if (dot2 != std::string::npos) k.tail = key.substr(dot2 + 1);
  return k;
}

class Builder {
 public:
  // Pass 1 stops at the first bad value; if a sizing key appears twice, the later one wins. Pass 2
  // cannot resize the tables.
  std::optional<SystemConfig> build(const std::vector<Setting>& settings, std::string* error) {
    int stations = 24;
    int cos = 8;
    std::vector<std::string> co_names(std::begin(kDefaultCoNames), std::end(kDefaultCoNames));
    long first_number = 100;
    std::uint16_t bin_first = 200, bin_last = 299;
    bool fill_bins = true;
    // Pass 1: the keys that size the tables.
    for (const auto& s : settings) {
      const std::string key = lower(s.key);
      if (key == "stations" || key == "cos") {
        const auto n = parse_integer(s.value);
        if (!n || *n < 0 || *n > kMaxPorts) return fail(s, "a count 0 to 256", error);
        (key == "stations" ? stations : cos) = static_cast<int>(*n);
      } else if (key == "co_names") {
        co_names = split_list(s.value, ',');
        if (co_names.size() > static_cast<std::size_t>(kMaxCoNames))
          return fail(s, "at most 255 names", error);
      } else if (key == "first_number") {
        const auto n = parse_integer(s.value);
        if (!n || *n < 1 || *n > 9999) return fail(s, "a number 1 to 9999", error);
        first_number = *n;
      } else if (key == "bins") {
        const auto dash = s.value.find('-');
        const auto a = parse_integer(trim(s.value.substr(0, dash)));
        const auto b = dash == std::string::npos ? std::nullopt
                                                 : parse_integer(trim(s.value.substr(dash + 1)));
        if (!a || !b || *a < 0 || *b < *a || *b > 0xFFFF)
          return fail(s, "FIRST-LAST with 0 <= FIRST <= LAST <= 65535", error);
        bin_first = static_cast<std::uint16_t>(*a);
        bin_last = static_cast<std::uint16_t>(*b);
      } else if (key == "bin_fill") {
        const std::string v = lower(trim(s.value));
        if (v != "default" && v != "none") return fail(s, "default or none", error);
        fill_bins = v == "default";
      }
    }
    c_.stations.resize(static_cast<std::size_t>(stations));
    for (int i = 0; i < stations; ++i) {
      auto& st = c_.stations[static_cast<std::size_t>(i)];
      const long number = first_number + i;
      // Station numbers run on from `first_number`; any number above 9999 is left empty. With
      // `first_number` 9990 and 24 stations, stations 10 to 23 get no number.
      st.number = number <= 9999 ? std::to_string(number) : "";
      if (i < static_cast<int>(std::size(kDefaultNames))) {
        st.name = kDefaultNames[i];
      } else {
        char buf[16];
        std::snprintf(buf, sizeof buf, "STA %03d", i);
        st.name = buf;
      }
    }
    // Each default wake-up and temporary class of service is set only if its station exists.
    if (stations > 5) c_.stations[5].wake_up = WakeUp{2, 6, 30};
    if (stations > 2) c_.stations[2].wake_up = WakeUp{1, 7, 15};
    if (stations > 4) c_.stations[4].temp_cos = 1;
    c_.co_names = co_names;
    c_.co_name_numbers.resize(static_cast<std::size_t>(cos));
    for (int i = 0; i < cos; ++i) {
      c_.co_name_numbers[static_cast<std::size_t>(i)] =
          co_names.empty() ? 0 : static_cast<std::uint8_t>(i % co_names.size() + 1);
    }
    // Three-digit codes serve up to 99 lines; larger systems get four digits.
    if (cos > 99) {
      // With 99 lines or fewer, the bases keep the values `SystemConfig` starts with; `trunk_base`
      // in pass 2 can still replace bases and counts.
      c_.access_base = "8001";
      c_.retrieve_base = "9001";
    }
    c_.access_count = cos;
    c_.retrieve_count = cos;
    c_.bin_first = bin_first;
    c_.bin_last = bin_last;
    if (fill_bins) {
      for (const auto& d : kDefaultBins) {
        const int bin = bin_first + d.offset;
        // Defaults placed past the last bin are dropped: with bins 200-210, offsets 0 to 10 are
        // kept.
        if (bin > bin_last) continue;
        SpeedBin b{d.digits, d.name, d.kind, d.number};
        // A default bin for a CO line the system lacks becomes a plain bin, and every plain bin's
        // number is set to 0.
        if (b.kind == bin_kind::kCoLine && b.number >= cos) b.kind = bin_kind::kPlain;
        if (b.kind == bin_kind::kPlain) b.number = 0;
        c_.bins[static_cast<std::uint16_t>(bin)] = b;
      }
    }
    // Pass 2: everything else, in order.
    for (const auto& s : settings) {
      std::string why;
      // Pass-1 keys come through here again but `apply` accepts them without effect.
      if (!apply(s, &why)) return fail(s, why, error);
    }
    std::string why;
    if (!check(&why)) {
      // `check` errors name the conflict, not a setting, so they get no origin prefix.
      if (error) *error = why;
      return std::nullopt;
    }
    return c_;
  }

 private:
  static std::optional<SystemConfig> fail(const Setting& s, const std::string& expected,
                                          std::string* error) {
    if (error) {
      *error = (s.origin.empty() ? "" : s.origin + ": ") + "bad value \"" + s.value + "\" for " +
               s.key + " (expected " + expected + ")";
    }
    return std::nullopt;
  }

  bool station_index(long index, std::string* why) {
    if (index < 0 || index >= c_.station_count()) {
      *why = "a station index 0 to " + std::to_string(c_.station_count() - 1);
      return false;
    }
    return true;
  }

  bool apply_station(long index, const std::string& field, const std::string& value,
                     std::string* why) {
    if (!station_index(index, why)) return false;
    auto& st = c_.stations[static_cast<std::size_t>(index)];
    // A composite value goes through the single-field code for each part, so both forms check
    // values the same way. "205, , 7" sets the number and attribute and keeps the name.
    if (field.empty()) {
      // NUMBER[, NAME[, ATTRIBUTE]]; an empty field keeps the value.
      const auto parts = split_list(value, ',');
      if (parts.empty() || parts.size() > 3) {
        *why = "NUMBER[, NAME[, ATTRIBUTE]]";
        return false;
      }
      if (!parts[0].empty() && !apply_station(index, "number", parts[0], why)) return false;
      if (parts.size() > 1 && !parts[1].empty() && !apply_station(index, "name", parts[1], why))
        return false;
      if (parts.size() > 2 && !parts[2].empty() &&
          !apply_station(index, "attribute", parts[2], why))
        return false;
      return true;
    }
    if (field == "number") {
      // "-" stores an empty number, which leaves the station out of the numbering plan and out of
      // `station_of_number`.
      const std::string v = value == "-" ? "" : value;
      if (v.size() > 4 || !is_dial_text(v)) {
        *why = "up to 4 characters of 0-9 * # (or - for none)";
        return false;
      }
      st.number = v;
      return true;
    }
    if (field == "name") {
      st.name = value;
      return true;
    }
    if (field == "attribute") {
      const auto n = parse_integer(value);
      if (!n || *n < 0 || *n > 255) {
        *why = "a byte";
        return false;
      }
      st.attribute = static_cast<std::uint8_t>(*n);
      return true;
    }
    if (field == "wakeup") {
      const auto w = parse_wake_up(value);
      if (!w) {
        *why = "none, once HH:MM or daily HH:MM";
        return false;
      }
      st.wake_up = *w;
      return true;
    }
    if (field == "tempcos") {
      const auto n = parse_integer(value);
      if (!n || *n < 0 || *n > 255) {
        *why = "a byte, 0 not active";
        return false;
      }
      st.temp_cos = static_cast<std::uint8_t>(*n);
      return true;
    }
    *why = "a field number, name, attribute, wakeup or tempcos";
    return false;
  }

  bool apply_period(const std::string& value, std::uint8_t* hour, std::uint8_t* minute,
                    std::string* why) {
    // "none" is stored as 0xFF in both the hour and the minute.
    if (lower(value) == "none") {
      *hour = 0xFF;
      *minute = 0xFF;
      return true;
    }
    const auto hm = parse_hour_minute(value);
    if (!hm) {
      *why = "HH:MM or none";
      return false;
    }
    *hour = static_cast<std::uint8_t>(hm->first);
    *minute = static_cast<std::uint8_t>(hm->second);
    return true;
  }

  bool apply_duration(const std::string& value, Millis* out, std::string* why) {
    const auto d = parse_duration(value);
    if (!d || *d < 0) {
      *why = "a duration such as 30s, 500ms or 2m";
      return false;
    }
    *out = *d;
    return true;
  }

  bool apply(const Setting& s, std::string* why) {
    // Keys are matched in lower case and trimmed; values are trimmed but keep their case.
    const std::string raw_key = lower(trim(s.key));
    const std::string value = trim(s.value);
    const auto key = split_key(raw_key);
    if (!key) {
      *why = "a known key";
      return false;
    }
    const std::string& h = key->head;
    if (key->index >= 0) {
      if (h == "station") return apply_station(key->index, key->tail, value, why);
      // Only stations have named fields; any other indexed key with a tail is unknown.
      if (!key->tail.empty()) {
        *why = "a known key";
        return false;
      }
      if (h == "co") {
        // CO lines are 1-based in settings and stored at index L-1.
        if (key->index < 1 || key->index > c_.co_count()) {
          *why = "a CO line 1 to " + std::to_string(c_.co_count());
          return false;
        }
        const auto n = parse_integer(value);
        // Name number 0 means no name; the top of the range is the size of the name list pass 1
        // settled.
        if (!n || *n < 0 || *n > static_cast<long>(c_.co_names.size())) {
          *why = "a CO name number 0 to " + std::to_string(c_.co_names.size());
          return false;
        }
        c_.co_name_numbers[static_cast<std::size_t>(key->index - 1)] =
            static_cast<std::uint8_t>(*n);
        return true;
      }
      if (h == "co_name") {
        // This renames an existing entry; only `co_names` can change how many names there are.
        if (key->index < 1 || key->index > static_cast<long>(c_.co_names.size())) {
          *why = "a CO name number 1 to " + std::to_string(c_.co_names.size());
          return false;
        }
        c_.co_names[static_cast<std::size_t>(key->index - 1)] = value;
        return true;
      }
      if (h == "bin") {
        // The range is the one pass 1 settled. An empty value or "clear" removes the bin, even one
        // that was never filled.
        if (key->index < c_.bin_first || key->index > c_.bin_last) {
          *why = "a bin " + std::to_string(c_.bin_first) + " to " + std::to_string(c_.bin_last);
          return false;
        }
        const auto bin = static_cast<std::uint16_t>(key->index);
        if (lower(value) == "clear" || value.empty()) {
          c_.bins.erase(bin);
          return true;
        }
        const auto b = parse_bin(value);
        if (!b) {
          *why = "DIGITS[, NAME[, line L | group G]] or clear";
          return false;
        }
        c_.bins[bin] = *b;
        return true;
      }
      *why = "a known key";
      return false;
    }
    // Sizing keys without an index were applied in pass 1 and are accepted here without effect.
    if (h == "stations" || h == "cos" || h == "co_names" || h == "first_number" || h == "bins" ||
        h == "bin_fill")
      return true;  // applied in pass 1
    if (h == "own") {
      const auto n = parse_integer(value);
      // `own` must name an existing station index.
      if (!n || !station_index(*n, why)) return false;
      c_.own_station = static_cast<int>(*n);
      return true;
    }
    if (h == "version") {
      const auto n = parse_integer(value);
      if (!n || *n < 0 || *n > 0xFFFFFFFFL) {
        *why = "a 32-bit value such as 0x0103";
        return false;
      }
      c_.version = static_cast<std::uint32_t>(*n);
      return true;
    }
    if (h == "sw_short") {
      if (value.size() != 6) {
        *why = "six characters";
        return false;
      }
      c_.sw_short = value;
      return true;
    }
    if (h == "sw_long") {
      if (value.size() > 56) {
        *why = "at most 56 characters";
        return false;
      }
      c_.sw_long = value;
      return true;
    }
    if (h == "nation") {
      // The first word is the code and the rest of the line, trimmed, is the name: "0x0001 INTL".
      std::istringstream in(value);
      std::string code_text, name;
      in >> code_text;
      std::getline(in, name);
      const auto n = parse_integer(code_text);
      if (!n || *n < 0 || *n > 0xFFFF || trim(name).size() > 50) {
        *why = "CODE NAME, such as 0x0001 INTL";
        return false;
      }
      c_.nation_code = static_cast<std::uint16_t>(*n);
      c_.nation = trim(name);
      return true;
    }
    if (h == "zones") {
      const auto n = parse_integer(value);
      if (!n || *n < 0 || *n > 255) {
        *why = "a count 0 to 255";
        return false;
      }
      c_.paging_zones = static_cast<int>(*n);
      return true;
    }
    if (h == "trunk_base") {
      std::istringstream in(value);
      std::string ab, rb;
      long ac = -1, rc = -1;
      in >> ab >> ac >> rb >> rc;
      if (!in || ab.size() > 4 || rb.size() > 4 || !is_dial_text(ab) || !is_dial_text(rb) ||
          ac < 0 || ac > 255 || rc < 0 || rc > 255) {
        *why = "ACCESS_BASE COUNT RETRIEVE_BASE COUNT, such as 801 8 901 8";
        return false;
      }
      c_.access_base = ab;
      c_.access_count = static_cast<int>(ac);
      c_.retrieve_base = rb;
      c_.retrieve_count = static_cast<int>(rc);
      return true;
    }
    if (h == "day")
      return apply_period(value, &c_.day_night.day_hour, &c_.day_night.day_minute, why);
    if (h == "night")
      return apply_period(value, &c_.day_night.night_hour, &c_.day_night.night_minute, why);
    if (h == "music") {
      const auto n = parse_integer(value);
      if (!n || *n < 0 || *n > 9) {
        *why = "a channel 0 to 9";
        return false;
      }
      c_.music = static_cast<std::uint8_t>(*n);
      return true;
    }
    if (h == "clock") {
      if (lower(value) == "system") {
        // "system" empties the clock setting, so no fixed ZEX time is set.
        c_.clock.reset();
        return true;
      }
      const auto t = parse_date_time(value);
      if (!t) {
        *why = "YYYY-MM-DD HH:MM[:SS] or system";
        return false;
      }
      c_.clock = t;
      return true;
    }
    if (h == "hold_recall") return apply_duration(value, &c_.hold_recall, why);
    if (h == "attendant_recall") return apply_duration(value, &c_.attendant_recall, why);
    if (h == "answer_delay") return apply_duration(value, &c_.answer_delay, why);
    if (h == "status_period") {
      if (lower(value) == "console") {
        // "console" is stored as -1. An ordinary duration, 0 included, goes through
        // `apply_duration`.
        c_.status_period = -1;
        return true;
      }
      return apply_duration(value, &c_.status_period, why);
    }
    if (h == "idle_logoff") return apply_duration(value, &c_.idle_logoff, why);
    *why = "a known key (see --help)";
    return false;
  }

  // The numbering plan must let a dialled number be recognised digit by
  // digit: no two numbers equal, none the beginning of another.
  bool check(std::string* why) {
    // The own station is checked only when there are stations.
    if (c_.station_count() > 0 && c_.own_station >= c_.station_count()) {
      *why = "own station " + std::to_string(c_.own_station) + " is not below the station count";
      return false;
    }
    for (std::size_t i = 0; i < c_.co_name_numbers.size(); ++i) {
      // A CO line's name number may be 0 (none) up to the size of the name list, since name
      // numbers are 1-based.
      if (c_.co_name_numbers[i] > c_.co_names.size()) {
        *why = "CO line " + std::to_string(i + 1) + " names CO name " +
               std::to_string(c_.co_name_numbers[i]) + " of " + std::to_string(c_.co_names.size());
        return false;
      }
    }
    std::vector<std::pair<std::string, std::string>> plan;  // number, owner
    for (int i = 0; i < c_.station_count(); ++i) {
      const auto& n = c_.stations[static_cast<std::size_t>(i)].number;
      if (!n.empty()) plan.emplace_back(n, "station " + std::to_string(i));
    }
    for (int i = 0; i < c_.co_count(); ++i) {
      const auto a = c_.access_code(i);
      if (!a.empty()) plan.emplace_back(a, "access code of CO " + std::to_string(i + 1));
      const auto r = c_.retrieve_code(i);
      if (!r.empty()) plan.emplace_back(r, "retrieve code of CO " + std::to_string(i + 1));
    }
    // After sorting, a number that begins with another comes right after that number or after
    // another that also begins with it, so checking each adjacent pair catches every prefix. "10",
    // "100", "11" fails on "10" and "100".
    std::sort(plan.begin(), plan.end());
    for (std::size_t i = 1; i < plan.size(); ++i) {
      if (starts_with(plan[i].first, plan[i - 1].first)) {
        *why = "numbering plan: " + plan[i - 1].second + " (" + plan[i - 1].first + ") " +
               (plan[i].first == plan[i - 1].first ? "equals " : "begins ") + plan[i].second +
               " (" + plan[i].first + ")";
        return false;
      }
    }
    for (const auto& [bin, b] : c_.bins) {
      // Bin numbers must lie in the configured range; `b` itself is not examined.
      if (bin < c_.bin_first || bin > c_.bin_last) {
        *why = "speed bin " + std::to_string(bin) + " is outside the range";
        return false;
      }
      (void)b;
    }
    return true;
  }

  SystemConfig c_;
};

}  // namespace

int SystemConfig::station_of_number(const std::string& number) const {
  // An empty number never matches, even a station with none; the first station with the number
  // wins.
  if (number.empty()) return -1;
  for (int i = 0; i < station_count(); ++i) {
    if (stations[static_cast<std::size_t>(i)].number == number) return i;
  }
  return -1;
}

std::string SystemConfig::access_code(int index) const {
  // An index outside the count, or no result from `number_plus`, gives an empty code, which
  // `check` leaves out of the plan.
  if (index < 0 || index >= access_count) return {};
  return number_plus(access_base, index).value_or("");
}

std::string SystemConfig::retrieve_code(int index) const {
  if (index < 0 || index >= retrieve_count) return {};
  return number_plus(retrieve_base, index).value_or("");
}

std::optional<SystemConfig> build_config(const std::vector<Setting>& settings, std::string* error) {
  return Builder().build(settings, error);
}

// Settings are appended to `out` without clearing it, each tagged "path:N". The first malformed
// line stops reading and returns false, and the lines read before it stay in `out`.
bool read_settings_file(const std::string& path, std::vector<Setting>* out, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // '#' begins a comment at the start of a line, or after a blank when a
    // blank or the end follows; "#12" in a value is a number.
    std::string text = line;
    // "name = ROOM #12" keeps "#12", because no blank follows the '#'. In "x = 5 # note", the '#'
    // has blanks on both sides and cuts the line.
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '#') continue;
      const bool line_start = trim(line.substr(0, i)).empty();
      const bool blank_before = i > 0 && std::isspace(static_cast<unsigned char>(line[i - 1]));
      const bool blank_after =
          i + 1 == line.size() || std::isspace(static_cast<unsigned char>(line[i + 1]));
      if (line_start || (blank_before && blank_after)) {
        text = line.substr(0, i);
        break;
      }
    }
    if (trim(text).empty()) continue;
    const auto setting = parse_setting(text, path + ":" + std::to_string(number));
    if (!setting) {
      if (error) *error = path + ":" + std::to_string(number) + ": expected key = value";
      return false;
    }
    out->push_back(*setting);
  }
  return true;
}

// The first '=' splits the line, so a value may itself contain '='. An empty key is refused; an
// empty value is allowed.
std::optional<Setting> parse_setting(const std::string& text, const std::string& origin) {
  const auto eq = text.find('=');
  if (eq == std::string::npos) return std::nullopt;
  Setting s{trim(text.substr(0, eq)), trim(text.substr(eq + 1)), origin};
  if (s.key.empty()) return std::nullopt;
  return s;
}

std::string settings_help() {
  return R"(Settings (configuration file lines "key = value", or --set key=value):
  stations = N                 number of stations, 0..256 (24)
  cos = M                      number of CO lines, 0..256 (8)
  first_number = N             number of station 0; the others follow (100)
  station.I = NUMBER[, NAME[, ATTR]]   station at port I (empty fields keep)
  station.I.number = NUMBER    up to 4 of 0-9 * #, or - for none
  station.I.name = TEXT        station name
  station.I.attribute = BYTE   attribute byte (0; 0xFF hides the station)
  station.I.wakeup = none | once HH:MM | daily HH:MM
  station.I.tempcos = BYTE     temporary class of service, 0 not active
  own = I                      port of the attendant station (0)
  co_names = A, B, ...         the CO name list (CITY, LOCAL, MOBILE, ISDN)
  co_name.K = TEXT             CO name number K (1-based)
  co.L = K                     CO line L (1-based) uses CO name number K
                               (0 none)
  trunk_base = AB AN RB RN     access codes from AB for AN lines, retrieve
                               codes from RB for RN lines (801 M 901 M;
                               8001 M 9001 M above 99 lines)
  version = 0x0103             ZEX version (32 bits); below 0x0103 the ZEX
                               answers EXTI_Multi1 only
  sw_short = TEXT              short software version, six characters
  sw_long = TEXT               long software version
  nation = CODE NAME           nation code and name (0x0001 INTL)
  zones = N                    internal paging zones (4)
  bins = FIRST-LAST            system speed-bin range (200-299)
  bin_fill = default | none    start with some bins filled, or all empty
  bin.N = DIGITS[, NAME[, line L | group G]]   bin contents, or clear
  day = HH:MM | none           day service start (08:00)
  night = HH:MM | none         night service start (18:00)
  music = C                    background music channel 0..9 (1)
  clock = YYYY-MM-DD HH:MM[:SS] | system   the ZEX clock (system)
  hold_recall = DURATION       a held CO line recalls its holder (45s)
  attendant_recall = DURATION  an unanswered recall goes to the attendant (30s)
  answer_delay = DURATION      a rung station answers after this; 0 never (4s)
  status_period = DURATION | console   period of the refreshing state
                               reports (the console's; 0 none)
  idle_logoff = DURATION       log the attendant off after this silence
                               (0 never)
)";
}

// Accepts decimal, or hex after "0x" in either case; the whole trimmed text must be used, so
// "12abc" fails. Values outside long make `stol` throw and give nullopt.
std::optional<long> parse_integer(const std::string& text) {
  const std::string t = trim(text);
  if (t.empty()) return std::nullopt;
  try {
    std::size_t used = 0;
    const int base = (starts_with(lower(t), "0x")) ? 16 : 10;
    const long v = std::stol(t, &used, base);
    if (used != t.size()) return std::nullopt;
    return v;
  } catch (...) {
    return std::nullopt;
  }
}

// A number followed directly by a unit, with seconds when no unit is given, rounded to the nearest
// millisecond. "1.5m" gives 90000 and "0.4ms" gives 0.
std::optional<Millis> parse_duration(const std::string& text) {
  const std::string t = lower(trim(text));
  if (t.empty()) return std::nullopt;
  std::size_t used = 0;
  double v = 0;
  try {
    v = std::stod(t, &used);
  } catch (...) {
    return std::nullopt;
  }
  if (v < 0) return std::nullopt;
  const std::string unit = t.substr(used);
  double ms = 0;
  if (unit.empty() || unit == "s") {
    ms = v * 1000;
  } else if (unit == "ms") {
    ms = v;
  } else if (unit == "m" || unit == "min") {
    ms = v * 60000;
  } else {
    return std::nullopt;
  }
  return static_cast<Millis>(ms + 0.5);
}

std::optional<std::pair<int, int>> parse_hour_minute(const std::string& text) {
  int h = -1, m = -1;
  char tail = 0;
  // The trailing %c must find nothing: "8:30x" converts three items and is refused.
  if (std::sscanf(trim(text).c_str(), "%d:%d%c", &h, &m, &tail) != 2) return std::nullopt;
  if (h < 0 || h > 23 || m < 0 || m > 59) return std::nullopt;
  return std::make_pair(h, m);
}

std::optional<ZexTime> parse_date_time(const std::string& text) {
  ZexTime t;
  char tail = 0;
  const std::string s = trim(text);
  // Seconds are optional; a count of 5 means they were absent, and the date is refused unless the
  // count is 5 or 6.
  const int n = std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%d%c", &t.year, &t.month, &t.day, &t.hour,
                            &t.minute, &t.second, &tail);
  if (n != 5 && n != 6) return std::nullopt;
  if (n == 5) t.second = 0;
  if (t.year < 1900 || t.year > 2155 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 ||
      t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59)
    return std::nullopt;
  // Normalise (and fill in the day of the week).
  const ZexTime back = zex_time_from_seconds(seconds_from_zex_time(t));
  // Converting to seconds and back moves an impossible day into the next month, so the day no
  // longer matches: 2023-02-29 comes back as March 1 and is refused.
  if (back.day != t.day) return std::nullopt;  // 31 April and the like
  return back;
}

// Digits are required. "line L" is 1-based and stored as L-1, and "group G" is stored as G:
// "0612345678, TAXI, group 1".
std::optional<SpeedBin> parse_bin(const std::string& text) {
  const auto parts = split_list(text, ',');
  if (parts.empty() || parts.size() > 3) return std::nullopt;
  SpeedBin b;
  b.digits = parts[0];
  if (b.digits.empty() || !is_dial_text(b.digits)) return std::nullopt;
  if (parts.size() > 1) b.name = parts[1];
  if (parts.size() > 2) {
    std::istringstream in(parts[2]);
    std::string kind;
    long n = -1;
    in >> kind >> n;
    kind = lower(kind);
    if (kind == "line" && n >= 1 && n <= 255) {
      b.kind = bin_kind::kCoLine;
      b.number = static_cast<std::uint8_t>(n - 1);
    } else if (kind == "group" && n >= 0 && n <= 255) {
      b.kind = bin_kind::kCoGroup;
      b.number = static_cast<std::uint8_t>(n);
    } else {
      return std::nullopt;
    }
  }
  return b;
}

// "once" (or "one-time") is type 1 and "daily" type 2. "none" with nothing after it gives the
// default `WakeUp`.
std::optional<WakeUp> parse_wake_up(const std::string& text) {
  std::istringstream in(trim(text));
  std::string type, when;
  in >> type >> when;
  type = lower(type);
  if (type == "none" && when.empty()) return WakeUp{};
  std::uint8_t t = 0;
  if (type == "once" || type == "one-time") {
    t = 1;
  } else if (type == "daily") {
    t = 2;
  } else {
    return std::nullopt;
  }
  const auto hm = parse_hour_minute(when);
  if (!hm) return std::nullopt;
  return WakeUp{t, static_cast<std::uint8_t>(hm->first), static_cast<std::uint8_t>(hm->second)};
}

// A blank text gives no items. Otherwise each piece is trimmed and empty pieces are kept: "a,,b"
// gives "a", "", "b". At the last piece, `npos - start` makes `substr` take the rest.
std::vector<std::string> split_list(const std::string& text, char sep) {
  std::vector<std::string> out;
  if (trim(text).empty()) return out;
  std::size_t start = 0;
  while (true) {
    const auto pos = text.find(sep, start);
    out.push_back(trim(text.substr(start, pos - start)));
    if (pos == std::string::npos) break;
    start = pos + 1;
  }
  return out;
}

}  // namespace orvel::zexsim
