// zexsim: the ZEX on a serial line. See `zexsim --help`.

#include <csignal>
#include <iostream>

#include "line.h"
#include "options.h"
#include "simulator.h"
#include "system_config.h"

namespace {

// Set from the signal handler; volatile sig_atomic_t is the type a handler may write. The
// simulator receives its address to watch for a stop.
volatile std::sig_atomic_t g_stop = 0;

void on_signal(int) { g_stop = 1; }

}  // namespace

int main(int argc, char** argv) {
  using namespace orvel::zexsim;
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = parse_options(args, &error);
  if (!options) {
    std::cerr << "zexsim: " << error << '\n';
    // Problems with the arguments, the settings file or the configuration end with the usage exit
    // code; a line that cannot be opened ends with its own exit code.
    return kExitUsage;
  }
  if (options->help) {
    std::cout << help_text();
    return kExitOk;
  }
  std::vector<Setting> settings;
  if (!options->config_file.empty() &&
      !read_settings_file(options->config_file, &settings, &error)) {
    std::cerr << "zexsim: " << error << '\n';
    return kExitUsage;
  }
  // Command-line settings go after those from the file, in the list build_config receives.
  settings.insert(settings.end(), options->settings.begin(), options->settings.end());
  auto config = build_config(settings, &error);
  if (!config) {
    std::cerr << "zexsim: " << error << '\n';
    return kExitUsage;
  }

  std::unique_ptr<Line> line;
  switch (options->line) {
    case Options::LineKind::kPty:
      line = open_pty_line(options->link, &error);
      break;
    case Options::LineKind::kDevice:
      line = open_serial_line(options->device, options->baud, &error);
      break;
    case Options::LineKind::kTcp:
      line = open_tcp_line(options->tcp_port, &error);
      break;
  }
  if (!line) {
    std::cerr << "zexsim: " << error << '\n';
    return kExitLine;
  }

  // sa_flags stays zero, so SA_RESTART is not set and a blocking call that a signal interrupts
  // returns with EINTR.
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // A write to a console that went away then fails with EPIPE instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);

  Simulator sim(std::move(line), std::move(*config), options->run, std::cout, &g_stop);
  return sim.run();
}
