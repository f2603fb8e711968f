#pragma once

// The keys of the attendant keyset drawn on screen: the dial pad, the fixed
// feature keys and the 24 flexible keys, with the key code each sends, its
// place in its pane and the lamp that drives it.

#include <cstdint>
#include <span>
#include <string>

namespace orvel::keyset {

enum class KeyFamily : std::uint8_t {
  kDial,      // the twelve dial keys: no lamp, sent on release
  kFixed,     // the feature keys: lamp, sent on press
  kFlexible,  // keys 1 to 24: lamp, sent on press
};

struct KeyRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const KeyRect&, const KeyRect&) = default;
};

struct KeyDef {
  KeyFamily family = KeyFamily::kDial;
  const char* caption = "";  // a fixed text or a message key; flexible keys: flexible_caption()
  std::uint8_t code = 0;     // the key code sent to the ZEX
  KeyRect rect;              // in its pane, in pixels
  int lamp = 0;              // the lamp (1..128) that drives the key; 0: none
};

// The dial pad pane: twelve dial keys, then the eleven fixed keys.
std::span<const KeyDef> dialpad_keys();
inline constexpr int kFlexibleKeyCount = 24;
// Flexible key `number` (1..24): code 0x1F + number, lamp `number`, in four
// columns of six rows.
KeyDef flexible_key(int number);
// "Btn 7".
std::string flexible_caption(int number);
// The dial pad key that shows `lamp` (25..33), or none.
const KeyDef* fixed_key_of_lamp(int lamp);

// The panes' scroll sizes.
inline constexpr KeyRect kDialpadPane{0, 0, 265, 144};
inline constexpr KeyRect kFlexiblePane{0, 0, 265, 127};

// Where a family's font is stored ("DudiDialButton", ...), and the name of
// its pop-up menu ("DUDI_DIAL", ...).
const char* font_name(KeyFamily family);
const char* menu_name(KeyFamily family);
// Dial keys act when the button is released over them; the others when it
// goes down, and again on a double click.
constexpr bool sends_on_press(KeyFamily family) { return family != KeyFamily::kDial; }

}  // namespace orvel::keyset
