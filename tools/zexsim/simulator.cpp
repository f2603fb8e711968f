/*
 * Runs the simulator as one poll loop. Each pass checks the stop flag and whether a console is
 * attached, then runs the script's commands and then stdin's. It then ticks the session and moves
 * its output into the `Writer`, which can pace bytes to a line speed. Next it sleeps in `poll`
 * until the earliest session deadline, write retry, sleep end or input. Sleeps and waits in a
 * `Source` hold back its later lines, while the session keeps running.
 */
#include "simulator.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "control.h"
#include "message_names.h"

namespace orvel::zexsim {

// Puts bytes on the line, no faster than the line speed when pacing: each
// byte takes ten bit times (start, eight data bits, stop).
class Simulator::Writer {
 public:
  // `baud` 0 turns pacing off: every `write` tries to write the whole queue.
  explicit Writer(int baud) : baud_(baud) {}

  void append(const Bytes& b) { queue_.insert(queue_.end(), b.begin(), b.end()); }
  void clear() { queue_.clear(); }
  bool pending() const { return !queue_.empty(); }
  std::size_t queued() const { return queue_.size(); }

  // Writes what may leave now; returns the milliseconds until more may.
  std::optional<Millis> write(int fd) {
    using namespace std::chrono;
    if (queue_.empty() || fd < 0) return std::nullopt;
    std::size_t allowed = queue_.size();
    const auto now = steady_clock::now();
    if (baud_ > 0) {
      // The extra millisecond makes up for `duration_cast` truncating, so the caller does not wake
      // just before the line is free.
      if (now < next_free_) return duration_cast<milliseconds>(next_free_ - now).count() + 1;
      // About five milliseconds' worth at a time.
      allowed =
          std::min(queue_.size(), std::max<std::size_t>(1, static_cast<std::size_t>(baud_) / 2000));
    }
    const ssize_t n = ::write(fd, queue_.data(), allowed);
    // Nothing written, EAGAIN or EINTR gives a retry in 5 ms. Any other error returns nullopt,
    // like an empty queue, and leaves the queue as it is.
    if (n <= 0)
      return (n < 0 && errno != EAGAIN && errno != EINTR) ? std::nullopt : std::optional<Millis>(5);
    queue_.erase(queue_.begin(), queue_.begin() + n);
    if (baud_ > 0) {
      // Ten bits per byte: 10^10 ns / baud, so 9600 baud gives 1,041,666 ns, about 1.04 ms a byte.
      const auto per_byte = nanoseconds(10'000'000'000LL / baud_);
      // Taking the later of `next_free_` and `now` means idle time is never saved up as credit:
      // after a pause, the budget starts again from now.
      next_free_ = std::max(next_free_, now) + per_byte * n;
      return queue_.empty()
                 ? std::nullopt
                 : std::optional<Millis>(duration_cast<milliseconds>(next_free_ - now).count() + 1);
    }
    // An unpaced partial write asks to be called again at once.
    return queue_.empty() ? std::nullopt : std::optional<Millis>(0);
  }

 private:
  int baud_;
  Bytes queue_;
  std::chrono::steady_clock::time_point next_free_{};
};

// Members are initialised in declaration order, so `clock_` is ready before `started_` and
// `session_` use it. The log lambda calls `print`, which needs `clock_`, `started_` and `out_`,
// all declared before `session_`.
Simulator::Simulator(std::unique_ptr<Line> line, SystemConfig config, const RunOptions& options,
                     std::ostream& out, const volatile std::sig_atomic_t* stop_flag)
    : line_(std::move(line)),
      options_(options),
      out_(out),
      stop_flag_(stop_flag),
      started_(clock_.now()),
      session_(std::move(config), clock_, options.seed, options.frame_timeout,
               [this](const std::string& l) { print(l); }),
      writer_(std::make_unique<Writer>(options.pace_baud)) {
  session_.zex().set_quiet(options_.quiet);
  script_.name = options_.script;
  // Only the script file is strict: a bad command there ends the run, while one typed on stdin is
  // only reported.
  script_.strict = true;
  input_.name = "stdin";
  stdin_open_ = options_.read_stdin;
}

Simulator::~Simulator() = default;

void Simulator::print(const std::string& line) {
  char stamp[32];
  // The stamp is seconds since the start with millisecond precision, for example "[   12.345] ".
  std::snprintf(stamp, sizeof stamp, "[%9.3f] ",
                static_cast<double>(clock_.now() - started_) / 1000.0);
  out_ << stamp << line << '\n';
  out_.flush();
}

bool Simulator::waiting_done(const Command& c) const {
  const Zex& z = session_.zex();
  switch (c.wait) {
    case WaitFor::kLogOn:
      return z.logged_on();
    case WaitFor::kReady:
      // Ready means logged on and also reporting; either one alone is not enough.
      return z.logged_on() && z.reporting();
    case WaitFor::kLogOff:
      return !z.logged_on();
  }
  return true;
}

bool Simulator::run_source(Source& s) {
  const Millis now = clock_.now();
  // `resume_at` of -1 means no sleep is pending; until a pending sleep ends, the source does
  // nothing.
  if (s.resume_at >= 0) {
    if (now < s.resume_at) return true;
    s.resume_at = -1;
  }
  if (s.waiting) {
    if (waiting_done(*s.waiting)) {
      s.waiting.reset();
    } else if (now >= s.wait_deadline) {
      print("wait timed out");
      exit_code_ = kExitWaitTimeout;
      return false;
    } else {
      return true;
    }
  }
  // Stops as soon as a sleep or an unfinished wait is set, so later lines run only after it. The
  // rest of the run loop keeps going meanwhile.
  while (!s.lines.empty() && s.resume_at < 0 && !s.waiting) {
    const std::string text = s.lines.front();
    s.lines.pop_front();
    ++s.line_number;
    const Parsed p = parse_command(text);
    if (!p.command) {
      // A line that gives neither a command nor an error is skipped without being echoed.
      if (p.error.empty()) continue;
      // Only the strict source (the script file) gets "name:line: " in front of its errors.
      const std::string where = s.strict ? s.name + ":" + std::to_string(s.line_number) + ": " : "";
      print("error: " + where + p.error);
      if (s.strict) {
        exit_code_ = kExitScript;
        return false;
      }
      continue;
    }
    const Command& c = *p.command;
    print("> " + text);
    switch (c.verb) {
      case Verb::kQuit:
        exit_code_ = static_cast<int>(c.value);
        return false;
      case Verb::kHelp:
        out_ << commands_help();
        continue;
      case Verb::kSleep:
        s.resume_at = clock_.now() + c.duration;
        continue;
      case Verb::kWait:
        // A wait whose condition already holds does not stop the source; the next line runs in the
        // same pass.
        if (!waiting_done(c)) {
          s.waiting = c;
          s.wait_deadline = clock_.now() + c.duration;
        }
        continue;
      default:
        break;
    }
    // Every verb not handled above acts on the session through `apply_command`.
    const Outcome o = apply_command(c, session_);
    if (!o.ok) {
      print("error: " + o.message);
      if (s.strict) {
        exit_code_ = kExitScript;
        return false;
      }
    } else if (!o.message.empty()) {
      print(o.message);
    }
  }
  return true;
}

// Acts only when the attached state changes. On loss, the Writer's unsent bytes are thrown away
// and the Zex is told the line is gone.
void Simulator::check_attached() {
  const bool now_attached = line_->attached();
  if (now_attached == attached_) return;
  attached_ = now_attached;
  if (attached_) {
    print("-- console on the line");
  } else {
    print("-- no console on the line");
    writer_->clear();
    session_.zex().line_lost();
  }
}

void Simulator::read_line() {
  std::uint8_t buf[4096];
  while (true) {
    // Reads again as long as bytes arrive, and stops at the first read that gives none.
    const ssize_t n = ::read(line_->data_fd(), buf, sizeof buf);
    if (n > 0) {
      session_.receive(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(n)));
      continue;
    }
    // A zero read counts as the console leaving only when the line has a listening socket; other
    // lines just return.
    if (n == 0 && line_->listen_fd() >= 0) {  // the TCP console closed
      line_->drop_client();
      check_attached();
    }
    return;
  }
}

void Simulator::read_stdin() {
  char buf[4096];
  const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
  // End of input, or an error other than EAGAIN and EINTR, closes stdin for good. An unfinished
  // last line is still queued as a command.
  if (n <= 0) {
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      stdin_open_ = false;
      if (!stdin_partial_.empty()) input_.lines.push_back(stdin_partial_);
      stdin_partial_.clear();
    }
    return;
  }
  stdin_partial_.append(buf, static_cast<std::size_t>(n));
  std::size_t pos;
  // Queues each complete line: "a\nb" queues "a" and keeps "b" until its newline or the end of
  // input.
  while ((pos = stdin_partial_.find('\n')) != std::string::npos) {
    input_.lines.push_back(stdin_partial_.substr(0, pos));
    stdin_partial_.erase(0, pos + 1);
  }
}

