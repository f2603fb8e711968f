/*
 * Tests saving and restoring window placements through a settings store, with FakeWindow standing
 * in for a real window: it reports a fixed placement and records, or refuses, the one applied to
 * it. restore_placement reads the section back and picks the show command from what was saved and
 * whether the window is the main frame. It reports applied, not stored or refused. The file also
 * covers section naming, the reopen count, the database-window mask, a window class's count of
 * open windows, and default rectangles laid out from a client area.
 */
#include "settings/window_placement.h"

#include <gtest/gtest.h>

#include "platform/fake/memory_settings_store.h"

namespace orvel::settings {
namespace {

using platform::MemorySettingsStore;

class FakeWindow : public PlacementTarget {
 public:
  WindowPlacement current;
  // This stays empty until apply_placement accepts a placement, so a test can tell a refused or
  // never-tried restore from one that went through.
  std::optional<WindowPlacement> applied;
  bool refuse = false;
  WindowPlacement placement() const override { return current; }
  bool apply_placement(const WindowPlacement& wp) override {
    if (refuse) return false;
    applied = wp;
    return true;
  }
};

TEST(WindowPlacement, SectionNamesJoinClassAndFrameKeys) {
  EXPECT_EQ(placement_section("DB Frame", "Station"), "DB Frame - Station");
  EXPECT_EQ(placement_section("Queue Frame"), "Queue Frame");
}

TEST(WindowPlacement, SaveThenRestoreGivesTheSamePlacement) {
  MemorySettingsStore store;
  FakeWindow w;
  // The negative points must come back unchanged after the round trip.
  w.current = WindowPlacement{2, kShowNormal, Point{-1, -1}, Point{-4, -4}, Rect{10, 20, 310, 220}};
  ASSERT_TRUE(save_placement(store, "Queue Frame", w));
  // The write log shows that flags is written first and the normal rectangle's bottom last.
  EXPECT_EQ(store.write_log().front(), "Queue Frame/flags");
  EXPECT_EQ(store.write_log().back(), "Queue Frame/rcNormalPosition.bottom");

  FakeWindow restored;
  const RestoreResult r = restore_placement(store, "Queue Frame", restored, false);
  EXPECT_EQ(r.outcome, RestoreResult::kApplied);
  ASSERT_TRUE(restored.applied);
  EXPECT_EQ(*restored.applied, w.current);
}

TEST(WindowPlacement, NoStoredRectangleMeansNotStoredEvenWithOtherKeys) {
  MemorySettingsStore store;
  store.write_int("DLO Frame", "showCmd", kShowMaximized);
  store.write_int("DLO Frame", "flags", 1);
  store.write_int("DLO Frame", "rcNormalPosition.top", 50);
  store.write_int("DLO Frame", "rcNormalPosition.bottom", 150);
  FakeWindow w;
  // showCmd, flags, top and bottom are present, but left and right are both missing and read as 0,
  // so the rectangle counts as not stored and nothing is applied.
  EXPECT_EQ(restore_placement(store, "DLO Frame", w, false).outcome, RestoreResult::kNotStored);
  EXPECT_FALSE(w.applied);
  // Only left and right both 0 count as absent.
  store.write_int("DLO Frame", "rcNormalPosition.right", 100);
  // Writing right as 100 leaves left at 0, and that is enough for the placement to be applied.
  EXPECT_EQ(restore_placement(store, "DLO Frame", w, false).outcome, RestoreResult::kApplied);
}

TEST(WindowPlacement, ShowCommandRules) {
  struct Case {
    int saved;
    bool main_frame;
    int restored;
  };
  // Each case saves one show command and restores it either as a child or as the main frame.
  const Case cases[] = {
      {kShowMaximized, false, kShowNormal},    // a child saved maximised comes back normal
      {kShowMaximized, true, kShowMaximized},  // the main frame stays maximised
      {kShowMinimized, true, kShowNormal},     // minimised never comes back minimised
      {kShowMinimized, false, kShowNormal},   {kShowNormal, true, kShowNormal},
  };
  for (const Case& c : cases) {
    MemorySettingsStore store;
    FakeWindow saved;
    saved.current.show_cmd = c.saved;
    saved.current.normal_position = Rect{5, 5, 105, 105};
    // All cases use the MainFrame section; only the main_frame argument changes the outcome.
    save_placement(store, "MainFrame", saved);
    FakeWindow w;
    const RestoreResult r = restore_placement(store, "MainFrame", w, c.main_frame);
    EXPECT_EQ(r.show_cmd, c.restored) << "saved " << c.saved << " main " << c.main_frame;
    // The chosen command is both returned and handed to the window inside the applied placement.
    ASSERT_TRUE(w.applied);
    EXPECT_EQ(w.applied->show_cmd, c.restored);
  }
}

TEST(WindowPlacement, ARefusedPlacementIsReported) {
  MemorySettingsStore store;
  FakeWindow saved;
  saved.current.normal_position = Rect{5, 5, 105, 105};
  save_placement(store, "Trace Frame", saved);
  FakeWindow w;
  w.refuse = true;
  // A stored placement that the window will not take gives kRefused rather than kApplied.
  EXPECT_EQ(restore_placement(store, "Trace Frame", w, false).outcome, RestoreResult::kRefused);
}

TEST(WindowPlacement, OpenWindowCountsAndTheDatabaseWindowMask) {
  MemorySettingsStore store;
  EXPECT_TRUE(should_reopen(store, "Queue Frame"));  // default 1
  // A saved count of 0 means the window was not open at exit, so it is not reopened.
  save_open_count(store, "Queue Frame", 0);
  EXPECT_FALSE(should_reopen(store, "Queue Frame"));

  // First run: both database windows open.
  const int first = load_db_window_mask(store);
  EXPECT_TRUE(first & kDbStationWindowBit);
  EXPECT_TRUE(first & kDbCoWindowBit);
  // The CO database window was closed before exit: only the station one.
  save_db_window_mask(store, kDbStationWindowBit);
  // The mask read back equals what was saved, which fixes kDbStationWindowBit as 2.
  EXPECT_EQ(load_db_window_mask(store), 2);
}

TEST(WindowPlacement, ClassRecordCountsOpenWindows) {
  WindowClassRecord rec("DB Frame");
  // opened() is true only for the first open window of the class. closed() stops at 0 even when
  // called more often than opened(), so after three closes the next open is the first again.
  EXPECT_TRUE(rec.opened());
  EXPECT_FALSE(rec.opened());
  rec.closed();
  rec.closed();
  rec.closed();
  EXPECT_EQ(rec.count(), 0);
  EXPECT_TRUE(rec.opened());
}

TEST(DefaultRects, BuiltInAndRecomputedFromTheClientArea) {
  const DefaultRects builtin;
  // A default-constructed DefaultRects holds fixed built-in rectangles.
  EXPECT_EQ(builtin.keyset, (Rect{0, 0, 277, 320}));
  EXPECT_EQ(builtin.co_db, (Rect{264, 321, 526, 500}));

  // For a 1200x800 client area, the keyset keeps its 277x320 size at the top left. Station status
  // fills the rest of the top 160 rows, and queue and CO status split the next 160 rows at 738.
  // The rows from 320 down are cut into three columns, each 400 wide.
  const DefaultRects d = DefaultRects::from_client(Rect{0, 0, 1200, 800});
  EXPECT_EQ(d.keyset, (Rect{0, 0, 277, 320}));
  EXPECT_EQ(d.station_status, (Rect{277, 0, 1200, 160}));
  EXPECT_EQ(d.queue, (Rect{277, 160, 738, 320}));  // 1200/2 + 277/2 = 600 + 138
  EXPECT_EQ(d.co_status, (Rect{738, 160, 1200, 320}));
  EXPECT_EQ(d.speed_bin, (Rect{0, 320, 400, 800}));
  EXPECT_EQ(d.station_db, (Rect{400, 320, 800, 800}));
  EXPECT_EQ(d.co_db, (Rect{800, 320, 1200, 800}));
  // The phone-number rectangle is only checked for being non-empty and ending within the client's
  // right edge.
  EXPECT_GT(d.phone_number.width(), 0);
  EXPECT_GT(d.phone_number.height(), 0);
  EXPECT_LE(d.phone_number.right, 1200);
}

}  // namespace
}  // namespace orvel::settings
