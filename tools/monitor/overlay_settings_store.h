#pragma once

#include <map>
#include <string>
#include <utility>

#include "platform/settings_store.h"

namespace orvel::monitor {

// Settings read from the stored ones, with some values replaced for this run
// only (the port given on the command line). Writes stay in the overlay, so
// the monitor never changes the console's stored settings.
class OverlaySettingsStore final : public platform::SettingsStore {
 public:
  explicit OverlaySettingsStore(const platform::SettingsStore& base) : base_(base) {}

  std::optional<std::int32_t> read_int(std::string_view section,
                                       std::string_view key) const override {
    if (auto it = ints_.find({std::string(section), std::string(key)}); it != ints_.end()) {
      return it->second;
    }
    return base_.read_int(section, key);
  }
  std::optional<std::string> read_string(std::string_view section,
                                         std::string_view key) const override {
    if (auto it = strings_.find({std::string(section), std::string(key)}); it != strings_.end()) {
      return it->second;
    }
    return base_.read_string(section, key);
  }
  bool write_int(std::string_view section, std::string_view key, std::int32_t value) override {
    ints_[{std::string(section), std::string(key)}] = value;
    return true;
  }
  bool write_string(std::string_view section, std::string_view key,
                    std::string_view value) override {
    strings_[{std::string(section), std::string(key)}] = std::string(value);
    return true;
  }

 private:
  using Key = std::pair<std::string, std::string>;
  const platform::SettingsStore& base_;
  std::map<Key, std::int32_t> ints_;
  std::map<Key, std::string> strings_;
};

}  // namespace orvel::monitor
