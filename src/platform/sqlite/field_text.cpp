/*
 * Helpers for the texts the edit dialogs store. trim_spaces removes blanks at both ends, and
 * char_count counts UTF-8 characters. first_too_long uses that count to find a text longer than
 * its field before any write reaches the file.
 */
#include "platform/sqlite/field_text.h"

namespace orvel::platform::sqlite {

std::string trim_spaces(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) {
    // Counts every byte that is not a continuation byte (10xxxxxx), so "é", stored as two bytes,
    // counts once.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::optional<FieldTooLong> first_too_long(
    const TableDef& table, const std::vector<std::pair<std::string, Value>>& values) {
  for (const auto& [name, value] : values) {
    const FieldDef* field = table.field(name);
    const auto* text = std::get_if<std::string>(&value);
    if (field && text && field->type == FieldType::kText &&
        char_count(*text) > static_cast<std::size_t>(field->size)) {
      return FieldTooLong{name, field->size};
    }
  }
  return std::nullopt;
}

}  // namespace orvel::platform::sqlite
