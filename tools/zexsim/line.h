#pragma once

// The ZEX's end of the serial line: a pseudo-terminal published under a
// path, a real serial device, or a TCP listener on 127.0.0.1 for one console
// at a time. Descriptors are non-blocking; the simulator's poll loop does
// the reading and writing.

#include <memory>
#include <string>

namespace orvel::zexsim {

class Line {
 public:
  virtual ~Line() = default;
  // The descriptor to read and write; -1 while there is none.
  virtual int data_fd() const = 0;
  // A listening descriptor to watch for a new console, or -1.
  virtual int listen_fd() const { return -1; }
  // True while a console is there: a pseudo-terminal's slave is open, a TCP
  // client is connected. A serial device is always taken as attached.
  virtual bool attached() = 0;
  // Takes a waiting TCP client; returns a note for the log.
  virtual std::string accept_client() { return {}; }
  // The console went away (end of file on a TCP connection).
  virtual void drop_client() {}
  virtual std::string describe() const = 0;
};

// A new pseudo-terminal in raw mode; its slave path is published as the
// symbolic link `link` (replacing an older link there; a file that is not a
// link is left alone and is an error). The link is removed again when the
// line is destroyed. An empty `link` publishes nothing.
std::unique_ptr<Line> open_pty_line(const std::string& link, std::string* error);
// A serial device in raw mode, 8 data bits, no parity, at `baud`.
std::unique_ptr<Line> open_serial_line(const std::string& device, int baud, std::string* error);
// A listener on 127.0.0.1:`port`; port 0 takes a free port (see describe()).
std::unique_ptr<Line> open_tcp_line(int port, std::string* error);

// The TCP port a listener got, for --tcp 0.
int tcp_port(const Line& line);

}  // namespace orvel::zexsim
