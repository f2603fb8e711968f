/*
 * Turns the zexsim argument list into an Options value and builds the --help text. The kOptions
 * table drives both help_text and option_names, but parse_options keeps its own chain of
 * comparisons, so an option added to one must be added to the other. parse_options walks the
 * arguments once, and each option takes its value by advancing the shared index. After the loop it
 * settles the line kind, the default baud, the pacing rate and the frame timeout. Setting
 * shortcuts are not applied here: they are queued in Options::settings in command-line order, next
 * to --set entries.
 */
#include "options.h"

#include <algorithm>

#include "command.h"

namespace orvel::zexsim {

namespace {

// Floor of the frame timeout. At 115200 baud a thousand characters take 1000000 / 11520 = 86 ms,
// which is raised to this value.
constexpr Millis kMinFrameTimeoutMs = 100;

// One row of the help. An empty argument marks a flag that takes no value, and help_text tests its
// first character for this.
struct OptionDoc {
  const char* name;
  const char* argument;
  const char* help;
};

// Rows appear in the help in this order.
constexpr OptionDoc kOptions[] = {
    {"--link", "PATH",
     "play the ZEX on a new pseudo-terminal and publish its slave as the symbolic link PATH "
     "(the default line is a pseudo-terminal without a link; its path is printed)"},
    {"--device", "PATH",
     "play the ZEX on a serial device such as /dev/ttyUSB0 (9600 baud unless --baud)"},
    {"--tcp", "PORT",
     "listen on 127.0.0.1:PORT for a console's tcp: device, one at a time (0 takes a free port, "
     "printed)"},
    {"--baud", "RATE",
     "line speed; on a pseudo-terminal or TCP the bytes leave no faster than the line would "
     "carry them (ten bits a byte); without it they leave at once"},
    {"--config", "FILE", "read settings from FILE (key = value lines, see Settings)"},
    {"--set", "KEY=VALUE", "one setting, after the file; may be repeated"},
    {"--stations", "N", "number of stations (short for --set stations=N)"},
    {"--cos", "M", "number of CO lines (short for --set cos=M)"},
    {"--own", "I", "port of the attendant station (short for --set own=I)"},
    {"--zex-version", "V", "ZEX version, 0x0103 and above answer EXTI_Multi3 (--set version=V)"},
    {"--zones", "N", "internal paging zones (--set zones=N)"},
    {"--bins", "FIRST-LAST", "system speed-bin range (--set bins=FIRST-LAST)"},
    {"--clock", "\"YYYY-MM-DD HH:MM\"", "the ZEX clock at start (--set clock=...)"},
    {"--traffic", "RATE", "generated traffic, RATE events a minute (0 off)"},
    {"--seed", "N", "seed of the traffic and noise generators (1), for repeatable runs"},
    {"--script", "FILE",
     "run the commands of FILE alongside standard input; a bad or failing "
     "command ends zexsim with exit code 4"},
    {"--no-stdin", "", "read no commands from standard input"},
    {"--quiet", "", "no line per message; notes, faults and command output only"},
    {"--help", "", "this text"},
};

// Greedy word wrap on single spaces. The returned first line carries no indent, because the caller
// has already written the padded head. Each later line starts with `indent` spaces.
std::string wrap(const std::string& text, std::size_t indent, std::size_t width = 78) {
  std::string out, line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // A word goes on a fresh line only when the current line is non-empty, so a word longer than
    // the width still gets placed. Example: indent 26, a 40-character line and a 12-character word
    // give 26 + 40 + 1 + 12 = 79, which is more than 78, so the line breaks.
    if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
      out += line + "\n" + std::string(indent, ' ');
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    // Steps past the space. When `end` is text.size() this ends the loop.
    start = end + 1;
  }
  return out + line;
}

}  // namespace

// Lists only the table's names, so "-h" is accepted by parse_options but does not appear here.
std::vector<std::string> option_names() {
  std::vector<std::string> out;
  for (const auto& o : kOptions) out.push_back(o.name);
  return out;
}

std::string help_text() {
  std::string out =
      "zexsim: plays the ZEX key telephone system on a serial line, for tests,\n"
      "benchmarks and demonstrations. It answers the attendant console's log-on,\n"
      "download and requests, reports live states, rings, keyset display and lamps,\n"
      "generates traffic, and injects faults. With no options it plays a 24-station,\n"
      "8-line system on a new pseudo-terminal.\n\n"
      "Usage: zexsim [options]\n\nOptions:\n";
  // A head shorter than 26 characters is padded to column 26, and its help follows on the same
  // line. The clock head, "  --clock" plus its 18-character quoted argument, is 28 characters
  // long, so it stands alone and its help starts on the next line at column 26.
  for (const auto& o : kOptions) {
    std::string head =
        std::string("  ") + o.name + (o.argument[0] ? std::string(" ") + o.argument : "");
    if (head.size() < 26) {
      head.resize(26, ' ');
      out += head + wrap(o.help, 26) + "\n";
    } else {
      out += head + "\n" + std::string(26, ' ') + wrap(o.help, 26) + "\n";
    }
  }
  out += "\n" + settings_help() + "\n" + commands_help() +
         "\nEvery message is printed as one line: rx (from the console) or tx (to it),\n"
         "its name and its bytes; lines starting with -- are notes and faults, and\n"
         "lines starting with > echo a command.\n"
         "\nExit codes:\n"
         "  0  quit, end of a signal (SIGINT, SIGTERM), or quit 0\n"
         "  2  bad options or configuration\n"
         "  3  the line could not be opened\n"
         "  4  a bad or failing command in a --script file\n"
         "  5  a wait command timed out\n"
         "  N  quit N\n"
         "\nExamples:\n"
         "  zexsim --link /tmp/zex                      a default system on /tmp/zex\n"
         "  zexsim --link /tmp/zex --stations 200 --cos 64 --baud 38400 --traffic 20\n"
         "  zexsim --tcp 4001 --config site.conf --script faults.txt\n"
         "  echo 'ring co 3 0123456' | zexsim --link /tmp/zex\n";
  return out;
}

