/*
 * Opens serial devices on POSIX systems. A name starting with kTcpPrefix becomes a non-blocking
 * TCP connection to a terminal server; any other name is mapped to a device path and opened as an
 * exclusively held tty. Both share FdDevice, which pairs the data descriptor with an eventfd so
 * that interrupt() ends any wait. Writes run under a one-second deadline, waiting while the output
 * queue is full and, on a tty with DTR/DSR handshake, while DSR is low. Open failures become a
 * DeviceError whose reason is chosen from errno; candidate ports are listed in natural order.
 */
#include "platform/posix/posix_serial_device.h"

#include <fcntl.h>
#include <grp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/posix/serial_rate.h"

namespace orvel::platform {
namespace {

// One deadline covers a whole write() call across all its partial sends, not each chunk.
constexpr int kWriteTimeoutMs = 1000;
// Applies to each address tried, so a host resolving to two unreachable addresses may take up to
// twice this.
constexpr int kConnectTimeoutMs = 5000;
// How often DSR is re-read while the other side holds it low.
constexpr int kDsrPollMs = 10;
constexpr cc_t kXon = 0x11;
constexpr cc_t kXoff = 0x13;

std::string error_text(int err) { return std::error_code(err, std::generic_category()).message(); }

using Clock = std::chrono::steady_clock;

// Clamped at 0, so a passed deadline reads as no time left; wait_for() and may_send() treat 0 as
// giving up.
int ms_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// What a tty and a socket have in common: a non-blocking descriptor, and an
// eventfd that, once signalled, makes every wait return.
class FdDevice : public SerialDevice {
 public:
  FdDevice(int fd, int wake_fd) : fd_(fd), wake_fd_(wake_fd) {}
  ~FdDevice() override {
    ::close(wake_fd_);
    ::close(fd_);
  }

  std::string notes() const override { return notes_; }

  // A failed FIONREAD counts as nothing waiting.
  std::size_t bytes_waiting() const override {
    int n = 0;
    return ::ioctl(fd_, FIONREAD, &n) == 0 && n > 0 ? static_cast<std::size_t>(n) : 0;
  }

  // Blocks without a time limit. The interrupt flag is checked first on every pass, so once
  // interrupt() has run every later call returns kInterrupted at once; a recorded hangup is
  // returned likewise.
  Wait wait_readable() override {
    for (;;) {
      if (interrupted_.load(std::memory_order_acquire)) return Wait::kInterrupted;
      if (hung_up_) return Wait::kHangup;
      pollfd fds[2] = {{fd_, POLLIN | POLLRDHUP, 0}, {wake_fd_, POLLIN, 0}};
      const int r = ::poll(fds, 2, -1);
      if (r < 0) {
        if (errno == EINTR) continue;
        return Wait::kHangup;  // no way left to wait on this descriptor
      }
      // A signalled wake descriptor wins over data that became ready in the same poll.
      if (fds[1].revents != 0) return Wait::kInterrupted;
      const short ev = fds[0].revents;
      // A hung-up line stays "readable" with nothing to read; report it
      // once what was still waiting has been collected.
      if ((ev & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL)) != 0 && bytes_waiting() == 0) {
        hung_up_ = true;
        return Wait::kHangup;
      }
      // Any other event set loops back to poll again.
      if ((ev & POLLIN) != 0) return Wait::kReadable;
    }
  }

  void interrupt() override {
    // The flag is stored before the eventfd is signalled, so a waiter woken by it, or one just
    // starting, sees the flag.
    interrupted_.store(true, std::memory_order_release);
    const std::uint64_t one = 1;
    // The counter stays non-zero (nobody reads it), so every wait sees it.
    [[maybe_unused]] ssize_t n = ::write(wake_fd_, &one, sizeof one);
  }

