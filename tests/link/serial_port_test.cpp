// The serial port on real pseudo-terminals and a local TCP listener: the
// ring's rules, wrapped and paced writes, chunked reads, closing in every
// state, and the reasons an open fails.

#include "link/serial_port.h"

#include <arpa/inet.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <thread>

#include "link/port_settings.h"
#include "platform/fake/memory_settings_store.h"
#include "platform/posix/posix_serial_device.h"
#include "platform/posix/serial_rate.h"
#include "support/pty_pair.h"

namespace orvel::link {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Bytes that differ from their neighbours, so that a lost, doubled or
// reordered stretch shows.
Bytes pattern(std::size_t n, std::uint8_t seed) {
  // b[i+256] differs from b[i] by the step of i/251 (1 or 2), so a slip by a whole 256-byte lap
  // still shows; e.g. with seed 0, i=251 gives (1757+1) mod 256 = 222.
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
  return b;
}

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The condition is checked before the deadline, so one already true returns at once; otherwise it
// is polled every millisecond until the limit runs out.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// What the port did, in order, as seen by the owner and the device.
class Log {
 public:
  void event(std::string e) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(e));
  }
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // The hold and interrupt flags stay as they are; only the recorded events and write sizes are
  // emptied.
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
    writes_.clear();
  }

  // Write calls of the port, by size. While held, a write waits for release
  // (or the port's close) before it reaches the device.
  void write_started(std::size_t count) {
    // The size is recorded before waiting, so writes() already lists a write that is still being
    // held.
    std::unique_lock lock(mutex_);
    writes_.push_back(count);
    // An interrupt releases a held write too; without that, a close issued while writes are held
    // would never finish.
    cv_.wait(lock, [&] { return !held_ || interrupted_; });
  }
  std::vector<std::size_t> writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
  }
  void hold_writes() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release_writes() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    cv_.notify_all();
  }
  // Called by the device's interrupt(), which the port uses while closing.
  void interrupted() {
    {
      std::lock_guard lock(mutex_);
      interrupted_ = true;
    }
    cv_.notify_all();
  }
  // The opener calls this on every successful open, so the interrupt from the last close does not
  // leave later writes unheld.
  void reset_interrupt() {
    std::lock_guard lock(mutex_);
    interrupted_ = false;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> events_;
  std::vector<std::size_t> writes_;
  bool held_ = false;
  bool interrupted_ = false;
};

// A real device that reports configure and write calls to the log.
class RecordingDevice final : public platform::SerialDevice {
 public:
  RecordingDevice(std::unique_ptr<platform::SerialDevice> inner, Log& log)
      : inner_(std::move(inner)), log_(log) {}

  bool configure(const platform::SerialConfig& c, platform::DeviceError& e) override {
    // The event is logged before delegating, so the log shows the owner's settings event and this
    // configure in the order the port made them.
    log_.event("configure " + std::to_string(c.baud));
    return inner_->configure(c, e);
  }
  std::string notes() const override { return inner_->notes(); }
  void set_dtr(bool on) override { inner_->set_dtr(on); }
  void purge() override { inner_->purge(); }
  std::size_t bytes_waiting() const override { return inner_->bytes_waiting(); }
  Wait wait_readable() override { return inner_->wait_readable(); }
  void interrupt() override {
    // The log is told first, so a write blocked in write_started returns and the inner device can
    // then be interrupted.
    log_.interrupted();
    inner_->interrupt();
  }
  long read(std::uint8_t* b, std::size_t n) override { return inner_->read(b, n); }
  long write(const std::uint8_t* b, std::size_t n) override {
    // This may block while writes are held; the bytes stay in the port's ring meanwhile, which the
    // ring tests rely on.
    log_.write_started(n);
    return inner_->write(b, n);
  }
  void clear_error() override { inner_->clear_error(); }

 private:
  std::unique_ptr<platform::SerialDevice> inner_;
  Log& log_;
};

class RecordingOpener final : public platform::SerialDeviceOpener {
 public:
  explicit RecordingOpener(Log& log) : log_(log) {}
  std::unique_ptr<platform::SerialDevice> open(const std::string& name,
                                               platform::DeviceError& error) override {
    // The real POSIX opener does the work; on failure its error is passed on and nothing is
    // wrapped.
    auto device = platform::posix_serial_opener().open(name, error);
    if (!device) return nullptr;
    log_.reset_interrupt();
    return std::make_unique<RecordingDevice>(std::move(device), log_);
  }

