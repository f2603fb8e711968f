#pragma once

// The export of the speed bins or the phone numbers to a file: the derived
// file names, the backup of an existing target, and the file written beside
// the target and put in its place in one step, so that a failure half-way
// leaves the old file as it was.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "directories/directory_file.h"
#include "exchange/export_format.h"

namespace orvel::exchange {

enum class DirectoryTable { kSpeedBins, kPhoneNumbers };
enum class ExportFormat { kSylk, kText };

// "SpeedDB" or "PhoneDB", "*" for none; ".slk", ".txt", ".*".
std::string target_file_name(std::optional<DirectoryTable> table,
                             std::optional<ExportFormat> format);
// The backup's name of a target: ".slk" -> ".sl_", ".txt" -> ".tx_".
std::string backup_file_name(std::string_view target_name);

struct ExportRequest {
  DirectoryTable table = DirectoryTable::kSpeedBins;
  ExportFormat format = ExportFormat::kSylk;
  std::string folder;       // the target's folder
  std::string target_path;  // when set, this file instead of the derived one
  bool backup = true;       // an existing target is copied aside first
  bool sorted = true;       // SpdNo or Name order; else the stored order
};

struct ExportOutcome {
  enum class Status {
    kWritten,
    kCannotReadDatabase,  // the records cannot be read
    kNotLatin1,           // a SYLK file cannot hold a character (refusal)
    kCannotCreateTarget,  // the file cannot be written (error)
  };
  Status status = Status::kWritten;
  std::string target;          // the file written (or meant)
  bool backup_failed = false;  // the old target could not be copied aside
  std::size_t records = 0;
  std::optional<NotLatin1> refusal;
  std::string error;  // the system's words for a file that failed
};

// Writes the records of `file` (the table's open database) as asked.
ExportOutcome export_directory(directories::DirectoryFile& file, const ExportRequest& request);

// Copies `from` over `to`; false with `error` when it cannot.
bool copy_file(const std::string& from, const std::string& to, std::string& error);
// Writes `bytes` to a new file beside `path` and renames it over `path`
// (the old file stays whole until the new one is complete).
bool replace_file(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace orvel::exchange
