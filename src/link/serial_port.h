#pragma once

// The serial port: one device (COM port, pseudo-terminal, or a serial
// terminal server reached by "tcp:HOST:PORT"), a reader and a writer thread,
// and a 4096-byte ring of outgoing bytes.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/serial_device.h"
#include "platform/settings_store.h"

namespace orvel::link {

class SerialPort;
struct PortSettings;

// The owner of a port (PacketLink) receives what the port reads.
class SerialPortOwner {
 public:
  virtual ~SerialPortOwner() = default;
  // Reader thread: 1 to 64 bytes just read.
  virtual void on_received(SerialPort& port, const std::uint8_t* bytes, std::size_t count) = 0;
  // Caller's thread, just before a configuration with `baud` is applied to
  // the device: the owner recomputes pacing and the frame time-out.
  virtual void on_port_settings(SerialPort& port, int baud) = 0;
  // Reader thread, once per opening: the line is gone for good (the device
  // hung up: a pseudo-terminal's other end closed, a terminal server dropped
  // the connection, a USB adapter was pulled). The port stays open, and
  // idle, until it is closed.
  virtual void on_line_lost(SerialPort& /*port*/) {}
};

// Why a port could not be opened or configured, as the main window shows it:
// the translated text of `key` with %1, %2, ... replaced by `args` (the
// device, and for a permission failure the group that owns it), followed by
// the system's own words in brackets.
struct PortError {
  std::string key;                // message key; empty when nothing failed
  std::vector<std::string> args;  // %1, %2, ...
  std::string system_text;        // the system's error text, may be empty

  bool failed() const { return !key.empty(); }
  // `key_text` is the translation of `key` (TextTable::tr(key)).
  std::string text(std::string_view key_text) const;
};

// Profile sections of the two ports.
inline constexpr const char* kMainPortSection = "COM(ZEX) port";
inline constexpr const char* kSubPortSection = "COM(Dev) port";

class SerialPort {
 public:
  static constexpr std::size_t kRingSize = 4096;  // holds at most 4095 bytes
  static constexpr std::size_t kReadChunk = 64;

  // No I/O. The settings of the port are read from `section` of `store`
  // when it opens or applies its settings.
  SerialPort(SerialPortOwner* owner, std::string section, platform::SettingsStore& store);
  // The same with the devices made by `opener` (which must outlive the
  // port) instead of the system's ttys and sockets.
  SerialPort(SerialPortOwner* owner, std::string section, platform::SettingsStore& store,
             platform::SerialDeviceOpener& opener);
  ~SerialPort();  // closes an open port first
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  const std::string& section() const { return section_; }

  // Opens the stored device with the stored settings and starts both
  // threads. On failure the port stays closed and last_error() says why.
  bool open();
  // Stops both threads and closes the device; returns even when the reader
  // is blocked waiting for bytes. Harmless on a closed port.
  void close();
  bool is_open() const { return running_.load(); }
  // The device of the current (or last) opening, as the settings name it.
  const std::string& device_name() const;
  // How many times the port has been opened: tells a report about an
  // earlier opening from one about the current.
  std::uint64_t openings() const { return openings_.load(); }

  // Queues all `count` bytes or none (closed port, or not enough room).
  // Any thread.
  bool enqueue(const std::uint8_t* bytes, std::size_t count);

  // Configures the open device from the stored settings: tells the owner the
  // baud rate (on_port_settings) first, then sets the device. False on a
  // closed port, without calling the owner.
  bool apply_settings();

  // Pause before each write and most bytes per write (0 and unlimited: no
  // pacing). Set by the owner in on_port_settings.
  void set_pacing(int delay_ms, std::size_t chunk_limit);

  // Why the last open() or apply_settings() failed, in words for the
  // operator (device missing, busy, no permission with the fix, ...): the
  // message key followed by its arguments, separated by spaces; empty after
  // a success. The main window translates last_failure() instead.
  std::string last_error() const;
  PortError last_failure() const;
  // What the device could not take exactly at the last open or
  // apply_settings (for example "1.5 stop bits are not available: 2 used"),
  // for the trace; empty when everything was taken as asked.
  std::string last_note() const;

  // Bytes waiting in the ring to be written.
  std::size_t queued() const;

 private:
  struct Impl;
  void writer_main();
  void reader_main();
  bool configure_device(const PortSettings& settings);
  void set_failure(PortError failure);

  SerialPortOwner* owner_;
  std::string section_;
  platform::SettingsStore& store_;
  std::atomic<bool> running_{false};
  std::atomic<std::uint64_t> openings_{0};
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvel::link