 private:
  Log& log_;
};

// Stands in for the packet link: collects what the port reads and sets the
// pacing from the baud rate as the framing layer does.
class Owner final : public SerialPortOwner {
 public:
  explicit Owner(Log* log = nullptr) : log_(log) {}

  void on_received(SerialPort&, const std::uint8_t* bytes, std::size_t count) override {
    {
      std::lock_guard lock(mutex_);
      // Each callback becomes its own chunk, so chunk_sizes() shows how the port split its reads.
      chunks_.emplace_back(bytes, bytes + count);
    }
    cv_.notify_all();
  }
  void on_port_settings(SerialPort& port, int baud) override {
    if (log_) log_->event("settings " + std::to_string(baud));
    {
      std::lock_guard lock(mutex_);
      bauds_.push_back(baud);
    }
    // Worked numbers: 38400 / 10 = 3840 passes the test and gets pacing (2, 3), matching the
    // 3-byte writes the pacing test expects; 9600 / 10 = 960 fails it and gets the unlimited
    // second value.
    if (baud / 10 >= 1000) {
      port.set_pacing(2, 3);
    } else {
      port.set_pacing(0, std::numeric_limits<std::size_t>::max());
    }
  }

  bool wait_for_bytes(std::size_t count, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(mutex_);
    // Waits on the total over all chunks, not on any single callback.
    return cv_.wait_for(lock, limit, [&] { return total_locked() >= count; });
  }
  Bytes received() const {
    std::lock_guard lock(mutex_);
    Bytes all;
    for (const Bytes& c : chunks_) all.insert(all.end(), c.begin(), c.end());
    return all;
  }
  std::vector<std::size_t> chunk_sizes() const {
    std::lock_guard lock(mutex_);
    std::vector<std::size_t> sizes;
    for (const Bytes& c : chunks_) sizes.push_back(c.size());
    return sizes;
  }
  std::vector<int> bauds() const {
    std::lock_guard lock(mutex_);
    return bauds_;
  }

 private:
  // Caller must already hold mutex_.
  std::size_t total_locked() const {
    std::size_t n = 0;
    for (const Bytes& c : chunks_) n += c.size();
    return n;
  }

  Log* log_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Bytes> chunks_;
  std::vector<int> bauds_;
};

class SerialPortTest : public ::testing::Test {
 protected:
  void store_port(const std::string& name) {
    store_.write_string(kMainPortSection, kKeyPortNumber, name);
  }
  void store_text(const char* key, const char* text) {
    store_.write_string(kMainPortSection, key, text);
  }
  std::unique_ptr<SerialPort> make_port() {
    // Every port built here opens through the recording opener, so its configure and write calls
    // reach log_.
    return std::make_unique<SerialPort>(&owner_, kMainPortSection, store_, opener_);
  }
  // A port on the pty with whatever else is stored, opened.
  std::unique_ptr<SerialPort> open_pty_port() {
    // The port name is the pty's slave path; the rest comes from whatever the test stored before.
    store_port(pty_.slave_path());
    auto port = make_port();
    EXPECT_TRUE(port->open()) << port->last_error();
    return port;
  }

  platform::MemorySettingsStore store_;
  test::PtyPair pty_;
  Log log_;
  // log_ is declared before opener_ and owner_, which keep a reference or pointer to it, so it is
  // constructed first and destroyed last.
  RecordingOpener opener_{log_};
  Owner owner_{&log_};
};

