/*
 * Interprets keys entered after a programming or feature code. find_code picks the first table
 * entry whose code starts the keys. That entry's parse function reads the remaining keys into
 * ProgramArgs, matching station numbers against the SystemConfig. Its apply function, when
 * present, changes ZEX or keyset state through ProgramScope, and its show function returns the
 * display text. run_code applies nothing when the code is unknown or the keys don't parse.
 * decode_text turns pairs of keypad keys into characters for messages and names.
 */
#include "program_codes.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "keyset_display.h"

namespace orvel::zexsim {

namespace {

// Letter entry: two keypad keys per character.
struct TextKey {
  char c;
  const char* keys;
};
// decode_text searches this table linearly for each two-key pair. Example: "4243" decodes to "HI".
constexpr TextKey kTextKeys[] = {
    {'A', "21"}, {'B', "22"}, {'C', "23"}, {'D', "31"}, {'E', "32"}, {'F', "33"}, {'G', "41"},
    {'H', "42"}, {'I', "43"}, {'J', "51"}, {'K', "52"}, {'L', "53"}, {'M', "61"}, {'N', "62"},
    {'O', "63"}, {'P', "71"}, {'Q', "11"}, {'R', "72"}, {'S', "73"}, {'T', "81"}, {'U', "82"},
    {'V', "83"}, {'W', "91"}, {'X', "92"}, {'Y', "93"}, {'Z', "12"}, {'0', "00"}, {'1', "10"},
    {'2', "20"}, {'3', "30"}, {'4', "40"}, {'5', "50"}, {'6', "60"}, {'7', "70"}, {'8', "80"},
    {'9', "90"}, {' ', "*1"}, {',', "*3"}, {'.', "13"}, {':', "*2"},
};

// An empty string counts as not all digits, so an empty station number never takes part in a
// numeric range.
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// REQUIRES: all_digits(s), short enough for an int.
int to_int(std::string_view s) { return std::stoi(std::string(s)); }

// Reads the keys after a code, front to back.
class KeyReader {
 public:
  // Holds a reference to `system`, which must outlive the reader. Parsers create a reader, use it
  // once and discard it on failure, so a partly consumed position never leaks out.
  KeyReader(std::string_view keys, const SystemConfig& system) : keys_(keys), system_(system) {}

  // `count` decimal digits as a number.
  std::optional<int> digits(std::size_t count) {
    // On failure the position is unchanged.
    if (pos_ + count > keys_.size()) return std::nullopt;
    const std::string_view d = keys_.substr(pos_, count);
    if (!all_digits(d)) return std::nullopt;
    pos_ += count;
    return to_int(d);
  }

  // HHMM, a time of day.
  std::optional<std::pair<int, int>> hour_minute() {
    // Both fields are read before any check, so "2460" consumes four keys and then fails because
    // 24 is above 23.
    const auto hh = digits(2);
    const auto mm = digits(2);
    if (!hh || !mm || *hh > 23 || *mm > 59) return std::nullopt;
    return std::make_pair(*hh, *mm);
  }

  // A station by its number: the first station, in port order, whose number
  // the keys go on with.
  std::optional<int> station() {
    // The first match in port order wins even when a longer number would also match. With "20" on
    // a lower port than "201", the keys "2015" read station "20" and leave "15". Empty numbers are
    // skipped, because an empty prefix would match anything.
    for (int s = 0; s < system_.station_count(); ++s) {
      const auto& n = system_.stations[static_cast<std::size_t>(s)].number;
      if (!n.empty() && keys_.substr(pos_).starts_with(n)) {
        pos_ += n.size();
        return s;
      }
    }
    return std::nullopt;
  }

  // Two station numbers, the ends of a range.
  std::optional<std::pair<int, int>> range() {
    // No order is required between the two ends.
    const auto first = station();
    if (!first) return std::nullopt;
    const auto last = station();
    if (!last) return std::nullopt;
    return std::make_pair(*first, *last);
  }

