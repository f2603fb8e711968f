/*
 * Stores a live table's rows in one SQLite table whose first field is skipped and whose second is
 * the key. database() opens the connection lazily and keeps it. Writes run inside a batch
 * transaction that begin_batch() opens and that the timer, flush() or the destructor commits.
 * Changes the file refuses are kept in unwritten_, merged per key, and replayed by flush() on the
 * retry timer. The listener hears of each row only once it has been written.
 */
#include "status/table_database.h"

#include <algorithm>
#include <utility>

#include "platform/user_notifier.h"
#include "status/port_status.h"

namespace orvel::status {
namespace {

namespace sql = platform::sqlite;

constexpr platform::BoxStyle kDatabaseBox{platform::Buttons::kOk, platform::Icon::kStop};

// The first `size` characters of a UTF-8 text.
std::string cut_to(const std::string& text, int size) {
  int chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A byte counts as a new character unless it is a UTF-8 continuation byte. "héllo" cut to 2
    // returns at the 'l' and yields "hé", never half a character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == size) {
      return text.substr(0, i);
    }
  }
  return text;
}

// The stored value of a field's text: texts cut to the field's size,
// numbers from the digits the text starts with (0 when none). None for a
// number beyond the field's range.
std::optional<sql::Value> stored_value(const sql::FieldDef& field, const std::string& text) {
  std::optional<sql::Value> stored;
  if (field.type == sql::FieldType::kText) {
    stored.emplace(std::in_place_type<std::string>, cut_to(text, field.size));
  } else {
    const std::int64_t limit = field.type == sql::FieldType::kShort ? 32767 : 2147483647;
    const std::int64_t value = leading_decimal(text);
    // A number above its field's limit, such as 40000 for a short field, gives no value, and
    // apply() then rejects the whole change.
    if (value <= limit) stored.emplace(std::in_place_type<std::int64_t>, value);
  }
  return stored;
}

std::string shown_text(const sql::FieldDef& field, const sql::Value& value) {
  if (field.type == sql::FieldType::kText) return sql::to_text(value);
  return std::to_string(sql::to_integer(value));
}

bool starts_with_digit(const std::optional<std::string>& text) {
  return text && !text->empty() && (*text)[0] >= '0' && (*text)[0] <= '9';
}

}  // namespace

TableDatabase::TableDatabase(sql::TableDef table, std::string path, platform::TimerService& timers,
                             int timer_id, platform::UserNotifier& notifier, Translator translate,
                             Texts texts)
    : TimerClient(timers),
      table_(std::move(table)),
      path_(std::move(path)),
      timer_id_(timer_id),
      notifier_(notifier),
      translate_(std::move(translate)),
      texts_(std::move(texts)) {}

// Commits and retries quietly on destruction; no failure box is shown.
TableDatabase::~TableDatabase() { flush_quietly(); }

sql::Database* TableDatabase::database() {
  if (db_) return db_.get();
  std::string error;
  auto db = sql::Database::open(path_, sql::Database::OpenMode::kCreate, error);
  // Failures leave db_ empty, so the next call tries to open the file again.
  if (!db) return nullptr;
  db->set_busy_timeout(busy_timeout_ms_);
  if (!db->ensure_table(table_)) return nullptr;
  db_ = std::move(db);
  return db_.get();
}

void TableDatabase::set_busy_timeout(int ms) {
  busy_timeout_ms_ = ms;
  if (db_) db_->set_busy_timeout(ms);
}

bool TableDatabase::begin_batch(bool with_timer) {
  // Opening is idempotent: the commit timer starts only with the first write of a batch, so the
  // delay counts from that write, not the last.
  if (batch_open_) return true;
  sql::Database* db = database();
  if (!db || !db->begin()) return false;
  batch_open_ = true;
  if (with_timer && commit_delay_ms_ > 0) start(timer_id_, commit_delay_ms_);
  return true;
}

