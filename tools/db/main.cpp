// orvel-db: the console's databases from a script, with no window and no
// ZEX: export the speed bins or the phone numbers as the File menu does, and
// list any of the four databases as text.

#include <QFile>
#include <QGuiApplication>
#include <QPrinter>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "directories/phone_number.h"
#include "directories/speed_bin.h"
#include "exchange/exporter.h"
#include "exchange/importer.h"
#include "exchange/listing.h"
#include "exchange/ui/listing_printer.h"
#include "platform/sqlite/database.h"
#include "platform/sqlite/recordset.h"
#include "status/station_database.h"
#include "status/trunk_database.h"
#include "texts/text_table.h"

namespace fs = std::filesystem;
namespace sql = orvel::platform::sqlite;
using orvel::exchange::DirectoryTable;
using orvel::exchange::ExportFormat;
using orvel::exchange::ExportOutcome;
using orvel::exchange::ExportRequest;

namespace {

// Printed to standard output for --help, and to standard error after each usage error. The exit
// statuses it lists are the ones returned below: 2 from usage_error, 1 from each failure path, and
// 3 from import_table when lines were left out.
constexpr const char* kUsage =
    "Usage: orvel-db import --db DIR --table speed|phone FILE [--correct]\n"
    "                       [--no-backup]\n"
    "       orvel-db export --db DIR --table speed|phone --format sylk|text\n"
    "                       [--out FILE] [--no-backup] [--unsorted]\n"
    "       orvel-db list --db DIR --table speed|phone|station|co\n"
    "       orvel-db print --db DIR --table speed|phone|station|co [--listing FILE]\n"
    "                      [--pdf FILE] [--printer NAME]\n"
    "       orvel-db --help\n"
    "\n"
    "The console's databases in the folder DIR (its Database folder):\n"
    "SpeedDB.mdb (speed bins), PhoneDB.mdb (phone numbers), ExtDB.mdb\n"
    "(stations) and TrkDB.mdb (CO lines). Nothing is created: a database\n"
    "that is missing is an error.\n"
    "\n"
    "import   replaces the speed bins or the phone numbers with the rows of\n"
    "         the workbook FILE (.xls, .xlsx, .ods or .csv) as the\n"
    "         console's File > Excel import does: its sheet SpeedDB or PhoneDB\n"
    "         (else Sheet1; a CSV file is its one sheet), the field names in\n"
    "         its first row. Rows that break the rules are left out (corrected\n"
    "         where a rule exists, with --correct) and their lines are reported\n"
    "         on standard error. The old database is kept as SpeedDB.bak or\n"
    "         PhoneDB.bak (not with --no-backup); the new one takes its place\n"
    "         in one step, and not at all when anything fails or the console\n"
    "         has the database open.\n"
    "export   writes the speed bins or the phone numbers as the console's\n"
    "         File > Export does: SYLK (SpeedDB.slk, PhoneDB.slk; Latin-1, as\n"
    "         spreadsheet programs read SYLK) or the text listing (SpeedDB.txt,\n"
    "         PhoneDB.txt; UTF-8), into DIR or into FILE. An existing file is\n"
    "         kept as .sl_ or .tx_ first (not with --no-backup), and the new\n"
    "         one takes its place only once it is complete. The records are in\n"
    "         bin or name order (the stored order with --unsorted).\n"
    "print    writes the listing the console prints (SpeedDB.txt, PhoneDB.txt,\n"
    "         ExtDB.txt, TrkDB.txt in DIR, or FILE), the previous one kept as\n"
    "         .tx_; the labels of the station and CO listings in the language\n"
    "         of the console's language file; with --pdf its graphic print\n"
    "         (boxes, rules, page numbers) as a PDF file, with --printer on\n"
    "         that CUPS printer.\n"
    "list     prints every record, one line each: the field names first, then\n"
    "         the values separated by tabs (a tab, a line break or a backslash\n"
    "         inside a value as \\t, \\n or \\\\), in the stored order.\n"
    "\n"
    "Exit status: 0 done; 1 nothing done: a database or workbook cannot be\n"
    "read, a file cannot be written, or a SYLK file cannot hold a character\n"
    "(its record and field are named; the text format keeps every\n"
    "character); 2 a wrong command line; 3 imported, but some lines of the\n"
    "workbook were left out.\n";

// Returns 2, so a caller can write return usage_error(...). The argument follows after one space
// only when it is not empty: ("unknown option", "--x") prints "orvel-db: unknown option --x", then
// a blank line and the usage.
int usage_error(const char* what, const std::string& arg = {}) {
  std::fprintf(stderr, "orvel-db: %s%s%s\n\n%s", what, arg.empty() ? "" : " ", arg.c_str(), kUsage);
  return 2;
}

// Keeps each record on one line and each value in one tab-separated column. The backslash is
// doubled, so an escaped \t can be told from a literal one: a<tab>b becomes a\tb. A carriage
// return is escaped too, as \r.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Prints every record of `table` in `path` (opened as it is).
int list_table(const fs::path& path, const sql::TableDef& table) {
  // A missing file is reported on its own, before any open is tried.
  if (!fs::exists(path)) {
    std::fprintf(stderr, "orvel-db: %s does not exist\n", path.c_str());
    return 1;
  }
  std::string error;
  auto db = sql::Database::open(path.string(), sql::Database::OpenMode::kExisting, error);
  if (!db) {
    std::fprintf(stderr, "orvel-db: %s cannot be opened: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  sql::Recordset set(*db, table);
  if (!set.open()) {
    std::fprintf(stderr, "orvel-db: table %s of %s cannot be read: %s\n", table.name.c_str(),
                 path.c_str(), set.last_error().c_str());
    return 1;
  }
  std::string out;
  // Field 0 of the table definition is left out of the header and of every row alike, so the names
  // line up with the values. With three fields, two columns are printed.
  for (std::size_t j = 1; j < table.fields.size(); ++j) {
    out += (j > 1 ? "\t" : "") + table.fields[j].name;
  }
  out += '\n';
  // Rows come in the order the recordset returns them; nothing is sorted here.
  for (set.move_first(); !set.eof(); set.move_next()) {
    for (std::size_t j = 1; j < table.fields.size(); ++j) {
      if (j > 1) out += '\t';
      out += escaped(set.text(table.fields[j].name));
    }
    out += '\n';
  }
  // Everything is written in one go at the end, so a failed open or read prints nothing on
  // standard output. A failed flush makes the exit status 1.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int export_table(const fs::path& folder, DirectoryTable table, ExportFormat format,
                 const std::string& out, bool backup, bool sorted) {
  const bool speed = table == DirectoryTable::kSpeedBins;
  // This path serves only the existence check and the messages; the open functions below take the
  // folder.
  const fs::path path = folder / (speed ? orvel::directories::kSpeedDatabaseFile
                                        : orvel::directories::kPhoneDatabaseFile);
  if (!fs::exists(path)) {
    std::fprintf(stderr, "orvel-db: %s does not exist\n", path.c_str());
    return 1;
  }
  std::string error;
  auto file = speed ? orvel::directories::open_speed_database(folder.string(), "", error)
                    : orvel::directories::open_phone_database(folder.string(), "", error);
  if (!file) {
    std::fprintf(stderr, "orvel-db: %s cannot be opened: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  ExportRequest request;
  request.table = table;
  request.format = format;
  request.folder = folder.string();
  request.target_path = out;
  request.backup = backup;
  request.sorted = sorted;
  const ExportOutcome outcome = orvel::exchange::export_directory(*file, request);
  // A failed backup is reported, but it does not decide the exit status; the outcome's status
  // below does.
  if (outcome.backup_failed) {
    std::fprintf(stderr, "orvel-db: the previous %s could not be kept as a backup\n",
                 outcome.target.c_str());
  }
  // Each enumerator returns inside the switch; the return after it covers a value outside them.
  switch (outcome.status) {
    case ExportOutcome::Status::kWritten:
      std::printf("%s: %zu records\n", outcome.target.c_str(), outcome.records);
      return 0;
    case ExportOutcome::Status::kCannotReadDatabase:
      std::fprintf(stderr, "orvel-db: the records of %s cannot be read\n", path.c_str());
      return 1;
    // refusal is read only for this status, for the character, field and row named in the message.
    case ExportOutcome::Status::kNotLatin1:
      std::fprintf(stderr,
                   "orvel-db: a SYLK file cannot hold the character \"%s\" of the %s of row %d;"
                   " nothing was written (the text format keeps it)\n",
                   outcome.refusal->character.c_str(), outcome.refusal->field.c_str(),
                   outcome.refusal->row);
      return 1;
    case ExportOutcome::Status::kCannotCreateTarget:
      std::fprintf(stderr, "orvel-db: %s cannot be written: %s\n", outcome.target.c_str(),
                   outcome.error.c_str());
      return 1;
  }
  return 1;
}

// The language file's text of `key`, or `english` without the file.
std::string say(const orvel::texts::TextTable& table, const char* key, const char* english) {
  return table.loaded() ? table.tr(key) : std::string(english);
}

int import_table(const fs::path& folder, DirectoryTable table, const std::string& workbook,
                 bool correct, bool backup) {
  orvel::texts::Language language;
  const orvel::texts::TextTable texts(language);
  orvel::exchange::ImportRequest request;
  request.table = table;
  request.workbook = workbook;
  request.folder = folder.string();
  request.correct = correct;
  request.backup = backup;
  // The new database's collation locale is derived from the user's locale as the database layer
  // reports it.
  request.new_locale = orvel::directories::collation_locale_for(sql::Database::user_locale());
  // This check comes before import_workbook is called, so a missing folder stops the run before
  // anything is read or written.
  if (!fs::is_directory(folder)) {
    std::fprintf(stderr, "orvel-db: the folder %s does not exist\n", folder.c_str());
    return 1;
  }
  using Status = orvel::exchange::ImportOutcome::Status;
  const orvel::exchange::ImportOutcome outcome = orvel::exchange::import_workbook(request);
  // Prints the translated message, or the English one without a language file, followed by the
  // detail after a space when there is one. It returns 1, so each failing case can return its
  // result.
  const auto fail = [&](const char* key, const char* english, const std::string& detail) {
    std::fprintf(stderr, "orvel-db: %s%s%s\n", say(texts, key, english).c_str(),
                 detail.empty() ? "" : " ", detail.c_str());
    return 1;
  };
  // Only kImported goes on to the report; every other status returns 1 with its message.
  switch (outcome.status) {
    case Status::kImported:
      break;
    case Status::kWorkbookMissing:
      return fail("#:xl_excel_file_not_exist", "The workbook does not exist.", workbook);
    case Status::kCannotOpenWorkbook:
      return fail("#:xl_cannot_open_excel_db", "The workbook cannot be read.",
                  workbook + ": " + outcome.error);
    case Status::kNoSheet:
      return fail("#:xl_cannot_open_excel_set",
                  "The workbook has no sheet called SpeedDB, PhoneDB or Sheet1.", workbook);
    case Status::kFieldMissing:
      return fail(
          "#:xl_field_name_not_exist_or_wrong",
          "A column name is missing or misspelt in the first row of the worksheet:", outcome.field);
    case Status::kFieldDouble:
      return fail("#:xl_duplicate_field_name_exist",
                  "A column name is in the first row of the worksheet twice:", outcome.field);
    case Status::kDatabaseInUse:
      return fail("#:xl_database_in_use",
                  "The database is open in another program (a running console?). Close it "
                  "there and import again; nothing was changed.",
                  "");
    case Status::kCannotBackup:
      return fail("#:xl_cannot_create_db_backup_file",
                  "The backup of the current database cannot be made; nothing was changed.",
                  outcome.error);
    case Status::kCannotWrite:
      return fail("#:xl_cannot_delete_existing_db_file",
                  "The new database cannot be written or put in place; the current one is "
                  "unchanged.",
                  outcome.error);
  }
  // Rejected lines go to standard error under a heading chosen by --correct. With it, the heading
  // names lines that could not be corrected; without it, lines that were left out.
  if (!outcome.rejected.empty()) {
    const std::string list =
        correct ? say(texts, "#:xl_list_of_excel_line_not_corrected",
                      "These lines of the worksheet could not be corrected and were left out:")
                : say(texts, "#:xl_list_of_discarded_excel_line",
                      "These lines of the worksheet were left out:");
    std::fprintf(stderr, "%s\n\n%s : %s\n", list.c_str(),
                 say(texts, "#:xl_line_number", "Line numbers").c_str(),
                 orvel::exchange::line_list(outcome.rejected).c_str());
  }
  // Both counts come from the outcome: the records stored and the workbook lines read.
  std::printf("%s %s: %zu records from %zu lines\n",
              say(texts, "#:xl_excel_import_finished", "The import has finished.").c_str(),
              (folder / orvel::exchange::database_file(table)).c_str(), outcome.stored,
              outcome.lines);
  // The import has taken place either way; 3 only tells a script that some lines were left out.
  return outcome.rejected.empty() ? 0 : 3;
}

// The graphic print of the listing at `listing` into the PDF file `pdf`,
// or on the printer `printer_name`.
int print_graphic(int argc, char** argv, const std::string& listing,
                  orvel::exchange::ListingTable table, const std::string& pdf,
                  const std::string& printer_name) {
  // No window is shown: a display is not needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // A QGuiApplication must exist before QPrinter is used; it is built from the program's own argc
  // and argv.
  QGuiApplication app(argc, argv);
  QFile file(QString::fromStdString(listing));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "orvel-db: %s cannot be read\n", listing.c_str());
    return 1;
  }
  // The graphic print is made from the listing file as written on disk, not from the database.
  const std::string text = file.readAll().toStdString();
  QPrinter printer(QPrinter::HighResolution);
  if (!pdf.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
  } else {
    printer.setPrinterName(QString::fromStdString(printer_name));
    // The name is read back after it is set, so a printer that did not take the requested name
    // counts as missing.
    if (!printer.isValid() || printer.printerName() != QString::fromStdString(printer_name)) {
      std::fprintf(stderr, "orvel-db: there is no printer %s\n", printer_name.c_str());
      return 1;
    }
  }
  // Names the PDF file or the printer in the messages below.
  const std::string target = pdf.empty() ? printer_name : pdf;
  printer.setDocName(QString::fromStdString(orvel::exchange::listing_job_name(table)));
  QString error;
  int pages = 0;
  // The callback gets each page number as it is printed; the last one stays in pages as the count.
  if (!orvel::exchange::print_listing(
          printer, text, table, [&pages](int page) { pages = page; }, error)) {
    std::fprintf(stderr, "orvel-db: the print on %s failed: %s\n", target.c_str(),
                 error.toStdString().c_str());
    return 1;
  }
  std::printf("%s: %d pages\n", target.c_str(), pages);
  return 0;
}

int print_listing(const fs::path& folder, orvel::exchange::ListingTable table,
                  const std::string& listing) {
  orvel::texts::Language language;
  const orvel::texts::TextTable texts(language);
  // Labels are translated through the language file. An empty listing path leaves the choice of
  // file name to write_listing.
  const auto outcome = orvel::exchange::write_listing(
      folder.string(), table, [&texts](std::string_view key) { return texts.tr(key); }, listing);
  using Status = orvel::exchange::ListingOutcome::Status;
  switch (outcome.status) {
    case Status::kWritten:
      std::printf("%s: %zu lines\n", outcome.path.c_str(), outcome.lines);
      return 0;
    case Status::kCannotReadDatabase:
      std::fprintf(stderr, "orvel-db: the records cannot be read: %s\n", outcome.error.c_str());
      return 1;
    case Status::kCannotWrite:
      std::fprintf(stderr, "orvel-db: %s cannot be written: %s\n", outcome.path.c_str(),
                   outcome.error.c_str());
      return 1;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The program name is dropped, so args[0] is the command.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage_error("a command is missing");
  if (args[0] == "--help" || args[0] == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const std::string command = args[0];
  // The command is checked first because the options the loop accepts depend on it.
  if (command != "export" && command != "list" && command != "import" && command != "print") {
    return usage_error("unknown command", command);
  }
  std::string db, table, format, out, workbook, pdf, printer_name;
  bool backup = true, sorted = true, correct = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value and moves i past it. It returns false when the
    // option is the last argument, as with a trailing --db.
    const auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    if (a == "--db") {
      if (!value(db)) return usage_error("--db needs a folder");
    } else if (a == "--table") {
      if (!value(table)) return usage_error("--table needs a name");
    } else if (a == "--format" && command == "export") {
      if (!value(format)) return usage_error("--format needs sylk or text");
    } else if (a == "--printer" && command == "print") {
      if (!value(printer_name)) return usage_error("--printer needs a name");
    } else if (a == "--pdf" && command == "print") {
      if (!value(pdf)) return usage_error("--pdf needs a file");
    } else if (a == "--listing" && command == "print") {
      if (!value(out)) return usage_error("--listing needs a file");
    } else if (a == "--out" && command == "export") {
      if (!value(out)) return usage_error("--out needs a file");
    } else if (a == "--no-backup" && command != "list") {
      backup = false;
    } else if (a == "--correct" && command == "import") {
      correct = true;
    } else if (command == "import" && !a.empty() && a[0] != '-' && workbook.empty()) {
      workbook = a;
    } else if (a == "--unsorted" && command == "export") {
      sorted = false;
    } else {
      return usage_error("unknown option", a);
    }
  }
  // All four commands require --db. --table is checked per command below, where an empty one is
  // reported as wrong.
  if (db.empty()) return usage_error("--db is missing");
  if (command == "print") {
    using orvel::exchange::ListingTable;
    const std::optional<ListingTable> kind =
        table == "speed"     ? std::optional(ListingTable::kSpeedBins)
        : table == "phone"   ? std::optional(ListingTable::kPhoneNumbers)
        : table == "station" ? std::optional(ListingTable::kStations)
        : table == "co"      ? std::optional(ListingTable::kCoLines)
                             : std::nullopt;
    if (!kind) return usage_error("--table wants speed, phone, station or co, not", table);
    // The text listing is always written first. The graphic print follows only if that succeeded
    // and --pdf or --printer was given.
    const int written = print_listing(db, *kind, out);
    if (written != 0 || (pdf.empty() && printer_name.empty())) return written;
    // This check comes after the listing is written, so the listing file exists even when the run
    // ends with status 2.
    if (!pdf.empty() && !printer_name.empty()) return usage_error("--pdf or --printer, not both");
    // The graphic print reads the listing just written: the --listing file if one was given, else
    // the default listing file in the database folder.
    return print_graphic(
        argc, argv,
        out.empty() ? (fs::path(db) / orvel::exchange::listing_file(*kind)).string() : out, *kind,
        pdf, printer_name);
  }
  if (command == "list") {
    // Each table name picks its database file and table definition, and list_table prints that
    // file as stored.
    if (table == "speed") {
      return list_table(fs::path(db) / orvel::directories::kSpeedDatabaseFile,
                        orvel::directories::speed_bin_table_def());
    }
    if (table == "phone") {
      return list_table(fs::path(db) / orvel::directories::kPhoneDatabaseFile,
                        orvel::directories::phone_no_table_def());
    }
    if (table == "station") {
      return list_table(fs::path(db) / orvel::status::kStationDatabaseFile,
                        orvel::status::extension_table_def());
    }
    if (table == "co") {
      return list_table(fs::path(db) / orvel::status::kTrunkDatabaseFile,
                        orvel::status::trunk_table_def());
    }
    return usage_error("--table wants speed, phone, station or co, not", table);
  }
  // Only list and print reach the station and CO databases; import and export take speed or phone
  // only.
  if (table != "speed" && table != "phone") {
    return usage_error("--table wants speed or phone, not", table);
  }
  if (command == "import") {
    // The workbook is the one positional argument collected in the option loop.
    if (workbook.empty()) return usage_error("import needs the workbook FILE");
    return import_table(
        db, table == "speed" ? DirectoryTable::kSpeedBins : DirectoryTable::kPhoneNumbers, workbook,
        correct, backup);
  }
  // Only export reaches this point; an omitted --format is reported as "nothing".
  if (format != "sylk" && format != "text") {
    return usage_error("--format wants sylk or text, not", format.empty() ? "nothing" : format);
  }
  return export_table(
      db, table == "speed" ? DirectoryTable::kSpeedBins : DirectoryTable::kPhoneNumbers,
      format == "sylk" ? ExportFormat::kSylk : ExportFormat::kText, out, backup, sorted);
}
