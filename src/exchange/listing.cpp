/*
 * Writes a plain-text listing of one of four databases, with CRLF line ends, into a file that
 * replaces any earlier listing. write_listing reads the records one of two ways. Speed bins and
 * phone numbers go through the directory sets and the exporter's text writers. Station and CO-line
 * databases go through read_records and are laid out as blocks by station_listing or co_listing,
 * with field_entry wrapping each labelled value. The finished text is then written with the
 * exporter's backup_file_name, copy_file and replace_file.
 */
#include "exchange/listing.h"

#include <algorithm>
#include <filesystem>

#include "platform/sqlite/database.h"
#include "platform/sqlite/field_text.h"
#include "platform/sqlite/recordset.h"
#include "platform/utf8.h"
#include "status/station_database.h"
#include "status/trunk_database.h"

namespace orvel::exchange {
namespace {

namespace fs = std::filesystem;
namespace sql = platform::sqlite;

constexpr const char* kCrLf = "\r\n";

// Without a translator, the key itself is printed as the label.
std::string tr(const status::Translator& translate, const char* key) {
  return translate ? translate(key) : std::string(key);
}

// Every rule is 80 characters wide, the width the layouts below are built to.
std::string rule(char c) { return std::string(80, c) + kCrLf; }

std::string title(std::string_view text) {
  // Centres the title on 80 columns: "< CO Database >" has 15 characters, so it gets 40 - 7 = 33
  // leading blanks, followed by one blank line.
  return std::string(40 - text.size() / 2, ' ') + std::string(text) + "\r\n\r\n";
}

// `text` padded with blanks to `width` characters.
std::string pad(std::string_view text, std::size_t width) {
  std::string out(text);
  const std::size_t n = sql::char_count(text);
  // Width is counted in characters, not bytes. Text already at or over `width` is left as it is,
  // never cut.
  if (n < width) out.append(width - n, ' ');
  return out;
}

const std::string& field(const std::vector<std::string>& record, std::size_t i) {
  static const std::string kNone;
  // A missing field gives an empty string; the static keeps the returned reference valid.
  return i < record.size() ? record[i] : kNone;
}

// The records of `table` in `path`, sorted by the key, as the fields after
// InternalIndex.
std::optional<std::vector<std::vector<std::string>>> read_records(const fs::path& path,
                                                                  const sql::TableDef& table,
                                                                  std::string& error) {
  std::error_code ec;
  // Checked first, so that a missing file gets this message instead of the database's own error.
  if (!fs::exists(path, ec)) {
    error = path.string() + " does not exist";
    return std::nullopt;
  }
  auto db = sql::Database::open(path.string(), sql::Database::OpenMode::kExisting, error);
  if (!db) return std::nullopt;
  sql::Recordset set(*db, table);
  // Sorted by fields[1], the first field after InternalIndex, which the loop below also skips as
  // index 0.
  set.set_sort({{table.fields[1].name, false}});
  if (!set.open()) {
    error = set.last_error();
    return std::nullopt;
  }
  std::vector<std::vector<std::string>> records;
  for (set.move_first(); !set.eof(); set.move_next()) {
    std::vector<std::string> r;
    for (std::size_t j = 1; j < table.fields.size(); ++j) {
      const sql::FieldDef& f = table.fields[j];
      r.push_back(f.type == sql::FieldType::kText ? set.text(f.name)
                                                  : std::to_string(set.integer(f.name)));
    }
    records.push_back(std::move(r));
  }
  return records;
}

std::size_t count_lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

std::string listing_file(ListingTable table) {
  switch (table) {
    case ListingTable::kSpeedBins:
      return "SpeedDB.txt";
    case ListingTable::kPhoneNumbers:
      return "PhoneDB.txt";
    case ListingTable::kStations:
      return "ExtDB.txt";
    case ListingTable::kCoLines:
      return "TrkDB.txt";
  }
  return {};
}

std::string listing_job_name(ListingTable table) {
  const std::string file = listing_file(table);
  // "SpeedDB.txt" gives "SpeedDB-Orvel".
  return file.substr(0, file.find('.')) + "-Orvel";
}

std::string field_entry(const std::string& label_text, const std::string& value) {
  const std::string label = " " + label_text + " : ";
  const std::size_t label_chars = sql::char_count(label);
  // The value's pieces fill the line up to column 79 after the label. For " Memo : " (8
  // characters) that leaves pieces of 71; a label of 79 or more still gets width 1.
  const std::size_t width = label_chars < 79 ? 79 - label_chars : 1;
  std::vector<std::string> pieces = memo_pieces(value, width);
  // An empty value still prints its label line.
  if (pieces.empty()) pieces.emplace_back();
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // Continuation lines are indented by the label's width, so the pieces line up under the first.
    out += (i == 0 ? label : std::string(label_chars, ' ')) + pieces[i] + kCrLf;
  }
  return out;
}

std::string station_listing(const std::vector<std::vector<std::string>>& records,
                            const status::Translator& translate) {
  // Fields after InternalIndex: Port, StaNumber, StaName, FirstName,
  // MiddleName, LastName, HomeNo, Cellular, Pager, Mail, FileName, Inform1,
  // Inform2, Inform3, Memo.
  struct Entry {
    const char* key;
    std::size_t index;
  };
  static constexpr Entry kEntries[] = {
      {"#:sd_first_name", 3}, {"#:sd_middle_name", 4}, {"#:sd_last_name", 5}, {"#:sd_home", 6},
      {"#:sd_cellular", 7},   {"#:sd_pager", 8},       {"#:sd_email", 9},     {"#:sd_picture", 10},
      {"#:sd_inform1", 11},   {"#:sd_inform2", 12},    {"#:sd_inform3", 13},  {"#:sd_memo", 14},
  };
  std::string out = title("< Station Database >");
  for (const auto& r : records) {
    out += rule('=');
    out += " Port    StaNumber    StaName             FullName\r\n";
    out += rule('-');
    const std::string full = status::join_full_name(field(r, 3), field(r, 4), field(r, 5));
    // The full name in pieces of 37 characters.
    std::vector<std::string> pieces;
    // Each piece takes 37 characters, stepping by UTF-8 sequence length. The min keeps a cut-short
    // sequence at the end inside the string.
    for (std::size_t at = 0; at < full.size();) {
      std::size_t end = at;
      for (int n = 0; n < 37 && end < full.size(); ++n) {
        const std::size_t len =
            platform::utf8_sequence_length(static_cast<unsigned char>(full[end]));
        end += len == 0 ? 1 : len;
      }
      end = std::min(end, full.size());
      pieces.push_back(full.substr(at, end - at));
      at = end;
    }
    // The columns take 1 + 4 + 4 + 9 + 4 + 16 + 4 = 42 characters before the full name. That
    // matches the 1 + 40 + 1 indent of each later piece, so the pieces line up under the FullName
    // heading.
    out += " " + pad(field(r, 0), 4) + "    " + pad(field(r, 1), 9) + "    " +
           pad(field(r, 2), 16) + "    " + (pieces.empty() ? std::string() : pieces[0]) + kCrLf;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
      out += " " + pad(" ", 40) + " " + pieces[i] + kCrLf;
    }
    out += rule('-');
    // Each entry's index counts from Port as 0 in the field list above, so index 3 is FirstName.
    for (const Entry& e : kEntries) out += field_entry(tr(translate, e.key), field(r, e.index));
    out += std::string(80, '=') + "\r\n\r\n";
  }
  return out;
}

