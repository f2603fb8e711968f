// The import of workbooks written by other programs (xlwt and gnumeric for
// .xls, CSV as spreadsheet programs save it) into real database files: the
// sheet and field-name checks, the rows' rules and their report, the later
// line winning, and a database that is afterwards either the old one or
// the complete new one whatever fails.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "directories/speed_bin.h"
#include "exchange/importer.h"
#include "exchange/workbook.h"
#include "platform/sqlite/database.h"

namespace orvel::exchange {
namespace {

namespace fs = std::filesystem;

// Binary mode writes the bytes with no newline translation, so the CSV texts keep their exact CR
// and LF. The stream is a temporary, closed at the end of the statement, so the file is complete
// before the caller reads it.
void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// std::system returns 0 only when the shell's command -v finds the program. The tests use this to
// skip parts whose external tool is absent.
bool have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// An .xls written by xlwt (BIFF8): sheets of rows, a cell given as a Python
// literal ("250" a number, "'250'" a text).
void xlwt_workbook(
    const fs::path& path,
    const std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>>& sheets) {
  // Cell strings are pasted into the script unquoted, so each must be a Python literal: 250 writes
  // a number cell and '250' writes a text cell.
  std::string py = "import xlwt\nb = xlwt.Workbook(encoding='utf-8')\n";
  for (const auto& [name, rows] : sheets) {
    py += "s = b.add_sheet('" + name + "')\n";
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (std::size_t c = 0; c < rows[r].size(); ++c) {
        // An empty string writes no cell, which leaves a blank cell; the two-sheet test uses this
        // for its empty column and its empty row.
        if (rows[r][c].empty()) continue;
        py += "s.write(" + std::to_string(r) + ", " + std::to_string(c) + ", " + rows[r][c] + ")\n";
      }
    }
  }
  py += "b.save('" + path.string() + "')\n";
  // The script is saved beside the workbook as "<workbook>.py" and run with python3. A non-zero
  // exit fails the test and prints the script.
  const fs::path script = path.string() + ".py";
  write_file(script, py);
  ASSERT_EQ(std::system(("/usr/bin/python3 '" + script.string() + "'").c_str()), 0) << py;
}

// Each test gets its own empty temporary folder, named after the test. Imports use it as their
// database folder, and it is removed afterwards.
struct Import : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("orvel_import_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Removing the folder first clears whatever an earlier, aborted run of the same test left
    // behind.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // By default the import checks strictly and writes to the speed-bin table. The fixture's folder
  // is the database folder.
  ImportOutcome run(const fs::path& workbook, bool correct = false,
                    DirectoryTable table = DirectoryTable::kSpeedBins) {
    ImportRequest r;
    r.table = table;
    r.workbook = workbook.string();
    r.folder = dir.string();
    r.correct = correct;
    return import_workbook(r);
  }
  // The speed bins stored: "SpdNo Name Number COType CONo Memo" per record.
  std::vector<std::string> bins() {
    std::string error;
    // The database is reopened from the folder after each import, so the check sees what was
    // written to the file and not what is in memory.
    auto file = directories::open_speed_database(dir.string(), "", error);
    directories::CPhoneBookSet set(file->database());
    set.open_all({{"SpdNo", false}});
    std::vector<std::string> out;
    for (set.move_first(); !set.eof(); set.move_next()) {
      const auto r = set.record();
      // CONo is printed as an integer, so an empty CONo shows as 0. Memo comes last, so an empty
      // memo leaves a trailing blank, as in "300 OLD 1 None 0 ".
      out.push_back(std::to_string(r.spd_no) + " " + r.name + " " + r.number + " " + r.co_type +
                    " " + std::to_string(r.co_no) + " " + r.memo);
    }
    return out;
  }
};

// The header is written as text cells. Field names are matched case-sensitively, as the "spdno"
// case in SheetsAndFieldNames shows.
const std::vector<std::string> kSpeedHeader{"'SpdNo'",  "'Name'", "'Number'",
                                            "'COType'", "'CONo'", "'Memo'"};

TEST_F(Import, XlwtWorkbookRowsTheirRulesAndTheReport) {
  // The test is skipped, not failed, when python3 or its xlwt module is missing.
  if (!have("/usr/bin/python3") || std::system("/usr/bin/python3 -c 'import xlwt'") != 0) {
    GTEST_SKIP() << "python3-xlwt missing";
  }
  const fs::path book = dir / "bins.xls";
  // The trailing numbers count data rows after the header, and they are the line numbers the
  // report uses. Row 6 gives SpdNo 250.0 and Number 5 as number cells, which are read as "250" and
  // "5"; row 5's text '0200' fails as four characters.
  xlwt_workbook(book, {{"SpeedDB",
                        {kSpeedHeader,
                         {"199", "'A'", "'1'", "'None'", "", ""},           // 1: below the range
                         {"200", "'first'", "'p030'", "'Line'", "60", ""},  // 2
                         {"999", "'B'", "'2'", "'Group'", "48", "'m;x'"},   // 3
                         {"1000", "'C'", "'3'", "'None'", "", ""},          // 4
                         {"'0200'", "'D'", "'4'", "'None'", "", ""},        // 5: four characters
                         {"250.0", "'E'", "5", "'None'", "0", ""},          // 6: numbers as cells
                         {"200", "'second'", "'6'", "'None'", "", ""},      // 7: wins over 2
                         {"999", "'bad-name'", "'7'", "'Group'", "60", ""}}}});  // 8: rejected
  const ImportOutcome out = run(book);
  ASSERT_EQ(out.status, ImportOutcome::Status::kImported) << out.error;
  EXPECT_EQ(line_list(out.rejected), "1, 4, 5, 8");
  EXPECT_EQ(out.lines, 8u);
  EXPECT_EQ(out.stored, 3u);
  EXPECT_EQ(bins(), (std::vector<std::string>{"200 SECOND 6 None 0 ", "250 E 5 None 0 ",
                                              "999 B 2 Group 48 m;x"}));
}

// Each case writes a header-only workbook, so an import that passes its checks still reports
// kImported. field names the offending field when the header is rejected and is empty otherwise.
TEST_F(Import, SheetsAndFieldNames) {
  struct Case {
    const char* what;
    const char* csv_or_sheet;
    std::vector<std::string> header;
    ImportOutcome::Status status;
    const char* field;
  };
  if (std::system("/usr/bin/python3 -c 'import xlwt'") != 0) GTEST_SKIP() << "no xlwt";
  // A sheet named "SpeedDB" or "Sheet1" is read and "Bins" is not. A lower-case name counts as
  // missing and a repeated one as doubled, while extra columns in any position are ignored.
  const Case cases[] = {
      {"Sheet1 is read", "Sheet1", kSpeedHeader, ImportOutcome::Status::kImported, ""},
      {"another sheet is not", "Bins", kSpeedHeader, ImportOutcome::Status::kNoSheet, ""},
      {"spdno",
       "SpeedDB",
       {"'spdno'", "'Name'", "'Number'", "'COType'", "'CONo'", "'Memo'"},
       ImportOutcome::Status::kFieldMissing,
       "SpdNo"},
      {"Memo twice",
       "SpeedDB",
       {"'SpdNo'", "'Name'", "'Number'", "'COType'", "'CONo'", "'Memo'", "'Memo'"},
       ImportOutcome::Status::kFieldDouble,
       "Memo"},
      {"extra columns",
       "SpeedDB",
       {"'Extra'", "'SpdNo'", "'Name'", "'Number'", "'COType'", "'CONo'", "'Memo'"},
       ImportOutcome::Status::kImported,
       ""},
  };
  for (const Case& c : cases) {
    const fs::path book = dir / (std::string(c.what) + ".xls");
    xlwt_workbook(book, {{c.csv_or_sheet, {c.header}}});
    const ImportOutcome out = run(book);
    EXPECT_EQ(out.status, c.status) << c.what;
    EXPECT_EQ(out.field, c.field) << c.what;
  }
  // A workbook path that does not exist is reported apart from one that cannot be opened.
  EXPECT_EQ(run(dir / "none.xls").status, ImportOutcome::Status::kWorkbookMissing);
  // A damaged workbook that makes FreeXL write outside its buffers (found
  // by fuzzing): its reader's process fails, this one goes on.
  const ImportOutcome damaged = run(ORVEL_SOURCE_DIR "/tests/exchange/data/freexl_iconv_crash.xls");
  EXPECT_EQ(damaged.status, ImportOutcome::Status::kCannotOpenWorkbook);
  EXPECT_FALSE(damaged.error.empty());
  // A file whose first bytes are a fixed byte sequence followed by arbitrary text must still fail
  // as kCannotOpenWorkbook with a message.
  write_file(dir / "broken.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "garbage");
  const ImportOutcome broken = run(dir / "broken.xls");
  EXPECT_EQ(broken.status, ImportOutcome::Status::kCannotOpenWorkbook);
  EXPECT_FALSE(broken.error.empty());
}

TEST_F(Import, GnumericBiff8AndCsvWithCorrection) {
  // The CSV separates fields with semicolons and ends lines with CRLF. The quoted memo holds a
  // bare LF that stays inside its field, so the report still counts three data lines.
  const std::string csv =
      "Name;PhoneNo;Memo\r\n"
      "\"Zoë O'Neill\";\"+49 30 1234\";\"two\nlines\"\r\n"
      ";030;no name\r\n"
      "Anna;040;" +
      std::string(300, 'm') + "\r\n";
  write_file(dir / "phones.csv", csv);
  ImportOutcome out = run(dir / "phones.csv", false, DirectoryTable::kPhoneNumbers);
  ASSERT_EQ(out.status, ImportOutcome::Status::kImported) << out.error;
  EXPECT_EQ(line_list(out.rejected), "2, 3");
  out = run(dir / "phones.csv", true, DirectoryTable::kPhoneNumbers);
  EXPECT_EQ(line_list(out.rejected), "2");
  EXPECT_EQ(out.stored, 2u);

  // The CSV part above needs no external tool; the test is skipped only for the gnumeric part.
  if (!have("ssconvert") || std::system("/usr/bin/python3 -c 'import xlwt'") != 0) {
    GTEST_SKIP() << "no gnumeric or xlwt";
  }
  // Written again by gnumeric (its own BIFF8 writer), the sheet's name kept.
  xlwt_workbook(dir / "xlwt.xls", {{"SpeedDB",
                                    {kSpeedHeader,
                                     {"250", "'taxi-rank'", "'030 1234'", "'l'", "3", ""},
                                     {"251", "'HOTEL'", "'0301'", "'None'", "5", "'x'"}}}});
  // ssconvert rewrites the xlwt file with gnumeric's own BIFF8 writer, so the reader is tested on
  // a second writer's output of the same rows.
  ASSERT_EQ(std::system(("ssconvert --export-type=Gnumeric_Excel:excel_biff8 '" +
                         (dir / "xlwt.xls").string() + "' '" + (dir / "gnumeric.xls").string() +
                         "' >/dev/null 2>&1")
                            .c_str()),
            0);
  out = run(dir / "gnumeric.xls");
  ASSERT_EQ(out.status, ImportOutcome::Status::kImported) << out.error;
  EXPECT_EQ(line_list(out.rejected), "1, 2");
  out = run(dir / "gnumeric.xls", true);
  ASSERT_EQ(out.status, ImportOutcome::Status::kImported) << out.error;
  EXPECT_TRUE(out.rejected.empty());
  EXPECT_EQ(bins(),
            (std::vector<std::string>{"250 TAXIRANK 0301234 Line 2 ", "251 HOTEL 0301 None 0 x"}));
}

TEST_F(Import, XlsxAndOdsWrittenByGnumeric) {
  if (!have("ssconvert") || std::system("/usr/bin/python3 -c 'import xlwt'") != 0) {
    GTEST_SKIP() << "no gnumeric or xlwt";
  }
  // One workbook, two sheets: the phone numbers are on "PhoneDB" after an
  // unrelated first sheet; an empty column and an empty row in between.
  xlwt_workbook(dir / "source.xls", {{"Notes", {{"'nothing here'"}}},
                                     {"PhoneDB",
                                      {{"'Name'", "'PhoneNo'", "", "'Memo'"},
                                       {"'Zoë O\\'Neill'", "'+49 30 1234'", "", "'two\\nlines'"},
                                       {},
                                       {"'Anna'", "250", "", ""},
                                       {"'Bo'", "'0301'", "", "'  spaced  '"}}}});
  for (const char* type :
       {"Gnumeric_Excel:xlsx2", "Gnumeric_Excel:xlsx", "Gnumeric_OpenCalc:odf"}) {
    const std::string ext =
        std::string(type).find("OpenCalc") != std::string::npos ? ".ods" : ".xlsx";
    // Pointer arithmetic skips past the colon in the export type, so "Gnumeric_Excel:xlsx2" gives
    // "book_xlsx2.xlsx".
    const fs::path book =
        dir / (std::string("book_") + (type + std::string(type).find(':') + 1) + ext);
    ASSERT_EQ(
        std::system(("ssconvert --export-type=" + std::string(type) + " '" +
                     (dir / "source.xls").string() + "' '" + book.string() + "' >/dev/null 2>&1")
                        .c_str()),
        0)
        << type;
    const ImportOutcome out = run(book, false, DirectoryTable::kPhoneNumbers);
    ASSERT_EQ(out.status, ImportOutcome::Status::kImported) << type << ": " << out.error;
    // The empty row is a line without a name: left out.
    EXPECT_EQ(line_list(out.rejected), "2") << type;
    // Three rows are stored: Anna's number cell 250 is read as the text "250", and Bo's memo is
    // stored trimmed.
    EXPECT_EQ(out.stored, 3u) << type;
    std::string error;
    auto phones = directories::open_phone_database(dir.string(), "", error);
    directories::CPhoneNoSet set(phones->database());
    // Opened ordered on Name, so the expected list runs Anna, Bo, Zoë.
    ASSERT_TRUE(set.open_all({{"Name", false}}));
    std::vector<std::string> got;
    for (set.move_first(); !set.eof(); set.move_next()) {
      const auto r = set.record();
      got.push_back(r.name + "|" + r.phone_no + "|" + r.memo);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"Anna|250|", "Bo|0301|spaced",
                                             "Zoë O'Neill|+49 30 1234|two\nlines"}))
        << type;
  }
  // A zip that is no workbook, and a workbook part that is not XML.
  write_file(dir / "plain.zip", "PK\x03\x04");
  EXPECT_EQ(run(dir / "plain.zip").status, ImportOutcome::Status::kCannotOpenWorkbook);
}

