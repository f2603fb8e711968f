/*
 * Opens or creates a directory database file so that it holds its record table, a property table
 * and a stored collation locale, and maps a user's locale to the collation locale a new file gets.
 * open_or_create does the table and locale work in one transaction, sets the stored locale on the
 * connection after the commit, and only then checks that an existing record table has every
 * expected field. DirectorySet::write checks text sizes before it touches the record, so a refused
 * write stages nothing.
 */
#include "directories/directory_file.h"

#include <algorithm>
#include <array>

#include "platform/sqlite/statement.h"

namespace orvel::directories {
namespace {

namespace sql = platform::sqlite;

// One row of the language table: a language code and the collation locale that language sorts by.
struct LanguageOrder {
  std::string_view language;
  std::string_view locale;
};

// The languages that sort by an order of their own; the rest sort as "en".
constexpr std::array<LanguageOrder, 22> kLanguageOrders{{
    {"ar", "ar"}, {"cs", "cs"}, {"no", "nb"}, {"nb", "nb"}, {"nn", "nb"}, {"da", "nb"},
    {"el", "el"}, {"es", "es"}, {"fi", "sv"}, {"sv", "sv"}, {"he", "he"}, {"iw", "he"},
    {"hu", "hu"}, {"is", "is"}, {"ja", "ja"}, {"ko", "ko"}, {"nl", "nl"}, {"pl", "pl"},
    {"ru", "ru"}, {"sl", "sl"}, {"th", "th"}, {"tr", "tr"},
}};

// The first field of `table` the file's table lacks; empty when it has all.
std::string first_missing_field(sql::Database& db, const sql::TableDef& table) {
  std::vector<std::string> present;
  // Reads the names of the columns the file's table actually has.
  sql::Statement st(db, "SELECT name FROM pragma_table_info(?)", {table.name});
  while (st.step() == sql::Statement::kRow) present.push_back(sql::to_text(st.column(0)));
  for (const sql::FieldDef& f : table.fields) {
    // Fields are checked in definition order and the first absent one is returned; extra columns
    // in the file are not reported.
    if (std::find(present.begin(), present.end(), f.name) == present.end()) return f.name;
  }
  return {};
}

}  // namespace

const sql::TableDef& property_table_def() {
  // Built once, on the first call; every caller gets a reference to the same definition.
  static const sql::TableDef table{
      kPropertyTableName,
      {
          {"InternalIndex", sql::FieldType::kAutoIncrement, 4, true, false},
          {"Name", sql::FieldType::kText, 64, true, false},
          sql::text_field("Value", 255),
      }};
  return table;
}

std::string collation_locale_for(std::string_view user_locale) {
  // The language is the text before the first '_', '-', '.' or '@': "de_DE.UTF-8" gives "de",
  // while "sv" has no separator, so find_first_of gives npos and substr keeps the whole string.
  const std::string_view language = user_locale.substr(0, user_locale.find_first_of("_-.@"));
  if (language == "zh") {
    // A region or script marker anywhere in the locale picks the traditional order, as in "zh_TW"
    // or "zh-Hant-CN"; "zh_CN" falls through to "zh".
    for (std::string_view traditional : {"TW", "HK", "MO", "Hant"}) {
      if (user_locale.find(traditional) != std::string_view::npos) return "zh_Hant";
    }
    return "zh";
  }
  for (const LanguageOrder& order : kLanguageOrders) {
    // The first match wins, so "nn_NO" gives "nb"; an empty language, from an empty locale or one
    // that starts with a separator, matches no row and gets "en".
    if (order.language == language) return std::string(order.locale);
  }
  return "en";
}

std::string too_long_message(const FieldTooLong& refusal, std::string_view translated_key) {
  // A translated key "Too long:" with field "Name" and size 64 gives "Too long: Name (64)".
  return std::string(translated_key) + " " + refusal.field + " (" + std::to_string(refusal.size) +
         ")";
}

std::unique_ptr<DirectoryFile> DirectoryFile::open_or_create(const std::string& path,
                                                             const sql::TableDef& table,
                                                             const std::string& new_locale,
                                                             std::string& error) {
  auto db = sql::Database::open(path, sql::Database::OpenMode::kCreate, error);
  if (!db) return nullptr;
  // The engine's error is read before the rollback, so it is the failing step's message and not
  // the rollback's.
  const auto fail = [&]() -> std::unique_ptr<DirectoryFile> {
    error = db->last_error();
    if (db->in_transaction()) db->rollback();
    return nullptr;
  };
  // The tables and the locale go in together, so that a file is either
  // complete or left as it was.
  if (!db->begin() || !db->ensure_table(table) || !db->ensure_table(property_table_def())) {
    return fail();
  }
  sql::Recordset props(*db, property_table_def());
  props.set_filter(sql::Filter::where("Name", sql::Filter::Op::kEq, std::string(kLocaleProperty)));
  if (!props.open()) return fail();
  std::string locale = props.text("Value");
  // A missing Locale row is added and a row with an empty value is edited in place; a stored
  // non-empty locale is kept even when new_locale differs.
  if (props.eof() || locale.empty()) {
    locale = new_locale;
    if (props.eof()) {
      props.add_new();
      props.set("Name", std::string(kLocaleProperty));
    } else {
      props.edit();
    }
    props.set("Value", locale);
    if (!props.update()) return fail();
  }
  // The connection gets the stored locale, not new_locale, so an existing file keeps its own
  // order.
  if (!db->commit() || !db->set_collation_locale(locale)) return fail();
  // A table of that name with other fields would fail at every read, or
  // worse, read a missing field's quoted name as a text.
  if (const std::string missing = first_missing_field(*db, table); !missing.empty()) {
    error = "no such column: " + table.name + "." + missing;
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot reach it.
  return std::unique_ptr<DirectoryFile>(new DirectoryFile(std::move(db), table, locale));
}

bool DirectorySet::open_all(sql::Sort sort) {
  // Clears any filter left by an earlier search so that every record comes back.
  set_filter({});
  set_sort(std::move(sort));
  return open();
}

bool DirectorySet::write(bool add, const std::vector<std::pair<std::string, sql::Value>>& values) {
  // too_long_ is reset to nothing when every text fits, so too_long() always describes the latest
  // call.
  too_long_ = first_too_long(table(), values);
  if (too_long_) return false;
  if (add) {
    add_new();
  } else if (!edit()) {
    return false;
  }
  for (const auto& [name, value] : values) set(name, value);
  if (update()) return true;
  // Discards the staged values so the recordset is not left in add or edit state after a refused
  // update.
  cancel_update();
  return false;
}

}  // namespace orvel::directories
