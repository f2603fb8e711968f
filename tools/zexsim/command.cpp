/*
 * Turns text command lines, from standard input or a script, into Command values, and builds the
 * help text and examples from the same table. tokenize strips a trailing comment and splits the
 * line on blanks. parse_command then picks the table entry whose leading words match the most
 * words, ignoring case, and passes the remaining words to that entry's parse function. That
 * function fills fields of the Command and returns an error text, empty on success, which
 * parse_command prefixes with the entry's syntax. The small helpers above the table each check one
 * kind of argument and return empty or a description of what was expected.
 */
#include "command.h"

#include <cctype>
#include <functional>
#include <sstream>

#include "protocol.h"

namespace orvel::zexsim {

namespace {

using Words = std::vector<std::string>;
using ParseFn = std::function<std::string(const Words& args, Command& c)>;

// Each byte is cast to unsigned char before std::tolower, because a negative char value would be
// undefined behaviour there; only single-byte letters change.
std::string lower(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// Words from index `from` on are joined with single spaces, so the original spacing is lost; a
// `from` at or past the end gives an empty string.
std::string join(const Words& w, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < w.size(); ++i) out += (out.empty() ? "" : " ") + w[i];
  return out;
}

// `n` is the least number of arguments; a `most` of 0 sets no upper limit, so need(a, 0, 0)
// accepts any count.
std::string need(const Words& a, std::size_t n, std::size_t most = 0) {
  if (a.size() < n) return "missing arguments";
  if (most && a.size() > most) return "too many arguments";
  return {};
}

// Accepts 0 to kMaxPorts - 1 and writes `out` only when the value is in range.
std::string port(const std::string& t, int* out) {
  const auto v = parse_integer(t);
  if (!v || *v < 0 || *v >= kMaxPorts) return "a station port 0 to 255, not \"" + t + "\"";
  *out = static_cast<int>(*v);
  return {};
}

// CO lines are numbered from 1 in commands but stored from 0, so "3" is stored as 2.
std::string co_line(const std::string& t, int* out) {
  const auto v = parse_integer(t);
  if (!v || *v < 1 || *v > kMaxPorts) return "a CO line 1 to 256, not \"" + t + "\"";
  *out = static_cast<int>(*v - 1);
  return {};
}

// The arguments of a command about one station: its port.
std::string one_station(const Words& a, Command& c) {
  // Exactly one argument, the port.
  if (auto e = need(a, 1, 1); !e.empty()) return e;
  return port(a[0], &c.station);
}

// Matching ignores case, so "ON" and "Off" are accepted.
std::string on_off(const std::string& t, bool* out) {
  const std::string v = lower(t);
  if (v != "on" && v != "off") return "on or off, not \"" + t + "\"";
  *out = v == "on";
  return {};
}

// The arguments of a command that switches something: on or off.
std::string one_switch(const Words& a, Command& c) {
  // Exactly one argument, on or off, stored in c.on.
  if (auto e = need(a, 1, 1); !e.empty()) return e;
  return on_off(a[0], &c.on);
}

// Both bounds are inclusive, and `out` is left unchanged when the value is out of range.
std::string count(const std::string& t, long low, long high, long* out) {
  const auto v = parse_integer(t);
  if (!v || *v < low || *v > high)
    return "a number " + std::to_string(low) + " to " + std::to_string(high) + ", not \"" + t +
           "\"";
  *out = *v;
  return {};
}

std::string dial(const std::string& t, std::string* out) {
  // The number must not be empty and must pass is_dial_text; the text is stored as given.
  if (t.empty() || !is_dial_text(t)) return "digits of 0-9 * # P S F, not \"" + t + "\"";
  *out = t;
  return {};
}

// "sta N" in a[i], a[i+1].
std::string sta_at(const Words& a, std::size_t i, int* out) {
  // The keyword is matched without case, and the number follows it directly.
  if (a.size() < i + 2 || lower(a[i]) != "sta") return "expected sta N";
  return port(a[i + 1], out);
}

std::string co_at(const Words& a, std::size_t i, int* out) {
  // Same as sta_at, for the keyword "co" followed by a line number from 1.
  if (a.size() < i + 2 || lower(a[i]) != "co") return "expected co L";
  return co_line(a[i + 1], out);
}

std::string period(const std::string& t, std::uint8_t* h, std::uint8_t* m) {
  // "none" stores 0xFF in both hour and minute; any other value must be HH:MM.
  if (lower(t) == "none") {
    *h = *m = 0xFF;
    return {};
  }
  const auto hm = parse_hour_minute(t);
  if (!hm) return "HH:MM or none, not \"" + t + "\"";
  *h = static_cast<std::uint8_t>(hm->first);
  *m = static_cast<std::uint8_t>(hm->second);
  return {};
}

// Each word may carry a 0x prefix and must hold an even number of hex digits, which may give
// several bytes: "0b0c" adds 0x0b then 0x0c. When a later word is bad, the bytes from earlier
// words are already in `out`.
std::string hex_bytes(const Words& a, std::size_t from, Bytes* out) {
  if (a.size() <= from) return "missing bytes";
  for (std::size_t i = from; i < a.size(); ++i) {
    std::string t = a[i];
    if (lower(t).rfind("0x", 0) == 0) t = t.substr(2);
    if (t.empty() || t.size() % 2 != 0) return "hex bytes such as 00 0b, not \"" + a[i] + "\"";
    for (std::size_t j = 0; j < t.size(); j += 2) {
      const std::string byte = t.substr(j, 2);
      if (!std::isxdigit(static_cast<unsigned char>(byte[0])) ||
          !std::isxdigit(static_cast<unsigned char>(byte[1])))
        return "hex bytes such as 00 0b, not \"" + a[i] + "\"";
      out->push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    }
  }
  return {};
}

// One command: the words that select it, the verb it yields, the texts shown by help and the
// examples list, and the function that parses the words after the selecting ones.
struct Entry {
  Words words;  // the command's leading words
  Verb verb;
  const char* syntax;
  const char* help;
  const char* example;
  ParseFn parse;
};

// Built once on the first call, as a function-local static. Its order sets the order of the help
// text and the examples; matching does not depend on it, since parse_command prefers longer word
// lists.
const std::vector<Entry>& table() {
  static const std::vector<Entry> kTable = {
      // Control.
      {{"help"},
       Verb::kHelp,
       "help",
       "list the commands",
       "help",
       [](const Words& a, Command&) { return need(a, 0, 0); }},
      {{"quit"},
       Verb::kQuit,
       "quit [CODE]",
       "end zexsim with exit code CODE (0)",
       "quit 3",
       [](const Words& a, Command& c) {
         // A bare "quit" leaves c.value as Command sets it by default.
         if (a.size() > 1) return std::string("too many arguments");
         return a.empty() ? std::string() : count(a[0], 0, 255, &c.value);
       }},
      {{"sleep"},
       Verb::kSleep,
       "sleep DURATION",
       "wait before the next command (12s, 500ms, 2m)",
       "sleep 1.5s",
       [](const Words& a, Command& c) {
         if (auto e = need(a, 1, 1); !e.empty()) return e;
         // A duration that parse_duration rejects is reported with the word as typed.
         const auto d = parse_duration(a[0]);
         if (!d) return "a duration such as 12s, not \"" + a[0] + "\"";
         c.duration = *d;
         return std::string();
       }},
      {{"wait"},
       Verb::kWait,
       "wait logon|ready|logoff [TIMEOUT]",
       "wait until the attendant is logged on, has finished its download (status reporting "
       "on) or is logged off; exit code 5 after TIMEOUT (60s)",
       "wait ready 30s",
       [](const Words& a, Command& c) {
         if (auto e = need(a, 1, 2); !e.empty()) return e;
         const std::string w = lower(a[0]);
         if (w == "logon") {
           c.wait = WaitFor::kLogOn;
         } else if (w == "ready") {
           c.wait = WaitFor::kReady;
         } else if (w == "logoff") {
           c.wait = WaitFor::kLogOff;
         } else {
           return "logon, ready or logoff, not \"" + a[0] + "\"";
         }
         // The timeout is 60000 ms unless a second word gives another duration.
         c.duration = 60000;
         if (a.size() == 2) {
           const auto d = parse_duration(a[1]);
           if (!d) return "a duration such as 30s, not \"" + a[1] + "\"";
           c.duration = *d;
         }
         return std::string();
       }},
      {{"show"},
       Verb::kShow,
       "show [system|sta N|co L|keyset|bins|faults]",
       "print the state of the system, a station, a CO line, the keyset display, the speed "
       "bins or the line faults",
       "show co 3",
       [](const Words& a, Command& c) {
         // No argument, or "system", shows the system; need(a, 0, 1) then rejects any word after
         // "system".
         if (a.empty() || lower(a[0]) == "system") {
           c.show = ShowWhat::kSystem;
           return need(a, 0, 1);
         }
         const std::string w = lower(a[0]);
         if (w == "sta") {
           c.show = ShowWhat::kStation;
           // sta_at reads the "sta" keyword again at a[0], followed by the port in a[1].
           return sta_at(a, 0, &c.station);
         }
         if (w == "co") {
           c.show = ShowWhat::kCoLine;
           return co_at(a, 0, &c.line);
         }
         if (w == "keyset")
           c.show = ShowWhat::kKeyset;
         else if (w == "bins")
           c.show = ShowWhat::kBins;
         else if (w == "faults")
           c.show = ShowWhat::kFaults;
         else
           return "system, sta N, co L, keyset, bins or faults, not \"" + a[0] + "\"";
         // keyset, bins and faults take no further word.
         return need(a, 1, 1);
       }},
      // Calls.
      {{"ring", "co"},
       Verb::kRingCo,
       "ring co L [CALLER] [incoming|transfer|recall|atdrecall]",
       "a call on CO line L rings the attendant, with the caller's number",
       "ring co 3 0123456",
       [](const Words& a, Command& c) {
         if (auto e = need(a, 1, 3); !e.empty()) return e;
         if (auto e = co_line(a[0], &c.line); !e.empty()) return e;
         c.kind = ring_kind::kIncoming;
         for (std::size_t i = 1; i < a.size(); ++i) {
           const std::string w = lower(a[i]);
           if (w == "incoming")
             c.kind = ring_kind::kIncoming;
           else if (w == "transfer")
             c.kind = ring_kind::kTransfer;
           else if (w == "recall")
             c.kind = ring_kind::kRecall;
           else if (w == "atdrecall")
             c.kind = ring_kind::kAttendantRecall;
           else if (auto e = dial(a[i], &c.text); !e.empty())
             return e;
         }
         return std::string();
       }},
      {{"ring", "sta"},
       Verb::kRingSta,
       "ring sta N",
       "station N calls the attendant",
       "ring sta 5",
       one_station},
      {{"call", "sta"},
       Verb::kCallCo,
       "call sta N co L [NUMBER] | call sta N sta M",
       "station N calls out on CO line L, or calls station M",
       "call sta 4 co 2 0800123",
       [](const Words& a, Command& c) {
         // The verb starts as kCallCo and becomes kCallSta when the second word is "sta"; the CO
         // form dials "0" unless a number is given.
         if (auto e = need(a, 3, 4); !e.empty()) return e;
         if (auto e = port(a[0], &c.station); !e.empty()) return e;
         if (lower(a[1]) == "sta") {
           c.verb = Verb::kCallSta;
           // The station-to-station form takes exactly three words: N, sta and M.
           if (a.size() != 3) return std::string("too many arguments");
           return port(a[2], &c.other);
         }
         if (auto e = co_at(a, 1, &c.line); !e.empty()) return e;
         c.text = "0";
         return a.size() == 4 ? dial(a[3], &c.text) : std::string();
       }},
      {{"answer", "sta"},
       Verb::kAnswer,
       "answer sta N",
       "station N answers its ringing call (or takes back its recalling hold)",
       "answer sta 5",
       one_station},
      {{"hangup", "sta"},
       Verb::kHangUpSta,
       "hangup sta N",
       "station N hangs up (or refuses its ring)",
       "hangup sta 5",
       one_station},
      {{"hangup", "co"},
       Verb::kHangUpCo,
       "hangup co L",
       "the far end of CO line L hangs up",
       "hangup co 3",
       [](const Words& a, Command& c) {
         if (auto e = need(a, 1, 1); !e.empty()) return e;
         return co_line(a[0], &c.line);
       }},
      {{"hold", "sta"},
       Verb::kHold,
       "hold sta N",
       "station N puts its CO call on hold (it recalls after hold_recall)",
       "hold sta 5",
       one_station},
      {{"retrieve", "sta"},
       Verb::kRetrieve,
       "retrieve sta N",
       "station N takes back its held call",
       "retrieve sta 5",
       one_station},
      {{"transfer", "sta"},
       Verb::kTransfer,
       "transfer sta N",
       "station N hands its CO call to the attendant",
       "transfer sta 5",
       one_station},
      {{"dnd", "sta"},
       Verb::kDnd,
       "dnd sta N on|off",
       "do-not-disturb of station N",
       "dnd sta 5 on",
       [](const Words& a, Command& c) {
         if (auto e = need(a, 2, 2); !e.empty()) return e;
         if (auto e = port(a[0], &c.station); !e.empty()) return e;
         return on_off(a[1], &c.on);
       }},
      // The system.
      {{"state", "sta"},
       Verb::kStateSta,
       "state sta N STATE",
       "report a state byte for station N as it is (idle dnd ringing icm col pgm busy hold ring "
       "invalid, or 0xNN)",
       "state sta 5 busy",
       [](const Words& a, Command& c) {
         if (auto e = need(a, 2, 2); !e.empty()) return e;
         if (auto e = port(a[0], &c.station); !e.empty()) return e;
         const auto s = station_state_byte(a[1]);
         if (!s) return "a station state, not \"" + a[1] + "\"";
         c.state = *s;
         return std::string();
       }},
      {{"state", "co"},
       Verb::kStateCo,
       "state co L STATE",
       "report a state byte for CO line L (idle busy hold ring recall atdrecall disabled invalid, "
       "or 0xNN)",
       "state co 2 disabled",
       [](const Words& a, Command& c) {
         if (auto e = need(a, 2, 2); !e.empty()) return e;
         if (auto e = co_line(a[0], &c.line); !e.empty()) return e;
         const auto s = co_state_byte(a[1]);
         if (!s) return "a CO line state, not \"" + a[1] + "\"";
         c.state = *s;
         return std::string();
       }},
      {{"state", "me"},
       Verb::kStateMe,
       "state me STATE",
       "report a state for the attendant's own station (0x85), until its next key",
       "state me pgm",
       [](const Words& a, Command& c) {
         if (auto e = need(a, 1, 1); !e.empty()) return e;
         const auto s = station_state_byte(a[0]);
         if (!s) return "a station state, not \"" + a[0] + "\"";
         c.state = *s;
         return std::string();
       }},
      {{"name", "sta"},
       Verb::kNameSta,
       "name sta N TEXT",
       "rename station N (the console is told with EXTI_Name)",
       "name sta 5 J SMITH",
       [](const Words& a, Command& c) {
         // There is no upper limit on words, because every word after the port becomes the name,
         // joined with single spaces: "J SMITH".
         if (auto e = need(a, 2); !e.empty()) return e;
         if (auto e = port(a[0], &c.station); !e.empty()) return e;
         c.text = join(a, 1);
         return std::string();
       }},
      {{"name", "co"},
       Verb::kNameCo,
       "name co K TEXT",
       "rename CO name number K",
       "name co 2 TOWN",
       [](const Words& a, Command& c) {
         if (auto e = need(a, 2); !e.empty()) return e;
         // The name number is stored in c.other, counted from 0, not in c.line.
         if (auto e = co_line(a[0], &c.other); !e.empty()) return e;
         c.text = join(a, 1);
         return std::string();
       }},
      {{"number", "sta"},
       Verb::kNumber,
       "number sta N NUMBER",
       "give station N a new number (the console is told with EXTI_Number)",
       "number sta 5 205",
       [](const Words& a, Command& c) {
         if (auto e = need(a, 2, 2); !e.empty()) return e;
         if (auto e = port(a[0], &c.station); !e.empty()) return e;
         return dial(a[1], &c.text);
       }},
      {{"bin"},
       Verb::kBin,
       "bin B DIGITS [NAME] [line L|group G] | bin B clear",
       "speed bin B changed at a keyset: stored and reported (SPDI_Rep, or SPDI_Empty)",
       "bin 205 0123456 HOTEL line 2",
       [](const Words& a, Command& c) {
         // The bin number may be 0 to 0xFFFF; "clear" changes the verb to kBinClear and allows no
         // further word.
         if (auto e = need(a, 2); !e.empty()) return e;
         if (auto e = count(a[0], 0, 0xFFFF, &c.value); !e.empty()) return e;
         if (lower(a[1]) == "clear") {
           c.verb = Verb::kBinClear;
           return need(a, 2, 2);
         }
         if (auto e = dial(a[1], &c.bin.digits); !e.empty()) return e;
         std::size_t end = a.size();
         if (a.size() >= 4) {
           const std::string k = lower(a[a.size() - 2]);
           long n = 0;
           if (k == "line") {
             if (auto e = count(a.back(), 1, 255, &n); !e.empty()) return e;
             c.bin.kind = bin_kind::kCoLine;
             c.bin.number = static_cast<std::uint8_t>(n - 1);
             end -= 2;
           } else if (k == "group") {
             if (auto e = count(a.back(), 0, 255, &n); !e.empty()) return e;
             c.bin.kind = bin_kind::kCoGroup;
             c.bin.number = static_cast<std::uint8_t>(n);
             end -= 2;
           }
         }
         // The name is every word from index 2 up to `end`, and it is empty when no words are
         // left.
         c.bin.name = join(Words(a.begin(), a.begin() + static_cast<long>(end)), 2);
         return std::string();
       }},
      {{"time"},
       Verb::kTime,
       "time YYYY-MM-DD HH:MM[:SS]",
       "set the ZEX clock",
       "time 2024-06-15 10:30",
       [](const Words& a, Command& c) {
         if (auto e = need(a, 2, 2); !e.empty()) return e;
         // The date and time words are joined with one space for parse_date_time.
         const auto t = parse_date_time(a[0] + " " + a[1]);
         if (!t) return std::string("a date and time such as 2024-06-15 10:30");
         c.time = *t;
         return std::string();
       }},
      {{"daynight"},
       Verb::kDayNight,
       "daynight DAY NIGHT",
       "day and night service start times, HH:MM or none",
       "daynight 08:00 none",
       [](const Words& a, Command& c) {
         if (auto e = need(a, 2, 2); !e.empty()) return e;
         // Day and night each accept HH:MM or none, where none stores 0xFF as hour and minute.
         if (auto e = period(a[0], &c.day_night.day_hour, &c.day_night.day_minute); !e.empty())
           return e;
         return period(a[1], &c.day_night.night_hour, &c.day_night.night_minute);
       }},
      {{"music"},
       Verb::kMusic,
       "music C",
       "background music channel 0 to 9",
       "music 3",
       [](const Words& a, Command& c) {
         if (auto e = need(a, 1, 1); !e.empty()) return e;
         return count(a[0], 0, 9, &c.value);
       }},
      {{"wakeup", "sta"},
       Verb::kWakeUp,
       "wakeup sta N none|once HH:MM|daily HH:MM",
       "wake-up alarm of station N",
       "wakeup sta 5 daily 06:30",
       [](const Words& a, Command& c) {
         if (auto e = need(a, 2, 3); !e.empty()) return e;
         if (auto e = port(a[0], &c.station); !e.empty()) return e;
         // The words after the port are joined and parsed together, so "daily 06:30" takes two
         // words and "none" takes one.
         const auto w = parse_wake_up(join(a, 1));
         if (!w) return std::string("none, once HH:MM or daily HH:MM");
         c.wake_up = *w;
         return std::string();
       }},
      {{"tempcos", "sta"},
       Verb::kTempCos,
       "tempcos sta N STATE",
       "temporary class of service of station N (0 not active)",
       "tempcos sta 5 1",
       [](const Words& a, Command& c) {
         if (auto e = need(a, 2, 2); !e.empty()) return e;
         if (auto e = port(a[0], &c.station); !e.empty()) return e;
         long v = 0;
         if (auto e = count(a[1], 0, 255, &v); !e.empty()) return e;
         // The class-of-service value is kept in c.state as one byte, 0 to 255.
         c.state = static_cast<std::uint8_t>(v);
         return std::string();
       }},
      {{"traffic"},
       Verb::kTraffic,
       "traffic RATE|off",
       "generated traffic, RATE events a minute (calls, holds, recalls, busy and idle stations)",
       "traffic 12",
       [](const Words& a, Command& c) {
         if (auto e = need(a, 1, 1); !e.empty()) return e;
         // "off" returns at once and leaves c.rate at the Command default.
         if (lower(a[0]) == "off") return std::string();
         try {
           std::size_t used = 0;
           // `used` must reach the end of the word, so "12x" is rejected. The `throw 0` sends
           // range failures to the same catch as std::stod's own exceptions for text that is not a
           // number.
           c.rate = std::stod(a[0], &used);
           if (used != a[0].size() || c.rate < 0 || c.rate > 6000) throw 0;
         } catch (...) {
           return "a rate 0 to 6000 or off, not \"" + a[0] + "\"";
         }
         return std::string();
       }},
      // Log-on faults.
      {{"logoff"},
       Verb::kLogOff,
       "logoff",
       "the ZEX logs the attendant off (LOG_OFF_STATE)",
       "logoff",
       [](const Words& a, Command&) { return need(a, 0, 0); }},
      {{"packetmiss"},
       Verb::kPacketMiss,
       "packetmiss",
       "the ZEX reports lost packets (LOG_PacketMissRep)",
       "packetmiss",
       [](const Words& a, Command&) { return need(a, 0, 0); }},
      {{"refuse", "logon"},
       Verb::kRefuseLogOn,
       "refuse logon on|off [REASON]",
       "answer log-on requests with LOG_ON_NAK and a reason byte (1)",
       "refuse logon on 2",
       [](const Words& a, Command& c) {
         if (auto e = need(a, 1, 2); !e.empty()) return e;
         if (auto e = on_off(a[0], &c.on); !e.empty()) return e;
         c.value = 1;
         return a.size() == 2 ? count(a[1], 0, 255, &c.value) : std::string();
       }},
      {{"refuse", "logoff"},
       Verb::kRefuseLogOff,
       "refuse logoff on|off",
       "answer log-off requests with LOG_OFF_NAK",
       "refuse logoff on",
       one_switch},
      {{"zero-stations"},
       Verb::kZeroStations,
       "zero-stations on|off",
       "SYSI_EXTNums reports no stations",
       "zero-stations on",
       one_switch},
      {{"admin"},
       Verb::kAdmin,
       "admin on|off",
       "station number changes allowed (off: ADM_StaNo is answered with ADM Disable)",
       "admin off",
       one_switch},
      // Line faults.
      {{"noise"},
       Verb::kNoise,
       "noise N",
       "N random bytes on the line (never a start mark)",
       "noise 20",
       [](const Words& a, Command& c) {
         if (auto e = need(a, 1, 1); !e.empty()) return e;
         return count(a[0], 1, 100000, &c.value);
       }},
      {{"noise", "rate"},
       Verb::kNoiseRate,
       "noise rate PERCENT|off",
       "from now on each byte the ZEX sends is hit by noise (replaced by a random other byte, "
       "start marks included) with the chance PERCENT, as a bad line does",
       "noise rate 1",
       [](const Words& a, Command& c) {
         if (auto e = need(a, 1, 1); !e.empty()) return e;
         // As for traffic, except that the rate must be above 0 and at most 100.
         if (lower(a[0]) == "off") return std::string();
         try {
           std::size_t used = 0;
           c.rate = std::stod(a[0], &used);
           if (used != a[0].size() || c.rate <= 0 || c.rate > 100) throw 0;
         } catch (...) {
           return "a percentage above 0 up to 100, or off, not \"" + a[0] + "\"";
         }
         return std::string();
       }},
      {{"corrupt"},
       Verb::kCorrupt,
       "corrupt [N]",
       "the next N frames (1) leave with a wrong check byte",
       "corrupt 2",
       [](const Words& a, Command& c) {
         // c.value is set to 1 before the check, so a bare "corrupt" means one frame.
         c.value = 1;
         if (auto e = need(a, 0, 1); !e.empty()) return e;
         return a.empty() ? std::string() : count(a[0], 1, 100000, &c.value);
       }},
      {{"cut"},
       Verb::kCut,
       "cut [N]",
       "the next N frames (1) stop halfway",
       "cut",
       [](const Words& a, Command& c) {
         // Defaults to one frame, as for corrupt.
         c.value = 1;
         if (auto e = need(a, 0, 1); !e.empty()) return e;
         return a.empty() ? std::string() : count(a[0], 1, 100000, &c.value);
       }},
      {{"silence"},
       Verb::kSilence,
       "silence DURATION|on|off",
       "the ZEX neither answers nor hears, for DURATION or until off",
       "silence 12s",
       [](const Words& a, Command& c) {
         if (auto e = need(a, 1, 1); !e.empty()) return e;
         const std::string w = lower(a[0]);
         if (w == "on" || w == "off") {
           c.on = w == "on";
           // on and off store a duration of -1, so they hold no time limit; only a timed silence
           // carries a positive duration.
           c.duration = -1;
           return std::string();
         }
         const auto d = parse_duration(a[0]);
         // A zero or negative duration is rejected, so a timed silence always lasts some time.
         if (!d || *d <= 0) return "a duration, on or off, not \"" + a[0] + "\"";
         c.duration = *d;
         c.on = true;
         return std::string();
       }},
      {{"drop"},
       Verb::kDrop,
       "drop K|off",
       "drop every K-th frame the ZEX sends",
       "drop 3",
       [](const Words& a, Command& c) {
         if (auto e = need(a, 1, 1); !e.empty()) return e;
         if (lower(a[0]) == "off") return std::string();
         // Every K-th frame is dropped, with K from 1; "drop 1" drops every frame.
         return count(a[0], 1, 100000, &c.value);
       }},
      // Raw traffic.
      {{"echo"},
       Verb::kEcho,
       "echo TEXT",
       "send an echo request frame (type 14) with TEXT",
       "echo hello",
       [](const Words& a, Command& c) {
         // The text may be empty; longer texts are rejected, not cut.
         c.text = join(a, 0);
         return c.text.size() > 63 ? std::string("at most 63 characters") : std::string();
       }},
      {{"debug"},
       Verb::kDebug,
       "debug TEXT",
       "send a debug text (DBGI)",
       "debug restart done",
       [](const Words& a, Command& c) {
         c.text = join(a, 0);
         // The limit here is 61 characters, two less than for echo.
         return c.text.size() > 61 ? std::string("at most 61 characters") : std::string();
       }},
      {{"raw"},
       Verb::kRaw,
       "raw HEX...",
       "send the bytes as one packet frame (type 16)",
       "raw 07 99",
       [](const Words& a, Command& c) {
         // At most 63 bytes go in one packet frame; the unframed "line" command below has no
         // limit.
         if (auto e = hex_bytes(a, 0, &c.bytes); !e.empty()) return e;
         return c.bytes.size() > 63 ? std::string("at most 63 bytes") : std::string();
       }},
      {{"line"},
       Verb::kLine,
       "line HEX...",
       "put the bytes on the line as they are, unframed",
       "line ba ec 90",
       [](const Words& a, Command& c) { return hex_bytes(a, 0, &c.bytes); }},
  };
  return kTable;
}

Words tokenize(const std::string& line) {
  // '#' begins a comment at the start or after a blank when a blank or the
  // end follows ("#12" is a number).
  std::string text = line;
  // Examples: "ring sta 5 # note" drops " # note"; "  #12" is a comment because it starts the
  // line; "bin #12 ..." keeps "#12" because a non-blank follows it. Only the first qualifying '#'
  // cuts the line.
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '#') continue;
    const bool start = line.find_first_not_of(" \t") == i;
    const bool before = i > 0 && std::isspace(static_cast<unsigned char>(line[i - 1]));
    const bool after =
        i + 1 == line.size() || std::isspace(static_cast<unsigned char>(line[i + 1]));
    if (start || (before && after)) {
      text = line.substr(0, i);
      break;
    }
  }
  std::istringstream in(text);
  Words words;
  // Splitting uses operator>> on whitespace, so tabs and runs of blanks separate words like one
  // blank.
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace

Parsed parse_command(const std::string& line) {
  const Words words = tokenize(line);
  // A blank or comment-only line gives a default Parsed with no command and no error.
  if (words.empty()) return {};
  const Entry* best = nullptr;
  for (const auto& e : table()) {
    if (words.size() < e.words.size()) continue;
    bool match = true;
    // Table words are lower case and each input word is lowered, so "NOISE Rate 1" matches.
    for (std::size_t i = 0; i < e.words.size(); ++i) match = match && lower(words[i]) == e.words[i];
    // The longest matching entry wins: "noise rate 1" matches both "noise" and "noise rate" and
    // takes the latter. On equal length, the first entry in the table stays.
    if (match && (!best || e.words.size() > best->words.size())) best = &e;
  }
  if (!best) return {std::nullopt, "unknown command \"" + words[0] + "\" (try help)"};
  Command c;
  c.verb = best->verb;
  // Only the words after the matched leading words reach the parse function.
  const Words args(words.begin() + static_cast<long>(best->words.size()), words.end());
  const std::string error = best->parse(args, c);
  // The error is prefixed with the syntax: "music 12" gives "music C: a number 0 to 9, not
  // \"12\"".
  if (!error.empty()) return {std::nullopt, std::string(best->syntax) + ": " + error};
  return {c, {}};
}

namespace {

// `text` in lines of at most 78 columns, continued at column `indent`.
std::string wrap(const std::string& text, std::size_t indent) {
  std::string out, line;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    // Breaking is greedy. The width check counts the indent for every line, the first one too, and
    // a word too long for any line still goes on a line of its own.
    if (!line.empty() && indent + line.size() + 1 + word.size() > 78) {
      out += line + "\n" + std::string(indent, ' ');
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return out + line;
}

}  // namespace

std::string commands_help() {
  constexpr std::size_t kColumn = 38;
  std::string out =
      "Commands (standard input or --script; stations by port from 0, CO lines from 1):\n";
  for (const auto& e : table()) {
    std::string syntax = std::string("  ") + e.syntax;
    // A syntax that, with its two-space indent, reaches column 38 gets its help on the next line,
    // indented to column 38.
    if (syntax.size() < kColumn) {
      syntax.resize(kColumn, ' ');
      out += syntax + wrap(e.help, kColumn) + "\n";
    } else {
      out += syntax + "\n" + std::string(kColumn, ' ') + wrap(e.help, kColumn) + "\n";
    }
  }
  return out;
}

std::vector<std::string> command_examples() {
  std::vector<std::string> out;
  // One example per entry, in table order.
  for (const auto& e : table()) out.push_back(e.example);
  return out;
}

std::optional<std::uint8_t> station_state_byte(const std::string& name) {
  static const std::pair<const char*, std::uint8_t> kNames[] = {
      {"idle", state::kStaIdle},    {"dnd", state::kStaIdleDnd}, {"ringing", state::kStaIdleRing},
      {"icm", state::kStaIcm},      {"col", state::kStaCol},     {"pgm", state::kStaPgm},
      {"busy", state::kBusy},       {"hold", state::kHold},      {"ring", state::kRing},
      {"invalid", state::kInvalid},
  };
  // Names match without case.
  for (const auto& [n, v] : kNames)
    if (lower(name) == n) return v;
  const auto v = parse_integer(name);
  // A number is accepted only with a 0x prefix and a value up to 255, so a bare "12" is rejected
  // even when parse_integer reads it.
  if (v && *v >= 0 && *v <= 255 && lower(name).rfind("0x", 0) == 0)
    return static_cast<std::uint8_t>(*v);
  return std::nullopt;
}

// Same rules as station_state_byte, with the CO line state names instead.
std::optional<std::uint8_t> co_state_byte(const std::string& name) {
  static const std::pair<const char*, std::uint8_t> kNames[] = {
      {"idle", state::kCoIdle},
      {"busy", state::kBusy},
      {"hold", state::kHold},
      {"ring", state::kRing},
      {"recall", state::kCoHoldRecall},
      {"atdrecall", state::kCoHoldAtdRecall},
      {"disabled", state::kCoIdleDisabled},
      {"invalid", state::kInvalid},
  };
  for (const auto& [n, v] : kNames)
    if (lower(name) == n) return v;
  const auto v = parse_integer(name);
  if (v && *v >= 0 && *v <= 255 && lower(name).rfind("0x", 0) == 0)
    return static_cast<std::uint8_t>(*v);
  return std::nullopt;
}

}  // namespace orvel::zexsim
