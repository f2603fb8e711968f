#pragma once

// The zexsim command line.

#include <optional>
#include <string>
#include <vector>

#include "simulator.h"
#include "system_config.h"

namespace orvel::zexsim {

struct Options {
  enum class LineKind { kPty, kDevice, kTcp };
  LineKind line = LineKind::kPty;
  std::string link;    // --link PATH
  std::string device;  // --device PATH
  int tcp_port = 0;    // --tcp PORT
  int baud = 0;        // --baud RATE, 0 not given
  std::string config_file;
  std::vector<Setting> settings;  // shortcuts and --set, in order
  RunOptions run;
  bool help = false;
};

// Parses argv; on a bad option returns nullopt and says why.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string* error);

// The whole --help text: options, settings, commands and exit codes.
std::string help_text();

// The option names in the help, for checking it.
std::vector<std::string> option_names();

}  // namespace orvel::zexsim