std::string co_listing(const std::vector<std::vector<std::string>>& records,
                       const status::Translator& translate) {
  // LineNo, TrkName, AccessCode, RetrieveCode, TelNo, FullName, Inform1,
  // Memo.
  std::string out = title("< CO Database >");
  for (const auto& r : records) {
    out += rule('=');
    out += " LineNo    TrkName             AccessCode    RetrieveCode\r\n";
    out += rule('-');
    // The column widths 6, 16, 10 and 12 with four-blank gaps line up under the heading line
    // above.
    out += " " + pad(field(r, 0), 6) + "    " + pad(field(r, 1), 16) + "    " +
           pad(field(r, 2), 10) + "    " + pad(field(r, 3), 12) + kCrLf;
    out += rule('-');
    out += field_entry(tr(translate, "#:cd_tel_no"), field(r, 4));
    out += field_entry(tr(translate, "#:cd_inform1"), field(r, 5));
    out += field_entry(tr(translate, "#:cd_inform2"), field(r, 6));
    out += field_entry(tr(translate, "#:cd_memo"), field(r, 7));
    out += std::string(80, '=') + "\r\n\r\n";
  }
  return out;
}

ListingOutcome write_listing(const std::string& folder, ListingTable table,
                             const status::Translator& translate, const std::string& path) {
  ListingOutcome outcome;
  const fs::path dir(folder);
  outcome.path = path.empty() ? (dir / listing_file(table)).string() : path;
  std::string text;
  switch (table) {
    case ListingTable::kSpeedBins:
    case ListingTable::kPhoneNumbers: {
      const bool speed = table == ListingTable::kSpeedBins;
      const fs::path db =
          dir / (speed ? directories::kSpeedDatabaseFile : directories::kPhoneDatabaseFile);
      std::error_code ec;
      std::unique_ptr<directories::DirectoryFile> file;
      // The file's existence is checked first, so a missing database is reported by its path and
      // no new file is opened.
      if (fs::exists(db, ec)) {
        file = speed ? directories::open_speed_database(folder, "", outcome.error)
                     : directories::open_phone_database(folder, "", outcome.error);
      } else {
        outcome.error = db.string() + " does not exist";
      }
      if (!file) {
        outcome.status = ListingOutcome::Status::kCannotReadDatabase;
        return outcome;
      }
      if (speed) {
        directories::CPhoneBookSet set(file->database());
        // Speed bins are listed by SpdNo and phone numbers by Name, whatever order they are stored
        // in.
        if (!set.open_all({{"SpdNo", false}})) {
          outcome.status = ListingOutcome::Status::kCannotReadDatabase;
          outcome.error = set.last_error();
          return outcome;
        }
        std::vector<directories::SpeedBinRecord> records;
        for (set.move_first(); !set.eof(); set.move_next()) records.push_back(set.record());
        text = speed_bins_text(records, 18);
      } else {
        directories::CPhoneNoSet set(file->database());
        if (!set.open_all({{"Name", false}})) {
          outcome.status = ListingOutcome::Status::kCannotReadDatabase;
          outcome.error = set.last_error();
          return outcome;
        }
        std::vector<directories::PhoneNoRecord> records;
        for (set.move_first(); !set.eof(); set.move_next()) records.push_back(set.record());
        text = phone_numbers_text(records, 24);
      }
      break;
    }
    case ListingTable::kStations:
    case ListingTable::kCoLines: {
      const bool stations = table == ListingTable::kStations;
      const auto records = read_records(
          dir / (stations ? status::kStationDatabaseFile : status::kTrunkDatabaseFile),
          stations ? status::extension_table_def() : status::trunk_table_def(), outcome.error);
      if (!records) {
        outcome.status = ListingOutcome::Status::kCannotReadDatabase;
        return outcome;
      }
      text = stations ? station_listing(*records, translate) : co_listing(*records, translate);
      break;
    }
  }
  std::error_code ec;
  // An existing listing is copied aside first. Unlike the export, a failed copy is ignored and not
  // reported.
  if (fs::exists(outcome.path, ec)) {
    std::string ignored;
    copy_file(outcome.path,
              (fs::path(outcome.path).parent_path() /
               backup_file_name(fs::path(outcome.path).filename().string()))
                  .string(),
              ignored);
  }
  if (!replace_file(outcome.path, text, outcome.error)) {
    outcome.status = ListingOutcome::Status::kCannotWrite;
    return outcome;
  }
  // The line count is set only after a successful write, so a failed write reports 0.
  outcome.lines = count_lines(text);
  return outcome;
}

}  // namespace orvel::exchange
