#pragma once

#include <string>
#include <string_view>

#include "platform/settings_store.h"
#include "settings/settings.h"

namespace orvel::settings {

// The frame side of a placement: what the window reports when it closes and
// accepts when it is created. Implemented over a real window in the ui layer.
class PlacementTarget {
 public:
  virtual ~PlacementTarget() = default;
  virtual WindowPlacement placement() const = 0;
  // False when the platform refuses the placement.
  virtual bool apply_placement(const WindowPlacement& wp) = 0;
};

// The section of a frame's placement: the class key alone for a class with a
// single window, else class key, " - ", frame key ("DB Frame - Station").
std::string placement_section(std::string_view class_key, std::string_view frame_key = {});

// Writes the window's placement ("flags", "showCmd", "ptMinPosition",
// "ptMaxPosition", "rcNormalPosition") into `section`.
bool save_placement(platform::SettingsStore& store, std::string_view section,
                    const PlacementTarget& window);

struct RestoreResult {
  enum Outcome { kNotStored, kRefused, kApplied };
  Outcome outcome = kNotStored;
  int show_cmd = kShowNormal;  // the show command applied (kApplied only)
};

// Restores a saved placement. Nothing stored (rcNormalPosition with left and
// right both 0) leaves the window alone: the caller moves it to its default
// rectangle. Only the main frame may come back maximised; any window saved
// minimised comes back normal.
RestoreResult restore_placement(platform::SettingsStore& store, std::string_view section,
                                PlacementTarget& window, bool is_main_frame);

// Process-wide count of the open windows of one MDI child class.
class WindowClassRecord {
 public:
  explicit WindowClassRecord(std::string class_key) : class_key_(std::move(class_key)) {}
  const std::string& class_key() const { return class_key_; }
  int count() const { return count_; }
  // Returns true for the first window of the class.
  bool opened() { return ++count_ == 1; }
  void closed() {
    if (count_ > 0) --count_;
  }

 private:
  std::string class_key_;
  int count_ = 0;
};

// "Active Window" of a class section: how many windows of the class were open
// when the program last saved its state. Read after log-on (default 1); 0
// means do not reopen.
bool save_open_count(platform::SettingsStore& store, std::string_view class_key, int count);
bool should_reopen(const platform::SettingsStore& store, std::string_view class_key);

// "LastActiveWindow" of "DB Frame": a bit per open database window.
inline constexpr int kDbStationWindowBit = 2;
inline constexpr int kDbCoWindowBit = 4;
inline constexpr int kDbWindowMaskDefault = 0xffff;
bool save_db_window_mask(platform::SettingsStore& store, int mask);
int load_db_window_mask(const platform::SettingsStore& store);

// Rectangles (in the client coordinates of the MDI area) where child windows
// open when no placement is stored.
struct DefaultRects {
  Rect keyset{0, 0, 277, 320};
  Rect station_status{278, 0, 790, 160};
  Rect queue{278, 161, 790, 320};
  Rect co_status{550, 161, 790, 320};
  Rect speed_bin{296, 125, 790, 500};
  Rect station_db{0, 321, 263, 500};
  Rect co_db{264, 321, 526, 500};
  Rect phone_number{246, 125, 740, 500};

  // The table laid out over a client area: the keyset top left, status
  // windows and queue beside it, the directories and database windows below.
  // The phone-number window takes the area of both database windows (it is
  // seldom open beside them), so that it has a width of its own.
  static DefaultRects from_client(const Rect& client);
  friend bool operator==(const DefaultRects&, const DefaultRects&) = default;
};

}  // namespace orvel::settings
