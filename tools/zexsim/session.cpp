/*
 * Connects a frame decoder, a Zex and a set of line faults into one session with no I/O of its
 * own. `receive` passes line bytes to the decoder and handles each decoded item. Protocol packets
 * go to the Zex, and echo frames are answered at the frame layer. `tick` ends a silence fault once
 * its time has come, expires half-received frames and advances the Zex. Packets the Zex queues are
 * framed, counted and passed through the faults into `output_`, which `take_output` hands over and
 * empties.
 */
#include "session.h"

#include "message_names.h"

namespace orvel::zexsim {

// The fault generator's seed is derived from the same seed, so one seed reproduces both the Zex's
// and the faults' behaviour.
Session::Session(SystemConfig config, const Clock& clock, std::uint32_t seed, Millis frame_timeout,
                 LogFn log)
    : clock_(clock),
      log_(std::move(log)),
      zex_(std::move(config), clock, seed),
      faults_(seed ^ 0x5EED),
      decoder_(frame_timeout) {
  // Zex and fault messages go to the same log as the session's own lines, so they interleave in
  // time order.
  zex_.set_log(log_);
  faults_.set_log(log_);
}

void Session::receive(std::span<const std::uint8_t> bytes) {
  // Each request frame gets answer frames of its own.
  for (const auto& item : decoder_.feed(bytes, clock_.now())) {
    // The flush inside the loop sends one frame's answers before the next frame is handled, so
    // answers stay in request order.
    handle(item);
    flush();
  }
}

void Session::tick() {
  // The silence fault is ended here in `tick`; `next_deadline` includes its end time, so the
  // caller wakes up for it.
  const auto silence_end = faults_.silence_end();
  if (silence_end && *silence_end <= clock_.now()) {
    faults_.silence_off();
    log("-- fault: silence over");
  }
  // `expire` yields the frames that stopped halfway past the frame timeout. The single flush below
  // covers both these items and what `zex_.tick` queues.
  for (const auto& item : decoder_.expire(clock_.now())) handle(item);
  zex_.tick();
  flush();
}

std::optional<Millis> Session::next_deadline() const {
  // Returns the earliest of the Zex, decoder and silence deadlines, or nullopt when none of them
  // has one.
  std::optional<Millis> best = zex_.next_deadline();
  const auto consider = [&](std::optional<Millis> t) {
    if (t && (!best || *t < *best)) best = t;
  };
  consider(decoder_.deadline());
  consider(faults_.silence_end());
  return best;
}

void Session::handle(const FrameDecoder::Item& item) {
  const bool silent = faults_.silent(clock_.now());
  // Bytes that were not a frame are logged even during silence, because this test comes before the
  // silent branch.
  if (!item.is_frame) {
    log("rx not a frame: " + hex(item.garbage));
    return;
  }
  const Frame& f = item.frame;
  if (silent) {
    // The line is dead: what arrives is shown, and nothing happens.
    for (const auto& m : split_requests(f.payload).messages)
      log("rx " + request_name(m) + "  " + hex(m) + "  (silent: ignored)");
    if (f.type != kFramePacket)
      log("rx frame type " + std::to_string(f.type) + " (silent: ignored)");
    return;
  }
  switch (f.type) {
    case kFramePacket:
      zex_.on_packet(f.payload);
      return;
    case kFrameEchoRequest:
      log("rx echo request \"" + std::string(f.payload.begin(), f.payload.end()) + "\"");
      log("tx echo reply");
      send_frame(kFrameEchoReply, f.payload);
      return;
    case kFrameEchoReply:
      log("rx echo reply \"" + std::string(f.payload.begin(), f.payload.end()) + "\"");
      return;
    default:
      log("rx frame of type " + std::to_string(f.type) + " dropped: " + hex(f.payload));
      return;
  }
}

void Session::flush() {
  for (const auto& payload : zex_.take_packets()) send_frame(kFramePacket, payload);
}

void Session::send_frame(std::uint16_t type, const Bytes& payload) {
  ++frames_sent_;
  const Bytes frame = encode_frame(type, payload);
  bytes_sent_ += frame.size();
  const Bytes out = faults_.outgoing(frame, clock_.now());
  output_.insert(output_.end(), out.begin(), out.end());
}

void Session::send_bytes(const Bytes& bytes) {
  output_.insert(output_.end(), bytes.begin(), bytes.end());
}

// Flushes first, so packets the Zex queued since the last `receive` or `tick` (for example through
// `zex()`) are included.
Bytes Session::take_output() {
  flush();
  Bytes out;
  out.swap(output_);
  return out;
}

}  // namespace orvel::zexsim
