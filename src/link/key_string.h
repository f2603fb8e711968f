#pragma once

// Key strings: the notation in which the console presses keys on the
// attendant keyset of the ZEX, and the ZEX's two character sets.
//
// A key string is read left to right in three kinds of run:
//   plain keys    every character is one key letter (key_code below);
//   "{" text "}"  every character becomes the two keys of its keypad letter
//                 entry (A = "21", space = "*1", ...); ZEX text set only;
//   "<" num ">"   every character becomes one key: digits and "#" stay,
//                 "*" -> "N", "P" -> "K", "S" -> "*", "F" stays; ZEX dial
//                 set only.
// Runs do not nest: an opening bracket inside a run, a closing bracket of
// the other kind or of no run, and a run left open make the string invalid,
// as does any plain character that is not a key letter.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/console_state.h"

namespace orvel::link {

// Characters of names and texts sent to the ZEX (exactly the characters that
// have a text entry).
inline constexpr std::string_view kZexTextChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890 .,:";
// Characters of numbers sent to the ZEX (exactly the characters that have a
// number entry).
inline constexpr std::string_view kZexDialChars = "1234567890PSF*#";

bool is_zex_text_char(char c);
bool is_zex_dial_char(char c);
// True when every character of `text` is in the set (an empty text is).
bool is_zex_text(std::string_view text);
bool is_zex_dial_number(std::string_view number);
// A typed text as the ZEX takes it: ASCII letters in upper case, every
// other byte as it is.
std::string upper_ascii(std::string_view text);

// The key code of a plain key letter ("1".."9" 0x90..0x98, "0" 0x99,
// "*" 0x9A, "#" 0x9B, "A".."D" 0x9C..0x9F, "R" 0x62, "T" 0x63, "S" 0x64,
// "O" 0x65, "K" 0x66, "U" 0x67, "N" 0x68, "F" 0x69, "I" 0x6A, "M" 0x6B,
// "H" 0x6C); nothing for any other character.
std::optional<std::uint8_t> key_code(char letter);

// The plain key text of a key string: every text and number run replaced by
// its keys. Nothing when the string is invalid.
std::optional<std::string> translate_key_string(std::string_view key_string);

// The key codes of a key string in the order they are pressed; nothing when
// the string is invalid. An empty string gives no codes.
std::optional<std::vector<std::uint8_t>> key_codes(std::string_view key_string);

// The MY_MULTIPLE_DUDI_EVENT payloads (0x81, count, codes) that press `codes`
// in order: at most 61 keys each, all full but the last; none for no codes.
std::vector<std::vector<std::uint8_t>> key_messages(std::span<const std::uint8_t> codes);

// True when the attendant may program and dial: logged on, and the own
// station in one of the idle states STEXT_IDLE, STEXT_IDLE_WITH_DND or
// STEXT_IDLE_WITH_RING.
bool can_program(const ConsoleState& console);

}  // namespace orvel::link
