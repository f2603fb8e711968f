// Arbitrary values read back from the settings store: a profile edited by
// hand, written by an older version or damaged. Every read of the store is
// answered from the input (absent, an integer or a text), and the console's
// readers of settings values take them: the port settings of both ports,
// window placements, fonts, rectangles, the language mode, the open-window
// records. Checked: no crash or sanitizer report; the port's texts are rows
// of their tables; a font's face name keeps its length limit; a restored
// placement is applied only with a rectangle that has left or right set.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "link/port_settings.h"
#include "link/serial_port.h"
#include "settings/settings.h"
#include "settings/window_placement.h"
#include "texts/text_table.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// A store whose every read takes the next value from the input: one byte
// chooses absent, an integer (four bytes follow) or a text (a length byte
// and that many bytes follow).
class InputStore final : public orvel::platform::SettingsStore {
 public:
  InputStore(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::optional<std::int32_t> read_int(std::string_view, std::string_view) const override {
    switch (next() % 3) {
      case 0:
        return std::nullopt;
      case 1: {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | next();
        return static_cast<std::int32_t>(v);
      }
      default:
        // A text where an integer is wanted reads as nothing.
        text();
        return std::nullopt;
    }
  }
  std::optional<std::string> read_string(std::string_view, std::string_view) const override {
    switch (next() % 3) {
      case 0:
        return std::nullopt;
      case 1:
        return text();
      default:
        return std::to_string(static_cast<std::int8_t>(next()));
    }
  }
  bool write_int(std::string_view, std::string_view, std::int32_t) override { return true; }
  bool write_string(std::string_view, std::string_view, std::string_view) override { return true; }

 private:
  std::uint8_t next() const { return pos_ < size_ ? data_[pos_++] : 0; }
  std::string text() const {
    const std::size_t n = next();
    std::string s;
    for (std::size_t i = 0; i < n && pos_ < size_; ++i) s.push_back(static_cast<char>(next()));
    return s;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  mutable std::size_t pos_ = 0;
};

class Window final : public orvel::settings::PlacementTarget {
 public:
  orvel::settings::WindowPlacement placement() const override { return applied; }
  bool apply_placement(const orvel::settings::WindowPlacement& wp) override {
    applied = wp;
    ++applies;
    return true;
  }
  orvel::settings::WindowPlacement applied;
  int applies = 0;
};

template <typename Table>
bool in_table(const Table& table, const std::string& text) {
  return orvel::link::find_choice(table, text) >= 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvel;
  InputStore store(data, size);

  for (const char* section : {link::kMainPortSection, link::kSubPortSection}) {
    const link::PortSettings port = link::PortSettings::load(store, section);
    check(in_table(link::kBaudChoices, port.baud_rate));
    check(in_table(link::kParityChoices, port.parity));
    check(in_table(link::kStopBitsChoices, port.stop_bits));
    check(port.baud() > 0);
    (void)port.config();
  }

  settings::Settings s(store, "DLO Frame - Station");
  const settings::FontRecord font = s.get_font("Font");
  check(font.face_name.size() <= 4 * settings::FontRecord::kMaxFaceName);
  settings::Rect r;
  s.get_rect("Rect", r);
  settings::Size z{75, 23};
  s.get_size("Button Size", z);
  settings::Point p;
  s.get_point("Point", p);

  for (const bool main_frame : {true, false}) {
    Window window;
    const auto restored = settings::restore_placement(store, "Queue Frame", window, main_frame);
    if (restored.outcome == settings::RestoreResult::kApplied) {
      check(window.applies == 1);
      check(window.applied.normal_position.left != 0 || window.applied.normal_position.right != 0);
      // Only the main frame may come back maximised; nothing comes back minimised.
      check(restored.show_cmd != settings::kShowMinimized);
      if (!main_frame) check(restored.show_cmd == settings::kShowNormal);
    } else {
      check(window.applies <= 1);
    }
  }

  const int mode = texts::load_language_mode(store);
  check(mode >= texts::kModeSymbol && mode <= texts::kModeLanguage2);
  (void)settings::load_db_window_mask(store);
  (void)settings::should_reopen(store, "Queue Frame");
  return 0;
}
