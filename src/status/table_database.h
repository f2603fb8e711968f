#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sqlite/database.h"
#include "platform/sqlite/recordset.h"
#include "platform/sqlite/schema.h"
#include "platform/timer_service.h"
#include "status/table_events.h"

namespace orvel::platform {
class UserNotifier;
}

namespace orvel::status {

// Caption of the box the start-up shows when a database cannot be created.
inline constexpr const char* kDatabaseErrorCaption = "#:database_error";

// The database file behind a live table (ExtDB.mdb, TrkDB.mdb): one table
// whose second field is the key (Port, LineNo), written row by row as the
// ZEX reports changes.
//
// Writes come in bursts (a download writes a row for each of hundreds of
// stations), so they are batched: the first write opens a transaction and
// the batch is committed kCommitDelayMs later, by flush() (the end of the
// download), or when the object is destroyed. Readers on database() see the
// batch at once; other connections see it after the commit.
//
// A live change the file refuses (locked by another program, not writable)
// is kept and written again every kRetryMs until it goes in; meanwhile later
// changes join it without touching the file, so a locked file costs one
// busy wait per retry and never one per station. A change is kept as the
// fields it sets, so what another program wrote to the other fields in the
// meantime stays. The literal failure text is shown once per failure
// streak.
//
// User-interface thread only.
class TableDatabase : private platform::TimerClient {
 public:
  struct Texts {
    std::string write_failed;   // literal: "Cannot Open Station Database Recordset."
    std::string recordset_key;  // "#:cannot_open_sta_db_recordset"
  };
  // The texts of the fields after InternalIndex, in table order; the first
  // is the key.
  using Row = std::vector<std::string>;
  // Per field of a Row: the new text, or none to keep the stored one. The
  // key is always set.
  using Change = std::vector<std::optional<std::string>>;

  static constexpr int kCommitDelayMs = 500;
  static constexpr int kRetryMs = 3000;
  static constexpr int kBusyTimeoutMs = 250;

  // `table` starts with the auto-increment field, then the key.
  TableDatabase(platform::sqlite::TableDef table, std::string path, platform::TimerService& timers,
                int timer_id, platform::UserNotifier& notifier, Translator translate, Texts texts);
  ~TableDatabase() override;

  const std::string& path() const { return path_; }
  const platform::sqlite::TableDef& table() const { return table_; }
  std::size_t field_count() const { return table_.fields.size() - 1; }

  // Opens the file, creating it and its table when missing. False when it
  // cannot be used.
  bool create_if_missing() { return database() != nullptr; }
  // The open connection (opened on first use), or none when the file
  // cannot be opened.
  platform::sqlite::Database* database();

  // Writes a whole row into every record of its key, or adds one. A row of
  // empty texts names no record and writes nothing. None when the file or
  // the row is refused (key not a number, a number out of its field's
  // range); texts longer than their field are cut to its size.
  std::optional<RowOutcome> write_row(const Row& row);
  // Writes the set fields of a live change into the record of its key, or
  // adds a record with the other fields empty; kept for a later retry when
  // the file refuses it.
  void write_change(Change change);
  // Deletes the matching records; shows the recordset message on failure.
  bool remove_where(const platform::sqlite::Filter& filter);
  // Every record, in stored order; shows the recordset message on failure.
  std::optional<std::vector<Row>> read_all();

  // Commits the batch and tries the kept changes again. True when nothing
  // is left unwritten.
  bool flush();

  // 0 commits every write at once (no batching).
  void set_commit_delay(int ms) { commit_delay_ms_ = ms; }
  void set_busy_timeout(int ms);
  void set_listener(DatabaseRowListener* listener) { listener_ = listener; }
  DatabaseRowListener* listener() const { return listener_; }
  bool batch_open() const { return batch_open_; }
  std::size_t unwritten_count() const { return unwritten_.size(); }

 private:
  void on_timer(int id) override;
  bool begin_batch(bool with_timer);
  bool commit_batch();
  std::optional<RowOutcome> apply(const Change& change, Row& written);
  void keep_unwritten(Change change);
  void replay();
  bool flush_quietly();
  void report_write_failure();
  void report_recordset_failure();

  platform::sqlite::TableDef table_;
  std::string path_;
  int timer_id_;
  platform::UserNotifier& notifier_;
  Translator translate_;
  Texts texts_;
  int commit_delay_ms_ = kCommitDelayMs;
  int busy_timeout_ms_ = kBusyTimeoutMs;
  DatabaseRowListener* listener_ = nullptr;

  std::unique_ptr<platform::sqlite::Database> db_;
  bool batch_open_ = false;
  std::vector<Change> batch_;      // written in the open batch, until it commits
  std::vector<Change> unwritten_;  // refused, one per key, in order
  bool failing_ = false;           // the write failure was shown for this streak
};

}  // namespace orvel::status
