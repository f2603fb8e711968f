#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvel::platform {

// The per-user store of settings: sections holding named integer and string
// values. A read of a missing (or unreadable) value yields nothing; writes
// report success.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::optional<std::int32_t> read_int(std::string_view section,
                                               std::string_view key) const = 0;
  virtual std::optional<std::string> read_string(std::string_view section,
                                                 std::string_view key) const = 0;
  virtual bool write_int(std::string_view section, std::string_view key, std::int32_t value) = 0;
  virtual bool write_string(std::string_view section, std::string_view key,
                            std::string_view value) = 0;
};

}  // namespace orvel::platform
