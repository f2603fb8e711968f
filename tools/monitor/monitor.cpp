// orvel-monitor: the console's core without a window. It opens the main
// port (the stored settings, or --port and --baud), prints every trace line
// in the trace window's format on standard output, and runs until it is
// interrupted. With --logon it logs on as the attendant, downloads the
// system's configuration into the station and CO line databases, follows the
// live reports and answers the supervision, and logs off before it exits.
// With --commands it also takes the operator's log commands on standard
// input, so that a session that ended can be started again in the same run.
// Site technicians use it to check a cable; tests use it to watch the real
// console code on a real line.

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "link/packet_link.h"
#include "link/port_settings.h"
#include "link/serial_port.h"
#include "link/trace.h"
#include "monitor/overlay_settings_store.h"
#include "platform/posix/system_clock.h"
#include "platform/qt/qt_settings_store.h"
#include "platform/qt/qt_timer_service.h"
#include "platform/qt/qt_ui_poster.h"
#include "shell/session.h"
#include "texts/text_table.h"

namespace {

using namespace orvel;

std::atomic<bool> g_stop{false};
void on_signal(int) { g_stop = true; }

const char* const kUsage =
    "Usage: orvel-monitor [--port DEVICE] [--baud N] [--echo TEXT] [--dump]\n"
    "                     [--logon [--db DIR | --no-db] [--commands]]\n"
    "\n"
    "Opens the console's main port and prints every trace line until it is\n"
    "interrupted (Ctrl+C or SIGTERM).\n"
    "\n"
    "  --port DEVICE  the main port: COM1..COM4, a device path such as\n"
    "                 /dev/ttyUSB0, or tcp:HOST:PORT for a serial terminal\n"
    "                 server (default: the console's stored port settings)\n"
    "  --baud N       the baud rate, one of 110 300 600 1200 2400 4800 9600\n"
    "                 14400 19200 38400 56000 128000 256000\n"
    "  --echo TEXT    send an echo request with TEXT and show the reply\n"
    "  --dump         also print every message sent and received in hex\n"
    "  --logon        log on as the attendant, download the system's\n"
    "                 configuration, keep the databases up to date and follow\n"
    "                 the live reports; log off when stopped\n"
    "  --db DIR       the folder of the databases ExtDB.mdb, TrkDB.mdb,\n"
    "                 SpeedDB.mdb and PhoneDB.mdb\n"
    "                 (default: the folder \"Database\" of the current directory)\n"
    "  --no-db        keep the live tables only, without database files\n"
    "  --commands     with --logon: read commands from standard input, one a\n"
    "                 line: logon (open the port when it is closed and log on\n"
    "                 again), logoff (log off; the question is answered yes),\n"
    "                 state (print the log state, the phase and the port),\n"
    "                 keyset (print the keyset's display fields and lit lamps),\n"
    "                 key HH (press the keyset key of hexadecimal code HH),\n"
    "                 keys STRING (press a key string, e.g. T#908301800H),\n"
    "                 ask daynight | ask music | ask wakeup NUMBER (print the\n"
    "                 ZEX's answer), clock (print the ZEX's clock),\n"
    "                 bins download | bins upload | bins skip (bring the speed\n"
    "                 bins in step with the ZEX once the download is done;\n"
    "                 \"Speed bins: in step\" or \"Speed bins: failed\" follows)\n"
    "  --help         this text\n"
    "\n"
    "Exit status: 0 when stopped by a signal, 1 when the port or the\n"
    "databases cannot be opened, 2 for a wrong command line.\n";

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

// Without --logon the monitor only watches the line: payloads are printed
// in hex instead of being dispatched.
class RawReceiver final : public link::LinkReceiver {
 public:
  explicit RawReceiver(link::Trace& trace) : trace_(trace) {}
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

// The session as the monitor shows it: progress and rings as trace lines;
// the windows it would open or close do not exist here.
class MonitorView final : public shell::SessionObserver {
 public:
  MonitorView(link::Trace& trace, texts::Language& language, QCoreApplication& app)
      : trace_(trace), language_(language), app_(app) {}
  void download_started() override {
    started_ = std::chrono::steady_clock::now();
    trace_.trace_general("Download started");
  }
  // One line when the step changes and one every tenth of the way.
  void download_progress(const std::string& text_key, int percent) override {
    const std::string text = text_key.empty() ? text_ : texts::TextTable(language_).tr(text_key);
    if (percent < 0) percent = percent_;
    if (text == text_ && percent / 10 == percent_ / 10) return;
    text_ = text;
    percent_ = percent;
    trace_.trace(link::kTraceGeneral, "Progress: %s %d%%", text_.c_str(), percent);
  }
  // The download is complete: how long it took, for the technician and
  // for the download benchmark.
  void download_completed() override {
    if (rss_after_download_kb_ < 0) rss_after_download_kb_ = resident_kb();
    const auto ms = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - started_)
                        .count() /
                    1000.0;
    trace_.trace(link::kTraceGeneral, "Download complete in %.1f ms", ms);
  }
  void ring(const link::RingEvent& e) override {
    trace_.trace(link::kTraceGeneral, "Ring %s %d %s%s",
                 e.kind == link::RingEvent::kIntercom ? "station" : "CO line", e.index,
                 e.start ? "start " : "stop ", e.digits.c_str());
  }
  void session_closed() override { app_.quit(); }
  // Every log-off (by the ZEX, the supervision, a lost line or the
  // operator) ends by clearing the keyset display.
  void status_display_cleared() override { ++log_offs_; }

