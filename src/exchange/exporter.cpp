/*
 * Builds a SYLK or text export of the speed bins or the phone numbers and writes it over a target
 * file. export_directory reads every record through read_all, turns them into bytes with the
 * format's writer, and stops there if SYLK refuses a character. Only then does it copy an existing
 * target aside with copy_file and put the new bytes in place with replace_file. The file-name
 * helpers derive the target and backup names that the listing code also uses.
 */
#include "exchange/exporter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace orvel::exchange {
namespace {

namespace fs = std::filesystem;
namespace sql = platform::sqlite;

// The C library's message for an errno value, as stored in an outcome's error text.
std::string system_error(int error) { return std::strerror(error); }

// Reads every record of one set type in `sort` order into a vector; nullopt only when the set
// cannot be opened, so an empty table gives an empty vector rather than a failure.
template <typename Set, typename Record>
std::optional<std::vector<Record>> read_all(directories::DirectoryFile& file, sql::Sort sort) {
  Set set(file.database());
  if (!set.open_all(std::move(sort))) return std::nullopt;
  std::vector<Record> records;
  records.reserve(set.record_count());
  for (set.move_first(); !set.eof(); set.move_next()) records.push_back(set.record());
  return records;
}

}  // namespace

std::string target_file_name(std::optional<DirectoryTable> table,
                             std::optional<ExportFormat> format) {
  // For example, (kSpeedBins, kSylk) gives "SpeedDB.slk" and (kPhoneNumbers, nullopt) gives
  // "PhoneDB.*".
  std::string name = !table ? "*" : *table == DirectoryTable::kSpeedBins ? "SpeedDB" : "PhoneDB";
  name += !format ? ".*" : *format == ExportFormat::kSylk ? ".slk" : ".txt";
  return name;
}

std::string backup_file_name(std::string_view target_name) {
  std::string name(target_name);
  // Only a name whose fourth-last character is a dot is changed: "PhoneDB.txt" becomes
  // "PhoneDB.tx_", while "list" comes back unchanged.
  if (name.size() >= 4 && name[name.size() - 4] == '.') name.back() = '_';
  return name;
}

bool copy_file(const std::string& from, const std::string& to, std::string& error) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (!ec) return true;
  // A backup that cannot be overwritten is deleted and made again.
  fs::remove(to, ec);
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) error = ec.message();
  return !ec;
}

bool replace_file(const std::string& path, std::string_view bytes, std::string& error) {
  // A new file of a name no one else uses, made with the user's umask like
  // any file the user writes.
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  // O_EXCL makes open fail on any existing name, so a clash with a leftover file only moves on to
  // the next counter value, up to 100 tries. Any other error ends the loop at once, and its errno
  // is reported.
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp = path + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = system_error(errno);
    return false;
  }
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A write interrupted by a signal is retried. A zero-byte write would otherwise loop forever,
    // so it counts as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  // The data must reach the disk before the rename makes it the target; otherwise a crash could
  // leave a complete-looking name over incomplete contents. fsync is skipped once a write has
  // failed, so the errno reported is the write's.
  ok = ok && ::fsync(fd) == 0;
  if (!ok) error = system_error(errno);
  // The close error is reported only when nothing failed earlier, so the first failure's message
  // is the one kept.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = system_error(errno);
  }
  // The temporary file lies in the target's directory, so the rename stays on one file system and
  // swaps the name in one step.
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = system_error(errno);
  }
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

ExportOutcome export_directory(directories::DirectoryFile& file, const ExportRequest& request) {
  ExportOutcome outcome;
  // An explicit target path wins; otherwise the name is derived in the request's folder, e.g.
  // "/data" and kPhoneNumbers/kText give "/data/PhoneDB.txt".
  outcome.target =
      !request.target_path.empty()
          ? request.target_path
          : (fs::path(request.folder) / target_file_name(request.table, request.format)).string();
  const bool speed = request.table == DirectoryTable::kSpeedBins;

  // The bytes first: nothing on disk changes for a refused export.
  std::string bytes;
  if (speed) {
    const auto records = read_all<directories::CPhoneBookSet, directories::SpeedBinRecord>(
        file, request.sorted ? sql::Sort{{"SpdNo", false}} : sql::Sort{});
    if (!records) {
      outcome.status = ExportOutcome::Status::kCannotReadDatabase;
      return outcome;
    }
    outcome.records = records->size();
    // Only the SYLK writers can refuse a record; the text writers always produce bytes.
    if (request.format == ExportFormat::kSylk) {
      SylkFile sylk = speed_bins_sylk(*records);
      outcome.refusal = sylk.refusal;
      bytes = std::move(sylk.bytes);
    } else {
      bytes = speed_bins_text(*records);
    }
  } else {
    const auto records = read_all<directories::CPhoneNoSet, directories::PhoneNoRecord>(
        file, request.sorted ? sql::Sort{{"Name", false}} : sql::Sort{});
    if (!records) {
      outcome.status = ExportOutcome::Status::kCannotReadDatabase;
      return outcome;
    }
    outcome.records = records->size();
    if (request.format == ExportFormat::kSylk) {
      SylkFile sylk = phone_numbers_sylk(*records);
      outcome.refusal = sylk.refusal;
      bytes = std::move(sylk.bytes);
    } else {
      bytes = phone_numbers_text(*records);
    }
  }
  if (outcome.refusal) {
    outcome.status = ExportOutcome::Status::kNotLatin1;
    return outcome;
  }

  std::error_code ec;
  // A failed backup is recorded but does not stop the export; the copy's error text is dropped.
  if (request.backup && fs::exists(outcome.target, ec)) {
    const std::string backup = (fs::path(outcome.target).parent_path() /
                                backup_file_name(fs::path(outcome.target).filename().string()))
                                   .string();
    std::string ignored;
    outcome.backup_failed = !copy_file(outcome.target, backup, ignored);
  }
  // On failure the status changes but `records` stays set, so the caller still sees how many
  // records were meant to be written.
  if (!replace_file(outcome.target, bytes, outcome.error)) {
    outcome.status = ExportOutcome::Status::kCannotCreateTarget;
  }
  return outcome;
}

}  // namespace orvel::exchange
