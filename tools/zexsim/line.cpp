/*
 * Three kinds of console line over POSIX descriptors: a pseudo-terminal, a serial device and a TCP
 * listener for one client. Each open_ function opens and configures its descriptor. On failure it
 * stores a message through error, closes what it already opened and returns nullptr. On success
 * the Line object takes the descriptor and closes it in its destructor. tcp_port() recovers the
 * port a TCP listener actually got.
 */
#include "line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvel::zexsim {

namespace {

// errno is read here, so this has to be called straight after the failing call, before anything
// else can change errno.
std::string os_error(const std::string& what) { return what + ": " + std::strerror(errno); }

bool set_flags(int fd) {
  const int fl = fcntl(fd, F_GETFL);
  // Adds O_NONBLOCK and keeps the other status flags, then sets close-on-exec; false as soon as
  // one fcntl fails.
  return fl >= 0 && fcntl(fd, F_SETFL, fl | O_NONBLOCK) == 0 && fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

// Rates missing from the switch map to 0, which open_serial_line reports as unsupported.
speed_t speed_of(int baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    default:
      return 0;
  }
}

class PtyLine final : public Line {
 public:
  PtyLine(int master, std::string slave, std::string link)
      : master_(master), slave_(std::move(slave)), link_(std::move(link)) {}
  // The link is removed only while it still points at this line's slave, so a link that has since
  // been re-pointed elsewhere is left in place. readlink does not end the text with a NUL, so the
  // length n is used.
  ~PtyLine() override {
    if (!link_.empty()) {
      char target[512] = {};
      const ssize_t n = readlink(link_.c_str(), target, sizeof target - 1);
      if (n > 0 && slave_ == std::string(target, static_cast<std::size_t>(n)))
        unlink(link_.c_str());
    }
    close(master_);
  }
  int data_fd() const override { return master_; }
  // Zero-timeout poll: the master reports a hang-up while no process has the slave open. A failing
  // poll also counts as not attached.
  bool attached() override {
    pollfd p{master_, POLLIN, 0};
    return poll(&p, 1, 0) >= 0 && (p.revents & POLLHUP) == 0;
  }
  std::string describe() const override {
    return "pseudo-terminal " + slave_ + (link_.empty() ? "" : " (link " + link_ + ")");
  }

 private:
  int master_;
  std::string slave_;
  std::string link_;
};

class SerialLine final : public Line {
 public:
  SerialLine(int fd, std::string device, int baud)
      : fd_(fd), device_(std::move(device)), baud_(baud) {}
  ~SerialLine() override { close(fd_); }
  int data_fd() const override { return fd_; }
  bool attached() override { return true; }
  std::string describe() const override {
    return "serial device " + device_ + " at " + std::to_string(baud_) + " baud";
  }

 private:
  int fd_;
  std::string device_;
  int baud_;
};

class TcpLine final : public Line {
 public:
  TcpLine(int listener, int port) : listener_(listener), port_(port) {}
  ~TcpLine() override {
    if (client_ >= 0) close(client_);
    close(listener_);
  }
  int data_fd() const override { return client_; }
  int listen_fd() const override { return listener_; }
  bool attached() override { return client_ >= 0; }
  // An empty note means no client was waiting, since the listener is non-blocking.
  std::string accept_client() override {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    const int fd = accept(listener_, reinterpret_cast<sockaddr*>(&peer), &len);
    if (fd < 0) return {};
    const std::string who =
        std::string(inet_ntoa(peer.sin_addr)) + ":" + std::to_string(ntohs(peer.sin_port));
    // One console at a time: a second connection is closed at once and the current client is kept.
    if (client_ >= 0) {
      close(fd);
      return "refused a second console from " + who;
    }
    set_flags(fd);
    const int one = 1;
    // Disables Nagle's delay so that small frames go out at once.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    client_ = fd;
    return "console connected from " + who;
  }
  void drop_client() override {
    if (client_ >= 0) close(client_);
    // With -1, data_fd() reports no descriptor and attached() is false; the listener stays open
    // for the next console.
    client_ = -1;
  }
  std::string describe() const override { return "TCP 127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }

 private:
  int listener_;
  int port_;
  int client_ = -1;
};

}  // namespace

std::unique_ptr<Line> open_pty_line(const std::string& link, std::string* error) {
  int master = -1, slave = -1;
  char name[256] = {};
  // name receives the slave's path, which is later published as the link target.
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    *error = os_error("openpty");
    return nullptr;
  }
  termios t{};
  tcgetattr(slave, &t);
  cfmakeraw(&t);
  // Raw mode on the slave: no echo, no line editing and no character translation.
  tcsetattr(slave, TCSANOW, &t);
  // The slave is the console's to open: with it closed here the master
  // reports a hang-up until a console opens it.
  close(slave);
  if (!set_flags(master)) {
    *error = os_error("fcntl");
    close(master);
    return nullptr;
  }
  if (!link.empty()) {
    struct stat st {};
    // An existing symbolic link is replaced; any other file there is refused and left untouched.
    if (lstat(link.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) {
        *error = link + " exists and is not a symbolic link";
        close(master);
        return nullptr;
      }
      unlink(link.c_str());
    }
    if (symlink(name, link.c_str()) != 0) {
      *error = os_error("symlink " + link);
      close(master);
      return nullptr;
    }
  }
  return std::make_unique<PtyLine>(master, name, link);
}

std::unique_ptr<Line> open_serial_line(const std::string& device, int baud, std::string* error) {
  const speed_t speed = speed_of(baud);
  // The baud rate is checked before the device is opened, so a bad rate leaves the device
  // untouched.
  if (speed == 0) {
    *error = "unsupported baud rate " + std::to_string(baud);
    return nullptr;
  }
  // O_NOCTTY keeps the device from becoming this process's controlling terminal.
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = os_error("open " + device);
    return nullptr;
  }
  termios t{};
  if (tcgetattr(fd, &t) != 0) {
    *error = os_error("tcgetattr " + device);
    close(fd);
    return nullptr;
  }
  cfmakeraw(&t);
  // CLOCAL ignores the modem control lines and CREAD enables the receiver. The cleared bits give
  // one stop bit, no parity and no hardware flow control; cfmakeraw already set 8 data bits.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    *error = os_error("tcsetattr " + device);
    close(fd);
    return nullptr;
  }
  // Discards whatever was queued in either direction before the new settings took effect.
  tcflush(fd, TCIOFLUSH);
  return std::make_unique<SerialLine>(fd, device, baud);
}

std::unique_ptr<Line> open_tcp_line(int port, std::string* error) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = os_error("socket");
    return nullptr;
  }
  const int one = 1;
  // Lets a restarted simulator bind the same port while old connections are still in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  // Bound to loopback only, so only local consoles can connect.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 2) != 0) {
    *error = os_error("listen on 127.0.0.1:" + std::to_string(port));
    close(fd);
    return nullptr;
  }
  socklen_t len = sizeof addr;
  // Reads back the port actually bound, which differs from the request when port 0 let the kernel
  // choose.
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return std::make_unique<TcpLine>(fd, ntohs(addr.sin_port));
}

int tcp_port(const Line& line) {
  const auto* tcp = dynamic_cast<const TcpLine*>(&line);
  // -1 for lines that are not TCP listeners.
  return tcp ? tcp->port() : -1;
}

}  // namespace orvel::zexsim
