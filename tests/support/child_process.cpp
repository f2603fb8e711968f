/*
 * Runs a program as a child through posix_spawn with two pipes: the test writes lines to the
 * child's standard input, and its standard output and error share one pipe whose bytes collect in
 * output_. wait_for scans that text from searched_ onward, reading in short slices and checking
 * for an exit between them, and wait_exit polls for the exit the same way. When the child is
 * reaped, reaped() records the code, sets pid_ to -1 and drains the output that remains, so later
 * searches still see the last lines. The destructor kills and reaps a child that is still running.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace orvel::test {

ChildProcess::ChildProcess(const std::vector<std::string>& args) {
  int out[2], in[2];
  // Close-on-exec keeps the child from inheriting any pipe end; the dup2 copies onto 0, 1 and 2
  // are new descriptors without the flag, so only those reach the child.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // argv[0] is used as the path, with no PATH search; on failure pid_ stays -1, which started()
  // reports as false.
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes the child's ends, so a read sees end of file once the child and every copy
  // of the write end are gone.
  close(out[1]);
  close(in[0]);
  out_ = out[0];
  in_ = in[1];
  ::signal(SIGPIPE, SIG_IGN);  // a child that ended must not end the test
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    // SIGKILL followed by a blocking waitpid, so no zombie is left behind.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (in_ >= 0) close(in_);
  close(out_);
}

void ChildProcess::send_line(const std::string& line) {
  if (in_ < 0) return;
  const std::string l = line + "\n";
  // One write only; a short write or an error is ignored.
  [[maybe_unused]] ssize_t n = write(in_, l.data(), l.size());
}

void ChildProcess::close_input() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

void ChildProcess::signal(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

bool ChildProcess::read_some(int timeout_ms) {
  pollfd p{out_, POLLIN, 0};
  // False on a time-out or a poll error; end of file or a read error below also gives false.
  if (poll(&p, 1, timeout_ms) <= 0) return false;
  char buf[4096];
  const ssize_t n = read(out_, buf, sizeof buf);
  if (n <= 0) return false;
  output_.append(buf, static_cast<std::size_t>(n));
  return true;
}

bool ChildProcess::wait_for(const std::string& text, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The search starts after the previous match, so each occurrence is consumed once: with output
    // "ok ok", "ok" matches at 0, then at 3, then no more.
    const std::size_t at = output_.find(text, searched_);
    if (at != std::string::npos) {
      searched_ = at + text.size();
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Slices of at most 100 ms let the exit check below run often; once the child has exited and
    // nothing more can be read, no match can come, so the wait ends early.
    if (!read_some(static_cast<int>(std::min<long>(left.count(), 100))) && exited_) return false;
    if (pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) reaped(status);
    }
  }
}

std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped(status);
      break;
    }
    // Output is read while waiting, so a child blocked on a full pipe can still finish.
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    read_some(10);
  }
  // A child that never started gives nothing, the same as a time-out.
  if (!exited_) return std::nullopt;
  return exit_code_;
}

void ChildProcess::reaped(int status) {
  pid_ = -1;
  exited_ = true;
  // A killed child gives 128 plus the signal number, so SIGKILL (9) gives 137.
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Remaining output is read until 50 ms pass with nothing new.
  while (read_some(50)) {
  }
}

}  // namespace orvel::test
