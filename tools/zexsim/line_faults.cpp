/*
 * Applies the configured faults to frames the ZEX sends, one frame at a time, and produces noise
 * bytes on request. outgoing() checks the faults in a fixed order: silence, drop, corrupt, cut,
 * then the noise rate. Only the first two and a corruption end the frame's handling. A cut frame
 * can still be hit by noise. The corrupt and cut counters are used up one frame at a time. rng_ is
 * shared by both kinds of noise, so one seed gives the same faults again. Each fault is reported
 * through log().
 */
#include "line_faults.h"

#include <cstdio>

#include "message_names.h"

namespace orvel::zexsim {

Bytes LineFaults::outgoing(Bytes frame, Millis now) {
  if (silent(now)) {
    log("silent: frame not sent");
    return {};
  }
  // With drop_every 3 the counter runs 1, 2, 3, so frames 3, 6, 9 and so on are dropped.
  if (drop_every_ > 0 && ++sent_since_drop_ >= drop_every_) {
    sent_since_drop_ = 0;
    log("frame dropped: " + hex(frame));
    return {};
  }
  // Only frames of at least six bytes are corrupted, and the frame returns at once, so it is
  // neither cut nor hit by noise.
  if (corrupt_ > 0 && frame.size() >= 6) {
    --corrupt_;
    frame[frame.size() - 2] ^= 0x5A;  // the check byte
    log("frame sent with a wrong check byte");
    return frame;
  }
  if (cut_ > 0 && frame.size() >= 2) {
    --cut_;
    // A 9-byte frame keeps its first 4 bytes, which leaves it without its check byte and end mark.
    frame.resize(frame.size() / 2);
    log("frame cut after " + std::to_string(frame.size()) + " bytes");
  }
  if (noise_rate_ > 0) hit_by_noise(frame);
  return frame;
}

void LineFaults::hit_by_noise(Bytes& bytes) {
  std::uniform_real_distribution<double> chance(0, 100);
  std::uniform_int_distribution<int> other(1, 255);
  int hits = 0;
  for (std::uint8_t& b : bytes) {
    // A draw in [0, 100) below the rate hits the byte: rate 100 hits every byte, rate 0 none.
    if (chance(rng_) >= noise_rate_) continue;
    b = static_cast<std::uint8_t>(b ^ other(rng_));  // never the byte it was
    ++hits;
  }
  if (hits == 0) return;
  noise_hits_ += hits;
  log(std::to_string(hits) + " byte" + (hits == 1 ? "" : "s") + " of a frame hit by noise (" +
      std::to_string(noise_hits_) + " so far)");
}

Bytes LineFaults::noise(int count) {
  Bytes out;
  std::uniform_int_distribution<int> byte(0, 255);
  while (static_cast<int>(out.size()) < count) {
    const auto b = static_cast<std::uint8_t>(byte(rng_));
    // Start-mark bytes are skipped and drawn again, so the result has exactly count bytes; count 0
    // or less gives none but is still logged.
    if (b != 0xBA) out.push_back(b);
  }
  log(std::to_string(count) + " noise bytes");
  return out;
}

std::string LineFaults::describe(Millis now) const {
  std::string out = "faults:";
  if (silent(now)) out += " silent";
  if (drop_every_ > 0) out += " drop every " + std::to_string(drop_every_);
  if (corrupt_ > 0) out += " corrupt next " + std::to_string(corrupt_);
  if (cut_ > 0) out += " cut next " + std::to_string(cut_);
  if (noise_rate_ > 0) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%g", noise_rate_);
    out += std::string(" noise ") + rate + "% (" + std::to_string(noise_hits_) + " bytes hit)";
  }
  if (out == "faults:") out += " none on the line";
  return out;
}

}  // namespace orvel::zexsim
