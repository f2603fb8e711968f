/*
 * Imports the rows of one worksheet into a new speed-bin or phone-number database and swaps it in
 * for the current one. import_workbook chooses the sheet, reads its rows and checks the header
 * before anything on disk changes. build then fills a temporary database in one transaction,
 * rejecting rows the rules refuse and recording their line numbers. Before the temporary file is
 * renamed over the current one, ExclusiveHold takes an exclusive lock on the current file and the
 * optional backup is copied. On each failure after build starts, the temporary file is removed,
 * along with its SQLite side files.
 */
#include "exchange/importer.h"

#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>

#include "exchange/import_rules.h"
#include "exchange/workbook.h"
#include "platform/sqlite/database.h"
#include "platform/sqlite/statement.h"

namespace orvel::exchange {
namespace {

namespace fs = std::filesystem;
namespace sql = platform::sqlite;
using Status = ImportOutcome::Status;

constexpr std::array<const char*, 6> kSpeedFields{"SpdNo",  "Name", "Number",
                                                  "COType", "CONo", "Memo"};
constexpr std::array<const char*, 3> kPhoneFields{"Name", "PhoneNo", "Memo"};

// A request without a fail_at hook never fails a step.
bool failing(const ImportRequest& r, std::string_view step) { return r.fail_at && r.fail_at(step); }

// Removes a file and the journal files SQLite may have left beside it.
void remove_database_file(const fs::path& path) {
  std::error_code ec;
  // Errors are ignored, so a missing file or side file is not a failure.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    fs::remove(path.string() + suffix, ec);
  }
}

// The column of each required field in the first row, or the first field
// that is missing or doubled.
template <std::size_t N>
std::optional<std::array<std::size_t, N>> find_fields(const Row& header,
                                                      const std::array<const char*, N>& names,
                                                      ImportOutcome& outcome) {
  std::array<std::size_t, N> at{};
  for (std::size_t k = 0; k < N; ++k) {
    // Every header cell is compared, so a repeated field is caught, while `at` keeps its first
    // column. The fields are checked in list order: a header of "Memo","Name","Name" reports
    // PhoneNo as missing only if Name is not doubled, and here Name is found twice first.
    int seen = 0;
    for (std::size_t c = 0; c < header.size(); ++c) {
      if (header[c].as_text() == names[k]) {
        if (seen++ == 0) at[k] = c;
      }
    }
    if (seen == 0 || seen > 1) {
      outcome.status = seen == 0 ? Status::kFieldMissing : Status::kFieldDouble;
      outcome.field = names[k];
      return std::nullopt;
    }
  }
  return at;
}

std::string cell_text(const Row& row, std::size_t column) {
  // A row shorter than the header gives empty text for the missing cells, so a strict check of a
  // required field rejects the row.
  return column < row.size() ? row[column].as_text() : std::string();
}

// Holds the current database so that no other program has it open while
// it is replaced; none when another one has.
class ExclusiveHold {
 public:
  static std::unique_ptr<ExclusiveHold> take(const fs::path& path, std::string& error) {
    auto db = sql::Database::open(path.string(), sql::Database::OpenMode::kExisting, error);
    if (!db) return nullptr;
    // Another connection's lock is waited on for 250 ms before a statement fails, and then take
    // returns none.
    db->set_busy_timeout(250);
    // Committed changes still in the write-ahead log go into the file
    // first, so that its copy is whole.
    if (!db->execute("PRAGMA locking_mode=EXCLUSIVE") || !db->execute("BEGIN EXCLUSIVE") ||
        !db->execute("COMMIT") || !db->execute("PRAGMA wal_checkpoint(TRUNCATE)") ||
        !db->execute("BEGIN EXCLUSIVE")) {
      error = db->last_error();
      return nullptr;
    }
    return std::unique_ptr<ExclusiveHold>(new ExclusiveHold(std::move(db)));
  }
  // Ending the open transaction releases the lock. It is only a ROLLBACK because that transaction
  // never writes.
  ~ExclusiveHold() { db_->execute("ROLLBACK"); }