bool TableDatabase::commit_batch() {
  if (!batch_open_) return true;
  // The flag drops before the commit so a failed commit never leaves a batch open; db_ is set
  // because a batch opens only after database() succeeded.
  batch_open_ = false;
  const bool committed = db_->commit();
  if (!committed) {
    // The engine rolled the batch back: write its changes again later.
    for (Change& c : batch_) keep_unwritten(std::move(c));
  }
  batch_.clear();
  return committed;
}

std::optional<RowOutcome> TableDatabase::apply(const Change& change, Row& written) {
  const std::size_t n = field_count();
  // Values as stored, checked before anything is written.
  std::vector<std::optional<sql::Value>> values(n);
  // Every set field is converted before anything is written, so one bad field leaves the record
  // untouched.
  for (std::size_t j = 0; j < n; ++j) {
    if (!change[j]) continue;
    values[j] = stored_value(table_.fields[j + 1], *change[j]);
    if (!values[j]) return std::nullopt;
  }
  const sql::FieldDef& key = table_.fields[1];
  sql::Recordset rs(*db_, table_);
  // Callers make sure the key field is set, so values[0] holds a value here.
  rs.set_filter(sql::Filter::where(key.name, sql::Filter::Op::kEq, *values[0]));
  if (!rs.open()) return std::nullopt;

  written.assign(n, std::string());
  if (rs.record_count() == 0) {
    rs.add_new();
    for (std::size_t j = 0; j < n; ++j) {
      const sql::FieldDef& f = table_.fields[j + 1];
      // Fields this change does not set get the stored value of an empty text.
      const sql::Value v = values[j] ? *values[j] : *stored_value(f, std::string());
      written[j] = shown_text(f, v);
      rs.set(f.name, v);
    }
    if (!rs.update()) return std::nullopt;
    return RowOutcome::kAdded;
  }
  bool first = true;
  // Every record with this key is edited; written shows the first one as it now stands.
  for (rs.move_first(); !rs.eof(); rs.move_next()) {
    rs.edit();
    for (std::size_t j = 0; j < n; ++j) {
      const sql::FieldDef& f = table_.fields[j + 1];
      if (values[j]) rs.set(f.name, *values[j]);
      if (first) written[j] = shown_text(f, rs.value(f.name));
    }
    if (!rs.update()) return std::nullopt;
    first = false;
  }
  return RowOutcome::kUpdated;
}

std::optional<RowOutcome> TableDatabase::write_row(const Row& row) {
  if (row.size() != field_count()) return std::nullopt;
  // A row of only empty texts writes nothing and reports kNone.
  if (std::all_of(row.begin(), row.end(), [](const std::string& s) { return s.empty(); })) {
    return RowOutcome::kNone;
  }
  // A key that is no number would be read as 0 and hit another record.
  if (!starts_with_digit(row[0])) return std::nullopt;
  // A whole row sets every field, so empty texts overwrite stored ones.
  const Change change(row.begin(), row.end());
  Row written;
  if (!begin_batch(true)) return std::nullopt;
  const auto outcome = apply(change, written);
  if (!outcome) return std::nullopt;
  batch_.push_back(change);
  // With no commit delay each row commits at once; a failed commit moves the batch to unwritten_.
  if (commit_delay_ms_ == 0 && !commit_batch()) return std::nullopt;
  if (listener_) listener_->row_written(*outcome, written);
  return outcome;
}

void TableDatabase::write_change(Change change) {
  // Changes of the wrong size or with a non-numeric key are dropped without a message.
  if (change.size() != field_count() || !starts_with_digit(change[0])) return;
  if (!unwritten_.empty()) {
    // The file refused earlier changes: this one waits with them for the
    // retry instead of waiting for the lock again.
    keep_unwritten(std::move(change));
    return;
  }
  Row written;
  std::optional<RowOutcome> outcome;
  if (begin_batch(true)) outcome = apply(change, written);
  if (!outcome) {
    keep_unwritten(std::move(change));
    start(timer_id_, kRetryMs);
    report_write_failure();  // last: a modal box may let more messages in
    return;
  }
  batch_.push_back(std::move(change));
  if (commit_delay_ms_ == 0) flush();
  if (listener_) listener_->row_written(*outcome, written);
}

