/*
 * Gives the tests their own console end of the line. frame() wraps a payload between start and end
 * marks, adding a type, a coded length and a check byte; FrameReader undoes that over a byte
 * stream, queuing frames and keeping bytes that are not frames as garbage. split() cuts a frame's
 * payload into messages using the sizes layout_length() gives for each code. KeysetDisplay runs
 * the display bytes of 0x82 0x4F messages through a byte-at-a-time state machine into three text
 * fields, and apply_lamps() updates a lamp table that keeps its state across calls.
 */
#include "console_side.h"

#include <algorithm>
#include <cstdio>

namespace zexsim_test {

Bytes frame(const Bytes& payload, std::uint16_t type) {
  Bytes f{0xBA, 0xEC};
  // Types below 0x7F take one byte with bit 7 set, so 16 becomes 0x90; other types take two
  // big-endian bytes, and the reader tells the two forms apart by bit 7 of the first byte.
  if (type < 0x7F) {
    f.push_back(static_cast<std::uint8_t>(type | 0x80));
  } else {
    f.push_back(static_cast<std::uint8_t>(type >> 8));
    f.push_back(static_cast<std::uint8_t>(type));
  }
  const auto l = static_cast<std::uint8_t>(payload.size());
  // Bits 0..5 hold the length; bit 7 is set when bit 5 is clear, and bit 6 when bit 0 is clear. So
  // 0 gives 0xC0, 2 gives 0xC2 and 32 gives 0x60.
  f.push_back(static_cast<std::uint8_t>(l | ((l & 0x20) ? 0 : 0x80) | ((l & 1) ? 0 : 0x40)));
  f.insert(f.end(), payload.begin(), payload.end());
  // Seeding with 0xFF makes the XOR of type, length, payload and check come to 0xFF; for the empty
  // type-16 frame the check is 0xFF^0x90^0xC0 = 0xAF.
  std::uint8_t x = 0xFF;
  for (std::size_t i = 2; i < f.size(); ++i) x ^= f[i];
  f.push_back(x);
  f.push_back(0xBC);
  return f;
}

// A frame may arrive split over any number of calls: the unfinished part stays in buffer_, as
// pending() reports, and every complete frame is queued.
void FrameReader::feed(const Bytes& bytes) {
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  while (!buffer_.empty()) {
    // Skip to a start mark pair.
    std::size_t start = 0;
    // A 0xBA that is the last byte counts as a possible start, so a start mark split between two
    // feeds is kept.
    while (start < buffer_.size() &&
           !(buffer_[start] == 0xBA && (start + 1 == buffer_.size() || buffer_[start + 1] == 0xEC)))
      ++start;
    garbage_.insert(garbage_.end(), buffer_.begin(), buffer_.begin() + static_cast<long>(start));
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(start));
    if (buffer_.size() < 4) return;
    std::size_t pos = 2;
    std::uint16_t type = 0;
    if (buffer_[pos] & 0x80) {
      type = buffer_[pos] & 0x7F;
      pos += 1;
    } else {
      if (buffer_.size() < 5) return;
      type = static_cast<std::uint16_t>((buffer_[pos] << 8) | buffer_[pos + 1]);
      pos += 2;
    }
    const std::uint8_t lb = buffer_[pos];
    // Bits 7 and 5, and bits 6 and 0, must differ, as frame() writes them. On a bad length only
    // the 0xBA is dropped and the scan restarts, so a real frame starting inside the rejected
    // bytes is still found.
    const bool valid_length = (((lb >> 7) ^ (lb >> 5)) & 1) && (((lb >> 6) ^ lb) & 1);
    if (!valid_length) {
      garbage_.push_back(buffer_[0]);
      buffer_.erase(buffer_.begin());
      continue;
    }
    const std::size_t length = lb & 0x3F;
    // The total is header, length byte, payload, check and end mark: a one-byte type with a 2-byte
    // payload gives 3 + 1 + 2 + 2 = 8.
    const std::size_t total = pos + 1 + length + 2;
    if (buffer_.size() < total) return;
    Frame f;
    f.type = type;
    f.payload.assign(buffer_.begin() + static_cast<long>(pos + 1),
                     buffer_.begin() + static_cast<long>(pos + 1 + length));
    std::uint8_t x = 0;
    for (std::size_t i = 2; i < total - 1; ++i) x ^= buffer_[i];
    // A frame that fails the check or the end mark is still queued and consumed, with check_ok
    // false, rather than kept as garbage.
    f.check_ok = x == 0xFF && buffer_[total - 1] == 0xBC;
    frames_.push_back(std::move(f));
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(total));
  }
}

