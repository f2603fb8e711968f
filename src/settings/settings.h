#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/settings_store.h"

namespace orvel::settings {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
  int x = 0, y = 0;
  friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int width = 0, height = 0;
  friend constexpr bool operator==(const Size&, const Size&) = default;
};

// A font as the settings keep it: the classic logical-font record. Height is
// negative for a character height in pixels; Weight 400 is normal, 700 bold.
struct FontRecord {
  static constexpr std::size_t kMaxFaceName = 31;  // characters, without the terminator

  int height = -13;
  int width = 0;
  int escapement = 0;
  int orientation = 0;
  int weight = 400;
  int italic = 0;
  int underline = 0;
  int strike_out = 0;
  int char_set = 0;
  int out_precision = 1;
  int clip_precision = 2;
  int quality = 1;
  int pitch_and_family = 34;
  std::string face_name = "MS Sans Serif";

  // Sets the face name, cut to kMaxFaceName characters (UTF-8 aware).
  void set_face_name(std::string_view name);
  friend bool operator==(const FontRecord&, const FontRecord&) = default;
};

// showCmd values of a window placement.
enum ShowCmd : int { kShowHide = 0, kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3 };

struct WindowPlacement {
  int flags = 0;
  int show_cmd = kShowNormal;
  Point min_position;
  Point max_position;
  Rect normal_position;
  friend constexpr bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// One section of the settings store. Cheap: make one where it is needed.
// A missing or unreadable value reads as the given default; writes report
// success and are never shown to the user when they fail.
class Settings {
 public:
  Settings(platform::SettingsStore& store, std::string section)
      : store_(store), section_(std::move(section)) {}

  const std::string& section() const { return section_; }

  int get_int(std::string_view key, int def) const;
  bool put_int(std::string_view key, int value);
  std::string get_string(std::string_view key, std::string_view def) const;
  bool put_string(std::string_view key, std::string_view value);

  // Compound values live under `name` plus a suffix per member. Reading uses
  // the value's current members as defaults; writing reports success when any
  // member was written.
  void get_rect(std::string_view name, Rect& r) const;
  bool put_rect(std::string_view name, const Rect& r);
  void get_point(std::string_view name, Point& p) const;
  bool put_point(std::string_view name, const Point& p);
  void get_size(std::string_view name, Size& s) const;
  bool put_size(std::string_view name, const Size& s);
  // Absent members take the FontRecord defaults, not the record's contents.
  FontRecord get_font(std::string_view name) const;
  bool put_font(std::string_view name, const FontRecord& f);
  // The placement keys carry no name prefix: "flags", "showCmd", ...
  void get_placement(WindowPlacement& wp) const;
  bool put_placement(const WindowPlacement& wp);

 private:
  platform::SettingsStore& store_;
  std::string section_;
};

}  // namespace orvel::settings
