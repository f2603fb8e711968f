/*
 * Stores settings in one map keyed by (section, key), each value either an int or a string. A read
 * returns nothing when the key is absent or holds the other type. A write replaces any earlier
 * value, whatever its type, and is logged only when it succeeds. While fail_writes_ is set, writes
 * change nothing and return false.
 */
#include "platform/fake/memory_settings_store.h"

namespace orvel::platform {

std::optional<std::int32_t> MemorySettingsStore::read_int(std::string_view section,
                                                          std::string_view key) const {
  auto it = values_.find(Key{section, key});
  if (it == values_.end()) return std::nullopt;
  if (const auto* v = std::get_if<std::int32_t>(&it->second)) return *v;
  return std::nullopt;
}

std::optional<std::string> MemorySettingsStore::read_string(std::string_view section,
                                                            std::string_view key) const {
  auto it = values_.find(Key{section, key});
  if (it == values_.end()) return std::nullopt;
  if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
  return std::nullopt;
}

bool MemorySettingsStore::write_int(std::string_view section, std::string_view key,
                                    std::int32_t value) {
  if (fail_writes_) return false;
  values_[Key{section, key}] = value;
  write_log_.push_back(std::string(section) + "/" + std::string(key));
  return true;
}

bool MemorySettingsStore::write_string(std::string_view section, std::string_view key,
                                       std::string_view value) {
  if (fail_writes_) return false;
  values_[Key{section, key}] = std::string(value);
  write_log_.push_back(std::string(section) + "/" + std::string(key));
  return true;
}

// A linear scan: a section exists only once some key in it has been written.
bool MemorySettingsStore::has_section(std::string_view section) const {
  for (const auto& [k, v] : values_) {
    if (k.first == section) return true;
  }
  return false;
}

}  // namespace orvel::platform