TEST_F(SerialPortTest, OpensAPtyWithTheDefaultLineSettings) {
  auto port = open_pty_port();
  ASSERT_TRUE(port->is_open());
  EXPECT_FALSE(port->last_failure().failed());
  EXPECT_EQ(owner_.bauds(), std::vector<int>{9600});

  termios t{};
  // The slave is read back to check raw mode: 8 data bits, no parity, one stop bit, no hardware or
  // software flow control, no input or output translation, no canonical mode or echo.
  ASSERT_EQ(tcgetattr(pty_.slave(), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  // Default settings leave no note.
  EXPECT_EQ(port->last_note(), "");
}

TEST_F(SerialPortTest, ConfiguresTheStoredLineSettings) {
  struct Case {
    const char* baud;
    const char* parity;
    const char* stop;
    int rts_cts, xon_xoff;
    unsigned rate;
    bool two_stop_bits;
    const char* note;  // part of the note, "" for none
  };
  const Case cases[] = {
      // Rates without a B-constant go through termios2.
      {"14.4k", "None", "1", 0, 0, 14400, false, ""},
      {"56k", "None", "1", 0, 0, 56000, false, ""},
      {"128k", "None", "1", 0, 0, 128000, false, ""},
      {"256k", "None", "1", 0, 0, 256000, false, ""},
      {"110", "None", "2", 1, 1, 110, true, ""},
      // The pty refuses even parity and ignores the others: open still works.
      {"38.4k", "Even", "1", 0, 0, 38400, false, "parity"},
      {"19.2k", "Odd", "1", 0, 0, 19200, false, "parity"},
      {"2400", "Space", "1", 0, 0, 2400, false, "parity"},
      // One and a half stop bits: the nearest termios has.
      {"9600", "None", "1.5", 0, 0, 9600, true, "1.5 stop bits"},
  };
  // The fixture's store is shared across cases, so every key that a case depends on is written
  // again each time.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.baud) + " " + c.parity + " " + c.stop);
    store_text(kKeyBaudRate, c.baud);
    store_text(kKeyParity, c.parity);
    store_text(kKeyStopBits, c.stop);
    store_.write_int(kMainPortSection, kKeyRtsCts, c.rts_cts);
    store_.write_int(kMainPortSection, kKeyXonXoff, c.xon_xoff);
    // The port from the previous case was destroyed at the end of that iteration, so this open
    // finds the pty free.
    auto port = open_pty_port();
    ASSERT_TRUE(port->is_open());

    unsigned rate = 0;
    // The rate is read back from the device itself, which also covers rates without a B-constant.
    ASSERT_EQ(orvel_get_serial_rate(pty_.slave(), &rate), 0);
    EXPECT_EQ(rate, c.rate);
    // The owner is told the same number that ended up on the line.
    EXPECT_EQ(owner_.bauds().back(), static_cast<int>(c.rate));
    termios t{};
    ASSERT_EQ(tcgetattr(pty_.slave(), &t), 0);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop_bits);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rts_cts != 0);
    EXPECT_EQ((t.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), c.xon_xoff != 0);
    if (c.xon_xoff) {
      EXPECT_EQ(t.c_cc[VSTART], 0x11);
      EXPECT_EQ(t.c_cc[VSTOP], 0x13);
    }
    // An empty note text in the table means no note may appear; otherwise the note must contain
    // it.
    if (*c.note == '\0') {
      EXPECT_EQ(port->last_note(), "");
    } else {
      EXPECT_NE(port->last_note().find(c.note), std::string::npos) << port->last_note();
    }
  }
}

TEST_F(SerialPortTest, ApplySettingsTellsTheOwnerBeforeConfiguringTheDevice) {
  auto port = open_pty_port();
  log_.clear();
  store_text(kKeyBaudRate, "38.4k");
  EXPECT_TRUE(port->apply_settings());
  // The owner sets pacing before the device is configured for the new rate.
  EXPECT_EQ(log_.events(), (std::vector<std::string>{"settings 38400", "configure 38400"}));

  port->close();
  log_.clear();
  // On a closed port apply_settings fails and touches neither the owner nor the device.
  EXPECT_FALSE(port->apply_settings());
  EXPECT_TRUE(log_.events().empty());
}

