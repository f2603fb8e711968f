#pragma once

#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/settings_store.h"

namespace orvel::platform {

// Settings held in memory. It can be told to fail writes, and it records the
// order in which keys were written.
class MemorySettingsStore final : public SettingsStore {
 public:
  using Value = std::variant<std::int32_t, std::string>;
  using Key = std::pair<std::string, std::string>;  // section, key

  std::optional<std::int32_t> read_int(std::string_view section,
                                       std::string_view key) const override;
  std::optional<std::string> read_string(std::string_view section,
                                         std::string_view key) const override;
  bool write_int(std::string_view section, std::string_view key, std::int32_t value) override;
  bool write_string(std::string_view section, std::string_view key,
                    std::string_view value) override;

  void set_fail_writes(bool fail) { fail_writes_ = fail; }
  const std::map<Key, Value>& values() const { return values_; }
  // "section/key" of every successful write, in order.
  const std::vector<std::string>& write_log() const { return write_log_; }
  bool has_section(std::string_view section) const;

 private:
  bool fail_writes_ = false;
  std::map<Key, Value> values_;
  std::vector<std::string> write_log_;
};

}  // namespace orvel::platform
