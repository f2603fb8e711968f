#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orvel::platform::sqlite {

// Field kinds of the console's tables.
enum class FieldType {
  kAutoIncrement,  // 32-bit counter kept by the engine (the table's key)
  kLong,           // 32-bit integer
  kShort,          // 16-bit integer
  kByte,           // 0 to 255
  kText,           // text of at most `size` characters
};

struct FieldDef {
  std::string name;
  FieldType type = FieldType::kText;
  int size = 0;                   // characters, for text fields
  bool required = false;          // NULL refused
  bool allow_zero_length = true;  // "" allowed (text fields)
};

// An optional text field of at most `size` characters that may be empty,
// the usual kind in the console's tables.
inline FieldDef text_field(std::string name, int size) {
  return FieldDef{std::move(name), FieldType::kText, size, false, true};
}

// A table: its name and fields in order. The schema enforces the sizes and
// the required and zero-length rules as CHECK constraints, so the files keep
// their rules when other programs write to them.
struct TableDef {
  std::string name;
  std::vector<FieldDef> fields;

  const FieldDef* field(std::string_view name) const;
  int index_of(std::string_view name) const;  // -1 when absent
  std::string create_sql() const;
};

// A field value: NULL, an integer or a text (UTF-8).
using Value = std::variant<std::monostate, std::int64_t, std::string>;

inline bool is_null(const Value& v) { return std::holds_alternative<std::monostate>(v); }
// The value as text ("" for NULL, decimal for integers).
std::string to_text(const Value& v);
// The value as an integer (0 for NULL or a text that does not start with a
// number).
std::int64_t to_integer(const Value& v);

// Quotes an identifier for SQL ("Port" -> "\"Port\"").
std::string quote_identifier(std::string_view name);

}  // namespace orvel::platform::sqlite