  int log_offs() const { return log_offs_; }
  long rss_after_download_kb() const { return rss_after_download_kb_; }

  // VmRSS of this process in kB; -1 when unreadable.
  static long resident_kb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f)) {
      if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    }
    std::fclose(f);
    return kb;
  }

 private:
  int log_offs_ = 0;
  long rss_after_download_kb_ = -1;
  link::Trace& trace_;
  texts::Language& language_;
  QCoreApplication& app_;
  std::string text_;
  int percent_ = -1;
  std::chrono::steady_clock::time_point started_;
};

// The answers to the attendant's queries, and the ZEX's clock, as trace
// lines (the console would open a programming dialog with them).
class MonitorAnswers final : public programming::AttendantDialogs,
                             public programming::ZexClockClient {
 public:
  MonitorAnswers(shell::Session& session, link::Trace& trace) : session_(session), trace_(trace) {
    session_.attendant().set_dialogs(this);
  }
  ~MonitorAnswers() override {
    session_.attendant().set_dialogs(nullptr);
    session_.zex_clock().cancel(this);
  }
  void show_day_night(int day_hour, int day_minute, int night_hour, int night_minute) override {
    const auto period = [](int h, int m) {
      char b[16];
      if (h == programming::AttendantFeatureQuery::kNotSet) return std::string("not set");
      std::snprintf(b, sizeof b, "%02d:%02d", h, m);
      return std::string(b);
    };
    trace_.trace_text(link::kTraceGeneral, "Day/night: day " + period(day_hour, day_minute) +
                                               ", night " + period(night_hour, night_minute));
  }
  void show_music(int channel) override {
    trace_.trace(link::kTraceGeneral, "Music: channel %d", channel);
  }
  void show_wake_up(const std::string& station, int type, int hour, int minute) override {
    trace_.trace(link::kTraceGeneral, "Wake-up %s: type %d at %02d:%02d", station.c_str(), type,
                 hour, minute);
  }
  void zex_clock(const programming::ClockFields& clock) override {
    trace_.trace_text(link::kTraceGeneral, "ZEX clock: " + programming::clock_text(clock));
  }
  void zex_clock_silent() override {
    session_.zex_clock().cancel(this);
    trace_.trace_general("ZEX clock: no answer");
  }

 private:
  shell::Session& session_;
  link::Trace& trace_;
};

// The speed bins' initialisation, as trace lines: "Speed bins: in step" or
// "Speed bins: failed", with the bins and the time it took.
class SpeedBinReporter final : public directories::PhoneBookObserver {
 public:
  SpeedBinReporter(shell::Session& session, link::Trace& trace) : session_(session), trace_(trace) {
    session_.phone_book().add_observer(this);
  }
  ~SpeedBinReporter() override { session_.phone_book().remove_observer(this); }
  void started() { start_ = std::chrono::steady_clock::now(); }
  void sync_ended(bool in_step) override {
    const std::chrono::duration<double, std::milli> took =
        std::chrono::steady_clock::now() - start_;
    const auto& bins = session_.phone_book();
    trace_.trace(link::kTraceGeneral, "Speed bins: %s (bins %d-%d in %.1f ms)",
                 in_step ? "in step" : "failed", bins.first_bin(), bins.last_bin(), took.count());
  }