TEST_F(SerialPortTest, RingQueuesWholeRequestsOrNothing) {
  auto port = make_port();
  const Bytes some = pattern(10, 1);
  // Nothing has been stored yet, so this port has never been opened.
  EXPECT_FALSE(port->enqueue(some.data(), some.size())) << "a closed port queues nothing";

  store_port(pty_.slave_path());
  ASSERT_TRUE(port->open()) << port->last_error();
  // The writer keeps what it took in the ring until its write returns.
  log_.hold_writes();
  const Bytes full = pattern(4096, 2);
  // A 4096-byte ring holds at most 4095 bytes, so a full-size request is refused.
  EXPECT_FALSE(port->enqueue(full.data(), 4096)) << "one slot always stays free";
  ASSERT_TRUE(port->enqueue(full.data(), 4095));
  EXPECT_EQ(port->queued(), 4095u);
  // With 4095 queued and the writer held, even a single byte does not fit.
  EXPECT_FALSE(port->enqueue(some.data(), 1));
  log_.release_writes();
  // Releasing the hold lets the writer deliver the whole queued run unchanged.
  EXPECT_EQ(pty_.read_master(4095), Bytes(full.begin(), full.begin() + 4095));
  ASSERT_TRUE(wait_until([&] { return port->queued() == 0; }));

  // A request larger than the room left is refused whole: not one of its
  // bytes goes out.
  log_.hold_writes();
  const Bytes first = pattern(4000, 3), too_big = pattern(96, 4), fits = pattern(95, 5);
  ASSERT_TRUE(port->enqueue(first.data(), first.size()));
  // 4000 queued + 96 = 4096, one more than fits; 95 brings the total to exactly 4095 and is
  // accepted.
  EXPECT_FALSE(port->enqueue(too_big.data(), too_big.size()));
  EXPECT_TRUE(port->enqueue(fits.data(), fits.size()));
  log_.release_writes();
  Bytes expected = first;
  expected.insert(expected.end(), fits.begin(), fits.end());
  EXPECT_EQ(pty_.read_master(expected.size()), expected);
  // Nothing further arrives within 50 ms, so no part of the refused request slipped out.
  EXPECT_TRUE(pty_.read_master(1, 50ms).empty());
}

TEST_F(SerialPortTest, ARunAcrossTheRingsEndGoesOutInTwoWrites) {
  auto port = open_pty_port();
  const Bytes first = pattern(4000, 6);
  ASSERT_TRUE(port->enqueue(first.data(), first.size()));
  // Once these 4000 bytes drain, the ring's next position is 4000.
  ASSERT_EQ(pty_.read_master(first.size()), first);
  ASSERT_TRUE(wait_until([&] { return port->queued() == 0; }));

  log_.clear();
  const Bytes second = pattern(200, 7);  // 96 bytes to the end, 104 from 0
  ASSERT_TRUE(port->enqueue(second.data(), second.size()));
  EXPECT_EQ(pty_.read_master(second.size()), second);
  // Each write is recorded with its size, so a wrapped run shows as two writes split at the ring's
  // end.
  EXPECT_EQ(log_.writes(), (std::vector<std::size_t>{96, 104}));
}

TEST_F(SerialPortTest, HighRatesArePacedInSmallWrites) {
  struct Case {
    const char* baud;
    std::vector<std::size_t> writes;
  };
  // 33 writes of 3 bytes plus one of 1 make up the 100 bytes sent.
  std::vector<std::size_t> paced(33, 3);
  paced.push_back(1);
  const Case cases[] = {
      {"38.4k", paced},  // 3 bytes per write, a pause before each
      {"9600", {100}},   // slow lines need no pacing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    store_text(kKeyBaudRate, c.baud);
    auto port = open_pty_port();
    // Cleared after open, so only the writes of this data are compared.
    log_.clear();
    const Bytes data = pattern(100, 8);
    ASSERT_TRUE(port->enqueue(data.data(), data.size()));
    EXPECT_EQ(pty_.read_master(data.size()), data);
    EXPECT_EQ(log_.writes(), c.writes);
  }
}

TEST_F(SerialPortTest, ReadsAreHandedOverInChunksOfAtMost64Bytes) {
  auto port = open_pty_port();
  const Bytes data = pattern(1000, 9);
  ASSERT_TRUE(pty_.write_master(data.data(), data.size()));
  ASSERT_TRUE(owner_.wait_for_bytes(data.size()));
  EXPECT_EQ(owner_.received(), data);
  for (std::size_t size : owner_.chunk_sizes()) {
    EXPECT_GE(size, 1u);
    // Every chunk handed to the owner holds between 1 and kReadChunk bytes.
    EXPECT_LE(size, SerialPort::kReadChunk);
  }
}

