#pragma once

// The mini keyset (a compact dial pad with the transfer, monitor, hold and
// redial keys) and the paging features, as rules without widgets.

#include <cstdint>
#include <span>
#include <string>

namespace orvel::link {
class MessageBuilder;
}

namespace orvel::keyset {

enum class MiniKey : std::uint8_t {
  k0,
  k1,
  k2,
  k3,
  k4,
  k5,
  k6,
  k7,
  k8,
  k9,
  kStar,
  kHash,
  kTransfer,
  kMonitor,
  kHold,
  kRedial,
  kQuit,
};
inline constexpr int kMiniKeyCount = 17;

struct MiniKeyDef {
  MiniKey key;
  const char* caption;  // a fixed text or a message key
  char dials;           // the key-string character dialled; 0 for quit
};
// The 17 keys in the order of the table: 0..9, *, #, transfer, monitor,
// hold, redial, quit.
std::span<const MiniKeyDef> mini_keys();
const MiniKeyDef& mini_key(MiniKey key);

// What the keys do: the number field shows what was dialled since the last
// function key.
class MiniKeyset {
 public:
  static constexpr std::size_t kFieldLimit = 27;  // from 27 characters on, keep the last 26

  explicit MiniKeyset(link::MessageBuilder& builder) : builder_(builder) {}

  // Presses a key. A digit, "*" or "#" joins the number field and is dialled;
  // a function key empties the field and dials its letter. False for quit
  // (the dialog closes).
  bool press(MiniKey key);
  const std::string& number() const { return number_; }

 private:
  link::MessageBuilder& builder_;
  std::string number_;
};

struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom outside
};
struct ScreenPoint {
  int x = 0, y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};
// The mini keyset's size as placed beside a button.
inline constexpr int kMiniKeysetWidth = 214;
inline constexpr int kMiniKeysetHeight = 195;
// Where the mini keyset opens beside a CO button: towards the middle of the
// main window from the button, below it or above it, from its left edge or
// ending at its right edge.
ScreenPoint mini_keyset_position(const ScreenRect& button, const ScreenRect& main_window);

// The paging features.
struct PagingButton {
  const char* caption;  // message key
  const char* tip;      // two lines
  int feature;
  bool picture;  // carries a picture above its caption
};
std::span<const PagingButton> paging_buttons();
inline constexpr const char* kZoneListTip = "Internal zone list\nLift handset to page";
inline constexpr int kZoneFeature = 1;
// "Internal Zone 3".
std::string zone_caption(int zone);
// Starts paging: FeatureEvt with the feature and parameter. Zone rows send
// feature 1 with the row index (zone - 1).
bool start_paging(link::MessageBuilder& builder, int feature, int parameter);

}  // namespace orvel::keyset
