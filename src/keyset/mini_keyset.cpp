/*
 * Holds the mini keyset's key table and the paging buttons, and applies the dial pad's rules.
 * press() keeps the number field and dials each key's character through the message builder,
 * mini_keyset_position() places the pad beside a button, and start_paging() sends a feature event.
 */
#include "keyset/mini_keyset.h"

#include <array>

#include "link/message_builder.h"

namespace orvel::keyset {
namespace {

using K = MiniKey;

// mini_key() looks rows up by the enum's value, so they must stay in MiniKey order.
constexpr std::array<MiniKeyDef, kMiniKeyCount> kMiniKeys{{
    {K::k0, "0", '0'},
    {K::k1, "1", '1'},
    {K::k2, "2", '2'},
    {K::k3, "3", '3'},
    {K::k4, "4", '4'},
    {K::k5, "5", '5'},
    {K::k6, "6", '6'},
    {K::k7, "7", '7'},
    {K::k8, "8", '8'},
    {K::k9, "9", '9'},
    {K::kStar, "*", '*'},
    {K::kHash, "#", '#'},
    {K::kTransfer, "#:mp_trans", 'T'},
    {K::kMonitor, "#:mp_mon", 'M'},
    {K::kHold, "#:mp_hold", 'H'},
    {K::kRedial, "#:mp_redial", 'R'},
    {K::kQuit, "#:mp_quit", 0},
}};

constexpr std::array<PagingButton, 5> kPaging{{
    {"#:All_paging_btn", "System all call paging\nLift handset to page", 7, true},
    {"#:Internal_all_btn", "Internal all call paging\nLift handset to page", 2, true},
    {"#:External_btn", "External all call paging\nLift handset to page", 6, true},
    {"#:Ext1_btn", "External zone one\nLift handset to page", 4, false},
    {"#:Ext2_btn", "External zone two\nLift handset to page", 5, false},
}};

}  // namespace

std::span<const MiniKeyDef> mini_keys() { return kMiniKeys; }

const MiniKeyDef& mini_key(MiniKey key) { return kMiniKeys[static_cast<std::size_t>(key)]; }

bool MiniKeyset::press(MiniKey key) {
  const MiniKeyDef& def = mini_key(key);
  // Quit has no character to dial: nothing is sent and the field stays as it is.
  if (def.dials == 0) return false;
  const bool digit = key <= K::kHash;
  if (digit) {
    // At 27 characters or more the front is cut to leave 26, so with the new one the field holds
    // 27; a 27-character field thus loses its first character.
    if (number_.size() >= kFieldLimit) number_.erase(0, number_.size() - (kFieldLimit - 1));
    number_.push_back(def.dials);
  } else {
    number_.clear();
  }
  builder_.send_key_string(std::string(1, def.dials));
  return true;
}

ScreenPoint mini_keyset_position(const ScreenRect& button, const ScreenRect& main_window) {
  const int bx = (button.left + button.right) / 2;
  const int by = (button.top + button.bottom) / 2;
  const int mx = (main_window.left + main_window.right) / 2;
  const int my = (main_window.top + main_window.bottom) / 2;
  // Example: a button centred left of and above the window's centre gets the pad at its left edge,
  // just below it; right of centre, the pad ends at the button's right edge.
  return ScreenPoint{bx < mx ? button.left : button.right - kMiniKeysetWidth,
                     by < my ? button.bottom : button.top - kMiniKeysetHeight};
}

std::span<const PagingButton> paging_buttons() { return kPaging; }

std::string zone_caption(int zone) { return "Internal Zone " + std::to_string(zone); }

bool start_paging(link::MessageBuilder& builder, int feature, int parameter) {
  // Returns whatever the builder reports for the event.
  return builder.feature_evt(feature, parameter);
}

}  // namespace orvel::keyset
