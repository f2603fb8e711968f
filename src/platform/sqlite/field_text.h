#pragma once

// The texts the edit dialogs store: trimmed of the blanks at both ends, and
// stored as typed or not at all, never cut to their field.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sqlite/schema.h"

namespace orvel::platform::sqlite {

// The text without the spaces at both ends.
std::string trim_spaces(std::string_view text);

// Characters of a UTF-8 text, as the engine's length() counts them.
std::size_t char_count(std::string_view text);

// A write refused before it reached the file: `field` holds more than
// `size` characters.
struct FieldTooLong {
  std::string field;
  int size = 0;
};

// The first text among `values` (field name, value) longer than its field
// of `table`.
std::optional<FieldTooLong> first_too_long(
    const TableDef& table, const std::vector<std::pair<std::string, Value>>& values);

}  // namespace orvel::platform::sqlite
