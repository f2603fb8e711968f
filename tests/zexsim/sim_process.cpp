/*
 * Runs the zexsim program as a child process. Command lines go to its standard input, and its
 * standard output and error come back through one non-blocking pipe into output_. wait_for
 * searches output_ from just past its last match, so each printed text is matched once. LineClient
 * is the console's end of the line, either a raw pseudo-terminal or a loopback TCP socket. Its
 * frames method feeds a FrameReader kept across calls, so frames that were read but not yet asked
 * for wait there, and ask sends a request and splits the next frame.
 */
#include "sim_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

namespace zexsim_test {

namespace {

std::chrono::steady_clock::time_point deadline(std::chrono::milliseconds t) {
  return std::chrono::steady_clock::now() + t;
}

int remaining_ms(std::chrono::steady_clock::time_point end) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
  // The value is clamped at 0, so callers test an expired deadline with == 0.
  return static_cast<int>(std::max<long>(0, left.count()));
}

}  // namespace

SimProcess::SimProcess(const std::vector<std::string>& args) {
  int in_pipe[2], out_pipe[2];
  // O_CLOEXEC keeps these pipe ends out of any other program the test process later execs. The
  // dup2 copies below carry no such flag, so the child's descriptors 0, 1 and 2 survive execv.
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in_pipe[0], STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    // Standard error shares the output pipe, so wait_for also sees what the program prints there.
    dup2(out_pipe[1], STDERR_FILENO);
    std::vector<char*> argv;
    static std::string program = ZEXSIM_PATH;
    argv.push_back(program.data());
    // execv takes non-const char pointers, hence the mutable copy of args.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // _exit keeps the child from running the test process's exit handlers. When execv fails, 127
    // is the code wait_exit reports.
    _exit(127);
  }
  // The parent closes the child's ends, so only the child holds the write end of the output pipe.
  close(in_pipe[0]);
  close(out_pipe[1]);
  in_ = in_pipe[1];
  out_ = out_pipe[0];
  // Non-blocking, so read_some never waits beyond its poll.
  fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
}

SimProcess::~SimProcess() {
  // Closing standard input first lets the program see end of input before SIGTERM. If it has not
  // ended within 3 s, it is killed and reaped with a blocking waitpid.
  if (in_ >= 0) close(in_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    if (!wait_exit(3000ms)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (out_ >= 0) close(out_);
}

void SimProcess::command(const std::string& line) {
  const std::string text = line + "\n";
  ASSERT_EQ(write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

void SimProcess::close_input() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

void SimProcess::read_some(int timeout_ms) {
  pollfd p{out_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return;
  char buf[4096];
  const ssize_t n = ::read(out_, buf, sizeof buf);
  if (n > 0) output_.append(buf, static_cast<std::size_t>(n));
}

bool SimProcess::wait_for(const std::string& text, std::chrono::milliseconds timeout) {
  const auto end = deadline(timeout);
  while (true) {
    const auto pos = output_.find(text, searched_);
    if (pos != std::string::npos) {
      // searched_ moves past the match, so text printed once is found once; the buffer is checked
      // before any read, so text already read matches at once.
      searched_ = pos + text.size();
      return true;
    }
    const int left = remaining_ms(end);
    if (left == 0) return false;
    // Reads in slices of at most 50 ms, so a 5000 ms timeout checks the buffer about 100 times.
    read_some(std::min(left, 50));
  }
}

std::optional<int> SimProcess::wait_exit(std::chrono::milliseconds timeout) {
  const auto end = deadline(timeout);
  while (pid_ > 0) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      // Two reads of up to 4096 bytes each collect what the program wrote before it ended.
      read_some(0);
      read_some(0);
      // A signal gives 128 plus its number, so SIGTERM from the destructor reads as 143.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (remaining_ms(end) == 0) return std::nullopt;
    read_some(20);
  }
  return std::nullopt;
}

std::optional<LineClient> LineClient::open_path(const std::string& path) {
  // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal. cfmakeraw
  // turns off echo, line editing and character translation, so frame bytes pass unchanged.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  return LineClient(fd);
}

std::optional<LineClient> LineClient::connect_tcp(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return std::nullopt;
  }
  // connect blocks; only afterwards is the socket made non-blocking for send and read.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return LineClient(fd);
}

LineClient::~LineClient() {
  if (fd_ >= 0) close(fd_);
}

void LineClient::send(const Bytes& bytes) {
  std::size_t done = 0;
  const auto end = deadline(5000ms);
  while (done < bytes.size() && remaining_ms(end) > 0) {
    // A non-blocking write may take part of the bytes or none. When it takes none, the loop waits
    // up to 20 ms for room, and gives up after 5 s in all.
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else {
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, 20);
    }
  }
  ASSERT_EQ(done, bytes.size());
}

Bytes LineClient::read(std::size_t count, std::chrono::milliseconds timeout) {
  Bytes out;
  const auto end = deadline(timeout);
  // Can return more than count, since each read takes whatever has arrived, up to 4096 bytes. It
  // stops early at end of file.
  while (out.size() < count) {
    const int left = remaining_ms(end);
    if (left == 0) break;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, std::min(left, 50)) <= 0) continue;
    std::uint8_t buf[4096];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n == 0) break;  // closed
    if (n > 0) out.insert(out.end(), buf, buf + n);
  }
  return out;
}

std::vector<FrameReader::Frame> LineClient::frames(std::size_t n,
                                                   std::chrono::milliseconds timeout) {
  std::vector<FrameReader::Frame> out;
  const auto end = deadline(timeout);
  while (out.size() < n) {
    // Frames decoded during earlier calls are handed out first, before anything more is read.
    while (out.size() < n) {
      auto f = reader_.next();
      if (!f) break;
      out.push_back(std::move(*f));
    }
    if (out.size() == n || remaining_ms(end) == 0) break;
    // Asking for one byte returns as soon as anything arrives. The reader keeps a partial frame
    // until the rest comes.
    reader_.feed(read(1, std::chrono::milliseconds(remaining_ms(end))));
  }
  return out;
}

std::vector<Msg> LineClient::ask(const Bytes& payload) {
  send_packet(payload);
  const auto f = frames(1);
  // When no frame arrives in time, the test is marked failed and an empty list is returned.
  if (f.empty()) {
    ADD_FAILURE() << "no answer";
    return {};
  }
  EXPECT_TRUE(f[0].check_ok);
  bool ok = false;
  auto msgs = split(f[0].payload, &ok);
  EXPECT_TRUE(ok) << "answer does not split by the layouts";
  return msgs;
}

}  // namespace zexsim_test