TEST_F(SerialPortTest, BothDirectionsStayIntactUnderLoad) {
  auto port = open_pty_port();
  constexpr std::size_t kBytes = 64 * 1024;
  const Bytes out = pattern(kBytes, 10), in = pattern(kBytes, 77);

  std::thread producer([&] {
    // A fixed seed makes the sequence of request sizes the same on every run.
    std::mt19937 random(1);
    std::size_t sent = 0;
    while (sent < kBytes) {
      // Requests are 1 to 70 bytes, the last one cut to what is left.
      const std::size_t n = std::min<std::size_t>(1 + random() % 70, kBytes - sent);
      if (port->enqueue(out.data() + sent, n)) {
        sent += n;
      } else {
        std::this_thread::yield();  // ring full: the writer catches up
      }
    }
  });
  // The far end writes into the master while the main thread drains it, so both directions run at
  // once.
  std::thread far_end([&] { EXPECT_TRUE(test::write_all(pty_.master(), in.data(), kBytes, 30s)); });
  const Bytes got = pty_.read_master(kBytes, 30s);
  producer.join();
  far_end.join();

  EXPECT_EQ(got.size(), kBytes);
  EXPECT_TRUE(got == out) << "the bytes sent were changed on the way";
  ASSERT_TRUE(owner_.wait_for_bytes(kBytes, 30s));
  EXPECT_TRUE(owner_.received() == in) << "the bytes received were changed on the way";
}

TEST_F(SerialPortTest, CloseReturnsWhileTheReaderWaitsAndThePortReopens) {
  auto port = open_pty_port();
  // The close happens straight after open, with the reader thread waiting and no bytes on the
  // line.
  port->close();  // the reader is blocked waiting for bytes
  EXPECT_FALSE(port->is_open());
  const Bytes some = pattern(3, 11);
  EXPECT_FALSE(port->enqueue(some.data(), some.size()));

  // The same object opens again after a close.
  ASSERT_TRUE(port->open()) << port->last_error();
  ASSERT_TRUE(pty_.write_master(some.data(), some.size()));
  ASSERT_TRUE(owner_.wait_for_bytes(some.size()));
  EXPECT_EQ(owner_.received(), some);
}

TEST_F(SerialPortTest, CloseReturnsAfterTheLineHungUp) {
  auto port = open_pty_port();
  // Closing the master hangs up the line under the open port.
  pty_.close_master();
  const Bytes some = pattern(3, 12);
  port->enqueue(some.data(), some.size());  // goes nowhere, harmlessly
  port->close();
  EXPECT_FALSE(port->is_open());
}

TEST_F(SerialPortTest, DestroyingAnOpenPortClosesIt) {
  // The port is destroyed while open; it is not closed first.
  open_pty_port().reset();
  auto again = make_port();
  // The stored name is still the pty's slave path, so this open fails as busy if the first port
  // kept the device.
  EXPECT_TRUE(again->open()) << "the device was left open: " << again->last_error();
}

