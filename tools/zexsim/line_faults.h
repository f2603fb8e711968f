#pragma once

// Faults on the ZEX's side of the line, applied to what the ZEX sends:
// noise bytes, noise hitting a share of the bytes sent, frames with a wrong
// check byte, frames cut halfway, dropped frames, and silence (nothing sent,
// nothing heard).

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "clock.h"
#include "digits.h"

namespace orvel::zexsim {

class LineFaults {
 public:
  using LogFn = std::function<void(const std::string&)>;

  explicit LineFaults(std::uint32_t seed) : rng_(seed) {}
  void set_log(LogFn log) { log_ = std::move(log); }

  // The bytes that leave for one frame the ZEX sends: the frame itself,
  // altered, cut or nothing.
  Bytes outgoing(Bytes frame, Millis now);

  // `count` random bytes for the line. They never hold the start mark, so
  // they do not cut into the frames that follow.
  Bytes noise(int count);

  // From now on each byte of a frame that leaves is replaced by a random
  // other byte with the chance `percent` / 100 (0: a clean line). Unlike
  // noise(), such a hit may make a start mark, or take one away.
  void noise_rate(double percent) {
    noise_rate_ = percent;
    noise_hits_ = 0;
  }
  void corrupt_next(int frames) { corrupt_ = frames; }
  void cut_next(int frames) { cut_ = frames; }
  // Drops every k-th frame from now on; 0 stops dropping.
  void drop_every(int k) {
    drop_every_ = k;
    sent_since_drop_ = 0;
  }
  // Silent until `until` (Millis), or for good with a negative value;
  // silence_off() ends it.
  void silence_until(Millis until) { silent_until_ = until; }
  void silence_forever() { silent_until_ = -2; }
  void silence_off() { silent_until_ = -1; }
  bool silent(Millis now) const {
    return silent_until_ == -2 || (silent_until_ >= 0 && now < silent_until_);
  }
  // When a timed silence ends; nullopt when none is running.
  std::optional<Millis> silence_end() const {
    return silent_until_ >= 0 ? std::optional<Millis>(silent_until_) : std::nullopt;
  }

  std::string describe(Millis now) const;

 private:
  void hit_by_noise(Bytes& bytes);
  void log(const std::string& text) {
    if (log_) log_("-- fault: " + text);
  }

  std::mt19937 rng_;
  LogFn log_;
  int corrupt_ = 0;
  int cut_ = 0;
  int drop_every_ = 0;
  int sent_since_drop_ = 0;
  Millis silent_until_ = -1;
  double noise_rate_ = 0;  // percent
  long noise_hits_ = 0;    // bytes hit since the rate was set
};

}  // namespace orvel::zexsim
