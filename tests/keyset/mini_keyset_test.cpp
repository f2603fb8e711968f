// The mini keyset's number field and keys, its place beside a CO button,
// and the paging features.

#include "keyset/mini_keyset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyset_rig.h"

namespace orvel::keyset {
namespace {

using testing::KeysetRig;

TEST(MiniKeyset, TheFieldKeepsTheLast27AndEveryKeyIsDialled) {
  KeysetRig r;
  MiniKeyset mini(r.builder);
  std::string typed;
  for (int i = 0; i < 30; ++i) {
    const auto key = static_cast<MiniKey>(i % 10);
    typed += static_cast<char>('0' + i % 10);
    EXPECT_TRUE(mini.press(key));
  }
  EXPECT_EQ(mini.number(), typed.substr(3));
  EXPECT_EQ(mini.number().size(), 27u);
  ASSERT_EQ(r.sender.packets.size(), 30u);
  // Each digit went out alone, as the key-string character it is.
  const auto digit_codes = link::key_codes("5");
  EXPECT_EQ(std::vector<std::uint8_t>(r.sender.packets[5].begin() + 2, r.sender.packets[5].end()),
            *digit_codes);
}

TEST(MiniKeyset, FunctionKeysEmptyTheFieldAndQuitSendsNothing) {
  struct Case {
    MiniKey key;
    const char* sent;
  };
  const std::vector<Case> cases = {{MiniKey::kTransfer, "KEYS T"},
                                   {MiniKey::kMonitor, "KEYS M"},
                                   {MiniKey::kHold, "KEYS H"},
                                   {MiniKey::kStar, "KEYS *"}};
  for (const auto& c : cases) {
    KeysetRig r;
    MiniKeyset mini(r.builder);
    mini.press(MiniKey::k1);
    r.sender.packets.clear();
    EXPECT_TRUE(mini.press(c.key));
    EXPECT_EQ(r.sender.words(), std::vector<std::string>{c.sent});
    EXPECT_EQ(mini.number(), c.key == MiniKey::kStar ? "1*" : "") << c.sent;
  }
  KeysetRig r;
  MiniKeyset mini(r.builder);
  mini.press(MiniKey::k4);
  mini.press(MiniKey::kRedial);
  EXPECT_EQ(mini.number(), "");
  r.sender.packets.clear();
  EXPECT_FALSE(mini.press(MiniKey::kQuit));
  EXPECT_TRUE(r.sender.packets.empty());
  EXPECT_EQ(mini_keys().size(), 17u);
}

TEST(MiniKeyset, OpensTowardsTheMiddleOfTheMainWindow) {
  const ScreenRect main{0, 0, 1000, 800};
  // Upper left: at the button's bottom-left corner.
  EXPECT_EQ(mini_keyset_position({100, 50, 160, 70}, main), (ScreenPoint{100, 70}));
  // Lower right: ending at its right edge, above its top edge.
  EXPECT_EQ(mini_keyset_position({800, 700, 860, 720}, main), (ScreenPoint{860 - 214, 700 - 195}));
  // Upper right and lower left mix the two.
  EXPECT_EQ(mini_keyset_position({800, 50, 860, 70}, main), (ScreenPoint{646, 70}));
  EXPECT_EQ(mini_keyset_position({100, 700, 160, 720}, main), (ScreenPoint{100, 505}));
}

TEST(Paging, ButtonsAndZonesSendTheirFeatures) {
  std::vector<int> features;
  for (const auto& b : paging_buttons()) features.push_back(b.feature);
  EXPECT_EQ(features, (std::vector<int>{7, 2, 6, 4, 5}));
  KeysetRig r;
  // The third zone row: zone 3, row index 2.
  EXPECT_TRUE(start_paging(r.builder, kZoneFeature, 2));
  EXPECT_EQ(r.sender.words(), std::vector<std::string>{"FEATURE 1,2"});
  EXPECT_EQ(zone_caption(3), "Internal Zone 3");
}

}  // namespace
}  // namespace orvel::keyset
