/*
 * Builds the SQL for filtered, sorted reads and for single-record writes of one table, and binds
 * every value as a parameter. Filter keeps OR-joined groups of AND-joined conditions and renders
 * them with "?" marks, appending the values to a params vector in the same order. Recordset::open
 * loads every matching row into memory with its rowid. value(), edit(), update() and remove() then
 * work on that copy at the current position, and each change is written to the file at once. A
 * failed write leaves the loaded rows as they were and copies the engine's message to error_.
 */
#include "platform/sqlite/recordset.h"

#include "platform/sqlite/statement.h"

namespace orvel::platform::sqlite {
namespace {

// value() returns this by reference when there is no such field or no current record.
const Value kNull{};

// LIKE with "\" as escape: the keyword's own wildcard characters match only
// themselves.
std::string like_escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    // For example, "50%_off" becomes "50\%\_off", so LIKE matches those characters literally.
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

Filter Filter::where(std::string field, Op op, Value value) {
  Filter f;
  f.groups_.push_back({Condition{std::move(field), op, std::move(value)}});
  return f;
}

Filter& Filter::and_where(std::string field, Op op, Value value) {
  // A default filter has no group, so and_where starts one. Filter().and_where(...) therefore
  // equals where(...).
  if (groups_.empty()) groups_.emplace_back();
  groups_.back().push_back(Condition{std::move(field), op, std::move(value)});
  return *this;
}

Filter& Filter::or_else(const Filter& other) {
  // For example, where(a).and_where(b).or_else(where(c)) renders as "(a) AND (b)" grouped, giving
  // "(a AND b) OR (c)". The other filter's groups keep their own ANDs.
  groups_.insert(groups_.end(), other.groups_.begin(), other.groups_.end());
  return *this;
}

std::string Filter::to_sql(const TableDef& table, std::vector<Value>& params) const {
  std::string sql;
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    if (g) sql += " OR ";
    sql += "(";
    for (std::size_t c = 0; c < groups_[g].size(); ++c) {
      const Condition& cond = groups_[g][c];
      if (c) sql += " AND ";
      const std::string f = quote_identifier(cond.field);
      // Compare numbers with numbers: a text value for an integer field
      // ("Port = %s" with the port's text) is converted first.
      Value v = cond.value;
      const FieldDef* def = table.field(cond.field);
      const bool numeric = def && def->type != FieldType::kText;
      if (numeric && std::holds_alternative<std::string>(v) && cond.op != Op::kStartsWith &&
          cond.op != Op::kContains) {
        // For example, kEq on an integer field with "8080" binds 8080, and "abc" binds 0. The LIKE
        // operators are excluded because their pattern is built from to_text.
        v = to_integer(v);
      }
      switch (cond.op) {
        case Op::kEq:
          sql += f + " = ?";
          break;
        case Op::kNe:
          sql += f + " <> ?";
          break;
        case Op::kLt:
          sql += f + " < ?";
          break;
        case Op::kLe:
          sql += f + " <= ?";
          break;
        case Op::kGt:
          sql += f + " > ?";
          break;
        case Op::kGe:
          sql += f + " >= ?";
          break;
        case Op::kStartsWith:
          sql += f + " LIKE ? ESCAPE '\\'";
          v = like_escaped(to_text(v)) + "%";
          break;
        case Op::kContains:
          sql += f + " LIKE ? ESCAPE '\\'";
          v = "%" + like_escaped(to_text(v)) + "%";
          break;
      }
      // Each condition pushes exactly one value, in the order its "?" appears, which keeps the
      // marks and params aligned.
      params.push_back(std::move(v));
    }
    sql += ")";
  }
  return sql;
}

Recordset::Recordset(Database& db, const TableDef& table) : db_(db), table_(table) {}

bool Recordset::open() {
  close();
  // rowid is column 0 and the fields follow in table order, so field i is column i+1.
  std::string sql = "SELECT rowid";
  for (const FieldDef& f : table_.fields) sql += ", " + quote_identifier(f.name);
  sql += " FROM " + quote_identifier(table_.name);
  std::vector<Value> params;
  if (!filter_.empty()) sql += " WHERE " + filter_.to_sql(table_, params);
  if (!sort_.empty()) {
    sql += " ORDER BY ";
    for (std::size_t i = 0; i < sort_.size(); ++i) {
      const FieldDef* def = table_.field(sort_[i].field);
      if (i) sql += ", ";
      sql += quote_identifier(sort_[i].field);
      // The collation must be registered on the connection; otherwise preparing this statement
      // fails.
      if (def && def->type == FieldType::kText) sql += std::string(" COLLATE ") + kLocaleCollation;
      sql += sort_[i].descending ? " DESC" : " ASC";
    }
    // rowid as the last key gives records with equal sort keys a fixed order between opens.
    sql += ", rowid";
  }
  Statement st(db_, sql, params);
  if (!st.ok()) {
    error_ = db_.last_error();
    return false;
  }
  for (;;) {
    const auto r = st.step();
    if (r == Statement::kDone) break;
    if (r == Statement::kError) {
      error_ = db_.last_error();
      // Rows read so far are dropped, and open_ stays false from the close() above.
      rows_.clear();
      return false;
    }
    Row row;
    row.rowid = to_integer(st.column(0));
    row.values.reserve(table_.fields.size());
    for (std::size_t i = 0; i < table_.fields.size(); ++i) {
      row.values.push_back(st.column(static_cast<int>(i) + 1));
    }
    rows_.push_back(std::move(row));
  }
  open_ = true;
  pos_ = 0;
  return true;
}

void Recordset::close() {
  rows_.clear();
  open_ = false;
  pos_ = 0;
  editing_ = Editing::kNone;
}

const Value& Recordset::value(std::string_view field) const {
  const int i = table_.index_of(field);
  if (i < 0) return kNull;
  // While editing, reads see the buffer, so a value changed by set() shows before update().
  if (editing_ != Editing::kNone) return buffer_.values[static_cast<std::size_t>(i)];
  if (bof() || eof()) return kNull;
  return rows_[static_cast<std::size_t>(pos_)].values[static_cast<std::size_t>(i)];
}

void Recordset::add_new() {
  buffer_ = Row{};
  // One NULL per field, so an insert writes NULL to every field that was not set.
  buffer_.values.assign(table_.fields.size(), Value{});
  editing_ = Editing::kAdd;
}

bool Recordset::edit() {
  if (bof() || eof()) return false;
  buffer_ = rows_[static_cast<std::size_t>(pos_)];
  editing_ = Editing::kEdit;
  return true;
}

void Recordset::set(std::string_view field, Value v) {
  const int i = table_.index_of(field);
  if (i >= 0 && editing_ != Editing::kNone)
    buffer_.values[static_cast<std::size_t>(i)] = std::move(v);
}

bool Recordset::update() {
  if (editing_ == Editing::kNone) return false;
  std::vector<Value> params;
  std::string sql;
  if (editing_ == Editing::kAdd) {
    std::string names, marks;
    for (std::size_t i = 0; i < table_.fields.size(); ++i) {
      const FieldDef& f = table_.fields[i];
      // The counter is left to the engine on insert and is never written on update.
      if (f.type == FieldType::kAutoIncrement) continue;
      if (!names.empty()) {
        names += ", ";
        marks += ", ";
      }
      names += quote_identifier(f.name);
      marks += "?";
      params.push_back(buffer_.values[i]);
    }
    sql =
        "INSERT INTO " + quote_identifier(table_.name) + " (" + names + ") VALUES (" + marks + ")";
  } else {
    std::string sets;
    for (std::size_t i = 0; i < table_.fields.size(); ++i) {
      const FieldDef& f = table_.fields[i];
      if (f.type == FieldType::kAutoIncrement) continue;
      if (!sets.empty()) sets += ", ";
      sets += quote_identifier(f.name) + " = ?";
      params.push_back(buffer_.values[i]);
    }
    sql = "UPDATE " + quote_identifier(table_.name) + " SET " + sets + " WHERE rowid = ?";
    params.push_back(buffer_.rowid);
  }
  if (!db_.execute(sql, params)) {
    error_ = db_.last_error();
    return false;
  }
  if (editing_ == Editing::kAdd) {
    // The counter is an INTEGER PRIMARY KEY, that is the rowid, so the new rowid is its value.
    buffer_.rowid = db_.last_insert_rowid();
    for (std::size_t i = 0; i < table_.fields.size(); ++i) {
      if (table_.fields[i].type == FieldType::kAutoIncrement) buffer_.values[i] = buffer_.rowid;
    }
    // The new record goes at the end of the loaded rows whatever the sort, and the position stays
    // where it was.
    rows_.push_back(std::move(buffer_));
  } else {
    rows_[static_cast<std::size_t>(pos_)] = std::move(buffer_);
  }
  editing_ = Editing::kNone;
  return true;
}

bool Recordset::remove() {
  if (bof() || eof()) return false;
  const std::int64_t rowid = rows_[static_cast<std::size_t>(pos_)].rowid;
  if (!db_.execute("DELETE FROM " + quote_identifier(table_.name) + " WHERE rowid = ?", {rowid})) {
    error_ = db_.last_error();
    return false;
  }
  // After the erase, pos_ indexes the following record. If the last one was removed, pos_ equals
  // the count and eof() is true.
  rows_.erase(rows_.begin() + pos_);
  return true;
}

bool Recordset::remove_where(const Filter& filter) {
  std::vector<Value> params;
  std::string sql = "DELETE FROM " + quote_identifier(table_.name);
  // An empty filter deletes every record of the table. The loaded rows are not touched, so call
  // open() again to match the file.
  if (!filter.empty()) sql += " WHERE " + filter.to_sql(table_, params);
  if (!db_.execute(sql, params)) {
    error_ = db_.last_error();
    return false;
  }
  return true;
}

}  // namespace orvel::platform::sqlite
