#pragma once

// The console's side of the line, written for the tests from the message
// layouts and independent of the simulator's own code: framing, splitting the
// ZEX's payloads into messages, and the keyset display as the keyset decodes it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zexsim_test {

using Bytes = std::vector<std::uint8_t>;

// A type-16 (or other) frame around a payload.
Bytes frame(const Bytes& payload, std::uint16_t type = 16);

// Pulls complete frames out of a byte stream; what is not a frame is kept
// as garbage.
class FrameReader {
 public:
  struct Frame {
    std::uint16_t type = 0;
    Bytes payload;
    bool check_ok = true;
  };
  void feed(const Bytes& bytes);
  std::optional<Frame> next();
  const Bytes& garbage() const { return garbage_; }
  // Bytes of a frame begun but not finished.
  std::size_t pending() const { return buffer_.size(); }

 private:
  Bytes buffer_;
  Bytes garbage_;
  std::vector<Frame> frames_;
};

// One message of the ZEX: its code (16 bits, or the header byte 0x82..0x86)
// and all its bytes.
struct Msg {
  std::uint16_t code = 0;
  Bytes bytes;
};

// Splits a payload by the layouts' lengths; an unknown code or a message
// running past the end makes `ok` false.
std::vector<Msg> split(const Bytes& payload, bool* ok);

// The length of a message from its layout, nullopt for an unknown code.
std::optional<std::size_t> layout_length(const Bytes& payload, std::size_t offset);

// The keyset display, decoding display bytes the way the keyset does.
class KeysetDisplay {
 public:
  void feed(std::uint8_t b);
  // Feeds the two bytes of every display command (0x82 0x4F a b) in `msgs`,
  // and applies display control (0x82 0x42).
  void apply(const std::vector<Msg>& msgs);
  std::string field(int i) const { return fields_[i]; }  // 0 top, 1 bottom left, 2 bottom right
  bool clock_running() const { return clock_running_; }
  std::string station_number() const { return station_number_; }

 private:
  void show(const std::string& text, int line);
  void clock_show();
  static std::string digits(std::uint8_t b);

  bool text_mode_ = true;
  bool seq_ = false;
  std::uint8_t seq_code_ = 0;
  int params_left_ = 0;
  int param_index_ = 0;
  std::string current_;
  int line_ = 0;
  int saved_line_ = 0;
  bool saved_mark_ = false;
  std::string station_number_ = "0001";
  std::string day_ = "01", month_ = "01", year_ = "01";
  std::string hour_ = "01", minute_ = "01", mark1_, mark2_;
  int clock_h_ = 0, clock_m_ = 0, clock_s_ = 0;
  bool clock_running_ = false;
  std::string fields_[3];
};

// A lamp of the keyset: colour (true green) and blink pattern.
struct Lamp {
  bool green = false;
  int pattern = 0;
  bool set = false;
};
// Applies lamp commands (0x82 with 0x00..0x3F and 0x4E) to lamps 1..128.
void apply_lamps(const std::vector<Msg>& msgs, std::vector<Lamp>* lamps);

}  // namespace zexsim_test