  // Returns how many bytes went out, which is short on time-out, interrupt or a held DSR, and -1
  // only on a hard send error. Example: of 100 bytes, 60 are accepted and the queue stays full for
  // the rest of the second, so 60 is returned.
  long write(const std::uint8_t* bytes, std::size_t count) override {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    std::size_t done = 0;
    while (done < count) {
      if (!may_send(deadline)) return static_cast<long>(done);
      const ssize_t n = send_some(bytes + done, count - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // A zero return falls through to the wait for room as well.
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      // The driver's queue is full (or flow control holds us): wait for room.
      if (!wait_for(POLLOUT, ms_left(deadline))) return static_cast<long>(done);
    }
    return static_cast<long>(done);
  }

  void clear_error() override {}

 protected:
  virtual ssize_t send_some(const std::uint8_t* bytes, std::size_t count) = 0;
  // Gate of the output before each write; false: give up (time-out or
  // interrupt).
  virtual bool may_send(Clock::time_point) { return true; }

  // Waits for `events` on the descriptor up to `ms`; false on time-out,
  // interrupt or error.
  bool wait_for(short events, int ms) {
    for (;;) {
      // With no time left it returns false without polling.
      if (interrupted_.load(std::memory_order_acquire) || ms <= 0) return false;
      const auto start = Clock::now();
      pollfd fds[2] = {{fd_, events, 0}, {wake_fd_, POLLIN, 0}};
      const int r = ::poll(fds, 2, ms);
      // On a signal only the elapsed time is deducted, so the retry does not restart the full
      // wait.
      if (r < 0 && errno == EINTR) {
        ms -= static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        continue;
      }
      if (r <= 0 || fds[1].revents != 0) return false;
      // POLLERR and POLLHUP count as ready, so the caller's next send meets the error instead of
      // waiting for the deadline.
      return (fds[0].revents & (events | POLLERR | POLLHUP)) != 0;
    }
  }

  // Sleeps up to `ms`; false when interrupted.
  bool pause(int ms) {
    pollfd wake = {wake_fd_, POLLIN, 0};
    // True only when the poll timed out (or failed) and no interrupt was flagged; a signalled wake
    // descriptor makes poll return 1 and gives false.
    return ::poll(&wake, 1, ms) <= 0 && !interrupted_.load(std::memory_order_acquire);
  }

  int fd_;
  int wake_fd_;
  std::atomic<bool> interrupted_{false};
  bool hung_up_ = false;  // reader thread only
  std::string notes_;     // opener's thread only
};

// --- ttys -----------------------------------------------------------------

struct Rate {
  int baud;
  speed_t constant;
};
// Maps a baud rate to its termios constant; any rate not listed is handled after tcsetattr in
// configure().
constexpr Rate kStandardRates[] = {
    {110, B110},     {300, B300},     {600, B600},       {1200, B1200},
    {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
};

// Unix98 pseudo-terminal slaves (/dev/pts/N) live on majors 136..143.
bool is_pty_slave(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned m = major(st.st_rdev);
  return m >= 136 && m <= 143;
}

// Modem-control calls that a device without modem lines (a pseudo-terminal)
// refuses are not errors: there is simply no line to set.
void modem_lines(int fd, unsigned long request, int bits) { ::ioctl(fd, request, &bits); }

// Clears input translation, software flow control, output processing, echo, canonical mode,
// signals, parity, character size, stop and hardware flow bits, then sets 8 data bits with the
// receiver on and modem status ignored. configure() adds back only what it is asked for, so
// settings left by an earlier user of the port do not carry over.
void make_raw(termios& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY | IGNPAR | INPCK | IUCLC | IMAXBEL);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  // Reads return at once with what is waiting.
  t.c_cc[VMIN] = 0;
  // With VMIN and VTIME both 0, read() never waits; wait_readable() does the waiting.
  t.c_cc[VTIME] = 0;
}

class TtyDevice final : public FdDevice {
 public:
  TtyDevice(int fd, int wake_fd, bool pty) : FdDevice(fd, wake_fd), pty_(pty) {}
  ~TtyDevice() override {
    ::ioctl(fd_, TIOCNXCL);  // the flag would outlive us on a tty others keep open
  }

