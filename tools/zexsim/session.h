#pragma once

// One ZEX on one line, without I/O: bytes from the line go in, bytes for the
// line come out. Frames are decoded and answered (echo requests by the frame
// layer, protocol packets by the Zex), faults are applied on the way out.

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "clock.h"
#include "frame.h"
#include "line_faults.h"
#include "system_config.h"
#include "zex.h"

namespace orvel::zexsim {

class Session {
 public:
  using LogFn = std::function<void(const std::string&)>;

  // `frame_timeout` gives up a frame from the console that stops halfway.
  Session(SystemConfig config, const Clock& clock, std::uint32_t seed, Millis frame_timeout,
          LogFn log);

  void receive(std::span<const std::uint8_t> bytes);
  void tick();
  std::optional<Millis> next_deadline() const;
  // Bytes for the line, in order.
  Bytes take_output();

  // Puts raw bytes on the line (noise, a hand-made frame).
  void send_bytes(const Bytes& bytes);
  // Sends a frame of the given type, through the faults.
  void send_frame(std::uint16_t type, const Bytes& payload);
  // Frames sent so far (before the faults touch them).
  std::uint64_t frames_sent() const { return frames_sent_; }
  std::uint64_t bytes_sent() const { return bytes_sent_; }

  Zex& zex() { return zex_; }
  const Zex& zex() const { return zex_; }
  LineFaults& faults() { return faults_; }
  Millis now() const { return clock_.now(); }

 private:
  void handle(const FrameDecoder::Item& item);
  void flush();
  void log(const std::string& line) {
    if (log_) log_(line);
  }

  const Clock& clock_;
  LogFn log_;
  Zex zex_;
  LineFaults faults_;
  FrameDecoder decoder_;
  Bytes output_;
  std::uint64_t frames_sent_ = 0;
  std::uint64_t bytes_sent_ = 0;  // of those frames, as encoded
};

}  // namespace orvel::zexsim
