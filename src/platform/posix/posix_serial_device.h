#pragma once

// Serial devices on Linux: ttys through termios (and termios2 for rates
// without a B-constant), and serial terminal servers through a TCP socket.

#include <string>
#include <vector>

#include "platform/serial_device.h"

namespace orvel::platform {

// The prefix of a port name that reaches a terminal server: "tcp:HOST:PORT"
// (an IPv6 host in brackets: "tcp:[::1]:4001").
inline constexpr const char* kTcpPrefix = "tcp:";

// The device path of a port name: "COM1".."COM4" (any "COMn") is
// /dev/ttyS(n-1), an absolute path stays as it is, a bare name ("ttyUSB0")
// is looked for in /dev.
std::string device_path_for(const std::string& name);

// Splits "tcp:HOST:PORT"; false when `name` is not of that form.
bool parse_tcp_address(const std::string& name, std::string& host, std::string& port);

// The reason for an open() of `path` that failed with `err`, in the terms the
// operator can act on. For a permission failure it names the group that owns
// the device and whether that group may use it.
DeviceError explain_open_failure(int err, const std::string& path);

// Serial devices present on the machine, in natural order: /dev/ttyS* that
// have a UART behind them (by the "type" file under `sys_tty_dir`),
// /dev/ttyUSB*, /dev/ttyACM* and the links in /dev/serial/by-id.
std::vector<std::string> list_serial_devices(const std::string& dev_dir = "/dev",
                                             const std::string& sys_tty_dir = "/sys/class/tty");

// Opens ttys and terminal servers by port name.
class PosixSerialOpener final : public SerialDeviceOpener {
 public:
  std::unique_ptr<SerialDevice> open(const std::string& name, DeviceError& error) override;
};

// The opener the ports use unless they are given another.
SerialDeviceOpener& posix_serial_opener();

}  // namespace orvel::platform
