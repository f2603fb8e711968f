/*
 * Converts between dial characters and the 4-bit codes of the ZEX line, as single codes, as a
 * 16-bit number of up to four codes, or packed two codes per byte. Code 0 means no digit
 * throughout, so it ends unpacked text and is skipped when a number becomes text.
 */
#include "digits.h"

#include <cctype>

namespace orvel::zexsim {

namespace {
// Index = digit code; code 0 has no character.
constexpr char kCodeCharArray[] =
    "\0"
    "1234567890*#PSF";
constexpr std::string_view kCodeChars(kCodeCharArray, 16);
}  // namespace

std::uint8_t digit_code(char c) {
  if (c == '\0') return 0;
  // The search starts at 1 so the leading NUL can never match; an unknown character gives 0.
  const auto pos = kCodeChars.find(c, 1);
  return pos == std::string_view::npos ? 0 : static_cast<std::uint8_t>(pos);
}

char digit_char(std::uint8_t code) { return code < 16 ? kCodeChars[code] : '\0'; }

bool is_dial_text(std::string_view text) {
  for (char c : text) {
    if (digit_code(c) == 0) return false;
  }
  return true;
}

std::uint16_t number_value(std::string_view text) {
  std::uint16_t value = 0;
  // Each character shifts one nibble in: "100" gives 0x1, 0x1A, then 0x1AA.
  for (char c : text) value = static_cast<std::uint16_t>((value << 4) | digit_code(c));
  return value;
}

std::string number_text(std::uint16_t value) {
  std::string text;
  for (int shift = 12; shift >= 0; shift -= 4) {
    const auto code = static_cast<std::uint8_t>((value >> shift) & 0x0F);
    // Zero nibbles are dropped wherever they sit, not only leading ones.
    if (code != 0) text += digit_char(code);
  }
  return text;
}

Bytes pack_digits(std::string_view text) {
  Bytes out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    std::uint8_t b = static_cast<std::uint8_t>(digit_code(text[i]) << 4);
    if (i + 1 < text.size()) b |= digit_code(text[i + 1]);
    out.push_back(b);
  }
  return out;
}

std::string unpack_digits(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t b : bytes) {
    const std::uint8_t high = b >> 4;
    const std::uint8_t low = b & 0x0F;
    if (high == 0) break;
    text += digit_char(high);
    if (low == 0) break;
    text += digit_char(low);
  }
  return text;
}

std::optional<std::string> number_plus(std::string_view base, int offset) {
  if (base.empty() || offset < 0) return std::nullopt;
  long value = 0;
  for (char c : base) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  value += offset;
  std::string text = std::to_string(value);
  // A carry into a new digit is refused ("999" + 1 is "1000"); a shorter sum is zero-padded, so
  // "007" + 1 gives "008".
  if (text.size() > base.size()) return std::nullopt;
  return std::string(base.size() - text.size(), '0') + text;
}

}  // namespace orvel::zexsim
