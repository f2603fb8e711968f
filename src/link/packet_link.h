#pragma once

// PacketLink: the one object between the console and the ZEX's serial line.
// It owns the main port (the ZEX) and the sub port (a second device sharing
// the line), frames what the console sends, decodes what the ZEX sends on the
// main port's reader thread, and passes everything that is not one of the
// console's frames through to the other port unchanged.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/frame_codec.h"
#include "link/packet_sender.h"
#include "link/serial_port.h"
#include "platform/poster.h"
#include "platform/settings_store.h"
#include "platform/timer_service.h"
#include "platform/user_notifier.h"

namespace orvel::link {

// Receives the payloads the ZEX sends, on the user-interface thread, in the
// order the frames arrived.
class LinkReceiver {
 public:
  virtual ~LinkReceiver() = default;
  // A type-16 frame: one or more protocol messages.
  virtual void on_link_packet(std::vector<std::uint8_t> payload) = 0;
  // A type-15 frame: the answer to an echo request of ours.
  virtual void on_echo_reply(std::vector<std::uint8_t> payload) = 0;
  // The line of port `port` (kMainPort, kSubPort) on `device` went away;
  // the link has closed that port already.
  virtual void on_line_lost(int /*port*/, const std::string& /*device*/) {}
};

// Output pacing of the main port and the frame time-out, both from its baud
// rate: at 1000 characters per second and more (14400 baud and up) each write
// carries at most 3 bytes after a 2 ms pause; the time-out is the time of
// 1000 characters, at most one second.
struct LinkTiming {
  static constexpr std::size_t kUnlimited = static_cast<std::size_t>(-1);
  int pace_delay_ms = 0;
  std::size_t chunk_limit = kUnlimited;
  int frame_timeout_ms = 1000;
  friend bool operator==(const LinkTiming&, const LinkTiming&) = default;
};
LinkTiming link_timing_for_baud(int baud);

class PacketLink final : public SerialPortOwner, public PacketSender, private FrameDecoderEvents {
 public:
  static constexpr int kMainPort = 0;
  static constexpr int kSubPort = 1;
  // The trace label of the frame time-out.
  static constexpr int kFrameTimeoutTimer = 1;

  // Both ports are created closed, with the sections "COM(ZEX) port" and
  // "COM(Dev) port" of `store`. `poster`, `timers` and `notifier` must outlive
  // the link.
  PacketLink(platform::SettingsStore& store, platform::TimerService& timers,
             platform::UiPoster& poster, platform::UserNotifier& notifier);
  // Closes both ports first, so that no reader thread calls in any more.
  ~PacketLink() override;

  // User-interface thread. Payloads arriving while no receiver is set are
  // dropped.
  void set_receiver(LinkReceiver* receiver) { receiver_ = receiver; }

  // Start-up: decoder idle, pacing and frame time-out from the main port's
  // stored baud rate.
  void initialise();

  // The ports by index (kMainPort, kSubPort); an unknown index is a closed,
  // absent port.
  bool open(int index);
  void close(int index);
  bool is_open(int index) const;
  SerialPort* port(int index);
  SerialPort& main_port() { return main_; }
  SerialPort& sub_port() { return sub_; }

  // What the main port's decoder has seen since the program started: whole
  // frames (of any type) and runs of bytes it rejected (a bad check, a cut
  // frame, noise). Any thread; for the soak run and the technician.
  struct LineCounts {
    std::uint64_t frames = 0;
    std::uint64_t rejected = 0;
  };
  LineCounts line_counts() const { return {frames_seen_.load(), rejected_runs_.load()}; }

  // Frames the bytes and queues the frame on the main port in one piece.
  // False when the frame cannot be built (type above 0x7FFF, more than 63
  // bytes), the main port is closed or its ring is full. Any thread.
  bool send_frame(std::uint32_t type, const std::uint8_t* bytes, std::size_t count);
  bool send_packet(const std::uint8_t* bytes, std::size_t count) override;  // type 16
  bool send_echo_request(const std::uint8_t* bytes, std::size_t count);     // type 14
  bool send_echo_reply(const std::uint8_t* bytes, std::size_t count);       // type 15

  // SerialPortOwner: sub-port bytes go to the main port unchanged; main-port
  // bytes go through the decoder.
  void on_received(SerialPort& port, const std::uint8_t* bytes, std::size_t count) override;
  void on_port_settings(SerialPort& port, int baud) override;
  // The port is closed on the user-interface thread and the receiver told,
  // unless the port was closed or opened again in the meantime.
  void on_line_lost(SerialPort& port) override;

  int frame_timeout_ms() const { return frame_timeout_ms_.load(std::memory_order_relaxed); }
  const platform::Timer& frame_timer() const { return frame_timer_; }

 private:
  // FrameDecoderEvents, called with decoder_mutex_ held.
  void on_frame_started() override;
  void on_frame_ended() override;
  void on_frame(const DecodedFrame& frame) override;
  void on_rejected(const std::uint8_t* bytes, std::size_t count) override;

  // The frame time-out, on the user-interface thread.
  void frame_timed_out();

  void handle_echo_request(const std::vector<std::uint8_t>& payload);

  SerialPort main_;
  SerialPort sub_;
  platform::SettingsStore& store_;
  platform::UiPoster& poster_;
  platform::UserNotifier& notifier_;
  LinkReceiver* receiver_ = nullptr;  // user-interface thread only
  std::atomic<int> frame_timeout_ms_{1000};
  std::atomic<std::uint64_t> frames_seen_{0};
  std::atomic<std::uint64_t> rejected_runs_{0};

  // Re-entrant: the time-out handler checks its frame and then expires it
  // under the same lock.
  std::recursive_mutex decoder_mutex_;
  FrameDecoder decoder_;            // guarded by decoder_mutex_
  std::uint64_t frame_serial_ = 0;  // frames begun so far; guarded by decoder_mutex_
  // Armed on the reader thread, fires on the user-interface thread; each
  // arming carries its own expiry.
  platform::Timer frame_timer_;

  // Tasks posted to the user-interface thread hold a weak reference to this;
  // once the link is gone they do nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace orvel::link
