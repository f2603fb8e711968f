/*
 * Turns key strings into the key codes of the attendant keyset and splits those codes into
 * MY_MULTIPLE_DUDI_EVENT payloads. translate_key_string walks the string once, tracking which run
 * is open. It replaces text and number runs with plain key letters through two private lookup
 * functions. key_codes then maps every letter through key_code, and key_messages cuts the codes
 * into chunks. The file also holds the character-set checks, an ASCII upper-casing helper and the
 * test of whether the console may program now.
 */
#include "link/key_string.h"

#include <algorithm>

#include "link/message_codes.h"

namespace orvel::link {
namespace {

// The two keypad keys that enter a character in letter-entry mode, or
// nothing for a character outside the ZEX text set.
const char* text_entry_keys(char c) {
  if (c >= 'A' && c <= 'Z') {
    // Indexed by c - 'A'. Each entry is the two-key pair for that letter, e.g. 'C' at index 2
    // gives "23".
    static constexpr const char* kLetters[26] = {
        "21", "22", "23", "31", "32", "33", "41", "42", "43", "51", "52", "53", "61",
        "62", "63", "71", "11", "72", "73", "81", "82", "83", "91", "92", "93", "12"};
    return kLetters[c - 'A'];
  }
  if (c >= '0' && c <= '9') {
    // Indexed by c - '0'. Each entry is the digit key followed by "0", so '7' gives "70".
    static constexpr const char* kDigits[10] = {"00", "10", "20", "30", "40",
                                                "50", "60", "70", "80", "90"};
    return kDigits[c - '0'];
  }
  switch (c) {
    case ' ':
      return "*1";
    case ',':
      return "*3";
    case '.':
      return "13";
    case ':':
      return "*2";
    default:
      return nullptr;
  }
}

// The key that enters a character of a number, or 0 for a character outside
// the ZEX dial set.
char number_entry_key(char c) {
  // A digit keeps itself, so '0' returns the character '0', not 0. The caller's zero test
  // therefore rejects only characters outside the set.
  if ((c >= '0' && c <= '9') || c == '#' || c == 'F') return c;
  switch (c) {
    case '*':
      return 'N';
    case 'P':
      return 'K';
    case 'S':
      return '*';
    default:
      return 0;
  }
}

bool in_set(std::string_view set, char c) {
  // The NUL character is refused outright, whatever the set holds.
  return c != '\0' && set.find(c) != std::string_view::npos;
}

}  // namespace

bool is_zex_text_char(char c) { return in_set(kZexTextChars, c); }
bool is_zex_dial_char(char c) { return in_set(kZexDialChars, c); }

std::string upper_ascii(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

bool is_zex_text(std::string_view text) {
  return std::all_of(text.begin(), text.end(), is_zex_text_char);
}

bool is_zex_dial_number(std::string_view number) {
  return std::all_of(number.begin(), number.end(), is_zex_dial_char);
}

std::optional<std::uint8_t> key_code(char letter) {
  // '1'..'9' map in order from 0x90, e.g. '5' gives 0x94. '0' follows them at 0x99.
  if (letter >= '1' && letter <= '9') return static_cast<std::uint8_t>(0x90 + (letter - '1'));
  switch (letter) {
    case '0':
      return 0x99;
    case '*':
      return 0x9A;
    case '#':
      return 0x9B;
    case 'A':
      return 0x9C;
    case 'B':
      return 0x9D;
    case 'C':
      return 0x9E;
    case 'D':
      return 0x9F;
    case 'R':
      return 0x62;  // redial
    case 'T':
      return 0x63;  // transfer
    case 'S':
      return 0x64;
    case 'O':
      return 0x65;
    case 'K':
      return 0x66;
    case 'U':
      return 0x67;
    case 'N':
      return 0x68;
    case 'F':
      return 0x69;
    case 'I':
      return 0x6A;
    case 'M':
      return 0x6B;  // monitor
    case 'H':
      return 0x6C;  // hold
    default:
      return std::nullopt;
  }
}

std::optional<std::string> translate_key_string(std::string_view key_string) {
  enum class Run { kNone, kText, kNumber };
  Run run = Run::kNone;
  std::string keys;
  // Text runs give two keys per character, so twice the input length is the most the result can
  // need.
  keys.reserve(key_string.size() * 2);
  for (const char c : key_string) {
    switch (c) {
      case '{':
      case '<':
        // An opening bracket inside an open run of either kind makes the whole string invalid.
        // Brackets themselves add no keys.
        if (run != Run::kNone) return std::nullopt;
        run = c == '{' ? Run::kText : Run::kNumber;
        continue;
      case '}':
        if (run != Run::kText) return std::nullopt;
        run = Run::kNone;
        continue;
      case '>':
        if (run != Run::kNumber) return std::nullopt;
        run = Run::kNone;
        continue;
      default:
        break;
    }
    // Example: "1{A}<*5>" yields "1", then "21", then "N5", giving "121N5".
    switch (run) {
      case Run::kNone:
        // Checked here rather than at encoding, so that an invalid string
        // is refused before any of its messages goes out.
        if (!key_code(c)) return std::nullopt;
        keys += c;
        break;
      case Run::kText: {
        const char* pair = text_entry_keys(c);
        if (!pair) return std::nullopt;
        keys += pair;
        break;
      }
      case Run::kNumber: {
        const char key = number_entry_key(c);
        if (!key) return std::nullopt;
        keys += key;
        break;
      }
    }
  }
  // A run still open at the end, such as "{AB", makes the string invalid.
  if (run != Run::kNone) return std::nullopt;
  return keys;
}

std::optional<std::vector<std::uint8_t>> key_codes(std::string_view key_string) {
  const std::optional<std::string> keys = translate_key_string(key_string);
  if (!keys) return std::nullopt;
  std::vector<std::uint8_t> codes;
  // One code per key letter: "121N5" gives 0x90 0x91 0x90 0x68 0x94.
  codes.reserve(keys->size());
  for (const char k : *keys) {
    // Every key of a translated text is a key letter.
    codes.push_back(*key_code(k));
  }
  return codes;
}

std::vector<std::vector<std::uint8_t>> key_messages(std::span<const std::uint8_t> codes) {
  std::vector<std::vector<std::uint8_t>> messages;
  // Chunks of kMaxKeysPerMessage codes. With 61 per message, 130 codes give payloads of 61, 61 and
  // 8 keys, each led by the event code and its own count.
  for (std::size_t at = 0; at < codes.size(); at += outgoing::kMaxKeysPerMessage) {
    const std::size_t n = std::min(outgoing::kMaxKeysPerMessage, codes.size() - at);
    std::vector<std::uint8_t>& m = messages.emplace_back();
    m.reserve(n + 2);
    m.push_back(outgoing::kMyMultipleDudiEvent);
    m.push_back(static_cast<std::uint8_t>(n));
    m.insert(m.end(), codes.begin() + static_cast<std::ptrdiff_t>(at),
             codes.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  return messages;
}

bool can_program(const ConsoleState& console) {
  // A console not logged on is refused at once, before the own-station state is read.
  if (!console.is_logged_on()) return false;
  const std::uint8_t state = console.own_station_state();
  return state == STEXT_IDLE || state == STEXT_IDLE_WITH_DND || state == STEXT_IDLE_WITH_RING;
}

}  // namespace orvel::link