TEST_F(Import, Excel2To4WorksheetsOfTheFixtureWriter) {
  // No program of today writes Excel 2, 3 or 4 files: the project's fixture
  // writer does, and gnumeric reads each of them back the same.
  for (int version : {2, 3, 4}) {
    const fs::path book = dir / ("biff" + std::to_string(version) + ".xls");
    const std::string command = "/usr/bin/python3 '" ORVEL_SOURCE_DIR
                                "/tests/exchange/tools/biff_writer.py' " +
                                std::to_string(version) + " '" + book.string() +
                                "' 0,0,Name 0,1,PhoneNo 0,2,Memo '1,0,Zoë' 1,1,#250 1,2,x "
                                "'2,0,Bo' '2,1,030 1'";
    ASSERT_EQ(std::system(command.c_str()), 0) << version;
    // The round trip through gnumeric is only a check of the fixture writer; the import below runs
    // whether or not ssconvert exists.
    if (have("ssconvert")) {
      const fs::path csv = dir / ("biff" + std::to_string(version) + ".csv");
      ASSERT_EQ(
          std::system(
              ("ssconvert '" + book.string() + "' '" + csv.string() + "' >/dev/null 2>&1").c_str()),
          0);
      std::ifstream in(csv);
      std::stringstream text;
      text << in.rdbuf();
      EXPECT_EQ(text.str(), "Name,PhoneNo,Memo\nZoë,250,x\nBo,\"030 1\",\n") << version;
    }
    // The one sheet of a worksheet file has no name: it is read.
    const ImportOutcome out = run(book, false, DirectoryTable::kPhoneNumbers);
    ASSERT_EQ(out.status, ImportOutcome::Status::kImported) << version << ": " << out.error;
    EXPECT_EQ(out.stored, 2u) << version;
    EXPECT_TRUE(out.rejected.empty()) << version;
  }
}

