/*
 * Stores and restores window placements through Settings, keeps the per-class open counts and the
 * database-window mask at fixed keys, and lays out the default child rectangles over a client
 * area.
 */
#include "settings/window_placement.h"

namespace orvel::settings {

std::string placement_section(std::string_view class_key, std::string_view frame_key) {
  std::string s(class_key);
  if (!frame_key.empty()) {
    s += " - ";
    s += frame_key;
  }
  return s;
}

bool save_placement(platform::SettingsStore& store, std::string_view section,
                    const PlacementTarget& window) {
  return Settings(store, std::string(section)).put_placement(window.placement());
}

RestoreResult restore_placement(platform::SettingsStore& store, std::string_view section,
                                PlacementTarget& window, bool is_main_frame) {
  Settings s(store, std::string(section));
  WindowPlacement wp;
  wp.normal_position = Rect{};
  s.get_rect("rcNormalPosition", wp.normal_position);
  // Only left and right are tested, so a rectangle stored at x 0 with zero width also counts as
  // nothing stored.
  if (wp.normal_position.left == 0 && wp.normal_position.right == 0) return {};

  wp.flags = s.get_int("flags", 0);
  wp.show_cmd = s.get_int("showCmd", kShowNormal);
  if (!is_main_frame || wp.show_cmd == kShowMinimized) wp.show_cmd = kShowNormal;
  s.get_point("ptMinPosition", wp.min_position);
  s.get_point("ptMaxPosition", wp.max_position);
  if (!window.apply_placement(wp)) return {RestoreResult::kRefused, wp.show_cmd};
  return {RestoreResult::kApplied, wp.show_cmd};
}

bool save_open_count(platform::SettingsStore& store, std::string_view class_key, int count) {
  return store.write_int(class_key, "Active Window", count);
}

bool should_reopen(const platform::SettingsStore& store, std::string_view class_key) {
  return store.read_int(class_key, "Active Window").value_or(1) != 0;
}

bool save_db_window_mask(platform::SettingsStore& store, int mask) {
  return store.write_int("DB Frame", "LastActiveWindow", mask);
}

int load_db_window_mask(const platform::SettingsStore& store) {
  return store.read_int("DB Frame", "LastActiveWindow").value_or(kDbWindowMaskDefault);
}

DefaultRects DefaultRects::from_client(const Rect& c) {
  DefaultRects d;
  // The keyset's right and bottom stay fixed at 277 and 320 whatever the client size; only its
  // top-left corner follows the client.
  d.keyset = Rect{c.left, c.top, 277, 320};
  const Rect& k = d.keyset;
  // These derive from the keyset's bottom, 320. The status window takes the top half beside it
  // (down to 160) and the queue the rest down to 320. The queue's right edge lies halfway between
  // the keyset's right edge and the client's.
  d.station_status = Rect{k.right, c.top, c.right, k.bottom / 2};
  d.queue = Rect{k.right, d.station_status.bottom, c.right / 2 + k.right / 2, k.bottom};
  d.co_status = Rect{d.queue.right, d.queue.top, c.right, d.queue.bottom};
  // The lower band starts at 320 and is split at thirds of c.right; for example, c.right 790 gives
  // edges at 263 and 526.
  d.speed_bin = Rect{c.left, k.bottom, c.right / 3, c.bottom};
  d.station_db = Rect{d.speed_bin.right, d.speed_bin.top, c.right * 2 / 3, c.bottom};
  d.co_db = Rect{d.station_db.right, d.station_db.top, c.right, c.bottom};
  d.phone_number = Rect{d.station_db.left, d.station_db.top, d.co_db.right, c.bottom};
  return d;
}

}  // namespace orvel::settings
