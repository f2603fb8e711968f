/*
 * Connects the record editors to the station and CO files. open_record reads the record whose key
 * is in the first key text. When the file was read but holds no such record, it adds one built
 * from the keys and reads it again, so the editor shows what was stored. Each save runs prepare
 * first, which trims every text and refuses the whole save at the first text longer than its
 * field; only then is the row written. The remaining functions build the message texts and the
 * digits a Call button dials.
 */
#include "status/record_editor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/sqlite/field_text.h"
#include "status/db_list.h"
#include "status/port_status.h"
#include "status/station_table.h"

namespace orvel::status {
namespace {

namespace sql = platform::sqlite;

// One label key per row column, in row order; the static_asserts below stop either row type from
// gaining a column without a label.
constexpr std::array<const char*, 15> kStationLabels{
    "#:sd_port",      "#:sd_number",  "#:sd_sta_name", "#:sd_first_name", "#:sd_middle_name",
    "#:sd_last_name", "#:sd_home",    "#:sd_cellular", "#:sd_pager",      "#:sd_email",
    "#:sd_picture",   "#:sd_inform1", "#:sd_inform2",  "#:sd_inform3",    "#:sd_memo",
};
constexpr std::array<const char*, 8> kTrunkLabels{
    "#:cd_line_no", "#:cd_co_name", "#:cd_access_code", "#:cd_retrieve_code",
    "#:cd_tel_no",  "#:cd_inform1", "#:cd_inform2",     "#:cd_memo",
};
static_assert(kStationLabels.size() == std::tuple_size_v<StationRow>);
static_assert(kTrunkLabels.size() == std::tuple_size_v<TrunkRow>);

std::string tr(const Translator& translate, const char* key) {
  return translate ? translate(key) : std::string(key);
}

// The stored record of a key as the editor shows it: texts as stored,
// numbers in decimal. None when there is none or the file cannot be read.
template <std::size_t N>
std::optional<std::array<std::string, N>> read_record(TableDatabase& file, std::int64_t key,
                                                      bool& failed) {
  // Failure is assumed until the recordset opens. A missing connection or a failed open reports
  // failed, while an opened file without the record gives none with failed false, and open_record
  // adds a record only in that second case.
  failed = true;
  sql::Database* db = file.database();
  if (!db) return std::nullopt;
  const sql::TableDef& table = file.table();
  sql::Recordset rs(*db, table);
  // Field 0 of the table is skipped everywhere here: the key is matched against field 1, and row
  // column j is read from field j + 1.
  rs.set_filter(sql::Filter::where(table.fields[1].name, sql::Filter::Op::kEq, key));
  if (!rs.open()) return std::nullopt;
  failed = false;
  if (rs.eof()) return std::nullopt;
  std::array<std::string, N> row;
  for (std::size_t j = 0; j < N; ++j) {
    const sql::FieldDef& f = table.fields[j + 1];
    row[j] = f.type == sql::FieldType::kText ? rs.text(f.name) : std::to_string(rs.integer(f.name));
  }
  return row;
}

// Opens the record of the key in `keys`[0], adding `keys` (the first
// `key_fields` texts, the rest empty) when the file has none.
template <std::size_t N, typename Database>
std::optional<std::array<std::string, N>> open_record(Database& database,
                                                      const std::array<std::string, N>& keys,
                                                      std::size_t key_fields) {
  // A key that does not start with a digit becomes 0, and "12x" becomes 12; an added record stores
  // that decimal text in column 0, not the text as typed.
  const std::int64_t key = leading_decimal(keys[0]);
  bool failed = false;
  if (auto row = read_record<N>(database.file(), key, failed)) return row;
  if (failed) return std::nullopt;
  std::array<std::string, N> added{};
  for (std::size_t j = 0; j < key_fields && j < N; ++j) added[j] = keys[j];
  added[0] = std::to_string(key);
  if (!database.write_row(added)) return std::nullopt;
  // Read again so the returned row holds the values as stored, with numbers in decimal.
  return read_record<N>(database.file(), key, failed);
}

// Trims every text; the first text too long for its field refuses the
// save.
template <std::size_t N>
std::optional<TextTooLong> prepare(std::array<std::string, N>& row, const sql::TableDef& table,
                                   const std::array<const char*, N>& labels) {
  for (std::size_t j = 0; j < N; ++j) {
    row[j] = sql::trim_spaces(row[j]);
    const sql::FieldDef& f = table.fields[j + 1];
    // Only text fields are measured, and in characters. Fields before the refused one are already
    // trimmed, later ones are not, and nothing is written.
    if (f.type == sql::FieldType::kText && sql::char_count(row[j]) > std::size_t(f.size)) {
      return TextTooLong{labels[j], f.size};
    }
  }
  return std::nullopt;
}

}  // namespace

std::span<const char* const> station_field_labels() { return kStationLabels; }
std::span<const char* const> trunk_field_labels() { return kTrunkLabels; }

std::optional<StationRow> open_station_record(StationDatabase& database, const StationRow& keys) {
  StationRow stored_keys = keys;
  // A StaNumber that stored_station_number can read is looked up in its stored decimal form; after
  // opening, the stored number is turned back into its shown form.
  if (auto number = stored_station_number(keys[kColStaNumber])) {
    stored_keys[kColStaNumber] = std::to_string(*number);
  }
  auto row = open_record(database, stored_keys, 3);
  if (row) (*row)[kColStaNumber] = shown_station_number(leading_decimal((*row)[kColStaNumber]));
  return row;
}

SaveOutcome save_station_record(StationDatabase& database, StationTable* table, StationRow row) {
  SaveOutcome outcome;
  outcome.too_long = prepare(row, database.file().table(), kStationLabels);
  if (outcome.too_long) return outcome;
  // "...." (and an empty field) is the number 0; a text that is no number
  // would be stored as the number it starts with, so it is kept as typed
  // only when it is one.
  const auto number = stored_station_number(row[kColStaNumber]);
  row[kColStaNumber] = std::to_string(number.value_or(0));
  // A failed write returns saved false with no too_long, so the caller can tell it apart from a
  // refusal.
  if (!database.write_row(row)) return outcome;
  outcome.saved = true;
  // The live button is told only after the write succeeded, with the port taken from the row's
  // Port text.
  if (table) {
    table->set_full_name(
        static_cast<int>(leading_decimal(row[kColPort])),
        join_full_name(row[kColFirstName], row[kColMiddleName], row[kColLastName]));
  }
  return outcome;
}

std::optional<TrunkRow> open_trunk_record(TrunkDatabase& database, const TrunkRow& keys) {
  return open_record(database, keys, 4);
}

SaveOutcome save_trunk_record(TrunkDatabase& database, TrunkRow row) {
  SaveOutcome outcome;
  outcome.too_long = prepare(row, database.file().table(), kTrunkLabels);
  if (outcome.too_long) return outcome;
  outcome.saved = database.write_row(row).has_value();
  return outcome;
}

std::string record_saved_text(const Translator& translate, bool station, std::string_view number) {
  return tr(translate, station ? "#:edi_record_saved" : "#:tdi_record_saved") + " (" +
         tr(translate, station ? "#:edi_port_no" : "#:tdi_line_no") + " : " + std::string(number) +
         ")";
}

std::string too_long_text(const Translator& translate, const TextTooLong& refusal) {
  return tr(translate, "#:dir_text_too_long") + " " + tr(translate, refusal.label_key) + " (" +
         std::to_string(refusal.size) + ")";
}

// Only ASCII digits are kept: "*12#3" gives "123".
std::string call_digits(std::string_view number) {
  std::string digits;
  for (char c : number) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

}  // namespace orvel::status
