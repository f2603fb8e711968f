/*
 * Exercises Settings, a view of one section of a settings store. Plain values fall back to the
 * caller's default. Compound values (rectangles, points, sizes, fonts, placements) are split into
 * one key per member, named "name.member", and the in-memory store's write log shows the order
 * they are written in. Compound reads overwrite only members whose keys exist, fonts get fixed
 * defaults, and a face name is cut to 31 characters. Each test builds its own MemorySettingsStore,
 * so nothing carries over between tests.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include "platform/fake/memory_settings_store.h"

namespace orvel::settings {
namespace {

using platform::MemorySettingsStore;

TEST(Settings, MissingValuesReadAsTheirDefaults) {
  MemorySettingsStore store;
  Settings s(store, "Mail");
  // The fresh store holds nothing yet, so both reads return the caller's default; after the put,
  // the next read sees the stored text.
  EXPECT_EQ(s.get_int("Port", 25), 25);
  EXPECT_EQ(s.get_string("SMTP server", ""), "");
  ASSERT_TRUE(s.put_string("SMTP server", "mx.example.test"));
  EXPECT_EQ(s.get_string("SMTP server", ""), "mx.example.test");
  // Another section does not see it.
  EXPECT_EQ(Settings(store, "Language").get_string("SMTP server", "none"), "none");
}

TEST(Settings, CompoundValuesAreWrittenMemberByMemberInTheirOrder) {
  MemorySettingsStore store;
  Settings s(store, "Trace Frame");
  // A rectangle is written left, right, top, bottom, which is not the order of its members: the
  // test below shows that top is the second member.
  ASSERT_TRUE(s.put_rect("r", Rect{1, 2, 3, 4}));
  ASSERT_TRUE(s.put_point("p", Point{5, 6}));
  ASSERT_TRUE(s.put_size("Button Size", Size{70, 24}));
  // A default FontRecord still writes all fourteen keys, with the face name last.
  ASSERT_TRUE(s.put_font("f", FontRecord{}));
  const std::vector<std::string> expected = {"Trace Frame/r.left",
                                             "Trace Frame/r.right",
                                             "Trace Frame/r.top",
                                             "Trace Frame/r.bottom",
                                             "Trace Frame/p.x",
                                             "Trace Frame/p.y",
                                             "Trace Frame/Button Size.width",
                                             "Trace Frame/Button Size.height",
                                             "Trace Frame/f.Height",
                                             "Trace Frame/f.Width",
                                             "Trace Frame/f.Escapement",
                                             "Trace Frame/f.Orientation",
                                             "Trace Frame/f.Weight",
                                             "Trace Frame/f.Italic",
                                             "Trace Frame/f.Underline",
                                             "Trace Frame/f.StrikeOut",
                                             "Trace Frame/f.CharSet",
                                             "Trace Frame/f.OutPrecision",
                                             "Trace Frame/f.ClipPrecision",
                                             "Trace Frame/f.Quality",
                                             "Trace Frame/f.PitchAndFamily",
                                             "Trace Frame/f.FaceName"};
  EXPECT_EQ(store.write_log(), expected);

  // Starting from 9s makes the check prove that each member came from the store and not from its
  // initial value.
  Rect r{9, 9, 9, 9};
  s.get_rect("r", r);
  EXPECT_EQ(r, (Rect{1, 2, 3, 4}));
  Size z;
  s.get_size("Button Size", z);
  EXPECT_EQ(z, (Size{70, 24}));
}

TEST(Settings, CompoundReadsKeepCurrentMembersForMissingKeys) {
  MemorySettingsStore store;
  store.write_int("S", "r.top", 40);
  Settings s(store, "S");
  Rect r{1, 2, 3, 4};
  // Only r.top exists, so top becomes 40 and the other members keep 1, 3 and 4; with no p keys at
  // all the point is left untouched.
  s.get_rect("r", r);
  EXPECT_EQ(r, (Rect{1, 40, 3, 4}));
  Point p{7, 8};
  s.get_point("p", p);
  EXPECT_EQ(p, (Point{7, 8}));
}

TEST(Settings, FontDefaultsAndFaceNameCutTo31Characters) {
  MemorySettingsStore store;
  Settings s(store, "DLOButton");
  // With no font.* keys, every member takes the built-in default checked below.
  const FontRecord absent = s.get_font("font");
  EXPECT_EQ(absent.height, -13);
  EXPECT_EQ(absent.weight, 400);
  EXPECT_EQ(absent.out_precision, 1);
  EXPECT_EQ(absent.clip_precision, 2);
  EXPECT_EQ(absent.quality, 1);
  EXPECT_EQ(absent.pitch_and_family, 34);
  EXPECT_EQ(absent.face_name, "MS Sans Serif");

  const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
  ASSERT_EQ(forty.size(), 40u);
  store.write_string("DLOButton", "font.FaceName", forty);
  store.write_int("DLOButton", "font.Weight", 700);
  // Weight comes from its own key, while Height, still absent, stays at -13: each member falls
  // back on its own.
  const FontRecord f = s.get_font("font");
  EXPECT_EQ(f.face_name, forty.substr(0, 31));
  EXPECT_EQ(f.weight, 700);
  EXPECT_EQ(f.height, -13);

  // Characters, not bytes: 40 two-byte letters keep 31 letters, none split.
  std::string umlauts;
  for (int i = 0; i < 40; ++i) umlauts += "\xC3\xA4";
  FontRecord g;
  // set_face_name counts characters: 31 two-byte characters give 62 bytes, where a cut at 31 bytes
  // would have split one.
  g.set_face_name(umlauts);
  EXPECT_EQ(g.face_name.size(), 62u);
}

TEST(Settings, ACompoundWriteSucceedsWhenAnyMemberWasWrittenAndFailsWhenNone) {
  MemorySettingsStore store;
  Settings s(store, "S");
  // With every write failing, none of the compound puts writes a member, so each returns false and
  // the store stays empty.
  store.set_fail_writes(true);
  EXPECT_FALSE(s.put_rect("r", Rect{}));
  EXPECT_FALSE(s.put_font("f", FontRecord{}));
  EXPECT_FALSE(s.put_placement(WindowPlacement{}));
  EXPECT_TRUE(store.values().empty());
  store.set_fail_writes(false);
  // Once writes work again, the same default placement is accepted.
  EXPECT_TRUE(s.put_placement(WindowPlacement{}));
}

}  // namespace
}  // namespace orvel::settings