TEST_F(SerialPortTest, OpenFailuresSayWhy) {
  const fs::path dir = fs::temp_directory_path() / ("orvel-serial-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string plain_file = (dir / "not-a-tty").string();
  std::ofstream(plain_file) << "x";

  int refused_port = 0;
  {
    // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), len), 0);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    refused_port = ntohs(a.sin_port);
    // With the socket closed and never listening, a connect to that port is refused.
    close(s);  // nobody listens there now
  }
  const std::string refused = "127.0.0.1:" + std::to_string(refused_port);

  std::unique_ptr<SerialPort> holder;  // keeps the pty busy
  struct Case {
    const char* what;
    std::function<std::string()> setup;  // the port name to store
    const char* key;
    std::string device;
  };
  const Case cases[] = {
      {"missing", [] { return std::string("/dev/orvel-no-such-tty"); }, "#:comport_err_missing",
       "/dev/orvel-no-such-tty"},
      {"busy",
       [&] {
         // setup runs inside the loop, so the holder opens the pty before the port under test
         // tries to.
         holder = open_pty_port();
         return pty_.slave_path();
       },
       "#:comport_err_busy", pty_.slave_path()},
      {"not a tty", [&] { return plain_file; }, "#:comport_err_not_serial", plain_file},
      {"server refuses", [&] { return "tcp:" + refused; }, "#:comport_err_connect", refused},
      {"no port in address", [] { return std::string("tcp:127.0.0.1"); }, "#:comport_err_address",
       "127.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store_port(c.setup());
    auto port = make_port();
    EXPECT_FALSE(port->open());
    EXPECT_FALSE(port->is_open());
    const PortError e = port->last_failure();
    EXPECT_EQ(e.key, c.key);
    ASSERT_FALSE(e.args.empty());
    EXPECT_EQ(e.args[0], c.device);
    // rfind(key, 0) == 0 checks that the error text starts with the key.
    EXPECT_EQ(port->last_error().rfind(c.key, 0), 0u) << port->last_error();
  }
  holder.reset();
  fs::remove_all(dir);
}

TEST_F(SerialPortTest, NoPermissionIsReportedWithTheOwningGroup) {
  // An effective user of root bypasses file permissions, so the open would not fail.
  if (geteuid() == 0) GTEST_SKIP() << "root may open everything";
  const fs::path file = fs::temp_directory_path() / ("orvel-locked-" + std::to_string(getpid()));
  std::ofstream(file) << "x";
  // Closed to its owner, open to its group: the group is the way in.
  fs::permissions(file, fs::perms::group_read | fs::perms::group_write);
  store_port(file.string());
  auto port = make_port();
  EXPECT_FALSE(port->open());
  const PortError e = port->last_failure();
  EXPECT_EQ(e.key, "#:comport_err_permission");
  ASSERT_EQ(e.args.size(), 2u);
  // The second argument is expected to be the name of the effective group.
  EXPECT_EQ(e.args[1], getgrgid(getegid())->gr_name);
  fs::remove(file);
}

// A device that cannot be opened for a reason the test chooses.
class FailingOpener final : public platform::SerialDeviceOpener {
 public:
  explicit FailingOpener(platform::DeviceError e) : error_(std::move(e)) {}
  std::unique_ptr<platform::SerialDevice> open(const std::string&,
                                               platform::DeviceError& error) override {
    // Every open fails with the error given at construction.
    error = error_;
    return nullptr;
  }

 private:
  platform::DeviceError error_;
};

TEST(SerialPortErrors, APermissionFailureNamesTheGroupThatGivesAccess) {
  struct Case {
    bool group_may_use;
    const char* key;
  };
  for (const Case c :
       {Case{true, "#:comport_err_permission"}, Case{false, "#:comport_err_permission_owner"}}) {
    platform::DeviceError error;
    error.reason = platform::DeviceError::Reason::kPermission;
    error.device = "/dev/ttyS0";
    error.group = "dialout";
    error.group_may_use = c.group_may_use;
    error.system_text = "Permission denied";
    FailingOpener opener(error);
    platform::MemorySettingsStore store;
    Owner owner;
    SerialPort port(&owner, kMainPortSection, store, opener);
    EXPECT_FALSE(port.open());
    const PortError e = port.last_failure();
    EXPECT_EQ(e.key, c.key);
    // %1 becomes the device and %2 the group, and the system text follows in parentheses on a new
    // line.
    EXPECT_EQ(e.text("Ask to join %2 to use %1."),
              "Ask to join dialout to use /dev/ttyS0.\n(Permission denied)");
    // Without a language file the key stands for the text: it still names
    // what failed.
    EXPECT_EQ(e.text(c.key), std::string(c.key) + " /dev/ttyS0 dialout\n(Permission denied)");
    // An argument the text does not use is appended after it, separated by a space.
    EXPECT_EQ(e.text("Only %1."), "Only /dev/ttyS0. dialout\n(Permission denied)");
  }
}

TEST(SerialPortErrors, ThePermissionExplanationReadsTheDevicesGroup) {
  const fs::path file = fs::temp_directory_path() / ("orvel-group-" + std::to_string(getpid()));
  std::ofstream(file) << "x";
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  const std::string group = getgrgid(st.st_gid)->gr_name;

  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::group_write);
  // The group is read from the file's group id, as stat reports it.
  platform::DeviceError e = platform::explain_open_failure(EACCES, file.string());
  EXPECT_EQ(e.reason, platform::DeviceError::Reason::kPermission);
  EXPECT_EQ(e.group, group);
  // Group read and write bits make joining the group useful.
  EXPECT_TRUE(e.group_may_use);

  // With the group bits removed, the same EACCES still names the group but marks it as giving no
  // access.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  e = platform::explain_open_failure(EACCES, file.string());
  EXPECT_FALSE(e.group_may_use) << "joining a group without access would not help";
  fs::remove(file);
}

TEST(SerialPortTcp, TalksToATerminalServer) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), len), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);

  platform::MemorySettingsStore store;
  store.write_string(kMainPortSection, kKeyPortNumber,
                     "tcp:127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
  Owner owner;
  // Built without an opener argument, unlike the fixture's ports.
  SerialPort port(&owner, kMainPortSection, store);
  ASSERT_TRUE(port.open()) << port.last_error();
  // accept is called only after open returns, so the listen backlog must take the connection
  // before anything accepts it.
  const int server = accept(listener, nullptr, nullptr);
  ASSERT_GE(server, 0);
  EXPECT_EQ(owner.bauds(), std::vector<int>{9600}) << "the owner still learns the stored rate";

  const Bytes hello = bytes_of("hello"), world = bytes_of("world");
  ASSERT_TRUE(port.enqueue(hello.data(), hello.size()));
  EXPECT_EQ(test::read_for(server, hello.size()), hello);
  ASSERT_TRUE(test::write_all(server, world.data(), world.size()));
  ASSERT_TRUE(owner.wait_for_bytes(world.size()));
  EXPECT_EQ(owner.received(), world);

  // The server closes first, so the port closes a connection the far side has already dropped.
  close(server);  // the server goes away; closing must still return
  port.close();
  EXPECT_FALSE(port.is_open());
  close(listener);
}

