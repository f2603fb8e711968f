/*
 * Provides a pseudo-terminal pair for tests, along with read and write helpers whose total wait is
 * bounded by a time-out. The constructor gets both ends from openpty, marks them close-on-exec,
 * makes the master non-blocking and puts the slave into raw mode. read_for and write_all wait in
 * poll against one deadline that is fixed at entry, so waking up again never extends the wait.
 * close_master and close_slave set their descriptor to -1, so calling them more than once, or the
 * destructor after them, closes nothing twice.
 */
#include "support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace orvel::test {
namespace {

using Clock = std::chrono::steady_clock;

// Returns the milliseconds left before the deadline, clamped at 0, because a negative poll
// time-out would mean waiting forever.
int ms_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

bool make_raw(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return false;
  ::cfmakeraw(&t);
  // With VMIN 1 and VTIME 0, a read on the slave returns as soon as one byte is there.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

std::vector<std::uint8_t> read_for(int fd, std::size_t count, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::vector<std::uint8_t> got;
  std::uint8_t buffer[4096];
  while (got.size() < count) {
    pollfd p = {fd, POLLIN, 0};
    const int r = ::poll(&p, 1, ms_left(deadline));
    if (r < 0 && errno == EINTR) continue;
    // A time-out, a poll error, or a hang-up reported without POLLIN ends the loop, and the bytes
    // gathered so far are returned.
    if (r <= 0 || (p.revents & POLLIN) == 0) break;
    // Asks for no more than is still missing, so no bytes past `count` are taken from the line:
    // with count 10 and 6 already read, at most 4 are read.
    const std::size_t want = std::min(sizeof buffer, count - got.size());
    const ssize_t n = ::read(fd, buffer, want);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    got.insert(got.end(), buffer, buffer + n);
  }
  return got;
}

bool write_all(int fd, const void* bytes, std::size_t count, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  while (count > 0) {
    pollfd w = {fd, POLLOUT, 0};
    const int r = ::poll(&w, 1, ms_left(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || (w.revents & POLLOUT) == 0) return false;
    // A write may take only part of the bytes; the loop moves past what was written and polls
    // again for the rest.
    const ssize_t n = ::write(fd, p, count);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    p += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

PtyPair::PtyPair() {
  char name[256] = {};
  // openpty fills `name` with the slave's path, which the code under test opens.
  if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  slave_path_ = name;
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // The master never blocks: reads and writes go through poll.
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  if (!make_raw(slave_)) throw std::runtime_error("raw mode refused");
}

PtyPair::~PtyPair() {
  // The slave is closed before the master.
  close_slave();
  close_master();
}

void PtyPair::close_master() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

void PtyPair::close_slave() {
  if (slave_ >= 0) ::close(slave_);
  slave_ = -1;
}

}  // namespace orvel::test
