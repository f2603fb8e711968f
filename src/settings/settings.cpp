/*
 * Reads and writes typed values in one section of a SettingsStore. Ints and strings go straight to
 * the store; compound types are spread over one key per member, named by appending a suffix to the
 * name. Each read falls back per key, so a partly stored record keeps its other defaults. Compound
 * writes OR the members' results together.
 */
#include "settings/settings.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/utf8.h"

namespace orvel::settings {
namespace {

std::string key_of(std::string_view name, std::string_view suffix) {
  std::string k(name);
  k += suffix;
  return k;
}

// Members of the font record in writing order.
using FontField = int FontRecord::*;
// get_font and put_font both walk this table through member pointers, so a member added here is
// read and written under its suffix with no other change. FaceName is handled apart because it is
// a string.
constexpr std::array<std::pair<const char*, FontField>, 13> kFontFields{{
    {".Height", &FontRecord::height},
    {".Width", &FontRecord::width},
    {".Escapement", &FontRecord::escapement},
    {".Orientation", &FontRecord::orientation},
    {".Weight", &FontRecord::weight},
    {".Italic", &FontRecord::italic},
    {".Underline", &FontRecord::underline},
    {".StrikeOut", &FontRecord::strike_out},
    {".CharSet", &FontRecord::char_set},
    {".OutPrecision", &FontRecord::out_precision},
    {".ClipPrecision", &FontRecord::clip_precision},
    {".Quality", &FontRecord::quality},
    {".PitchAndFamily", &FontRecord::pitch_and_family},
}};

}  // namespace

void FontRecord::set_face_name(std::string_view name) {
  // Count characters, not bytes, and never cut a UTF-8 sequence in two.
  std::size_t chars = 0, i = 0;
  // Stops after kMaxFaceName characters or at the end of the input; i is then the byte length of
  // the kept prefix.
  while (i < name.size() && chars < kMaxFaceName) {
    // A stray byte counts as one character.
    const std::size_t len = std::max<std::size_t>(
        1, platform::utf8_sequence_length(static_cast<unsigned char>(name[i])));
    // A lead byte whose sequence would run past the end is dropped with its tail, rather than kept
    // as a partial character.
    if (i + len > name.size()) break;
    i += len;
    ++chars;
  }
  face_name.assign(name.substr(0, i));
}

int Settings::get_int(std::string_view key, int def) const {
  return store_.read_int(section_, key).value_or(def);
}

bool Settings::put_int(std::string_view key, int value) {
  return store_.write_int(section_, key, value);
}

std::string Settings::get_string(std::string_view key, std::string_view def) const {
  auto v = store_.read_string(section_, key);
  return v ? std::move(*v) : std::string(def);
}

bool Settings::put_string(std::string_view key, std::string_view value) {
  return store_.write_string(section_, key, value);
}

void Settings::get_rect(std::string_view name, Rect& r) const {
  r.left = get_int(key_of(name, ".left"), r.left);
  r.right = get_int(key_of(name, ".right"), r.right);
  r.top = get_int(key_of(name, ".top"), r.top);
  r.bottom = get_int(key_of(name, ".bottom"), r.bottom);
}

bool Settings::put_rect(std::string_view name, const Rect& r) {
  // Every member is written even after one fails; any is true when at least one write succeeded,
  // so true does not mean the whole rectangle was stored.
  bool any = put_int(key_of(name, ".left"), r.left);
  any |= put_int(key_of(name, ".right"), r.right);
  any |= put_int(key_of(name, ".top"), r.top);
  any |= put_int(key_of(name, ".bottom"), r.bottom);
  return any;
}

void Settings::get_point(std::string_view name, Point& p) const {
  p.x = get_int(key_of(name, ".x"), p.x);
  p.y = get_int(key_of(name, ".y"), p.y);
}

bool Settings::put_point(std::string_view name, const Point& p) {
  bool any = put_int(key_of(name, ".x"), p.x);
  any |= put_int(key_of(name, ".y"), p.y);
  return any;
}

void Settings::get_size(std::string_view name, Size& s) const {
  s.width = get_int(key_of(name, ".width"), s.width);
  s.height = get_int(key_of(name, ".height"), s.height);
}

bool Settings::put_size(std::string_view name, const Size& s) {
  bool any = put_int(key_of(name, ".width"), s.width);
  any |= put_int(key_of(name, ".height"), s.height);
  return any;
}

FontRecord Settings::get_font(std::string_view name) const {
  // Defaults come from a fresh FontRecord, so a missing key takes, for example, height -13 or
  // weight 400, whatever the caller's record held.
  const FontRecord defaults;
  FontRecord f;
  for (const auto& [suffix, field] : kFontFields) {
    f.*field = get_int(key_of(name, suffix), defaults.*field);
  }
  // The stored name passes through set_face_name, so a name longer than 31 characters is cut on
  // reading as well.
  f.set_face_name(get_string(key_of(name, ".FaceName"), defaults.face_name));
  return f;
}

bool Settings::put_font(std::string_view name, const FontRecord& f) {
  bool any = false;
  for (const auto& [suffix, field] : kFontFields) {
    any |= put_int(key_of(name, suffix), f.*field);
  }
  any |= put_string(key_of(name, ".FaceName"), f.face_name);
  return any;
}

void Settings::get_placement(WindowPlacement& wp) const {
  wp.flags = get_int("flags", wp.flags);
  wp.show_cmd = get_int("showCmd", wp.show_cmd);
  get_point("ptMinPosition", wp.min_position);
  get_point("ptMaxPosition", wp.max_position);
  get_rect("rcNormalPosition", wp.normal_position);
}

bool Settings::put_placement(const WindowPlacement& wp) {
  bool any = put_int("flags", wp.flags);
  any |= put_int("showCmd", wp.show_cmd);
  any |= put_point("ptMinPosition", wp.min_position);
  any |= put_point("ptMaxPosition", wp.max_position);
  any |= put_rect("rcNormalPosition", wp.normal_position);
  return any;
}

}  // namespace orvel::settings
