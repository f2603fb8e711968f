#pragma once

// The lists of the station and CO database windows: their columns, the
// texts of a row, the sort of a column click (one direction flag per
// column, shared by every window of a kind for the whole run), and how far
// an ascending sort scrolls past the rows without a value.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sqlite/recordset.h"

namespace orvel::status {

// The two kinds of database window, by their window kind values.
enum class DbKind : int { kStation = 0x20001, kTrunk = 0x20002 };

struct DbColumn {
  const char* header_key;
  int width;  // pixels
  // The fields a click sorts by, in order (the full name: its three parts).
  std::vector<const char*> sort_fields;
};

// Station: port, number, name, full name, home, cellular, pager, the three
// information fields, mail, picture, memo. CO: line, name, access and
// retrieve codes, telephone number, information 1 (FullName) and 2
// (Inform1), memo.
const std::vector<DbColumn>& db_columns(DbKind kind);

// The number as the lists and the editor show it: "...." for 0.
std::string shown_station_number(long long number);
// The stored number of a shown one: "...." is 0; nothing for a text that is
// no number.
std::optional<long long> stored_station_number(std::string_view shown);

// The texts of the current record's fields after InternalIndex, in table
// order, numbers in decimal (as a database write tells them).
std::vector<std::string> db_fields(const platform::sqlite::Recordset& set);

// The texts of a row, one per column, from its fields or from the current
// record.
std::vector<std::string> db_row_texts(DbKind kind, const std::vector<std::string>& fields);
std::vector<std::string> db_row_texts(DbKind kind, const platform::sqlite::Recordset& set);
// Whether the current record has no value in `column` (a station number of
// 0; for the full name, all three parts empty; else the empty text).
bool db_value_empty(DbKind kind, int column, const std::vector<std::string>& fields);
bool db_value_empty(DbKind kind, int column, const platform::sqlite::Recordset& set);

// The direction flags of one kind's columns: a click sorts a column
// ascending, the next click descending, and a click on another column
// starts that one ascending again.
class DbSortFlags {
 public:
  explicit DbSortFlags(std::size_t columns) : next_ascending_(columns, true) {}
  // The sort of a click on `column`; `ascending` tells its direction.
  platform::sqlite::Sort click(DbKind kind, int column, bool& ascending);
  bool next_ascending(int column) const;

 private:
  std::vector<bool> next_ascending_;
};
// The flags every window of `kind` shares, kept for the whole run.
DbSortFlags& shared_sort_flags(DbKind kind);

// How many leading rows an ascending sort scrolls past: the rows without a
// value, counted from the first, stopping at the first with a value, at
// the end, or where fewer than `page_rows` rows remain from the one
// counted. `empty` holds, per row in list order, whether it has no value.
int skip_count(const std::vector<bool>& empty, int page_rows);

}  // namespace orvel::status
