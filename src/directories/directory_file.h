#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sqlite/database.h"
#include "platform/sqlite/field_text.h"
#include "platform/sqlite/recordset.h"
#include "platform/sqlite/schema.h"

namespace orvel::directories {

// Table "DatabaseProperty" of each directory file: named texts that belong
// to the file rather than to a record. "Locale" holds the ICU locale whose
// collation sorts the file's names; it is chosen when the file is made and
// kept, so a file sorts the same for every user who opens it.
inline constexpr const char* kPropertyTableName = "DatabaseProperty";
inline constexpr const char* kLocaleProperty = "Locale";
const platform::sqlite::TableDef& property_table_def();

// The collation locale a new file gets for the user's locale (a POSIX or
// ICU name: "de_DE.UTF-8", "zh_TW", "sv"): the languages with a sort order
// of their own keep it (Norwegian and Danish share "nb", Finnish and
// Swedish "sv", Chinese is "zh" or, for Taiwan, Hong Kong and Macao,
// "zh_Hant"); every other language sorts by the general order "en".
std::string collation_locale_for(std::string_view user_locale);

// The edit dialogs' texts: trimmed, and stored as typed or not at all,
// never cut (a too-long text names its field in the refusal).
using platform::sqlite::FieldTooLong;
using platform::sqlite::first_too_long;
using platform::sqlite::trim_spaces;

inline constexpr const char* kTextTooLongKey = "#:dir_text_too_long";
// The message: the text of kTextTooLongKey, then " <field> (<size>)".
std::string too_long_message(const FieldTooLong& refusal, std::string_view translated_key);

// One directory database file: its one table, and the locale its names sort
// by. User-interface thread only, like every database of the console.
class DirectoryFile {
 public:
  // Opens the file at `path`, creating it, the table and the property table
  // when missing; a new file (or one without a locale) gets `new_locale`.
  // Nothing, with `error` in the engine's words, when the file cannot be
  // used: not a database (left as it is), no permission, or a table whose
  // fields are not the expected ones.
  static std::unique_ptr<DirectoryFile> open_or_create(const std::string& path,
                                                       const platform::sqlite::TableDef& table,
                                                       const std::string& new_locale,
                                                       std::string& error);

  platform::sqlite::Database& database() { return *db_; }
  const platform::sqlite::TableDef& table() const { return table_; }
  const std::string& locale() const { return locale_; }

 private:
  DirectoryFile(std::unique_ptr<platform::sqlite::Database> db,
                const platform::sqlite::TableDef& table, std::string locale)
      : db_(std::move(db)), table_(table), locale_(std::move(locale)) {}

  std::unique_ptr<platform::sqlite::Database> db_;
  const platform::sqlite::TableDef& table_;
  std::string locale_;
};

// A recordset over a directory table whose writes check the sizes first.
class DirectorySet : public platform::sqlite::Recordset {
 public:
  using Recordset::Recordset;

  // Every record in `sort` order (empty: stored order).
  bool open_all(platform::sqlite::Sort sort);
  // Adds a record, or writes the current one, from (field, value) pairs.
  // False when a text is too long (too_long() says which) or the file
  // refuses the write (last_error()); the file is then unchanged.
  bool write(bool add, const std::vector<std::pair<std::string, platform::sqlite::Value>>& values);
  const std::optional<FieldTooLong>& too_long() const { return too_long_; }

 private:
  std::optional<FieldTooLong> too_long_;
};

}  // namespace orvel::directories