 private:
  explicit ExclusiveHold(std::unique_ptr<sql::Database> db) : db_(std::move(db)) {}
  std::unique_ptr<sql::Database> db_;
};

// Builds the new database at `temp` from the rows. False with the outcome
// set when the file cannot be made or written.
bool build(const ImportRequest& request, const std::vector<Row>& rows, const fs::path& temp,
           const std::string& locale, ImportOutcome& outcome) {
  const bool speed = request.table == DirectoryTable::kSpeedBins;
  std::string error;
  auto file = directories::DirectoryFile::open_or_create(
      temp.string(), speed ? directories::speed_bin_table_def() : directories::phone_no_table_def(),
      locale, error);
  if (!file) {
    outcome.status = Status::kCannotWrite;
    outcome.error = error;
    return false;
  }
  sql::Database& db = file->database();
  // Every failure after the database is open rolls back the one transaction and reports
  // kCannotWrite. The caller removes the file.
  const auto fail = [&](std::string why) {
    db.rollback();
    outcome.status = Status::kCannotWrite;
    outcome.error = std::move(why);
    return false;
  };
  if (!db.begin()) return fail(db.last_error());
  // find_fields already passed on these rows in import_workbook, so `at` is always set here and
  // this outcome is thrown away.
  ImportOutcome fields;
  if (speed) {
    const auto at = find_fields(rows[0], kSpeedFields, fields);
    directories::CPhoneBookSet set(db);
    for (std::size_t i = 1; i < rows.size(); ++i) {
      const int line = static_cast<int>(i);
      const Row& r = rows[i];
      SpeedRow row{cell_text(r, (*at)[0]), cell_text(r, (*at)[1]), cell_text(r, (*at)[2]),
                   cell_text(r, (*at)[3]), cell_text(r, (*at)[4]), cell_text(r, (*at)[5])};
      if (!check_speed_row(row, request.correct)) {
        outcome.rejected.push_back(line);
        continue;
      }
      if (failing(request, "row")) return fail("the row could not be stored");
      const directories::SpeedBinRecord record = speed_record(row);
      // find_bin leaves the set on the stored records of this bin number, if any.
      if (!set.find_bin(record.spd_no)) return fail(set.last_error());
      bool stored = true;
      if (set.record_count() == 0) {
        stored = set.add(record);
      } else {
        // An earlier line of the same bin: the later one wins.
        for (set.move_first(); stored && !set.eof(); set.move_next()) {
          stored = set.update_current(record);
        }
      }
      if (!stored) {
        // A value too long for its field rejects only this row. Any other database error abandons
        // the whole import.
        if (!set.too_long()) return fail(set.last_error());
        outcome.rejected.push_back(line);
      }
    }
  } else {
    const auto at = find_fields(rows[0], kPhoneFields, fields);
    directories::CPhoneNoSet set(db);
    for (std::size_t i = 1; i < rows.size(); ++i) {
      const int line = static_cast<int>(i);
      const Row& r = rows[i];
      PhoneRow row{cell_text(r, (*at)[0]), cell_text(r, (*at)[1]), cell_text(r, (*at)[2])};
      if (!check_phone_row(row, request.correct)) {
        outcome.rejected.push_back(line);
        continue;
      }
      if (failing(request, "row")) return fail("the row could not be stored");
      if (!set.add(phone_record(row))) {
        if (!set.too_long()) return fail(set.last_error());
        outcome.rejected.push_back(line);
      }
    }
  }
  // Nothing is written to the temporary file until this single commit, so a failed commit leaves
  // no partial table.
  if (failing(request, "commit") || !db.commit()) {
    return fail(db.last_error().empty() ? "the database could not be written" : db.last_error());
  }
  // Stored records are counted rather than computed from lines minus rejections, because two lines
  // of one bin give one record. For example, three accepted lines with two for bin 5 give 2.
  sql::Statement count(db, "SELECT COUNT(*) FROM " + sql::quote_identifier(file->table().name));
  if (count.step() == sql::Statement::kRow) {
    outcome.stored = static_cast<std::size_t>(sql::to_integer(count.column(0)));
  }
  return true;
}

}  // namespace

std::string database_file(DirectoryTable table) {
  return table == DirectoryTable::kSpeedBins ? directories::kSpeedDatabaseFile
                                             : directories::kPhoneDatabaseFile;
}
std::string import_backup_file(DirectoryTable table) {
  return table == DirectoryTable::kSpeedBins ? "SpeedDB.bak" : "PhoneDB.bak";
}
std::string import_temp_file(DirectoryTable table) {
  return table == DirectoryTable::kSpeedBins ? "SpeedDB.tmp" : "PhoneDB.tmp";
}

std::string line_list(const std::vector<int>& lines) {
  std::string out;
  for (int line : lines) out += std::to_string(line) + ", ";
  // Drops the last ", ", so {3, 7} gives "3, 7" and an empty list gives "".
  if (!out.empty()) out.resize(out.size() - 2);
  return out;
}