  // Rebuilds the attributes from the current ones each time; notes_ is reset and collects every
  // substitution made, joined by "; ". Returns false with `error` filled on failure.
  bool configure(const SerialConfig& c, DeviceError& error) override {
    notes_.clear();
    termios t{};
    // tcgetattr fails on a descriptor that is not a terminal, hence kNotSerial.
    if (::tcgetattr(fd_, &t) != 0) return fail(error, DeviceError::Reason::kNotSerial, errno);
    make_raw(t);
    switch (c.parity) {
      case Parity::kNone:
        break;
      case Parity::kEven:
        t.c_cflag |= PARENB;
        break;
      case Parity::kOdd:
        t.c_cflag |= PARENB | PARODD;
        break;
      case Parity::kMark:
        // CMSPAR makes the parity bit fixed; PARODD then selects mark (1), its absence space (0).
        t.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
      case Parity::kSpace:
        t.c_cflag |= PARENB | CMSPAR;
        break;
    }
    // Input parity checking is enabled only when a parity is chosen.
    if (c.parity != Parity::kNone) t.c_iflag |= INPCK;
    if (c.stop_bits == StopBits::kOneAndHalf) {
      // termios knows one or two stop bits; two is what a receiver that
      // expects one and a half accepts.
      t.c_cflag |= CSTOPB;
      add_note("1.5 stop bits are not available: 2 used");
    } else if (c.stop_bits == StopBits::kTwo) {
      t.c_cflag |= CSTOPB;
    }
    if (c.rts_cts) t.c_cflag |= CRTSCTS;
    if (c.xon_xoff) t.c_iflag |= IXON | IXOFF;
    // The XON/XOFF characters are always set; they take effect only with IXON/IXOFF.
    t.c_cc[VSTART] = kXon;
    t.c_cc[VSTOP] = kXoff;
    // The DSR gate and DTR are handled here, not by the driver (see may_send).
    dsr_gate_.store(c.dtr_dsr, std::memory_order_relaxed);

    const auto* standard = std::find_if(std::begin(kStandardRates), std::end(kStandardRates),
                                        [&](const Rate& r) { return r.baud == c.baud; });
    // A rate not in the table, say 250000, leaves the termios speed at B38400 and is applied by
    // orvel_set_serial_rate once the other attributes are in place.
    const speed_t constant = standard != std::end(kStandardRates) ? standard->constant : B38400;
    ::cfsetispeed(&t, constant);
    ::cfsetospeed(&t, constant);

    if (::tcsetattr(fd_, TCSANOW, &t) != 0) {
      const int err = errno;
      // Only a pseudo-terminal asked for a parity gets a second try; every other failure is
      // reported as kConfig with the first errno.
      if (!pty_ || c.parity == Parity::kNone) return fail(error, DeviceError::Reason::kConfig, err);
      // A pseudo-terminal refuses even parity; it has no parity bits anyway.
      t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CMSPAR);
      t.c_iflag &= ~static_cast<tcflag_t>(INPCK);
      if (::tcsetattr(fd_, TCSANOW, &t) != 0)
        return fail(error, DeviceError::Reason::kConfig, errno);
      add_note("pseudo-terminal refuses parity: none used");
    } else if (pty_ && c.parity != Parity::kNone) {
      add_note("pseudo-terminal ignores parity");
    }
    // A failure here fails the whole configure() although the other attributes are already
    // applied.
    if (standard == std::end(kStandardRates) &&
        orvel_set_serial_rate(fd_, static_cast<unsigned>(c.baud)) != 0) {
      return fail(error, DeviceError::Reason::kConfig, errno);
    }
    return true;
  }

  // Failures are ignored, as in modem_lines().
  void set_dtr(bool on) override { modem_lines(fd_, on ? TIOCMBIS : TIOCMBIC, TIOCM_DTR); }

  // Discards both unread input and unsent output.
  void purge() override { ::tcflush(fd_, TCIOFLUSH); }

  // Returns 0 when nothing is waiting, since the descriptor is non-blocking and VMIN is 0; -1 on
  // any other error.
  long read(std::uint8_t* bytes, std::size_t max) override {
    for (;;) {
      const ssize_t n = ::read(fd_, bytes, max);
      if (n >= 0) return static_cast<long>(n);
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      return -1;
    }
  }