std::optional<FrameReader::Frame> FrameReader::next() {
  if (frames_.empty()) return std::nullopt;
  Frame f = std::move(frames_.front());
  frames_.erase(frames_.begin());
  return f;
}

// Needs o < p.size(). Returns nullopt for an unknown code, or when too few bytes remain to read
// the code or its count byte; whether the whole message fits is left to split().
std::optional<std::size_t> layout_length(const Bytes& p, std::size_t o) {
  const std::size_t rest = p.size() - o;
  const std::uint8_t h = p[o];
  // Layouts with a count in the third byte are count + 3 long, but never shorter than their fixed
  // minimum: counted(7) gives 13 for count 10 and 7 for count 2.
  const auto counted = [&](std::size_t minimum) -> std::optional<std::size_t> {
    if (rest < 3) return std::nullopt;
    return std::max<std::size_t>(minimum, std::size_t{p[o + 2]} + 3);
  };
  // Header bytes 0x82..0x86 are one-byte codes; 0x83, 0x84 and 0x86 carry a count in their second
  // byte. Any other first byte forms a 16-bit code with the byte after it.
  switch (h) {
    case 0x82:
      return 4;
    case 0x83:
    case 0x84:
    case 0x86:
      if (rest < 2) return std::nullopt;
      return std::size_t{p[o + 1]} + 2;
    case 0x85:
      return 3;
    default:
      break;
  }
  if (rest < 2) return std::nullopt;
  switch ((h << 8) | p[o + 1]) {
    case 0x0001:
    case 0x0003:
    case 0x0004:
    case 0x0006:
    case 0x0007:
    case 0x0009:
      return 2;
    case 0x0002:
      return 3;
    case 0x0008:
    case 0x000C:
      return 6;
    case 0x0101:
    case 0x0102:
      return 4;
    case 0x0104:
      return 8;
    case 0x0105:
    case 0x010A:
    case 0x010B:
      return 3;
    case 0x0107:
      return 8;
    case 0x0108:
      return counted(3);
    case 0x0109:
      return counted(5);
    case 0x010C:
      return 6;
    case 0x010D:
      return 9;
    case 0x0601:
    case 0x0602:
    case 0x0603:
    case 0x0604:
    case 0x0605:
      return 2;
    case 0x0A01:
      return 4;
    case 0x0A02:
      return counted(7);
    case 0x0801:
    case 0x0802:
    case 0x0804:
      return 3;
    case 0x0803:
      return counted(5);
    case 0x0301:
      return 5;
    case 0x0302:
      return 4;
    case 0x0303:
      return 5;
    case 0x0304:
      return counted(4);
    case 0x0305:
      return counted(6);
    case 0x0308:
      return 7;
    case 0x0309:
      return counted(7);
    case 0x0401:
      return 5;
    case 0x0402:
      return 4;
    case 0x0403:
      return counted(4);
    case 0x0404:
      return counted(4);
    case 0x0405:
      return 4;
    case 0x0901:
      return 6;
    case 0x0902:
      return 3;
    case 0x0903:
      return 6;
    case 0x0904:
      return 4;
    default:
      return std::nullopt;
  }
}

// On an unknown code, or a message running past the end, *ok becomes false and the messages before
// it are still returned; an empty payload gives no messages and leaves *ok true.
std::vector<Msg> split(const Bytes& payload, bool* ok) {
  std::vector<Msg> out;
  *ok = true;
  std::size_t o = 0;
  while (o < payload.size()) {
    const auto length = layout_length(payload, o);
    if (!length || o + *length > payload.size()) {
      *ok = false;
      break;
    }
    Msg m;
    m.code = payload[o] >= 0x80 ? payload[o]
                                : static_cast<std::uint16_t>((payload[o] << 8) | payload[o + 1]);
    m.bytes.assign(payload.begin() + static_cast<long>(o),
                   payload.begin() + static_cast<long>(o + *length));
    out.push_back(std::move(m));
    o += *length;
  }
  return out;
}

// --- keyset display ---------------------------------------------------------

std::string KeysetDisplay::digits(std::uint8_t b) {
  // Each nibble picks a character from this table, high nibble first, so 0x12 gives "12".
  static const char kChars[] = "01234567890*# ?.";
  return std::string{kChars[b >> 4], kChars[b & 0x0F]};
}

