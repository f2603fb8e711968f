/*
 * Turns a TableDef into a CREATE TABLE statement whose CHECK constraints carry each field's type,
 * range, size and empty-text rules. It also provides the exact-name field lookups, identifier
 * quoting and Value conversions the other SQL code uses.
 */
#include "platform/sqlite/schema.h"

#include <cstdlib>

namespace orvel::platform::sqlite {

const FieldDef* TableDef::field(std::string_view name) const {
  for (const FieldDef& f : fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

int TableDef::index_of(std::string_view name) const {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

std::string quote_identifier(std::string_view name) {
  std::string q = "\"";
  for (char c : name) {
    // A double quote in a name is doubled, so My"Tab becomes "My""Tab".
    if (c == '"') q += '"';
    q += c;
  }
  q += '"';
  return q;
}

namespace {

// An integer column's type and checks: whole numbers from `low` to `high`.
std::string integer_column(const FieldDef& f, const std::string& q, const char* low,
                           const char* high) {
  std::string sql = " INTEGER";
  if (f.required) sql += " NOT NULL";
  // The typeof() test is needed because INTEGER affinity still stores text that is not numeric, or
  // a real such as 1.5; the check refuses both.
  sql += " CHECK (" + q + " IS NULL OR (typeof(" + q + ") = 'integer' AND " + q + " BETWEEN " +
         low + " AND " + high + "))";
  return sql;
}

}  // namespace

std::string TableDef::create_sql() const {
  std::string sql = "CREATE TABLE IF NOT EXISTS " + quote_identifier(name) + " (";
  bool first = true;
  for (const FieldDef& f : fields) {
    if (!first) sql += ", ";
    first = false;
    const std::string q = quote_identifier(f.name);
    sql += q;
    switch (f.type) {
      case FieldType::kAutoIncrement:
        // The counter gets no CHECK or NOT NULL, because the engine assigns it.
        sql += " INTEGER PRIMARY KEY AUTOINCREMENT";
        continue;
      case FieldType::kLong:
        sql += integer_column(f, q, "-2147483648", "2147483647");
        break;
      case FieldType::kShort:
        sql += integer_column(f, q, "-32768", "32767");
        break;
      case FieldType::kByte:
        sql += integer_column(f, q, "0", "255");
        break;
      case FieldType::kText:
        sql += " TEXT";
        if (f.required) sql += " NOT NULL";
        sql += " CHECK (" + q + " IS NULL OR (typeof(" + q + ") = 'text' AND length(" + q +
               ") <= " + std::to_string(f.size);
        // '' fails this check, but NULL still passes unless the field is required.
        if (!f.allow_zero_length) sql += " AND " + q + " <> ''";
        sql += "))";
        break;
    }
  }
  sql += ")";
  return sql;
}

std::string to_text(const Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}

std::int64_t to_integer(const Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
  // strtoll skips leading blanks and stops at the first non-digit, so " 42abc" gives 42.
  if (const auto* s = std::get_if<std::string>(&v)) return std::strtoll(s->c_str(), nullptr, 10);
  return 0;
}

}  // namespace orvel::platform::sqlite