  bool skip(char c) {
    if (pos_ >= keys_.size() || keys_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  std::string_view rest() const { return keys_.substr(pos_); }
  bool at_end() const { return pos_ == keys_.size(); }

 private:
  std::string_view keys_;
  const SystemConfig& system_;
  std::size_t pos_ = 0;
};

// Stations of a range: by numeric value when both ends are plain numbers,
// else just the two ends.
std::vector<int> range_members(const SystemConfig& system, int a, int b) {
  std::vector<int> out;
  const auto& na = system.stations[static_cast<std::size_t>(a)].number;
  const auto& nb = system.stations[static_cast<std::size_t>(b)].number;
  // Both ends numeric: every all-digit station number between them is taken, in port order.
  // Example: ends "201" and "205" take every station numbered 201 to 205. Reversed ends give an
  // empty list. Otherwise only the two ends are taken, so the same station appears twice when `a`
  // equals `b`.
  if (all_digits(na) && all_digits(nb)) {
    const long lo = std::stol(na), hi = std::stol(nb);
    for (int s = 0; s < system.station_count(); ++s) {
      const auto& n = system.stations[static_cast<std::size_t>(s)].number;
      if (all_digits(n) && std::stol(n) >= lo && std::stol(n) <= hi) out.push_back(s);
    }
  } else {
    out = {a, b};
  }
  return out;
}

std::vector<int> members(const ProgramArgs& args, const ProgramScope& scope) {
  return range_members(scope.zex.system(), args.first, args.last);
}

// A fixed display text as a Show function: shows<"CLOCK SET">.
template <std::size_t N>
struct FixedText {
  // Copies the literal including its terminating NUL, which N counts. This lets a string literal
  // serve as a template argument.
  constexpr FixedText(const char (&s)[N]) { std::copy_n(s, N, text); }  // NOLINT: implicit
  char text[N];
};
// Each distinct text gets its own function, so a fixed text can sit in the table where a show
// function is expected.
template <FixedText kText>
std::string shows(const ProgramArgs&, const ProgramScope&) {
  return kText.text;
}

// --- Parsing ---------------------------------------------------------------

// A code that takes nothing after it.
std::optional<ProgramArgs> parse_nothing(std::string_view keys, const SystemConfig&) {
  if (!keys.empty()) return std::nullopt;
  return ProgramArgs{};
}

// Two station numbers and nothing more.
std::optional<ProgramArgs> parse_range(std::string_view keys, const SystemConfig& system) {
  KeyReader in(keys, system);
  const auto range = in.range();
  if (!range || !in.at_end()) return std::nullopt;
  ProgramArgs args;
  args.first = range->first;
  args.last = range->second;
  return args;
}

// The year (two digits of the century, or three from 1900), month, day,
// hour, minute.
std::optional<ProgramArgs> parse_clock(std::string_view keys, const SystemConfig&) {
  // Ten or eleven digits: a two- or three-digit year followed by MMDDhhmm. Example: "2603151430"
  // has y = 2 and gives "2026-03-15 14:30". Range checks on the fields are left to
  // parse_date_time, and its failure yields nullopt.
  if (!all_digits(keys) || keys.size() < 10 || keys.size() > 11) return std::nullopt;
  const std::size_t y = keys.size() - 8;
  // Three digits are the year less 1900 ("126"); two are the year of the
  // century as the display shows it ("26" is 2026, "85" is 1985).
  const int year_digits = to_int(keys.substr(0, y));
  const int year = y == 3             ? 1900 + year_digits
                   : year_digits < 80 ? 2000 + year_digits
                                      : 1900 + year_digits;
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", year, to_int(keys.substr(y, 2)),
                to_int(keys.substr(y + 2, 2)), to_int(keys.substr(y + 4, 2)),
                to_int(keys.substr(y + 6, 2)));
  const auto parsed = parse_date_time(text);
  if (!parsed) return std::nullopt;
  ProgramArgs args;
  args.time = *parsed;
  return args;
}

// The day period, then the night period: HHMM each, or '*' for not set.
std::optional<ProgramArgs> parse_day_night(std::string_view keys, const SystemConfig& system) {
  KeyReader in(keys, system);
  // A '*' stores 0xFF in both the hour and the minute. Examples: "0800*" sets day to 08:00 and
  // leaves night unset; "**" leaves both unset.
  const auto period = [&](std::uint8_t* h, std::uint8_t* m) {
    if (in.skip('*')) {
      *h = 0xFF;
      *m = 0xFF;
      return true;
    }
    const auto hm = in.hour_minute();
    if (!hm) return false;
    *h = static_cast<std::uint8_t>(hm->first);
    *m = static_cast<std::uint8_t>(hm->second);
    return true;
  };
  ProgramArgs args;
  DayNight& d = args.day_night;
  if (!period(&d.day_hour, &d.day_minute) || !period(&d.night_hour, &d.night_minute) ||
      !in.at_end())
    return std::nullopt;
  return args;
}

// A range of stations, then HHMM; a final '#' makes it daily.
std::optional<ProgramArgs> parse_wake_up(std::string_view keys, const SystemConfig& system) {
  KeyReader in(keys, system);
  const auto range = in.range();
  if (!range) return std::nullopt;
  const auto hm = in.hour_minute();
  if (!hm) return std::nullopt;
  ProgramArgs args;
  args.first = range->first;
  args.last = range->second;
  args.wake_up =
      WakeUp{1, static_cast<std::uint8_t>(hm->first), static_cast<std::uint8_t>(hm->second)};
  // Type 1 for a single wake-up, 2 with the trailing '#'. Code "42" uses parse_range instead, so
  // its wake_up keeps the ProgramArgs default.
  if (in.skip('#')) args.wake_up.type = 2;
  if (!in.at_end()) return std::nullopt;
  return args;
}

// A number of `kDigits` digits from `kLow` to `kHigh`, and nothing more.
template <std::size_t kDigits, int kLow, int kHigh>
std::optional<ProgramArgs> parse_number(std::string_view keys, const SystemConfig& system) {
  KeyReader in(keys, system);
  const auto number = in.digits(kDigits);
  // Exactly kDigits keys are required. For the "#4" entry, "07" is accepted and "7" is rejected.
  if (!number || *number < kLow || *number > kHigh || !in.at_end()) return std::nullopt;
  ProgramArgs args;
  args.number = *number;
  return args;
}

// A message number 11 to 20, then its text.
std::optional<ProgramArgs> parse_message(std::string_view keys, const SystemConfig& system) {
  KeyReader in(keys, system);
  const auto number = in.digits(2);
  if (!number || *number < 11 || *number > 20) return std::nullopt;
  // The text may be empty: "*712" sets message 12 to "".
  auto text = decode_text(in.rest());
  if (!text) return std::nullopt;
  ProgramArgs args;
  args.number = *number;
  args.text = std::move(*text);
  return args;
}

// A station number, then the name.
std::optional<ProgramArgs> parse_name(std::string_view keys, const SystemConfig& system) {
  KeyReader in(keys, system);
  // The station match is by prefix, as in KeyReader::station, and the keys after it are decoded as
  // the name.
  const auto s = in.station();
  if (!s) return std::nullopt;
  auto text = decode_text(in.rest());
  if (!text) return std::nullopt;
  ProgramArgs args;
  args.first = *s;
  args.text = std::move(*text);
  return args;
}

// Two group numbers of two digits, the first from 01, the second not below it.
std::optional<ProgramArgs> parse_groups(std::string_view keys, const SystemConfig&) {
  // Example: "0103" gives groups 1 to 3. "0000" and "0201" are rejected.
  if (keys.size() != 4 || !all_digits(keys)) return std::nullopt;
  const int a = to_int(keys.substr(0, 2)), b = to_int(keys.substr(2, 2));
  if (a < 1 || b < a) return std::nullopt;
  ProgramArgs args;
  args.group_first = a;
  args.group_last = b;
  return args;
}

// Only exactly two keys produce a prompt, shown as typed: "07" gives "RECORD GREETING 07".
std::optional<std::string> prompt_greeting(std::string_view keys) {
  if (keys.size() != 2) return std::nullopt;
  return "RECORD GREETING " + std::string(keys);
}

// --- Effects ----------------------------------------------------------------

void set_clock(const ProgramArgs& args, ProgramScope& scope) { scope.zex.set_clock(args.time); }

// Each run flips the flag, so entering the code twice restores the original setting.
void toggle_date_order(const ProgramArgs&, ProgramScope& scope) {
  scope.keyset.day_first = !scope.keyset.day_first;
}

void toggle_hour_format(const ProgramArgs&, ProgramScope& scope) {
  scope.keyset.twelve_hour = !scope.keyset.twelve_hour;
}

void set_day_night(const ProgramArgs& args, ProgramScope& scope) {
  scope.zex.system().day_night = args.day_night;
}

void set_wake_up(const ProgramArgs& args, ProgramScope& scope) {
  for (int s : members(args, scope))
    scope.zex.system().stations[static_cast<std::size_t>(s)].wake_up = args.wake_up;
}

void set_music(const ProgramArgs& args, ProgramScope& scope) {
  scope.zex.system().music = static_cast<std::uint8_t>(args.number);
}

// The index comes from parse_message, so it is always 11 to 20.
void set_message(const ProgramArgs& args, ProgramScope& scope) {
  scope.keyset.messages[static_cast<std::size_t>(args.number)] = args.text;
}

// One template serves both "#2" (1) and "#3" (0).
template <std::uint8_t kTempCos>
void set_temp_cos(const ProgramArgs& args, ProgramScope& scope) {
  for (int s : members(args, scope))
    scope.zex.system().stations[static_cast<std::size_t>(s)].temp_cos = kTempCos;
}

void cancel_dnd(const ProgramArgs& args, ProgramScope& scope) {
  for (int s : members(args, scope)) scope.zex.station_dnd(s, false);
}

void set_name(const ProgramArgs& args, ProgramScope& scope) {
  scope.zex.set_station_name(args.first, args.text);
}

// --- Display texts ------------------------------------------------------------

std::string show_date_order(const ProgramArgs&, const ProgramScope& scope) {
  return scope.keyset.day_first ? "DATE DD MMM YY" : "DATE MMM DD YY";
}

std::string show_hour_format(const ProgramArgs&, const ProgramScope& scope) {
  return scope.keyset.twelve_hour ? "TIME 12 HOUR" : "TIME 24 HOUR";
}

std::string show_music(const ProgramArgs& args, const ProgramScope&) {
  return "MUSIC CHANNEL " + std::to_string(args.number);
}

std::string show_message(const ProgramArgs& args, const ProgramScope&) {
  return "MESSAGE " + std::to_string(args.number) + " SET";
}

std::string show_greeting(const ProgramArgs& args, const ProgramScope&) {
  return "GREETING " + two_digits(args.number) + " DONE";
}

std::string show_traffic(const ProgramArgs& args, const ProgramScope&) {
  // The index is 1 to 4 from parse_number<1, 1, 4>, so the empty entry is never selected through
  // the table.
  static const char* const kOps[] = {"", "TRAFFIC STARTED", "TRAFFIC STOPPED", "TRAFFIC PRINTING",
                                     "PRINT ABORTED"};
  return kOps[args.number];
}

// SMDR over a range of stations, shown by their numbers.
template <FixedText kWhat>
std::string show_smdr_stations(const ProgramArgs& args, const ProgramScope& scope) {
  // Shows the two end numbers as stored, not the stations range_members would expand them to.
  const auto& stations = scope.zex.system().stations;
  return std::string(kWhat.text) + stations[static_cast<std::size_t>(args.first)].number + "-" +
         stations[static_cast<std::size_t>(args.last)].number;
}

// Appends the two group numbers, each passed through two_digits.
template <FixedText kWhat>
std::string show_smdr_groups(const ProgramArgs& args, const ProgramScope&) {
  return std::string(kWhat.text) + "GRP " + two_digits(args.group_first) + "-" +
         two_digits(args.group_last);
}

using enum ProgramCode::Ending;

// find_code takes the first entry whose code starts the keys. Every code here is two keys long and
// distinct, so order doesn't change which entry matches. Entries with a null apply only produce a
// display text. The optional fifth field is the entry's Ending.
constexpr ProgramCode kProgramCodes[] = {
    {"#1", parse_clock, set_clock, shows<"CLOCK SET">},
    {"*5", parse_nothing, toggle_date_order, show_date_order, kAtOnce},
    {"*6", parse_nothing, toggle_hour_format, show_hour_format, kAtOnce},
    {"#9", parse_day_night, set_day_night, shows<"DAY/NIGHT SET">},
    {"41", parse_wake_up, set_wake_up, shows<"WAKE-UP SET">},
    {"42", parse_range, set_wake_up, shows<"WAKE-UP CANCELLED">},  // without a time: cleared
    {"*0", parse_number<1, 0, 9>, set_music, show_music},
    {"*7", parse_message, set_message, show_message, kHoldAgain},
    {"#4", parse_number<2, 1, 31>, nullptr, show_greeting, kHold, prompt_greeting},
    {"#2", parse_range, set_temp_cos<1>, shows<"TEMP COS ON">},
    {"#3", parse_range, set_temp_cos<0>, shows<"TEMP COS OFF">},
    {"*9", parse_range, cancel_dnd, shows<"ATD CANCEL DONE">},
    {"*4", parse_range, nullptr, shows<"AUTH CODES ERASED">},
    {"#7", parse_number<1, 1, 4>, nullptr, show_traffic},
    {"#8", parse_name, set_name, shows<"NAME SET">, kHoldAgain},
};

// A separate table, so "*0" here is an SMDR print rather than the music channel.
constexpr ProgramCode kFeatureCodes[] = {
    {"*0", parse_range, nullptr, show_smdr_stations<"SMDR PRINT ">},
    {"*1", parse_groups, nullptr, show_smdr_groups<"SMDR PRINT ">},
    {"*2", parse_range, nullptr, show_smdr_stations<"SMDR ERASE ">},
    {"*3", parse_groups, nullptr, show_smdr_groups<"SMDR ERASE ">},
};

}  // namespace

std::span<const ProgramCode> program_codes() { return kProgramCodes; }

std::span<const ProgramCode> feature_codes() { return kFeatureCodes; }

// Keys shorter than a code never match it.
const ProgramCode* find_code(std::span<const ProgramCode> codes, std::string_view keys) {
  const auto it = std::find_if(codes.begin(), codes.end(),
                               [&](const ProgramCode& c) { return keys.starts_with(c.code); });
  return it == codes.end() ? nullptr : &*it;
}

// apply runs before show, so show_date_order and show_hour_format report the new state. Example:
// with day_first false, "*5" sets it true and returns "DATE DD MMM YY".
std::optional<std::string> run_code(std::span<const ProgramCode> codes, std::string_view keys,
                                    ProgramScope& scope) {
  const ProgramCode* code = find_code(codes, keys);
  if (!code) return std::nullopt;
  const auto args = code->parse(keys.substr(code->code.size()), scope.zex.system());
  if (!args) return std::nullopt;
  if (code->apply) code->apply(*args, scope);
  return code->show(*args, scope);
}

std::optional<std::string> decode_text(std::string_view keys) {
  // An odd key count, or any pair missing from kTextKeys, rejects the whole text. Empty input
  // returns an empty string.
  if (keys.size() % 2 != 0) return std::nullopt;
  std::string text;
  for (std::size_t i = 0; i < keys.size(); i += 2) {
    const auto it = std::find_if(std::begin(kTextKeys), std::end(kTextKeys),
                                 [&](const TextKey& t) { return keys.substr(i, 2) == t.keys; });
    if (it == std::end(kTextKeys)) return std::nullopt;
    text += it->c;
  }
  return text;
}

}  // namespace orvel::zexsim