void KeysetDisplay::show(const std::string& text, int line) {
  const auto part = [&](std::size_t from, std::size_t n) {
    return from < text.size() ? text.substr(from, n) : std::string();
  };
  switch (line) {
    case 1:
      fields_[0] = part(0, 12);
      if (text.size() > 12) fields_[1] = part(12, 12);
      if (text.size() >= 25) fields_[2] = part(24, 12);
      break;
    case 2:
      fields_[0] = text;
      break;
    case 3:
      fields_[1] = part(0, 12);
      if (text.size() >= 13) fields_[2] = part(12, 12);
      break;
    case 4:
      fields_[2] = text;
      break;
    default:
      break;
  }
}

void KeysetDisplay::clock_show() {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%02d:%02d:%02d",
                saved_line_ == 4   ? "   "
                : saved_line_ == 3 ? " "
                                   : "",
                clock_h_, clock_m_, std::min(clock_s_, 59));
  const std::string text = buf;
  if (saved_line_ <= 2) fields_[0] = text;
  if (saved_line_ == 3) fields_[1] = text;
  if (saved_line_ == 4) fields_[2] = text;
}

// The order of the checks matters: 0xFF ends any sequence, even the open-ended 0xC4, and text mode
// is tested before sequence parameters.
void KeysetDisplay::feed(std::uint8_t b) {
  if (b >= 0x80 && b <= 0x87 && text_mode_) {
    current_ += std::string(2 + (b - 0x80), ' ');
    show(current_, line_);
    return;
  }
  if (b >= 0x80 && b <= 0xBF && !seq_) return;
  if (b >= 0xC0 && b <= 0xC7 && !seq_) {
    seq_ = true;
    seq_code_ = b;
    param_index_ = 0;
    // 0xC4 gets 1000 parameters so its digits run on until 0xFF; 0xC0, 0xC5 and 0xC6 take two.
    params_left_ = b == 0xC1                  ? 3
                   : b == 0xC2                ? 4
                   : (b == 0xC3 || b == 0xC7) ? 1
                   : b == 0xC4                ? 1000
                                              : 2;
    if (b != 0xC6) current_.clear();
    text_mode_ = false;
    return;
  }
  if (b == 0xFF) {
    text_mode_ = true;
    seq_ = false;
    current_.clear();
    return;
  }
  if (text_mode_) {
    if (b >= 0x20 && b <= 0x7F) {
      current_ += static_cast<char>(b);
      show(current_, line_);
    }
    return;
  }
  if (seq_) {
    // The sequence ends once params_left_ reaches 0 below, so a code with no case here, such as
    // 0xC0, still consumes its parameters.
    const int i = param_index_++;
    --params_left_;
    switch (seq_code_) {
      case 0xC1:
        (i == 0 ? day_ : i == 1 ? month_ : year_) = digits(b);
        break;
      case 0xC2:
        if (i == 0) hour_ = digits(b);
        if (i == 1) minute_ = digits(b);
        if (i == 2) mark1_ = std::string(1, static_cast<char>(b));
        if (i == 3) mark2_ = std::string(1, static_cast<char>(b));
        break;
      case 0xC3:
        minute_ = digits(b);
        break;
      case 0xC4:
        current_ += digits(b);
        show(current_, line_);
        break;
      case 0xC5:
        if (i == 0) current_ = digits(b);
        if (i == 1) {
          current_ += digits(b);
          station_number_ = current_;
        }
        break;
      case 0xC6: {
        const std::string d = digits(b);
        // Reads a digit pair as a number, with a leading blank read as 0, so 0x45 gives 45. The
        // first parameter sets minutes and starts the clock; the second sets hours, zeroes seconds
        // and draws the clock.
        const int v = std::stoi(std::string(1, d[0] == ' ' ? '0' : d[0])) * 10 + (d[1] - '0');
        if (i == 0) {
          clock_running_ = true;
          clock_m_ = v;
        } else {
          clock_h_ = v;
          clock_s_ = 0;
          text_mode_ = true;
          clock_show();
        }
        break;
      }
      case 0xC7: {
        std::string* field = nullptr;
        int col = b;
        if (b <= 23) {
          line_ = 2;
          field = &fields_[0];
        } else if (b <= 35) {
          line_ = 3;
          field = &fields_[1];
          col -= 24;
        } else if (b <= 47) {
          line_ = 4;
          field = &fields_[2];
          col -= 36;
        }
        if (field) {
          std::string prefix = field->substr(0, static_cast<std::size_t>(col));
          current_ = prefix;
          prefix.resize(static_cast<std::size_t>(col), ' ');
          show(prefix, line_);
          text_mode_ = true;
        }
        break;
      }
      default:
        break;
    }
    if (params_left_ <= 0) seq_ = false;
    return;
  }
  // Commands outside text mode.
  static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const auto month_name = [&]() -> std::string {
    const int m = std::atoi(month_.c_str());
    return m >= 1 && m <= 12 ? kMonths[m - 1] : "";
  };
  switch (b) {
    case 0xC8:
      line_ = 2;
      show("    STATION " + station_number_ + "  ( )", 2);
      break;
    case 0xC9:
      line_ = 3;
      show(" " + month_name() + " " + day_ + " " + year_, 3);
      break;
    case 0xCA:
      line_ = 3;
      show(" " + day_ + " " + month_name() + " " + year_, 3);
      break;
    case 0xCB:
      line_ = 4;
      show(std::string(mark2_ == "m" ? "   " : "      ") + hour_ + ":" + minute_ + " " + mark1_ +
               mark2_,
           4);
      break;
    case 0xCC:
      // Returns before the check below, so the mark survives its own command and current_ is kept.
      saved_line_ = line_;
      saved_mark_ = true;
      return;
    case 0xCD:
      line_ = 2;
      show(std::string(24, ' '), 2);
      text_mode_ = true;
      break;
    case 0xCF:
      line_ = 3;
      show(std::string(12, ' '), 3);
      text_mode_ = true;
      break;
    case 0xD0:
      line_ = 4;
      show(std::string(12, ' '), 4);
      text_mode_ = true;
      break;
    case 0xD1:
      line_ = 1;
      show(std::string(48, ' '), 1);
      text_mode_ = true;
      break;
    default:
      break;
  }
  // A later command that draws on the saved clock line stops the clock.
  if (saved_mark_ && saved_line_ == line_) {
    clock_running_ = false;
    saved_mark_ = false;
  }
  current_.clear();
}

