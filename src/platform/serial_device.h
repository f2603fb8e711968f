#pragma once

// A serial line as the link layer sees it: a configured device (a COM port,
// a USB adapter, a pseudo-terminal) or a serial terminal server reached over
// TCP. The link layer's SerialPort drives one from its reader and writer
// threads; the opener makes them from the stored port name.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace orvel::platform {

enum class Parity : std::uint8_t { kNone, kEven, kOdd, kMark, kSpace };
enum class StopBits : std::uint8_t { kOne, kOneAndHalf, kTwo };

// What is configured on a device. Data bits are always 8.
struct SerialConfig {
  int baud = 9600;
  Parity parity = Parity::kNone;
  StopBits stop_bits = StopBits::kOne;
  bool dtr_dsr = false;   // DSR gates our output; DTR stays raised while open
  bool rts_cts = false;   // RTS/CTS hardware handshake
  bool xon_xoff = false;  // XON 0x11 / XOFF 0x13 in both directions
  friend bool operator==(const SerialConfig&, const SerialConfig&) = default;
};

// Why a device could not be opened or configured.
struct DeviceError {
  enum class Reason : std::uint8_t {
    kNone,
    kMissing,     // no such device (or no hardware behind the name)
    kBusy,        // another program, or another port of ours, has it open
    kPermission,  // the user may not open it; see `group`
    kNotSerial,   // the path is no serial device
    kConfig,      // the device refused the configuration
    kBadAddress,  // "tcp:HOST:PORT" that names no reachable address
    kConnect,     // the terminal server refused or did not answer
    kOther,       // anything else; see `system_text`
  };
  Reason reason = Reason::kNone;
  std::string device;          // the path opened, or "HOST:PORT"
  std::string group;           // kPermission: the group that owns the device
  bool group_may_use = false;  // kPermission: that group has read and write access
  std::string system_text;     // the system's own words for the error, if any
};

// One open device. Every call but interrupt() comes from one thread at a
// time: open, configure, purge and close from the opener's thread while the
// port's threads are not running; read and wait_readable from the reader;
// write from the writer. interrupt() may come from any thread.
class SerialDevice {
 public:
  enum class Wait : std::uint8_t {
    kReadable,     // bytes are waiting (or an error is to be collected)
    kInterrupted,  // interrupt() was called
    kHangup,       // the line is gone for good (peer closed, pty master closed)
  };

  virtual ~SerialDevice() = default;

  // Applies the configuration; false (and `error`) when the device refuses
  // it. A setting the device cannot take exactly is replaced by the nearest
  // one it can and described in notes().
  virtual bool configure(const SerialConfig& config, DeviceError& error) = 0;
  // Adjustments made by the last configure() and open, for the trace; empty
  // when everything was taken as asked.
  virtual std::string notes() const = 0;

  virtual void set_dtr(bool on) = 0;
  // Discards what waits in the driver in both directions.
  virtual void purge() = 0;
  // Bytes received and not yet read.
  virtual std::size_t bytes_waiting() const = 0;

  // Blocks until bytes can be read, the line hangs up, or interrupt().
  // Once interrupted, every later wait returns kInterrupted at once.
  virtual Wait wait_readable() = 0;
  // Makes wait_readable() and a write in progress return. Any thread.
  virtual void interrupt() = 0;

  // Never blocks: the number of bytes read (0 when none wait), or -1 on an
  // error.
  virtual long read(std::uint8_t* bytes, std::size_t max) = 0;
  // Writes all `count` bytes, waiting for room up to the write time-out
  // (1000 ms) or until interrupt(). Returns the number written (less than
  // `count` after a time-out or an interrupt), or -1 on an error.
  virtual long write(const std::uint8_t* bytes, std::size_t count) = 0;
  // Forgets an error state of the driver after a failed read or write.
  virtual void clear_error() = 0;
};

// Makes devices from the port name stored in the settings.
class SerialDeviceOpener {
 public:
  virtual ~SerialDeviceOpener() = default;
  // Opens the device exclusively, in raw mode, without configuring its
  // line settings. Nothing and `error` on failure.
  virtual std::unique_ptr<SerialDevice> open(const std::string& name, DeviceError& error) = 0;
};

}  // namespace orvel::platform