int Simulator::run() {
  if (!options_.script.empty()) {
    // The whole script is read before the loop starts; if it cannot be opened, the run ends with
    // `kExitUsage` before anything is printed about the line.
    std::ifstream in(options_.script);
    if (!in) {
      print("error: cannot read script " + options_.script);
      return kExitUsage;
    }
    for (std::string l; std::getline(in, l);) script_.lines.push_back(l);
  }
  print("zexsim: " + line_->describe());
  print(session_.zex().describe_system());
  if (options_.traffic > 0) session_.zex().set_traffic(options_.traffic);

  while (true) {
    // The wait is capped at two seconds, and the writer's retry times are honoured, so pacing
    // still holds while draining.
    if (stop_flag_ && *stop_flag_) {
      // What is queued still goes out (within two seconds), so that the
      // count of frames sent is the count of frames on the line.
      const Millis give_up = clock_.now() + 2000;
      while (attached_ && writer_->pending() && clock_.now() < give_up) {
        const auto again = writer_->write(line_->data_fd());
        if (!again) break;  // all written, or the line refuses
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max<Millis>(1, *again)));
      }
      print("stopped: " + std::to_string(session_.frames_sent()) + " frames sent (" +
            std::to_string(session_.bytes_sent()) + " bytes), " +
            std::to_string(attached_ ? writer_->queued() : 0) + " bytes not on the line");
      return kExitOk;
    }
    check_attached();
    // The script runs before stdin in each pass; if either one ends the run, the other is not run
    // in that pass. No exit code set means `kExitOk`.
    if (!run_source(script_) || !run_source(input_)) return exit_code_.value_or(kExitOk);
    session_.tick();
    const Bytes out = session_.take_output();
    if (!out.empty()) {
      if (attached_) {
        writer_->append(out);
      } else {
        // With no console, the session's output is dropped, and only its size is printed.
        print("-- no console: " + std::to_string(out.size()) + " bytes not sent");
      }
    }
    const std::optional<Millis> write_again =
        attached_ ? writer_->write(line_->data_fd()) : std::nullopt;

    // Sleep until the next thing to do.
    const Millis now = clock_.now();
    // `poll` sleeps at most one second per pass, and less if any deadline below is sooner.
    Millis timeout = 1000;
    const auto until = [&](std::optional<Millis> at) {
      if (at) timeout = std::min(timeout, std::max<Millis>(0, *at - now));
    };
    until(session_.next_deadline());
    // `write_again` is already a time from now, not a point in time, so it is not passed through
    // `until`.
    if (write_again) timeout = std::min(timeout, *write_again);
    for (const Source* s : {&script_, &input_}) {
      if (s->resume_at >= 0) until(s->resume_at);
      // Wait conditions have no deadline of their own, so a waiting source is rechecked every 50
      // ms.
      if (s->waiting) timeout = std::min<Millis>(timeout, 50);
    }
    std::vector<pollfd> fds;
    const int data = line_->data_fd();
    if (attached_ && data >= 0) {
      short events = POLLIN;
      // Pending bytes with no retry time mean the last write failed outright; POLLOUT wakes the
      // loop when the descriptor takes bytes again.
      if (writer_->pending() && !write_again) events |= POLLOUT;
      fds.push_back({data, events, 0});
    } else if (line_->listen_fd() < 0) {
      // A line with neither a data descriptor nor a listening socket has nothing to poll, so
      // `check_attached` is run again every 200 ms.
      timeout = std::min<Millis>(timeout, 200);  // look for a console now and then
    }
    if (line_->listen_fd() >= 0) fds.push_back({line_->listen_fd(), POLLIN, 0});
    if (stdin_open_) fds.push_back({STDIN_FILENO, POLLIN, 0});
    const int r = poll(fds.data(), fds.size(), static_cast<int>(timeout));
    // A timeout, or an interrupted or failed `poll`, goes straight to the next pass, whose first
    // step checks the stop flag.
    if (r <= 0) continue;
    for (const auto& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == STDIN_FILENO) {
        read_stdin();
      } else if (p.fd == line_->listen_fd()) {
        const std::string note = line_->accept_client();
        if (!note.empty()) print("-- " + note);
      } else if (p.fd == data) {
        // Hang-up and error are passed to `read_line` too, so the read there sees the end or the
        // error.
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) read_line();
      }
    }
  }
}

}  // namespace orvel::zexsim