ImportOutcome import_workbook(const ImportRequest& request) {
  ImportOutcome outcome;
  std::error_code ec;
  if (!fs::is_regular_file(request.workbook, ec)) {
    outcome.status = Status::kWorkbookMissing;
    return outcome;
  }
  auto workbook = open_workbook(request.workbook, outcome.error);
  if (!workbook) {
    outcome.status = Status::kCannotOpenWorkbook;
    return outcome;
  }

  // The table's sheet, else "Sheet1"; a CSV file is its one sheet, and so
  // is the one sheet of an Excel 2, 3 or 4 worksheet file, which has no name.
  const bool speed = request.table == DirectoryTable::kSpeedBins;
  const std::vector<std::string> names = workbook->sheet_names();
  std::optional<std::size_t> sheet;
  // A single unnamed sheet, or a CSV file, is taken whatever the names searched for below.
  if (names.size() == 1 && (workbook->format() == WorkbookFormat::kCsv || names[0].empty())) {
    sheet = 0;
  }
  // The table's own sheet is searched first across all names, and "Sheet1" only if it is absent.
  // Once a sheet is chosen, the inner loop stops.
  for (const char* wanted : {speed ? "SpeedDB" : "PhoneDB", "Sheet1"}) {
    for (std::size_t i = 0; !sheet && i < names.size(); ++i) {
      if (names[i] == wanted) sheet = i;
    }
  }
  if (!sheet) {
    outcome.status = Status::kNoSheet;
    return outcome;
  }
  std::vector<Row> rows;
  if (!workbook->read_sheet(*sheet, rows, outcome.error)) {
    outcome.status = Status::kCannotOpenWorkbook;
    return outcome;
  }
  // The workbook is closed before any database file is touched.
  workbook.reset();
  // An empty sheet gets one empty header row, so it is reported as its first field missing rather
  // than read past the end.
  if (rows.empty()) rows.emplace_back();
  const bool fields_ok = speed ? find_fields(rows[0], kSpeedFields, outcome).has_value()
                               : find_fields(rows[0], kPhoneFields, outcome).has_value();
  if (!fields_ok) return outcome;
  outcome.lines = rows.size() - 1;

  // The new file beside the current one, with the current one's sort order.
  const fs::path folder(request.folder);
  const fs::path current = folder / database_file(request.table);
  const fs::path temp = folder / import_temp_file(request.table);
  std::string locale = request.new_locale;
  if (fs::exists(current, ec)) {
    std::string error;
    // The current file is checked first, so this call only opens it to read its sort locale. If it
    // cannot be opened, the request's locale is used.
    if (auto old = directories::DirectoryFile::open_or_create(
            current.string(),
            speed ? directories::speed_bin_table_def() : directories::phone_no_table_def(),
            request.new_locale, error)) {
      locale = old->locale();
    }
  }
  // Removing the temporary file also clears its side files, so build always starts from an empty
  // database.
  remove_database_file(temp);  // a stale one of an import that was killed
  if (!build(request, rows, temp, locale, outcome)) {
    remove_database_file(temp);
    return outcome;
  }

  // Nobody else may have the current file open while it is replaced.
  std::unique_ptr<ExclusiveHold> hold;
  // With no current database there is nothing to lock or back up, and the rename just creates the
  // file.
  if (fs::exists(current, ec)) {
    std::string error;
    hold = ExclusiveHold::take(current, error);
    if (!hold) {
      remove_database_file(temp);
      outcome.status = Status::kDatabaseInUse;
      outcome.error = error;
      return outcome;
    }
    if (request.backup) {
      const fs::path backup = folder / import_backup_file(request.table);
      // The backup is copied while the hold is kept, so no other program can change the file
      // mid-copy.
      if (failing(request, "backup") ||
          !copy_file(current.string(), backup.string(), outcome.error)) {
        remove_database_file(temp);
        outcome.status = Status::kCannotBackup;
        if (outcome.error.empty()) outcome.error = "the copy failed";
        return outcome;
      }
    }
  }
  if (!failing(request, "replace")) {
    // The hold is still alive here, and its destructor runs only when the function returns, after
    // the rename.
    fs::rename(temp, current, ec);
  } else {
    ec = std::make_error_code(std::errc::io_error);
  }
  if (ec) {
    remove_database_file(temp);
    outcome.status = Status::kCannotWrite;
    outcome.error = ec.message();
    return outcome;
  }
  return outcome;
}

}  // namespace orvel::exchange