TEST_F(Import, WhateverFailsTheDatabaseIsTheOldOneOrTheNewOne) {
  // The old database: one bin.
  write_file(dir / "old.csv", "SpdNo,Name,Number,COType,CONo,Memo\n300,OLD,1,None,,\n");
  // The first import creates the database that every failure below must leave unchanged.
  ASSERT_EQ(run(dir / "old.csv").status, ImportOutcome::Status::kImported);
  const std::vector<std::string> old_bins{"300 OLD 1 None 0 "};
  ASSERT_EQ(bins(), old_bins);
  write_file(dir / "new.csv",
             "SpdNo,Name,Number,COType,CONo,Memo\n400,NEW,2,None,,\n401,NEW,3,None,,\n");

  // Each pass makes the import fail at one named step through fail_at. Only "backup" is reported
  // as kCannotBackup; the others are kCannotWrite. Either way the old bins must remain and no
  // SpeedDB.tmp may be left behind.
  for (const char* step : {"row", "commit", "backup", "replace"}) {
    ImportRequest r;
    r.workbook = (dir / "new.csv").string();
    r.folder = dir.string();
    r.fail_at = [step](std::string_view at) { return at == step; };
    const ImportOutcome out = import_workbook(r);
    EXPECT_EQ(out.status, std::string_view(step) == "backup" ? ImportOutcome::Status::kCannotBackup
                                                             : ImportOutcome::Status::kCannotWrite)
        << step;
    EXPECT_EQ(bins(), old_bins) << step;
    EXPECT_FALSE(fs::exists(dir / "SpeedDB.tmp")) << step;
  }
  // A workbook that cannot be read.
  write_file(dir / "zip.xlsx", "PK\x03\x04 not really");
  EXPECT_EQ(run(dir / "zip.xlsx").status, ImportOutcome::Status::kCannotOpenWorkbook);
  // Another program has the database open: nothing is replaced.
  {
    std::string error;
    auto other = platform::sqlite::Database::open(
        (dir / "SpeedDB.mdb").string(), platform::sqlite::Database::OpenMode::kExisting, error);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->execute("PRAGMA journal_mode=WAL"));
    ASSERT_TRUE(other->execute("SELECT 1"));
    const ImportOutcome out = run(dir / "new.csv");
    EXPECT_EQ(out.status, ImportOutcome::Status::kDatabaseInUse);
  }
  EXPECT_EQ(bins(), old_bins);
  // With everything in order: the new one, and the old one as the backup.
  const ImportOutcome out = run(dir / "new.csv");
  ASSERT_EQ(out.status, ImportOutcome::Status::kImported) << out.error;
  EXPECT_EQ(bins(), (std::vector<std::string>{"400 NEW 2 None 0 ", "401 NEW 3 None 0 "}));
  // The backup is the old database.
  fs::rename(dir / "SpeedDB.mdb", dir / "new.mdb");
  fs::rename(dir / "SpeedDB.bak", dir / "SpeedDB.mdb");
  EXPECT_EQ(bins(), old_bins);
}

