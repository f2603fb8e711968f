#include "link/serial_port.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <system_error>

#include "link/port_settings.h"
#include "platform/posix/posix_serial_device.h"

namespace orvel::link {
namespace {

using Reason = platform::DeviceError::Reason;

// The message key of a device failure, with the device (and for a
// permission failure the owning group) as arguments.
PortError port_error(const platform::DeviceError& e) {
  PortError p;
  p.system_text = e.system_text;
  p.args.push_back(e.device);
  switch (e.reason) {
    case Reason::kNone:
    case Reason::kOther:
      p.key = "#:comport_err_open";
      break;
    case Reason::kMissing:
      p.key = "#:comport_err_missing";
      break;
    case Reason::kBusy:
      p.key = "#:comport_err_busy";
      break;
    case Reason::kPermission:
      // Membership of the owning group helps only when that group may use
      // the device; otherwise the device's access rights must change.
      p.key = e.group_may_use ? "#:comport_err_permission" : "#:comport_err_permission_owner";
      p.args.push_back(e.group);
      break;
    case Reason::kNotSerial:
      p.key = "#:comport_err_not_serial";
      break;
    case Reason::kConfig:
      p.key = "#:comport_err_config";
      break;
    case Reason::kBadAddress:
      p.key = "#:comport_err_address";
      break;
    case Reason::kConnect:
      p.key = "#:comport_err_connect";
      break;
  }
  return p;
}

PortError simple_error(const char* key, std::string device, std::string system_text = {}) {
  PortError p;
  p.key = key;
  p.args.push_back(std::move(device));
  p.system_text = std::move(system_text);
  return p;
}

}  // namespace

std::string PortError::text(std::string_view key_text) const {
  std::string out;
  std::vector<bool> used(args.size(), false);
  for (std::size_t i = 0; i < key_text.size(); ++i) {
    const char c = key_text[i];
    if (c == '%' && i + 1 < key_text.size() && key_text[i + 1] >= '1' && key_text[i + 1] <= '9') {
      const std::size_t n = static_cast<std::size_t>(key_text[i + 1] - '1');
      if (n < args.size()) {
        out += args[n];
        used[n] = true;
      }
      ++i;
    } else {
      out += c;
    }
  }
  // A text without the places (the key itself, when no language file is
  // there) still names the device and the group.
  for (std::size_t n = 0; n < args.size(); ++n) {
    if (!used[n] && !args[n].empty()) out += " " + args[n];
  }
  if (!system_text.empty()) out += "\n(" + system_text + ")";
  return out;
}

struct SerialPort::Impl {
  explicit Impl(platform::SerialDeviceOpener& o) : opener(o) {}

  platform::SerialDeviceOpener& opener;
  // Set and reset by the opening thread while neither worker runs; the
  // workers use it in between.
  std::unique_ptr<platform::SerialDevice> device;
  std::string device_name;
  std::thread writer;
  std::thread reader;  // started by the writer before it signals `started`

  // The started handshake: a flag under a lock, so that a signal given
  // before the opener waits is not lost.
  std::mutex start_mutex;
  std::condition_variable start_cv;
  bool started = false;  // guarded by start_mutex

  // The ring lock guards head, tail and the running flag's changes; it is
  // never held during device I/O. The writer reads ring bytes [tail, head)
  // without it: enqueue only writes outside that range.
  std::mutex ring_mutex;
  std::condition_variable ring_cv;  // data queued, or running cleared
  std::array<std::uint8_t, kRingSize> ring{};
  std::size_t head = 0;  // guarded by ring_mutex
  std::size_t tail = 0;  // guarded by ring_mutex

  std::atomic<int> pace_delay_ms{0};
  std::atomic<std::size_t> chunk_limit{std::numeric_limits<std::size_t>::max()};

