/*
 * Describes the on-screen keyset's keys as fixed data: one table for the dial pad pane, with the
 * twelve dial keys first and the eleven fixed keys after, while flexible keys are computed from
 * their number instead of stored. dialpad_keys hands out the table, fixed_key_of_lamp searches it
 * by lamp, and the name functions map a family to its font and menu names.
 */
#include "keyset/keys.h"

#include <array>

namespace orvel::keyset {
namespace {

using F = KeyFamily;

// Speed and flash carry lamp 0, so fixed_key_of_lamp never returns them.
constexpr std::array<KeyDef, 23> kDialpad{{
    {F::kDial, "1", 0x90, {0, 0, 37, 36}, 0},
    {F::kDial, "2", 0x91, {37, 0, 37, 36}, 0},
    {F::kDial, "3", 0x92, {74, 0, 37, 36}, 0},
    {F::kDial, "4", 0x93, {0, 36, 37, 36}, 0},
    {F::kDial, "5", 0x94, {37, 36, 37, 36}, 0},
    {F::kDial, "6", 0x95, {74, 36, 37, 36}, 0},
    {F::kDial, "7", 0x96, {0, 72, 37, 36}, 0},
    {F::kDial, "8", 0x97, {37, 72, 37, 36}, 0},
    {F::kDial, "9", 0x98, {74, 72, 37, 36}, 0},
    {F::kDial, "*", 0x9A, {0, 108, 37, 36}, 0},
    {F::kDial, "0", 0x99, {37, 108, 37, 36}, 0},
    {F::kDial, "#", 0x9B, {74, 108, 37, 36}, 0},
    {F::kFixed, "#:redialK", 0x62, {112, 0, 76, 24}, 25},
    {F::kFixed, "#:transK", 0x63, {188, 0, 76, 24}, 26},
    {F::kFixed, "#:speedK", 0x64, {112, 24, 76, 24}, 0},
    {F::kFixed, "#:confK", 0x65, {188, 24, 76, 24}, 27},
    {F::kFixed, "#:callbkK", 0x66, {112, 48, 76, 24}, 28},
    {F::kFixed, "#:muteK", 0x67, {188, 48, 76, 24}, 29},
    {F::kFixed, "#:dndK", 0x68, {112, 72, 76, 24}, 30},
    {F::kFixed, "#:flashK", 0x69, {188, 72, 76, 24}, 0},
    {F::kFixed, "#:icmK", 0x6A, {112, 96, 76, 24}, 31},
    {F::kFixed, "#:monK", 0x6B, {188, 96, 76, 24}, 32},
    {F::kFixed, "#:holdK", 0x6C, {167, 120, 97, 24}, 33},
}};

}  // namespace

std::span<const KeyDef> dialpad_keys() { return kDialpad; }

KeyDef flexible_key(int number) {
  const int i = number - 1;
  // Number 7 gives i = 6, column 2, row 1: x 133, y 22, code 0x26, lamp 7; number 24 ends at (264,
  // 126), inside kFlexiblePane.
  const int column = i % 4;
  const int row = i / 4;
  // The rectangle from (column * 66 + 1, row * 21 + 1) to (column * 66 + 66,
  // row * 21 + 21), its far edges outside it.
  return KeyDef{F::kFlexible, "", static_cast<std::uint8_t>(0x1F + number),
                KeyRect{column * 66 + 1, row * 21 + 1, 65, 20}, number};
}

std::string flexible_caption(int number) { return "Btn " + std::to_string(number); }

const KeyDef* fixed_key_of_lamp(int lamp) {
  // Dial keys and two fixed keys carry lamp 0, so 0 or less must not be searched for.
  if (lamp <= 0) return nullptr;
  for (const KeyDef& k : kDialpad) {
    if (k.lamp == lamp) return &k;
  }
  return nullptr;
}

const char* font_name(KeyFamily family) {
  switch (family) {
    case F::kDial:
      return "DudiDialButton";
    case F::kFixed:
      return "DudiFixedButton";
    case F::kFlexible:
      return "DudiFlexibleButton";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

const char* menu_name(KeyFamily family) {
  switch (family) {
    case F::kDial:
      return "DUDI_DIAL";
    case F::kFixed:
      return "DUDI_FIXED";
    case F::kFlexible:
      return "DUDI_FLEXIBLE";
  }
  return "";
}

}  // namespace orvel::keyset