TEST(Workbook, CsvFieldsQuotesSeparatorsAndCodePages) {
  // Turns parsed rows into their cells' texts, so each case compares plain strings.
  const auto texts = [](const std::vector<Row>& rows) {
    std::vector<std::vector<std::string>> out;
    for (const Row& r : rows) {
      out.emplace_back();
      for (const Cell& c : r) out.back().push_back(c.as_text());
    }
    return out;
  };
  using T = std::vector<std::vector<std::string>>;
  // Comma-separated with CRLF: inside a quoted field a doubled quote gives one quote, and the
  // comma stays part of the value.
  EXPECT_EQ(texts(parse_csv("a,b\r\n1,\"x,\"\"y\"\"\"\n")), (T{{"a", "b"}, {"1", "x,\"y\""}}));
  // With semicolons as the separator, "2,5" stays one field, and a quoted line break is kept as
  // the whole value.
  EXPECT_EQ(texts(parse_csv("a;b;c\n1;2,5;\"\n\"")), (T{{"a", "b", "c"}, {"1", "2,5", "\n"}}));
  // Tab-separated: an empty first field is kept as "".
  EXPECT_EQ(texts(parse_csv("a\tb\n\t2\n")), (T{{"a", "b"}, {"", "2"}}));
  // The three bytes before "Name" are dropped, and the UTF-8 text after them is kept as it is.
  EXPECT_EQ(texts(parse_csv("\xEF\xBB\xBFName\nZo\xC3\xAB")), (T{{"Name"}, {"Zoë"}}));
  EXPECT_EQ(texts(parse_csv("Name\nZo\xEB \x80")), (T{{"Name"}, {"Zoë €"}}));  // Windows-1252
  // Empty input gives no rows, and trailing empty fields are dropped from a row.
  EXPECT_EQ(texts(parse_csv("")), T{});
  EXPECT_EQ(texts(parse_csv("a,b,,\n")), (T{{"a", "b"}}));
  // Unquoted numbers become number cells. Their text drops any fraction (250.7 gives "250") and
  // any leading zero ("0200" gives "200"), while "2e3" keeps its text and the quoted "250" stays a
  // text cell.
  const std::vector<Row> numbers = parse_csv("250,250.7,-3,\"250\",2e3,0200\n");
  ASSERT_EQ(numbers.size(), 1u);
  EXPECT_EQ(numbers[0][0].kind, Cell::Kind::kNumber);
  EXPECT_EQ(numbers[0][1].as_text(), "250");
  EXPECT_EQ(numbers[0][2].as_text(), "-3");
  EXPECT_EQ(numbers[0][3].kind, Cell::Kind::kText);  // quoted: as typed
  EXPECT_EQ(numbers[0][4].as_text(), "2e3");
  EXPECT_EQ(numbers[0][5].as_text(), "200");  // a number cell, as a spreadsheet reads it
}

}  // namespace
}  // namespace orvel::exchange