  mutable std::mutex report_mutex;
  PortError failure;  // guarded by report_mutex
  std::string note;   // guarded by report_mutex
};

SerialPort::SerialPort(SerialPortOwner* owner, std::string section, platform::SettingsStore& store)
    : SerialPort(owner, std::move(section), store, platform::posix_serial_opener()) {}

SerialPort::SerialPort(SerialPortOwner* owner, std::string section, platform::SettingsStore& store,
                       platform::SerialDeviceOpener& opener)
    : owner_(owner),
      section_(std::move(section)),
      store_(store),
      impl_(std::make_unique<Impl>(opener)) {}

SerialPort::~SerialPort() { close(); }

bool SerialPort::open() {
  if (impl_->writer.joinable()) return is_open();
  set_failure({});
  {
    std::lock_guard lock(impl_->report_mutex);
    impl_->note.clear();
  }
  const PortSettings settings = PortSettings::load(store_, section_);
  if (owner_ == nullptr) {
    set_failure(simple_error("#:comport_err_open", settings.port_number, "no owner"));
    return false;
  }

  platform::DeviceError error;
  impl_->device = impl_->opener.open(settings.port_number, error);
  if (!impl_->device) {
    set_failure(port_error(error));
    return false;
  }
  impl_->device_name = settings.port_number;
  ++openings_;
  impl_->device->purge();
  if (!configure_device(settings)) {
    impl_->device.reset();
    return false;
  }

  {
    std::lock_guard lock(impl_->ring_mutex);
    impl_->head = impl_->tail = 0;
    running_ = true;
  }
  {
    std::lock_guard lock(impl_->start_mutex);
    impl_->started = false;
  }
  try {
    impl_->writer = std::thread(&SerialPort::writer_main, this);
  } catch (const std::system_error& e) {
    running_ = false;
    impl_->device.reset();
    set_failure(simple_error("#:comport_err_thread", settings.port_number, e.what()));
    return false;
  }

  impl_->device->set_dtr(true);
  {
    std::unique_lock lock(impl_->start_mutex);
    impl_->start_cv.wait(lock, [&] { return impl_->started; });
  }
  if (!running_) {  // the writer could not start the reader
    impl_->writer.join();
    impl_->device->set_dtr(false);
    impl_->device.reset();
    set_failure(simple_error("#:comport_err_thread", settings.port_number));
    return false;
  }
  return true;
}

const std::string& SerialPort::device_name() const { return impl_->device_name; }

void SerialPort::close() {
  if (!impl_->writer.joinable()) return;
  {
    // Cleared under the ring lock, so that a writer about to wait for data
    // cannot miss the wake-up.
    std::lock_guard lock(impl_->ring_mutex);
    running_ = false;
  }
  impl_->ring_cv.notify_all();
  impl_->device->interrupt();  // ends the reader's wait and a write in progress
  if (impl_->reader.joinable()) impl_->reader.join();
  impl_->writer.join();
  impl_->device->set_dtr(false);
  impl_->device->purge();
  impl_->device.reset();
}

bool SerialPort::enqueue(const std::uint8_t* bytes, std::size_t count) {
  {
    std::lock_guard lock(impl_->ring_mutex);
    if (!running_) return false;
    const std::size_t head = impl_->head, tail = impl_->tail;
    const std::size_t free = head < tail ? tail - head - 1 : kRingSize - (head - tail) - 1;
    if (free < count) return false;
    const std::size_t first = std::min(count, kRingSize - head);
    if (first > 0) std::memcpy(impl_->ring.data() + head, bytes, first);
    if (count > first) std::memcpy(impl_->ring.data(), bytes + first, count - first);
    impl_->head = (head + count) % kRingSize;
  }
  // All waiters: the writer, and a reader resting after a hang-up.
  impl_->ring_cv.notify_all();
  return true;
}

std::size_t SerialPort::queued() const {
  std::lock_guard lock(impl_->ring_mutex);
  return (impl_->head + kRingSize - impl_->tail) % kRingSize;
}

bool SerialPort::apply_settings() {
  if (!is_open()) {
    set_failure(simple_error("#:comport_err_config", section_, "port not open"));
    return false;
  }
  set_failure({});
  return configure_device(PortSettings::load(store_, section_));
}

bool SerialPort::configure_device(const PortSettings& settings) {
  owner_->on_port_settings(*this, settings.baud());
  platform::DeviceError error;
  const bool ok = impl_->device->configure(settings.config(), error);
  {
    std::lock_guard lock(impl_->report_mutex);
    impl_->note = impl_->device->notes();
  }
  if (!ok) {
    error.device = impl_->device_name;
    set_failure(port_error(error));
  }
  return ok;
}

void SerialPort::set_pacing(int delay_ms, std::size_t chunk_limit) {
  impl_->pace_delay_ms = std::max(delay_ms, 0);
  // A limit of 0 would never send anything: it means no limit.
  impl_->chunk_limit = chunk_limit == 0 ? std::numeric_limits<std::size_t>::max() : chunk_limit;
}

std::string SerialPort::last_error() const {
  const PortError f = last_failure();
  std::string text = f.key;
  for (const std::string& a : f.args) text += " " + a;
  return text;
}

PortError SerialPort::last_failure() const {
  std::lock_guard lock(impl_->report_mutex);
  return impl_->failure;
}

std::string SerialPort::last_note() const {
  std::lock_guard lock(impl_->report_mutex);
  return impl_->note;
}

void SerialPort::set_failure(PortError failure) {
  std::lock_guard lock(impl_->report_mutex);
  impl_->failure = std::move(failure);
}

void SerialPort::writer_main() {
  bool reader_started = true;
  try {
    impl_->reader = std::thread(&SerialPort::reader_main, this);
  } catch (const std::system_error&) {
    reader_started = false;
    std::lock_guard lock(impl_->ring_mutex);
    running_ = false;
  }
  {
    std::lock_guard lock(impl_->start_mutex);
    impl_->started = true;
  }
  impl_->start_cv.notify_all();
  if (!reader_started) return;

  std::unique_lock lock(impl_->ring_mutex);
  for (;;) {
    impl_->ring_cv.wait(lock, [&] { return !running_ || impl_->head != impl_->tail; });
    if (!running_) break;
    const std::size_t tail = impl_->tail;
    // Up to the ring's end at most: a run that wraps goes out in two writes.
    std::size_t run = impl_->head > tail ? impl_->head - tail : kRingSize - tail;
    if (const int delay = impl_->pace_delay_ms.load(); delay > 0) {
      // The pause before each paced write; close() cuts it short.
      if (impl_->ring_cv.wait_for(lock, std::chrono::milliseconds(delay),
                                  [&] { return !running_.load(); })) {
        break;
      }
      run = std::min(run, impl_->chunk_limit.load());
    }
    lock.unlock();
    // A failed or timed-out write loses the rest of its run; the line goes
    // on with the next bytes.
    if (impl_->device->write(impl_->ring.data() + tail, run) < 0) impl_->device->clear_error();
    lock.lock();
    impl_->tail = (tail + run) % kRingSize;
  }
}

void SerialPort::reader_main() {
  std::array<std::uint8_t, kReadChunk> buffer;
  while (running_) {
    const auto wait = impl_->device->wait_readable();
    if (wait == platform::SerialDevice::Wait::kInterrupted) break;
    if (wait == platform::SerialDevice::Wait::kHangup) {
      // The line is gone (server or pty closed) and will not come back:
      // say so, then rest until the port is closed instead of spinning on it.
      owner_->on_line_lost(*this);
      std::unique_lock lock(impl_->ring_mutex);
      impl_->ring_cv.wait(lock, [&] { return !running_.load(); });
      break;
    }
    for (;;) {
      const long n = impl_->device->read(buffer.data(), buffer.size());
      if (n < 0) {
        impl_->device->clear_error();
        break;
      }
      if (n == 0) break;
      owner_->on_received(*this, buffer.data(), static_cast<std::size_t>(n));
    }
  }
}

}  // namespace orvel::link