 protected:
  ssize_t send_some(const std::uint8_t* bytes, std::size_t count) override {
    return ::write(fd_, bytes, count);
  }

  // With DTR/DSR handshake our output waits while the other side holds DSR
  // low (the driver has no such flow control). A device without modem
  // lines has nothing to hold us back.
  bool may_send(Clock::time_point deadline) override {
    // Without the handshake, output is never held.
    if (!dsr_gate_.load(std::memory_order_relaxed)) return true;
    for (;;) {
      int lines = 0;
      // A TIOCMGET failure means no modem lines, which counts as DSR high.
      if (::ioctl(fd_, TIOCMGET, &lines) != 0 || (lines & TIOCM_DSR) != 0) return true;
      const int left = ms_left(deadline);
      // Example: with 25 ms left it sleeps 10, 10 and 5 ms, then gives up unless DSR rose in
      // between.
      if (left <= 0 || !pause(std::min(left, kDsrPollMs))) return false;
    }
  }

 private:
  bool fail(DeviceError& error, DeviceError::Reason reason, int err) {
    error.reason = reason;
    error.system_text = error_text(err);
    return false;
  }
  void add_note(const char* note) {
    if (!notes_.empty()) notes_ += "; ";
    notes_ += note;
  }

  bool pty_;
  std::atomic<bool> dsr_gate_{false};
};

// Opens non-blocking and with O_NOCTTY so the port cannot become the controlling terminal. It
// checks isatty, takes the flock and then TIOCEXCL, switches to raw mode and creates the wake
// eventfd. Every failure after open() closes the descriptor through `refuse`.
std::unique_ptr<SerialDevice> open_tty(const std::string& path, DeviceError& error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = explain_open_failure(errno, path);
    return nullptr;
  }
  // Closes the descriptor, stores the error and yields a null device.
  auto refuse = [&](DeviceError e) {
    ::close(fd);
    error = std::move(e);
    return nullptr;
  };
  if (!::isatty(fd)) return refuse(explain_open_failure(ENOTTY, path));
  // Exclusive use: TIOCEXCL turns away later openers (except privileged
  // ones); the lock also turns away a second port of ours when we run as
  // root.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return refuse(explain_open_failure(EBUSY, path));
  ::ioctl(fd, TIOCEXCL);
  // Raw mode is set at once, before configure(), so the line neither echoes nor translates bytes
  // in between.
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return refuse(explain_open_failure(errno, path));
  make_raw(t);
  ::tcsetattr(fd, TCSANOW, &t);
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // TIOCEXCL is already set here, so it is cleared before closing; `refuse` only closes.
  if (wake < 0) {
    DeviceError e;
    e.reason = DeviceError::Reason::kOther;
    e.device = path;
    e.system_text = error_text(errno);
    ::ioctl(fd, TIOCNXCL);
    return refuse(std::move(e));
  }
  // Whether the port is a pseudo-terminal is decided once, here.
  return std::make_unique<TtyDevice>(fd, wake, is_pty_slave(fd));
}

// --- terminal servers -----------------------------------------------------

class TcpDevice final : public FdDevice {
 public:
  using FdDevice::FdDevice;

  // The server holds the line settings; there is nothing to configure here.
  bool configure(const SerialConfig&, DeviceError&) override {
    // Always succeeds; only the note tells the user the settings were not applied.
    notes_ = "network port: line settings are kept by the terminal server";
    return true;
  }
  void set_dtr(bool) override {}
  void purge() override {}