 private:
  shell::Session& session_;
  link::Trace& trace_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The commands of --commands, one line each.
class CommandReader {
 public:
  CommandReader(shell::Session& session, link::Trace& trace)
      : session_(session), trace_(trace), answers_(session, trace), bins_(session, trace) {}

  // Reads what standard input has; false at its end (or on an error).
  bool read_input() {
    char buf[256];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    if (n == 0) return false;
    pending_.append(buf, static_cast<std::size_t>(n));
    for (std::size_t at; (at = pending_.find('\n')) != std::string::npos;) {
      std::string line = pending_.substr(0, at);
      pending_.erase(0, at + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      run(line);
    }
    return true;
  }

 private:
  void run(const std::string& line) {
    if (line.empty()) return;
    if (line == "logon") {
      session_.log_on();
    } else if (line == "logoff") {
      session_.log_off();
    } else if (line == "state") {
      static const char* const kPhases[] = {"logged off", "downloading", "running"};
      trace_.trace(link::kTraceGeneral, "State: %s, %s, port %s",
                   session_.is_logged_on() ? "logged on" : "logged off",
                   kPhases[static_cast<int>(session_.console().phase())],
                   session_.main_open() ? "open" : "closed");
    } else if (line == "keyset") {
      // The display fields in brackets, then every lamp not off as
      // number:colour pattern ("26:g1" green steady, "1:r3" red blinking).
      const keyset::Keyset& k = session_.keyset();
      std::string text = "Keyset:";
      for (const std::string& f : k.display().fields()) text += " [" + f + "]";
      text += " lamps";
      for (int n = 1; n <= keyset::kLampCount; ++n) {
        const keyset::KeyLamp l = k.lamp(n);
        if (l.pattern == 0) continue;
        text +=
            " " + std::to_string(n) + ":" + (l.colour == 3 ? "g" : "r") + std::to_string(l.pattern);
      }
      trace_.trace_text(link::kTraceGeneral, text);
    } else if (line.rfind("keys ", 0) == 0) {
      if (!session_.builder().send_key_string(line.substr(5))) {
        std::fprintf(stderr, "orvel-monitor: not a key string: %s\n", line.c_str() + 5);
      }
    } else if (line == "ask daynight") {
      session_.attendant().ask_day_night();
    } else if (line == "ask music") {
      session_.attendant().ask_music();
    } else if (line.rfind("ask wakeup ", 0) == 0) {
      const std::string number = line.substr(11);
      const std::uint16_t index = session_.stations().index_of_number(
          static_cast<int>(std::strtol(number.c_str(), nullptr, 10)));
      if (index == status::StationTable::kNoIndex) {
        std::fprintf(stderr, "orvel-monitor: no station %s\n", number.c_str());
      } else {
        session_.attendant().ask_wake_up(number, index);
      }
    } else if (line == "clock") {
      session_.zex_clock().start(&answers_);
    } else if (line == "bins download" || line == "bins upload" || line == "bins skip") {
      // The progress dialog's Start (download or upload) and Skip.
      directories::CPhoneBookDB& bins = session_.phone_book();
      if (!session_.is_logged_on() || bins.busy()) {
        std::fprintf(stderr, "orvel-monitor: %s: not logged on, or the speed bins are busy\n",
                     line.c_str());
      } else if (line == "bins download") {
        bins_.started();
        bins.start_download();
      } else if (line == "bins upload") {
        bins_.started();
        bins.start_upload();
      } else {
        bins.skip();
      }
    } else if (line.rfind("key ", 0) == 0) {
      char* end = nullptr;
      const unsigned long code = std::strtoul(line.c_str() + 4, &end, 16);
      if (end == line.c_str() + 4 || *end != '\0' || code > 0xFF) {
        std::fprintf(stderr, "orvel-monitor: key wants a hexadecimal key code: %s\n", line.c_str());
      } else {
        session_.keyset().press(static_cast<std::uint8_t>(code));
      }
    } else {
      std::fprintf(stderr,
                   "orvel-monitor: unknown command %s (logon, logoff, state, keyset, key HH, "
                   "keys STRING, ask daynight|music|wakeup NUMBER, clock, "
                   "bins download|upload|skip)\n",
                   line.c_str());
    }
  }

  shell::Session& session_;
  link::Trace& trace_;
  MonitorAnswers answers_;
  SpeedBinReporter bins_;
  std::string pending_;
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
  bool logon = false;
  bool no_db = false;
  bool commands = false;
  std::string db_folder;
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
    } else if (a == "--logon") {
      logon = true;
    } else if (a == "--db") {
      db_folder = value("--db");
    } else if (a == "--no-db") {
      no_db = true;
    } else if (a == "--commands") {
      commands = true;
    } else {
      std::fprintf(stderr, "orvel-monitor: unknown option %s\n\n%s", a.c_str(), kUsage);
      return 2;
    }
  }

