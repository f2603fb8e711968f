#pragma once

// Numbers on the ZEX line travel as 4-bit digit codes: 1..9 are the digits
// 1..9, 10 is "0", 11 "*", 12 "#", 13 "P", 14 "S", 15 "F", 0 none.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::zexsim {

using Bytes = std::vector<std::uint8_t>;

// The code of a dial character, 0 for a character that has none.
std::uint8_t digit_code(char c);
// The character of a code 1..15, '\0' for 0.
char digit_char(std::uint8_t code);
// True when every character of `text` is in the dial set "0123456789*#PSF".
bool is_dial_text(std::string_view text);

// A station number as one 16-bit value of four codes, right-aligned, most
// significant first: "100" is 0x01AA. An empty text is 0. REQUIRES: at most
// four characters of the dial set.
std::uint16_t number_value(std::string_view text);
// The text of a 16-bit number value; zero nibbles are skipped.
std::string number_text(std::uint16_t value);

// Digits packed two per byte, first digit in the high nibble; an odd last
// digit leaves the low nibble 0.
Bytes pack_digits(std::string_view text);
// Packed digits read back up to the first zero nibble or the end.
std::string unpack_digits(std::span<const std::uint8_t> bytes);

// `base` read as a decimal number plus `offset`, written back with the same
// number of digits; nullopt when base is not all decimal digits or the sum
// needs more digits ("801" + 7 is "808", "999" + 1 has no code).
std::optional<std::string> number_plus(std::string_view base, int offset);

}  // namespace orvel::zexsim