  long read(std::uint8_t* bytes, std::size_t max) override {
    for (;;) {
      // MSG_DONTWAIT keeps the call from blocking whatever the descriptor's flags.
      const ssize_t n = ::recv(fd_, bytes, max, MSG_DONTWAIT);
      if (n > 0) return static_cast<long>(n);
      // The recorded hangup makes the next wait_readable() return kHangup.
      if (n == 0) {  // the server closed the connection
        hung_up_ = true;
        return -1;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      return -1;
    }
  }

 protected:
  ssize_t send_some(const std::uint8_t* bytes, std::size_t count) override {
    // A closed connection must not raise SIGPIPE and end the program.
    return ::send(fd_, bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT);
  }
};

// error.device is set before parsing, so even a malformed address is named in the error.
std::unique_ptr<SerialDevice> open_tcp(const std::string& name, DeviceError& error) {
  std::string host, port;
  error.device = name.substr(std::char_traits<char>::length(kTcpPrefix));
  if (!parse_tcp_address(name, host, port)) {
    error.reason = DeviceError::Reason::kBadAddress;
    return nullptr;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  // A resolution failure is reported as a bad address with the resolver's own text.
  if (const int r = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list); r != 0) {
    error.reason = DeviceError::Reason::kBadAddress;
    error.system_text = ::gai_strerror(r);
    return nullptr;
  }
  int fd = -1;
  int last_error = ECONNREFUSED;
  // Tries each resolved address in order until one connects; a failed attempt closes its socket
  // and keeps its errno.
  for (addrinfo* a = list; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      last_error = errno;
      continue;
    }
    int err = 0;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      err = errno;
      // A non-blocking connect reports EINPROGRESS; once the socket is writable, SO_ERROR holds
      // the result, 0 meaning connected.
      if (err == EINPROGRESS) {
        pollfd p = {fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, kConnectTimeoutMs);
        socklen_t len = sizeof err;
        // No writability within kConnectTimeoutMs counts as a time-out.
        if (r == 0) {
          err = ETIMEDOUT;
        } else if (r < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) {
          err = errno;
        }
      }
    }
    if (err != 0) {
      last_error = err;
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(list);
  if (fd < 0) {
    error.reason = DeviceError::Reason::kConnect;
    error.system_text = error_text(last_error);
    return nullptr;
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // frames are small
  // Failure here closes the connected socket, so nothing is left open.
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    error.reason = DeviceError::Reason::kOther;
    error.system_text = error_text(errno);
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<TcpDevice>(fd, wake);
}

// "ttyS10" after "ttyS9": digit runs compare by value.
bool natural_less(const std::string& a, const std::string& b) {
  // Example: "ttyS9" against "ttyS10" matches "ttyS", then compares "9" with "10"; the shorter
  // digit run is the smaller, so true. With leading zeros "01" sorts after "1".
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) &&
        std::isdigit(static_cast<unsigned char>(b[j]))) {
      std::size_t ie = i, je = j;
      while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
      while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) ++je;
      const std::string na = a.substr(i, ie - i), nb = b.substr(j, je - j);
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ie;
      j = je;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // When one side runs out, the shorter remainder sorts first: "ttyS" before "ttyS0".
  return a.size() - i < b.size() - j;
}