// Expects msgs from split(), which makes every 0x82 message 4 bytes long. Display control stops
// the clock when bits 0 and 2 of its third byte are both clear.
void KeysetDisplay::apply(const std::vector<Msg>& msgs) {
  for (const auto& m : msgs) {
    if (m.code != 0x82) continue;
    if (m.bytes[1] == 0x4F) {
      feed(m.bytes[2]);
      feed(m.bytes[3]);
    } else if (m.bytes[1] == 0x42 && (m.bytes[2] & 0x05) == 0) {
      clock_running_ = false;
    }
  }
}

void apply_lamps(const std::vector<Msg>& msgs, std::vector<Lamp>* lamps) {
  // Lamp n is lamps[n] and index 0 is unused; existing entries are kept, so lamp state builds up
  // over calls.
  lamps->resize(129);
  const auto set = [&](int n, bool green, int pattern) {
    if (n < 1 || n > 128) return;
    (*lamps)[static_cast<std::size_t>(n)] = Lamp{green, pattern, true};
  };
  for (const auto& m : msgs) {
    if (m.code != 0x82) continue;
    const std::uint8_t c = m.bytes[1], a = m.bytes[2], b = m.bytes[3];
    if (c <= 0x3F) {
      // Bit 0x20 of c means green, and its low five bits pick four lamps starting at 4*(c&0x1F)+1.
      // Their patterns come from b low, b high, a low and a high, and a nibble of 0xF leaves its
      // lamp alone. So c=0x21, a=0x3F, b=0x21 sets lamps 5, 6 and 8 green with patterns 1, 2 and
      // 3, and leaves lamp 7.
      const int first = 4 * (c & 0x1F) + 1;
      const int nibbles[4] = {b & 0x0F, b >> 4, a & 0x0F, a >> 4};
      for (int i = 0; i < 4; ++i)
        if (nibbles[i] != 0x0F) set(first + i, (c & 0x20) != 0, nibbles[i]);
    } else if (c == 0x4E) {
      // Bit 7 of a is green and bits 4..6 are the mode. Mode 1 sets lamp (a&0x0F)*16 + (b>>4) + 1
      // to pattern b&0x0F, so a=0x92, b=0x35 gives lamp 36 with pattern 5. Mode 0 sets eight lamps
      // from (a&0x0F)*8 + 1 to 16 or 0 by the bits of b.
      const bool green = (a & 0x80) != 0;
      const int mode = (a >> 4) & 0x07;
      if (mode == 1 && (b & 0x0F) != 0x0F) set((a & 0x0F) * 16 + (b >> 4) + 1, green, b & 0x0F);
      if (mode == 0)
        for (int i = 0; i < 8; ++i) set((a & 0x0F) * 8 + 1 + i, green, (b >> i) & 1 ? 16 : 0);
    }
  }
}

}  // namespace zexsim_test
