// orvel-monitor: the console's link core without a window. It opens the
// main port (the stored settings, or --port and --baud), prints every trace
// line in the trace window's format on standard output, and runs until it is
// interrupted. Site technicians use it to check a cable.

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "link/packet_link.h"
#include "link/port_settings.h"
#include "link/serial_port.h"
#include "link/trace.h"
#include "monitor/overlay_settings_store.h"
#include "platform/qt/qt_settings_store.h"
#include "platform/qt/qt_timer_service.h"
#include "platform/qt/qt_ui_poster.h"
#include "shell/text_table.h"

namespace {

using namespace orvel;

std::atomic<bool> g_stop{false};
void on_signal(int) { g_stop = true; }

const char* const kUsage =
    "Usage: orvel-monitor [--port DEVICE] [--baud N] [--echo TEXT] [--dump]\n"
    "\n"
    "Opens the console's main port and prints every trace line until it is\n"
    "interrupted (Ctrl+C).\n"
    "\n"
    "  --port DEVICE  the main port: COM1..COM4, a device path such as\n"
    "                 /dev/ttyUSB0, or tcp:HOST:PORT for a serial terminal\n"
    "                 server (default: the console's stored port settings)\n"
    "  --baud N       the baud rate, one of 110 300 600 1200 2400 4800 9600\n"
    "                 14400 19200 38400 56000 128000 256000\n"
    "  --echo TEXT    send an echo request with TEXT and show the reply\n"
    "  --dump         also print every message sent and received in hex\n"
    "  --help         this text\n"
    "\n"
    "Exit status: 0 when stopped by a signal, 1 when the port cannot be\n"
    "opened, 2 for a wrong command line.\n";

// Message boxes of a program without a window: printed on standard error.
class ConsoleNotifier final : public platform::UserNotifier {
 public:
  platform::Answer message_box(const std::string& text, const std::string& caption,
                               platform::BoxStyle style) override {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    return style.buttons == platform::Buttons::kYesNo ? platform::Answer::kYes
                                                      : platform::Answer::kOk;
  }
  void beep() override { std::fputs("\a", stderr); }
  void bring_to_front() override {}
};

// Trace lines on standard output, one per line, flushed at once so that a
// pipe sees them as they happen.
class StdoutSink final : public link::TraceSink {
 public:
  void trace_line(int, const std::string& line) override {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
};

class Receiver final : public link::LinkReceiver {
 public:
  explicit Receiver(link::Trace& trace) : trace_(trace) {}
  void on_link_packet(std::vector<std::uint8_t> payload) override {
    std::string hex;
    char b[4];
    for (std::uint8_t c : payload) {
      std::snprintf(b, sizeof b, "%02x.", c);
      hex += b;
    }
    trace_.trace_text(link::kTraceReceived, hex);
  }
  void on_echo_reply(std::vector<std::uint8_t> payload) override {
    trace_.trace_text(link::kTraceGeneral,
                      "Echo reply: " + std::string(payload.begin(), payload.end()));
  }

 private:
  link::Trace& trace_;
};

const char* baud_text(long baud) {
  for (const auto& c : link::kBaudChoices) {
    if (c.value == baud) return c.text;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  std::string port, echo;
  const char* baud = nullptr;
  bool dump = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "orvel-monitor: %s needs a value\n\n%s", what, kUsage);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--port") {
      port = value("--port");
    } else if (a == "--baud") {
      const char* n = value("--baud");
      baud = baud_text(std::strtol(n, nullptr, 10));
      if (!baud) {
        std::fprintf(stderr, "orvel-monitor: %s is not a baud rate of the port\n\n%s", n, kUsage);
        return 2;
      }
    } else if (a == "--echo") {
      echo = value("--echo");
    } else if (a == "--dump") {
      dump = true;
    } else {
      std::fprintf(stderr, "orvel-monitor: unknown option %s\n\n%s", a.c_str(), kUsage);
      return 2;
    }
  }

  QCoreApplication app(argc, argv);
  platform::QtSettingsStore stored;
  monitor::OverlaySettingsStore store(stored);
  if (!port.empty()) store.write_string(link::kMainPortSection, link::kKeyPortNumber, port);
  if (baud) store.write_string(link::kMainPortSection, link::kKeyBaudRate, baud);

  platform::QtTimerService timers;
  platform::QtUiPoster poster;
  ConsoleNotifier notifier;
  shell::Language language(notifier, poster);
  language.set_mode(shell::load_language_mode(stored));

  link::Trace trace(poster);
  StdoutSink sink;
  trace.attach(&sink);
  trace.dump_sent = dump;
  trace.dump_received = dump;

  link::PacketLink packet_link(store, timers, poster, notifier);
  Receiver receiver(trace);
  packet_link.set_receiver(&receiver);
  packet_link.initialise();
  if (!packet_link.open(link::PacketLink::kMainPort)) {
    const link::PortError failure = packet_link.main_port().last_failure();
    shell::TextTable table(language);
    std::fprintf(stderr, "orvel-monitor: %s\n", failure.text(table.tr(failure.key)).c_str());
    return 1;
  }
  const std::string note = packet_link.main_port().last_note();
  if (!note.empty()) trace.trace_text(link::kTraceGeneral, note);
  trace.trace(link::kTraceGeneral, "Port open: %s",
              store.read_string(link::kMainPortSection, link::kKeyPortNumber)
                  .value_or(link::kDefaultPortNumber)
                  .c_str());
  if (!echo.empty()) {
    trace.trace(link::kTraceSent, "Echo request: %s", echo.c_str());
    packet_link.send_echo_request(reinterpret_cast<const std::uint8_t*>(echo.data()), echo.size());
  }

  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  QTimer stop_check;
  QObject::connect(&stop_check, &QTimer::timeout, [&] {
    if (g_stop) app.quit();
  });
  stop_check.start(50);
  app.exec();
  packet_link.close(link::PacketLink::kMainPort);
  return 0;
}
