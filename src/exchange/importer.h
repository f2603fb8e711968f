#pragma once

// The import of a workbook into the speed bins or the phone numbers. The
// new database is built beside the current one (SpeedDB.tmp, PhoneDB.tmp)
// and put in its place in one step at the end, so that whatever fails half
// way (a workbook that cannot be read, a full disk, a file that cannot be
// replaced, the program killed), the database afterwards is either the old
// one or the complete new one. A database another program has open (the
// console) is not replaced: the import says so and changes nothing.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exporter.h"

namespace orvel::exchange {

struct ImportRequest {
  DirectoryTable table = DirectoryTable::kSpeedBins;
  std::string workbook;  // the file to read
  std::string folder;    // the database folder
  bool backup = true;    // the current file is kept as SpeedDB.bak, PhoneDB.bak
  bool correct = false;  // rows are corrected instead of discarded
  // The sort order of a new file when there is no current one (an ICU
  // locale); the current file's is kept.
  std::string new_locale = "en";
  // Tests make a step fail here: called with "row" (before each row is
  // stored), "commit", "backup" and "replace"; true makes it fail.
  std::function<bool(std::string_view step)> fail_at;
};

struct ImportOutcome {
  enum class Status {
    kImported,
    kWorkbookMissing,     // no such file
    kCannotOpenWorkbook,  // not a workbook that can be read (error)
    kNoSheet,             // neither the table's sheet nor "Sheet1"
    kFieldMissing,        // `field` is not in the first row, or misspelt
    kFieldDouble,         // `field` is there twice
    kDatabaseInUse,       // another program has the database open
    kCannotBackup,        // the backup copy failed (error)
    kCannotWrite,         // the new database cannot be made or put in place (error)
  };
  Status status = Status::kImported;
  std::string field;
  std::vector<int> rejected;  // lines (1 = the row under the field names) not stored
  std::size_t stored = 0;     // records in the new database
  std::size_t lines = 0;      // data rows read
  std::string error;
};

ImportOutcome import_workbook(const ImportRequest& request);

// The lines of the final report: "3, 7".
std::string line_list(const std::vector<int>& lines);

// The file names of a table in the database folder.
std::string database_file(DirectoryTable table);       // "SpeedDB.mdb"
std::string import_backup_file(DirectoryTable table);  // "SpeedDB.bak"
std::string import_temp_file(DirectoryTable table);    // "SpeedDB.tmp"

}  // namespace orvel::exchange