// Stops at the first bad option; `error` must be non-null and is written only on failure. --help
// only sets a flag, so later arguments are still checked and can still fail.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string* error) {
  Options o;
  int lines_given = 0;
  const auto fail = [&](const std::string& why) -> std::optional<Options> {
    *error = why;
    return std::nullopt;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument whatever it looks like, even one starting with "--", and moves `i`
    // past it so the loop doesn't read it as an option. At the end of the list it returns nullopt
    // and leaves `i` unchanged.
    const auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    // Both bounds are inclusive. A missing value, an unparsable value and an out-of-range value
    // all come back as the same nullopt.
    const auto number = [&](long low, long high) -> std::optional<long> {
      const auto v = value();
      if (!v) return std::nullopt;
      const auto n = parse_integer(*v);
      if (!n || *n < low || *n > high) return std::nullopt;
      return n;
    };
    // Queues the raw value under `key`, with the option as typed as the third field. The value is
    // not checked here.
    const auto shortcut = [&](const char* key) -> bool {
      const auto v = value();
      if (!v) return false;
      o.settings.push_back(Setting{key, *v, a});
      return true;
    };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--link") {
      const auto v = value();
      if (!v || v->empty()) return fail("--link needs a path");
      o.line = Options::LineKind::kPty;
      o.link = *v;
      ++lines_given;
    } else if (a == "--device") {
      const auto v = value();
      if (!v || v->empty()) return fail("--device needs a path");
      o.line = Options::LineKind::kDevice;
      o.device = *v;
      ++lines_given;
    } else if (a == "--tcp") {
      const auto n = number(0, 65535);
      if (!n) return fail("--tcp needs a port 0 to 65535");
      o.line = Options::LineKind::kTcp;
      o.tcp_port = static_cast<int>(*n);
      ++lines_given;
    } else if (a == "--baud") {
      const auto n = number(300, 4000000);
      if (!n) return fail("--baud needs a rate such as 9600");
      o.baud = static_cast<int>(*n);
    } else if (a == "--config") {
      const auto v = value();
      if (!v) return fail("--config needs a file");
      o.config_file = *v;
    } else if (a == "--set") {
      const auto v = value();
      const auto s = v ? parse_setting(*v, "--set") : std::nullopt;
      if (!s) return fail("--set needs KEY=VALUE");
      o.settings.push_back(*s);
    } else if (a == "--stations") {
      if (!shortcut("stations")) return fail("--stations needs a count");
    } else if (a == "--cos") {
      if (!shortcut("cos")) return fail("--cos needs a count");
    } else if (a == "--own") {
      if (!shortcut("own")) return fail("--own needs a port");
    } else if (a == "--zex-version") {
      if (!shortcut("version")) return fail("--zex-version needs a value");
    } else if (a == "--zones") {
      if (!shortcut("zones")) return fail("--zones needs a count");
    } else if (a == "--bins") {
      if (!shortcut("bins")) return fail("--bins needs FIRST-LAST");
    } else if (a == "--clock") {
      if (!shortcut("clock")) return fail("--clock needs a date and time");
    } else if (a == "--traffic") {
      // Read with stod rather than `number` so fractional rates are accepted. `used` rejects
      // trailing text such as "5x", and `throw 0` sends a missing value or an out-of-range value
      // to the same catch as stod's own exceptions.
      const auto v = value();
      try {
        std::size_t used = 0;
        o.run.traffic = v ? std::stod(*v, &used) : -1;
        if (!v || used != v->size() || o.run.traffic < 0 || o.run.traffic > 6000) throw 0;
      } catch (...) {
        return fail("--traffic needs a rate 0 to 6000");
      }
    } else if (a == "--seed") {
      const auto n = number(0, 0xFFFFFFFFL);
      if (!n) return fail("--seed needs a number");
      o.run.seed = static_cast<std::uint32_t>(*n);
    } else if (a == "--script") {
      const auto v = value();
      if (!v) return fail("--script needs a file");
      o.run.script = *v;
    } else if (a == "--no-stdin") {
      o.run.read_stdin = false;
    } else if (a == "--quiet") {
      o.run.quiet = true;
    } else {
      return fail("unknown option " + a + " (see --help)");
    }
  }
  if (lines_given > 1) return fail("give one of --link, --device and --tcp");
  // Only a serial device gets a default rate. A pseudo-terminal or TCP line without --baud keeps
  // 0.
  if (o.line == Options::LineKind::kDevice && o.baud == 0) o.baud = 9600;
  // Pseudo-terminal and TCP lines copy baud into pace_baud, including 0, which the help describes
  // as sending bytes at once.
  if (o.line != Options::LineKind::kDevice) o.run.pace_baud = o.baud;
  // A frame from the console that stops halfway is given up after the time
  // of a thousand characters at the line rate, at most a second, and never
  // before 100 ms: from 14400 baud up the console paces its bytes three at a
  // time every 2 ms, so its longest frame takes about 50 ms at any rate.
  if (o.baud > 0) {
    // --baud is at least 300, so the divisor is at least 30 and never zero. Examples: 9600 gives
    // 1000000 / 960 = 1041, capped to 1000; 38400 gives 260; 115200 gives 86, raised to 100. With
    // baud 0 the RunOptions default stays.
    o.run.frame_timeout = std::clamp<Millis>(1000000 / (o.baud / 10), kMinFrameTimeoutMs, 1000);
  }
  return o;
}

}  // namespace orvel::zexsim