TEST(SerialDeviceNames, PortNamesMapToDevices) {
  const std::pair<const char*, const char*> cases[] = {
      {"COM1", "/dev/ttyS0"},
      {"COM4", "/dev/ttyS3"},
      {"/dev/pts/7", "/dev/pts/7"},
      {"/dev/serial/by-id/usb-FTDI-if00", "/dev/serial/by-id/usb-FTDI-if00"},
      {"ttyUSB0", "/dev/ttyUSB0"},
  };
  // A COMn name maps to ttyS(n-1), a full path is kept as it is, and a bare name gets "/dev/" in
  // front.
  for (const auto& [name, path] : cases) EXPECT_EQ(platform::device_path_for(name), path) << name;
}

TEST(SerialDeviceNames, TerminalServerAddresses) {
  struct Case {
    const char* name;
    bool valid;
    const char* host;
    const char* port;
  };
  // Brackets around an IPv6 host are removed; an address without a port, with an empty host, or
  // with a port of 0, above 65535 or with non-digits is rejected, and a name without "tcp:" is not
  // an address at all.
  const Case cases[] = {
      {"tcp:192.168.1.20:4001", true, "192.168.1.20", "4001"},
      {"tcp:[::1]:23", true, "::1", "23"},
      {"tcp:ts.example:7000", true, "ts.example", "7000"},
      {"tcp:192.168.1.20", false, "", ""},
      {"tcp::4001", false, "", ""},
      {"tcp:host:0", false, "", ""},
      {"tcp:host:65536", false, "", ""},
      {"tcp:host:40x1", false, "", ""},
      {"COM1", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string host, port;
    EXPECT_EQ(platform::parse_tcp_address(c.name, host, port), c.valid) << c.name;
    if (c.valid) {
      EXPECT_EQ(host, c.host);
      EXPECT_EQ(port, c.port);
    }
  }
}

TEST(SerialDeviceNames, ListsPresentSerialDevicesInNaturalOrder) {
  const fs::path root = fs::temp_directory_path() / ("orvel-dev-" + std::to_string(getpid()));
  const fs::path dev = root / "dev", sys = root / "sys";
  fs::create_directories(dev / "serial" / "by-id");
  // Plain files stand in for device nodes; tty0, ttyprintk and console must not be listed.
  for (const char* name : {"ttyS0", "ttyS1", "ttyS10", "ttyS2", "ttyUSB0", "ttyACM1", "tty0",
                           "ttyprintk", "console"}) {
    std::ofstream(dev / name);
  }
  std::ofstream(dev / "serial" / "by-id" / "usb-FTDI_A1-if00");
  // ttyS1 and ttyS10 have no UART behind them.
  for (const auto& [name, type] :
       {std::pair{"ttyS0", "4"}, {"ttyS1", "0"}, {"ttyS10", "0"}, std::pair{"ttyS2", "4"}}) {
    fs::create_directories(sys / name);
    std::ofstream(sys / name / "type") << type << "\n";
  }
  const std::vector<std::string> expected = {(dev / "serial/by-id/usb-FTDI_A1-if00").string(),
                                             (dev / "ttyACM1").string(), (dev / "ttyS0").string(),
                                             (dev / "ttyS2").string(), (dev / "ttyUSB0").string()};
  // The by-id link comes first, then the rest by name; ttyS1 and ttyS10 are left out.
  EXPECT_EQ(platform::list_serial_devices(dev.string(), sys.string()), expected);
  fs::remove_all(root);
}

}  // namespace
}  // namespace orvel::link