void TableDatabase::keep_unwritten(Change change) {
  for (Change& kept : unwritten_) {
    // Merged by key: a kept {"12", "A", none} and a new {"12", none, "B"} become {"12", "A", "B"}.
    if (kept[0] == change[0]) {
      for (std::size_t j = 0; j < change.size(); ++j) {
        if (change[j]) kept[j] = std::move(change[j]);
      }
      return;
    }
  }
  unwritten_.push_back(std::move(change));
}

void TableDatabase::replay() {
  if (!begin_batch(false)) return;
  std::vector<Change> pending;
  // The swap empties unwritten_, so only the changes that fail again go back into it.
  pending.swap(unwritten_);
  std::vector<std::pair<RowOutcome, Row>> done;
  for (Change& c : pending) {
    Row written;
    if (const auto outcome = apply(c, written)) {
      batch_.push_back(std::move(c));
      done.emplace_back(*outcome, std::move(written));
    } else {
      unwritten_.push_back(std::move(c));
    }
  }
  // If the commit fails, commit_batch() has already moved the batch back to unwritten_, and the
  // listener hears nothing.
  if (!commit_batch()) return;
  if (listener_) {
    for (const auto& [outcome, row] : done) listener_->row_written(outcome, row);
  }
}

bool TableDatabase::flush_quietly() {
  // The timer is killed first so a pending commit or retry cannot fire in the middle of this
  // flush.
  kill(timer_id_);
  commit_batch();
  if (!unwritten_.empty()) replay();
  return unwritten_.empty();
}

bool TableDatabase::flush() {
  if (flush_quietly()) {
    // Success ends the failure streak, so the next failure shows its box again.
    failing_ = false;
    return true;
  }
  start(timer_id_, kRetryMs);
  report_write_failure();
  return false;
}

void TableDatabase::on_timer(int id) {
  // One timer id serves both the commit delay and the retry; both end in flush().
  if (id == timer_id_) flush();
}

bool TableDatabase::remove_where(const sql::Filter& filter) {
  bool removed = false;
  if (begin_batch(true)) {
    sql::Recordset rs(*db_, table_);
    removed = rs.remove_where(filter);
  }
  // A batch that cannot open also counts as a failure and shows the recordset box.
  if (!removed) report_recordset_failure();
  return removed;
}

std::optional<std::vector<TableDatabase::Row>> TableDatabase::read_all() {
  sql::Database* db = database();
  if (!db) {
    report_recordset_failure();
    return std::nullopt;
  }
  sql::Recordset rs(*db, table_);
  if (!rs.open()) {
    report_recordset_failure();
    return std::nullopt;
  }
  std::vector<Row> rows;
  rows.reserve(rs.record_count());
  for (rs.move_first(); !rs.eof(); rs.move_next()) {
    Row row;
    // Field 0 is skipped, so each row has the same shape as a Row passed to write_row().
    for (std::size_t j = 1; j < table_.fields.size(); ++j) {
      row.push_back(shown_text(table_.fields[j], rs.value(table_.fields[j].name)));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void TableDatabase::report_write_failure() {
  // Shown once per streak; report_recordset_failure() shows its box on every failure.
  if (failing_) return;
  failing_ = true;
  notifier_.message_box(texts_.write_failed, "", kDatabaseBox);
}

void TableDatabase::report_recordset_failure() {
  std::string text = translate_ ? translate_(texts_.recordset_key) : texts_.recordset_key;
  notifier_.message_box(text, "", kDatabaseBox);
}

}  // namespace orvel::status
