#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sqlite/database.h"
#include "platform/sqlite/schema.h"

namespace orvel::platform::sqlite {

// A record filter as a value: conditions joined by AND inside a group, groups
// joined by OR. Values are always bound as parameters, so a name with an
// apostrophe is just a name.
class Filter {
 public:
  enum class Op { kEq, kNe, kLt, kLe, kGt, kGe, kStartsWith, kContains };
  struct Condition {
    std::string field;
    Op op;
    Value value;
  };

  Filter() = default;  // matches every record
  static Filter where(std::string field, Op op, Value value);
  // Adds a condition to the last group (AND).
  Filter& and_where(std::string field, Op op, Value value);
  // Adds the groups of `other` as alternatives (OR).
  Filter& or_else(const Filter& other);

  bool empty() const { return groups_.empty(); }
  // The condition for a WHERE clause, with "?" for each value appended to
  // `params`; empty for an empty filter. Field names must belong to `table`.
  std::string to_sql(const TableDef& table, std::vector<Value>& params) const;

 private:
  std::vector<std::vector<Condition>> groups_;
};

struct SortKey {
  std::string field;
  bool descending = false;
};
// Sort keys in order of precedence; text fields sort with the locale's
// collation, numbers by value. Empty: the table's stored order.
using Sort = std::vector<SortKey>;

// The records of one table that match a filter, in a sort order, with a
// current position and editing of the current record. Opening reads the
// matching records; edits are written at once and kept in the loaded rows.
class Recordset {
 public:
  Recordset(Database& db, const TableDef& table);

  const TableDef& table() const { return table_; }
  void set_filter(Filter f) { filter_ = std::move(f); }
  void set_sort(Sort s) { sort_ = std::move(s); }
  const Filter& filter() const { return filter_; }

  // (Re)reads the records; positions on the first one.
  bool open();
  void close();
  bool is_open() const { return open_; }

  std::size_t record_count() const { return rows_.size(); }
  bool bof() const { return rows_.empty() || pos_ < 0; }
  bool eof() const { return rows_.empty() || pos_ >= static_cast<long>(rows_.size()); }
  void move_first() { pos_ = 0; }
  void move_last() { pos_ = static_cast<long>(rows_.size()) - 1; }
  void move_next() {
    if (pos_ < static_cast<long>(rows_.size())) ++pos_;
  }
  void move_prev() {
    if (pos_ >= 0) --pos_;
  }
  // The current position: 0 for the first record, record_count() past the
  // last. move_to() clamps to -1 .. record_count().
  long position() const { return pos_; }
  void move_to(long pos) {
    pos_ = pos < -1                                ? -1
           : pos > static_cast<long>(rows_.size()) ? static_cast<long>(rows_.size())
                                                   : pos;
  }

  // Fields of the current record (NULL when there is none).
  const Value& value(std::string_view field) const;
  std::string text(std::string_view field) const { return to_text(value(field)); }
  std::int64_t integer(std::string_view field) const { return to_integer(value(field)); }

  // Editing, in the manner of the classic recordsets: add_new() or edit()
  // starts a buffer (empty, or a copy of the current record), set() changes
  // it, update() writes it. A write the schema refuses fails and keeps the
  // file unchanged; last_error() says why.
  void add_new();
  bool edit();
  void set(std::string_view field, Value v);
  bool update();
  void cancel_update() { editing_ = Editing::kNone; }
  // Deletes the current record; the position then stands on the next one.
  bool remove();
  // Deletes every record that matches `filter` at once.
  bool remove_where(const Filter& filter);

  const std::string& last_error() const { return error_; }

 private:
  enum class Editing { kNone, kAdd, kEdit };
  struct Row {
    std::int64_t rowid = 0;
    std::vector<Value> values;
  };

  Database& db_;
  TableDef table_;
  Filter filter_;
  Sort sort_;
  bool open_ = false;
  std::vector<Row> rows_;
  long pos_ = 0;
  Editing editing_ = Editing::kNone;
  Row buffer_;
  std::string error_;
};

}  // namespace orvel::platform::sqlite