// True only for the prefix followed by one or more digits: "ttyS0" yes, "ttyS" and "ttyS0a" no.
bool has_prefix_and_number(const std::string& name, std::string_view prefix) {
  return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
         std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

// COM1 to COM256 map to /dev/ttyS0 to /dev/ttyS255, so COM3 gives /dev/ttyS2. COM0 or COM300 fall
// through to "/dev/COM0" and "/dev/COM300"; other relative names get "/dev/", absolute names and
// the empty string stay as they are.
std::string device_path_for(const std::string& name) {
  if (name.size() > 3 && name.compare(0, 3, "COM") == 0 &&
      std::all_of(name.begin() + 3, name.end(), [](unsigned char c) { return std::isdigit(c); })) {
    const int n = std::atoi(name.c_str() + 3);
    if (n >= 1 && n <= 256) return "/dev/ttyS" + std::to_string(n - 1);
  }
  if (!name.empty() && name.front() != '/') return "/dev/" + name;
  return name;
}

// Accepts "[v6]:port" or "host:port", splitting at the last colon. Example: after the prefix,
// "[::1]:23" gives host "::1" and port "23". The port must be 1 to 65535; at most five digits are
// allowed, so stol cannot overflow.
bool parse_tcp_address(const std::string& name, std::string& host, std::string& port) {
  const std::string_view prefix = kTcpPrefix;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  std::string rest = name.substr(prefix.size());
  std::size_t colon;
  if (!rest.empty() && rest.front() == '[') {  // [IPv6]:port
    const std::size_t close = rest.find(']');
    if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
      return false;
    host = rest.substr(1, close - 1);
    colon = close + 1;
  } else {
    colon = rest.rfind(':');
    if (colon == std::string::npos) return false;
    host = rest.substr(0, colon);
  }
  port = rest.substr(colon + 1);
  if (host.empty() || port.empty() || port.size() > 5 ||
      !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return false;
  }
  const long number = std::stol(port);
  return number >= 1 && number <= 65535;
}

// Maps errno to a reason for the user. For permission errors it also records the device's group,
// as a name or as a number when the lookup fails, and whether that group has both read and write
// permission.
DeviceError explain_open_failure(int err, const std::string& path) {
  DeviceError e;
  e.device = path;
  e.system_text = error_text(err);
  switch (err) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case EIO:  // a serial port name without a UART behind it
      e.reason = DeviceError::Reason::kMissing;
      break;
    case EBUSY:
    case EWOULDBLOCK:
      e.reason = DeviceError::Reason::kBusy;
      break;
    case EACCES:
    case EPERM: {
      e.reason = DeviceError::Reason::kPermission;
      struct stat st {};
      if (::stat(path.c_str(), &st) == 0) {
        group buf{};
        group* found = nullptr;
        // If 4096 bytes are too little for the group entry, the lookup fails and the numeric id is
        // used.
        std::vector<char> text(4096);
        if (::getgrgid_r(st.st_gid, &buf, text.data(), text.size(), &found) == 0 && found) {
          e.group = found->gr_name;
        } else {
          e.group = std::to_string(st.st_gid);
        }
        e.group_may_use = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
      }
      break;
    }
    case ENOTTY:
    case ENOTDIR:
      e.reason = DeviceError::Reason::kNotSerial;
      break;
    default:
      e.reason = DeviceError::Reason::kOther;
      break;
  }
  return e;
}

// Lists ttyS nodes unless sysfs reports type 0 for them, plus every ttyUSB and ttyACM node, then
// every entry under serial/by-id, sorted together. An error while reading a directory ends that
// directory's scan without failing the call.
std::vector<std::string> list_serial_devices(const std::string& dev_dir,
                                             const std::string& sys_tty_dir) {
  namespace fs = std::filesystem;
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::directory_iterator it(dev_dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (has_prefix_and_number(name, "ttyS")) {
      // The kernel makes ttyS nodes for ports that may not exist; "type" 0
      // means no UART answered there.
      std::ifstream type(fs::path(sys_tty_dir) / name / "type");
      int kind = -1;
      // A missing or unreadable type file leaves kind at -1, so the port is kept.
      if (type >> kind && kind == 0) continue;
    } else if (!has_prefix_and_number(name, "ttyUSB") && !has_prefix_and_number(name, "ttyACM")) {
      continue;
    }
    found.push_back(it->path().string());
  }
  const fs::path by_id = fs::path(dev_dir) / "serial" / "by-id";
  for (fs::directory_iterator it(by_id, ec), end; !ec && it != end; it.increment(ec)) {
    found.push_back(it->path().string());
  }
  std::sort(found.begin(), found.end(), natural_less);
  return found;
}

// The error is reset first, so fields left by an earlier failure never show up.
std::unique_ptr<SerialDevice> PosixSerialOpener::open(const std::string& name, DeviceError& error) {
  error = DeviceError{};
  if (name.compare(0, std::char_traits<char>::length(kTcpPrefix), kTcpPrefix) == 0) {
    return open_tcp(name, error);
  }
  return open_tty(device_path_for(name), error);
}

SerialDeviceOpener& posix_serial_opener() {
  // One opener, created on first call; initialising a function-local static is thread-safe in C++.
  static PosixSerialOpener opener;
  return opener;
}

}  // namespace orvel::platform
