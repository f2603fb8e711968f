/*
 * Maps the station and trunk database tables onto list columns. db_columns gives each column's
 * header key, width and the fields it shows and sorts by. db_fields flattens a recordset row into
 * texts, and db_row_texts and db_value_empty read columns from that list by each field's position
 * in the table definition. DbSortFlags keeps one next-direction toggle per column, one shared set
 * per kind. skip_count tells how many leading empty rows a page can skip.
 */
#include "status/db_list.h"

#include "status/port_status.h"
#include "status/station_database.h"
#include "status/trunk_database.h"

namespace orvel::status {

namespace sql = platform::sqlite;

// Built once on first use. Column positions are the indexes used everywhere else: station column 1
// (the number) is special-cased, and only the full-name column has three fields.
const std::vector<DbColumn>& db_columns(DbKind kind) {
  static const std::vector<DbColumn> kStationColumns = {
      {"#:sd_port", 60, {"Port"}},
      {"#:sd_number", 70, {"StaNumber"}},
      {"#:sd_sta_name", 100, {"StaName"}},
      {"#:sd_full_name", 150, {"FirstName", "MiddleName", "LastName"}},
      {"#:sd_home", 110, {"HomeNo"}},
      {"#:sd_cellular", 110, {"Cellular"}},
      {"#:sd_pager", 110, {"Pager"}},
      {"#:sd_inform1", 80, {"Inform1"}},
      {"#:sd_inform2", 80, {"Inform2"}},
      {"#:sd_inform3", 80, {"Inform3"}},
      {"#:sd_email", 150, {"Mail"}},
      {"#:sd_picture", 80, {"FileName"}},
      {"#:sd_memo", 150, {"Memo"}},
  };
  static const std::vector<DbColumn> kTrunkColumns = {
      {"#:cd_line_no", 70, {"LineNo"}},         {"#:cd_co_name", 120, {"TrkName"}},
      {"#:cd_access_code", 70, {"AccessCode"}}, {"#:cd_retrieve_code", 70, {"RetrieveCode"}},
      {"#:cd_tel_no", 110, {"TelNo"}},          {"#:cd_inform1", 100, {"FullName"}},
      {"#:cd_inform2", 100, {"Inform1"}},       {"#:cd_memo", 150, {"Memo"}},
  };
  return kind == DbKind::kStation ? kStationColumns : kTrunkColumns;
}

// 0 is shown as "....", any other number in decimal (201 → "201").
std::string shown_station_number(long long number) {
  return number == 0 ? std::string("....") : std::to_string(number);
}

// This is the inverse of shown_station_number. Both "...." and "0" give 0. At most nine digits are
// accepted, so n cannot overflow; an empty text or "20a" gives nullopt.
std::optional<long long> stored_station_number(std::string_view shown) {
  if (shown == "....") return 0;
  if (shown.empty() || shown.size() > 9) return std::nullopt;
  long long n = 0;
  for (char c : shown) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

namespace {

const sql::TableDef& table_of(DbKind kind) {
  return kind == DbKind::kStation ? extension_table_def() : trunk_table_def();
}

// The text of `field` among `fields` (the fields after InternalIndex).
const std::string& field_text(DbKind kind, const std::vector<std::string>& fields,
                              const char* field) {
  // A static empty string, so a reference can be returned for a field that is not found.
  static const std::string kNone;
  // The fields list omits field 0 (InternalIndex), so a field at table position 3 is fields[2];
  // positions outside the list give the empty text.
  const int i = table_of(kind).index_of(field) - 1;
  return i >= 0 && i < static_cast<int>(fields.size()) ? fields[static_cast<std::size_t>(i)]
                                                       : kNone;
}

}  // namespace

std::vector<std::string> db_fields(const sql::Recordset& set) {
  const sql::TableDef& table = set.table();
  std::vector<std::string> fields;
  fields.reserve(table.fields.size() - 1);
  // Starts at 1 to skip InternalIndex; non-text fields become their decimal text.
  for (std::size_t j = 1; j < table.fields.size(); ++j) {
    const sql::FieldDef& f = table.fields[j];
    fields.push_back(f.type == sql::FieldType::kText ? set.text(f.name)
                                                     : std::to_string(set.integer(f.name)));
  }
  return fields;
}

std::vector<std::string> db_row_texts(DbKind kind, const std::vector<std::string>& fields) {
  std::vector<std::string> texts;
  const auto& columns = db_columns(kind);
  texts.reserve(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const auto& sort_fields = columns[c].sort_fields;
    // The number goes through leading_decimal, so a zero or non-numeric number shows as "....".
    if (kind == DbKind::kStation && c == 1) {
      texts.push_back(shown_station_number(leading_decimal(field_text(kind, fields, "StaNumber"))));
    } else if (sort_fields.size() == 3) {
      texts.push_back(join_full_name(field_text(kind, fields, sort_fields[0]),
                                     field_text(kind, fields, sort_fields[1]),
                                     field_text(kind, fields, sort_fields[2])));
    } else {
      texts.push_back(field_text(kind, fields, sort_fields[0]));
    }
  }
  return texts;
}

std::vector<std::string> db_row_texts(DbKind kind, const sql::Recordset& set) {
  return db_row_texts(kind, db_fields(set));
}

// An out-of-range column counts as not empty; a multi-field column is empty only when all of its
// fields are.
bool db_value_empty(DbKind kind, int column, const std::vector<std::string>& fields) {
  const auto& columns = db_columns(kind);
  if (column < 0 || column >= static_cast<int>(columns.size())) return false;
  if (kind == DbKind::kStation && column == 1) {
    return leading_decimal(field_text(kind, fields, "StaNumber")) == 0;
  }
  for (const char* field : columns[static_cast<std::size_t>(column)].sort_fields) {
    if (!field_text(kind, fields, field).empty()) return false;
  }
  return true;
}

bool db_value_empty(DbKind kind, int column, const sql::Recordset& set) {
  return db_value_empty(kind, column, db_fields(set));
}

// Returns the direction to use now and flips it for this column only, resetting every other column
// to ascending. For example, the first click on column 2 sorts ascending, the second descending,
// and a click on column 3 in between makes column 2 ascending again. An out-of-range column gives
// ascending and an empty sort.
sql::Sort DbSortFlags::click(DbKind kind, int column, bool& ascending) {
  const auto& columns = db_columns(kind);
  if (column < 0 || column >= static_cast<int>(columns.size()) ||
      column >= static_cast<int>(next_ascending_.size())) {
    ascending = true;
    return {};
  }
  ascending = next_ascending_[static_cast<std::size_t>(column)];
  for (std::size_t i = 0; i < next_ascending_.size(); ++i) next_ascending_[i] = true;
  next_ascending_[static_cast<std::size_t>(column)] = !ascending;
  sql::Sort sort;
  for (const char* field : columns[static_cast<std::size_t>(column)].sort_fields) {
    sort.push_back(sql::SortKey{field, !ascending});
  }
  return sort;
}

bool DbSortFlags::next_ascending(int column) const {
  return column < 0 || column >= static_cast<int>(next_ascending_.size()) ||
         next_ascending_[static_cast<std::size_t>(column)];
}

// One set of flags per kind, shared by every list of that kind and created on the first call.
DbSortFlags& shared_sort_flags(DbKind kind) {
  static DbSortFlags station(db_columns(DbKind::kStation).size());
  static DbSortFlags trunk(db_columns(DbKind::kTrunk).size());
  return kind == DbKind::kStation ? station : trunk;
}

// Counts leading empty rows while at least page_rows rows remain before each step. With 10 rows, 8
// of them empty at the start, and a page of 4, the result is 7, leaving rows 7 to 9.
int skip_count(const std::vector<bool>& empty, int page_rows) {
  const int rows = static_cast<int>(empty.size());
  int count = 0;
  while (count < rows && empty[static_cast<std::size_t>(count)] && rows - count >= page_rows) {
    ++count;
  }
  return count;
}

}  // namespace orvel::status
