#include "link/packet_link.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "link/port_settings.h"

namespace orvel::link {

namespace {

constexpr int kPacedFromCps = 1000;  // characters per second
constexpr int kPaceDelayMs = 2;
constexpr std::size_t kPacedChunk = 3;
constexpr int kMaxFrameTimeoutMs = 1000;
constexpr int kFrameTimeoutChars = 1000;

// An echo payload read as text: up to its first NUL, if it has one.
std::string_view echo_text(const std::vector<std::uint8_t>& payload) {
  if (payload.empty()) return {};
  const auto* p = reinterpret_cast<const char*>(payload.data());
  return std::string_view(p, ::strnlen(p, payload.size()));
}

}  // namespace

LinkTiming link_timing_for_baud(int baud) {
  LinkTiming t;
  const int cps = baud / 10;
  if (cps >= kPacedFromCps) {
    t.pace_delay_ms = kPaceDelayMs;
    t.chunk_limit = kPacedChunk;
  }
  // A rate below 10 baud is no rate at all; keep the longest time-out.
  t.frame_timeout_ms =
      cps > 0 ? std::min(kMaxFrameTimeoutMs, kFrameTimeoutChars * 1000 / cps) : kMaxFrameTimeoutMs;
  return t;
}

PacketLink::PacketLink(platform::SettingsStore& store, platform::TimerService& timers,
                       platform::UiPoster& poster, platform::UserNotifier& notifier)
    : main_(this, kMainPortSection, store),
      sub_(this, kSubPortSection, store),
      store_(store),
      poster_(poster),
      notifier_(notifier),
      decoder_(*this),
      frame_timer_(timers, kFrameTimeoutTimer, nullptr) {}

PacketLink::~PacketLink() {
  sub_.close();
  main_.close();
}

void PacketLink::initialise() {
  {
    std::lock_guard lock(decoder_mutex_);
    decoder_.reset();
  }
  on_port_settings(main_, PortSettings::load(store_, kMainPortSection).baud());
}

bool PacketLink::open(int index) {
  SerialPort* p = port(index);
  if (!p) return false;
  if (index == kMainPort && !p->is_open()) {
    // A new line starts between frames. The part of a frame gathered before
    // the last line went away (lost or closed halfway through a frame)
    // would otherwise swallow the first frame of the new one: the answer to
    // the log-on that opened it.
    std::lock_guard lock(decoder_mutex_);
    decoder_.reset();
  }
  return p->open();
}

void PacketLink::close(int index) {
  if (SerialPort* p = port(index)) p->close();
}

bool PacketLink::is_open(int index) const {
  switch (index) {
    case kMainPort:
      return main_.is_open();
    case kSubPort:
      return sub_.is_open();
    default:
      return false;
  }
}

SerialPort* PacketLink::port(int index) {
  switch (index) {
    case kMainPort:
      return &main_;
    case kSubPort:
      return &sub_;
    default:
      return nullptr;
  }
}

bool PacketLink::send_frame(std::uint32_t type, const std::uint8_t* bytes, std::size_t count) {
  EncodedFrame f;
  if (!encode_frame(type, bytes, count, f)) return false;
  return main_.enqueue(f.data(), f.size);
}

bool PacketLink::send_packet(const std::uint8_t* bytes, std::size_t count) {
  return send_frame(frame::kTypePacket, bytes, count);
}

bool PacketLink::send_echo_request(const std::uint8_t* bytes, std::size_t count) {
  return send_frame(frame::kTypeEchoRequest, bytes, count);
}

bool PacketLink::send_echo_reply(const std::uint8_t* bytes, std::size_t count) {
  return send_frame(frame::kTypeEchoReply, bytes, count);
}

void PacketLink::on_received(SerialPort& port, const std::uint8_t* bytes, std::size_t count) {
  if (&port == &sub_) {
    // The other device talks to the ZEX; a full or closed main port loses
    // the bytes, as a write error on the line would.
    main_.enqueue(bytes, count);
    return;
  }
  if (&port != &main_) return;
  std::lock_guard lock(decoder_mutex_);
  decoder_.feed(bytes, count);
}

void PacketLink::on_port_settings(SerialPort& port, int baud) {
  if (&port != &main_) return;
  const LinkTiming t = link_timing_for_baud(baud);
  main_.set_pacing(t.pace_delay_ms, t.chunk_limit);
  frame_timeout_ms_.store(t.frame_timeout_ms, std::memory_order_relaxed);
}

// The frame timer is armed on the reader thread and fires on the
// user-interface thread, so an expiry can arrive after the reader has already
// ended its frame (and perhaps begun the next) but before that kill or
// restart has reached the timer. Each arming therefore carries the number of
// its frame, and an expiry acts only on that frame. A refused timer is not
// run at once: its reject would feed the start mark back and arm it again.
void PacketLink::on_line_lost(SerialPort& port) {
  const int index = &port == &main_ ? kMainPort : kSubPort;
  const std::uint64_t opening = port.openings();
  poster_.post([this, alive = std::weak_ptr<int>(alive_), index, opening] {
    if (!alive.lock()) return;
    SerialPort* p = this->port(index);
    if (!p || !p->is_open() || p->openings() != opening) return;
    const std::string device = p->device_name();
    close(index);
    if (receiver_) receiver_->on_line_lost(index, device);
  });
}

void PacketLink::on_frame_started() {
  const std::uint64_t serial = ++frame_serial_;
  frame_timer_.start(frame_timeout_ms(), [this, serial] {
    std::lock_guard lock(decoder_mutex_);
    if (serial == frame_serial_ && decoder_.in_frame()) frame_timed_out();
  });
}

void PacketLink::on_frame_ended() { frame_timer_.stop(); }

void PacketLink::frame_timed_out() {
  std::lock_guard lock(decoder_mutex_);
  frame_timer_.stop();
  decoder_.expire();  // gathered bytes to the sub port
}

void PacketLink::on_frame(const DecodedFrame& frame) {
  frames_seen_.fetch_add(1, std::memory_order_relaxed);
  if (frame.type != frame::kTypePacket && frame.type != frame::kTypeEchoRequest &&
      frame.type != frame::kTypeEchoReply) {
    return;  // a well-formed frame of a type the console does not use
  }
  const std::uint16_t type = frame.type;
  poster_.post([this, alive = std::weak_ptr<int>(alive_), type,
                payload = std::vector<std::uint8_t>(frame.payload,
                                                    frame.payload + frame.payload_size)]() mutable {
    if (alive.expired()) return;
    switch (type) {
      case frame::kTypePacket:
        if (receiver_) receiver_->on_link_packet(std::move(payload));
        break;
      case frame::kTypeEchoReply:
        if (receiver_) receiver_->on_echo_reply(std::move(payload));
        break;
      case frame::kTypeEchoRequest:
        handle_echo_request(payload);
        break;
    }
  });
}

void PacketLink::on_rejected(const std::uint8_t* bytes, std::size_t count) {
  rejected_runs_.fetch_add(1, std::memory_order_relaxed);
  // Not the console's: the device on the sub port gets it (lost when that
  // port is closed).
  sub_.enqueue(bytes, count);
}

void PacketLink::handle_echo_request(const std::vector<std::uint8_t>& payload) {
  send_echo_reply(payload.data(), payload.size());
  const std::string_view text = echo_text(payload);
  if (text == "beep") {
    notifier_.beep();
  } else if (text == "popup") {
    notifier_.bring_to_front();
  }
}

}  // namespace orvel::link