  if (commands && !logon) {
    std::fprintf(stderr, "orvel-monitor: --commands needs --logon\n\n%s", kUsage);
    return 2;
  }

  QCoreApplication app(argc, argv);
  platform::QtSettingsStore stored;
  monitor::OverlaySettingsStore store(stored);
  if (!port.empty()) store.write_string(link::kMainPortSection, link::kKeyPortNumber, port);
  if (baud) store.write_string(link::kMainPortSection, link::kKeyBaudRate, baud);

  platform::QtTimerService timers;
  platform::QtUiPoster poster;
  ConsoleNotifier notifier;
  texts::Language language;
  language.set_mode(texts::load_language_mode(stored));
  language.set_failure_reporter([&notifier](const std::string& text, const std::string& caption) {
    notifier.message_box(text, caption, {platform::Buttons::kOk, platform::Icon::kStop});
  });
  platform::SystemClock wall_clock;

  // The console's session; without --logon only its link is used.
  shell::SessionOptions options;
  options.keep_databases = logon && !no_db;
  options.database_folder = db_folder.empty() ? "Database" : db_folder;
  shell::Session session(
      shell::SessionServices{store, timers, poster, notifier, wall_clock, language}, options);
  link::Trace& trace = session.trace();
  StdoutSink sink;
  trace.attach(&sink);
  trace.dump_sent = dump;
  trace.dump_received = dump;
  link::PacketLink& packet_link = session.packet_link();
  RawReceiver raw(trace);
  if (!logon) packet_link.set_receiver(&raw);
  MonitorView view(trace, language, app);
  session.add_observer(&view);

  if (!session.initialise()) {
    std::fprintf(stderr, "orvel-monitor: the databases in %s cannot be opened or created\n",
                 options.database_folder.c_str());
    return 1;
  }
  if (!packet_link.open(link::PacketLink::kMainPort)) {
    const link::PortError failure = packet_link.main_port().last_failure();
    texts::TextTable table(language);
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

  if (logon) session.builder().log_command();

  CommandReader reader(session, trace);
  std::unique_ptr<QSocketNotifier> input;
  if (commands) {
    input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(input.get(), &QSocketNotifier::activated, [&] {
      if (!reader.read_input()) input->setEnabled(false);  // nothing more will come
    });
  }

  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  QTimer stop_check;
  bool stopping = false;
  int log_offs_before_stop = 0;
  QObject::connect(&stop_check, &QTimer::timeout, [&] {
    if (!g_stop || stopping) return;
    stopping = true;
    log_offs_before_stop = view.log_offs();
    if (session.request_close()) {
      app.quit();
      return;
    }
    // The session logs off first and ends the program once the ZEX has
    // answered or its time is up. A last guard for a console that never
    // gets there.
    QTimer::singleShot(5000, &app, &QCoreApplication::quit);
  });
  stop_check.start(50);
  app.exec();
  session.remove_observer(&view);
  session.shut_down();
  if (logon) {
    // The run's figures, for the soak run and the technician: every frame
    // the line brought is either received whole or rejected.
    const link::PacketLink::LineCounts counts = packet_link.line_counts();
    std::printf(
        "orvel-monitor: %llu frames received, %llu rejected byte runs, "
        "%d log-offs, resident memory %ld kB after the download, "
        "%ld kB at the end\n",
        static_cast<unsigned long long>(counts.frames),
        static_cast<unsigned long long>(counts.rejected), log_offs_before_stop,
        view.rss_after_download_kb(), MonitorView::resident_kb());
    std::fflush(stdout);
  }
  return 0;
}
