// The export of the directories: the SYLK file and the text listing byte
// for byte, the CO number and Memo rules, the Latin-1 refusal, the backup,
// the target replaced in one step, and a SYLK file read back by a
// spreadsheet program of another maker (gnumeric's ssconvert).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "exchange/export_format.h"
#include "exchange/exporter.h"

namespace orvel::exchange {
namespace {

namespace fs = std::filesystem;
using directories::PhoneNoRecord;
using directories::SpeedBinRecord;

// Builds a record with the remaining fields at their defaults; `co` is cast to a byte, so it is
// stored as its low byte.
SpeedBinRecord bin(int spd, std::string name, std::string number, std::string type, int co,
                   std::string memo = {}) {
  SpeedBinRecord r;
  r.spd_no = spd;
  r.name = std::move(name);
  r.number = std::move(number);
  r.co_type = std::move(type);
  r.co_no = static_cast<std::uint8_t>(co);
  r.memo = std::move(memo);
  return r;
}

// Binary mode keeps "\r\n" as it is, so files compare byte for byte.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One folder per test, named after it; anything left from an earlier run is removed first.
struct TempFolder {
  fs::path path;
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path = fs::temp_directory_path() / (std::string("orvel_exchange_") + info->name());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ec;
    // Owner rights come back first, since a test removes write permission and removal would fail
    // without it; the error_code overloads keep the destructor from throwing.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
  }
};

// The SYLK frame for six columns: the ID record, the bounds (one row, six columns), a width for
// each column and the header cells, each line ended by "\r\n". A record adds rows to the bounds.
constexpr const char* kSpeedHead =
    "ID;ORVEL\r\nB;Y1;X6\r\n"
    "F;W1 1 7\r\nF;W2 2 19\r\nF;W3 3 27\r\nF;W4 4 8\r\nF;W5 5 5\r\nF;W6 6 14\r\n"
    "C;X1;Y1;K\"SpdNo\"\r\nC;X2;Y1;K\"Name\"\r\nC;X3;Y1;K\"Number\"\r\n"
    "C;X4;Y1;K\"COType\"\r\nC;X5;Y1;K\"CONo\"\r\nC;X6;Y1;K\"Memo\"\r\n";

// With no records the SYLK file is the frame plus "E", and the listing is the centred title, a
// blank line, an 80-wide "=" rule, the column heads, a "-" rule and a closing "=" rule.
TEST(ExportFormat, EmptyTablesGiveTheFrameOnly) {
  EXPECT_EQ(speed_bins_sylk({}).bytes, std::string(kSpeedHead) + "E");
  EXPECT_EQ(phone_numbers_sylk({}).bytes,
            "ID;ORVEL\r\nB;Y1;X3\r\nF;W1 1 25\r\nF;W2 2 25\r\nF;W3 3 25\r\n"
            "C;X1;Y1;K\"Name\"\r\nC;X2;Y1;K\"PhoneNo\"\r\nC;X3;Y1;K\"Memo\"\r\nE");
  const std::string eq = std::string(80, '=') + "\r\n", dash = std::string(80, '-') + "\r\n";
  EXPECT_EQ(speed_bins_text({}), std::string(29, ' ') + "< Speed Bin Database >\r\n\r\n" + eq +
                                     " SpdNo Name             Number                   COType "
                                     "CONo Memo\r\n" +
                                     dash + eq);
  EXPECT_EQ(phone_numbers_text({}), std::string(28, ' ') + "< Phone Number Database >\r\n\r\n" +
                                        eq +
                                        " Name                       PhoneNo                    "
                                        "Memo\r\n" +
                                        dash + eq);
}

TEST(ExportFormat, CoNumbersAndMemoCells) {
  struct Case {
    const char* type;
    int stored;
    const char* shown;
  };
  // A Line shows one more than stored; a Group shows what is stored except 0, which is empty; None
  // and an empty type always show nothing.
  const Case cases[] = {
      {"Line", 0, "1"}, {"Line", 59, "60"}, {"Line", 255, ""},  // 256: low byte 0
      {"Group", 0, ""}, {"Group", 5, "5"},  {"Group", 48, "48"},
      {"None", 0, ""},  {"None", 7, ""},    {"", 3, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exported_co_number(c.type, c.stored), c.shown) << c.type << " " << c.stored;
  }
  // Semicolons are doubled; "\r" and "\n" each become a space, so "\r\n" gives two.
  EXPECT_EQ(sylk_memo("a;b"), "a;;b");
  EXPECT_EQ(sylk_memo("one\r\ntwo\nthree;"), "one  two three;;");

  // One record is one cell per column on row 2, the Line's stored 1 shown as 2 and the memo
  // escaped.
  const std::string bytes =
      speed_bins_sylk({bin(205, "HOTEL", "0301234", "Line", 1, "a;b\nc")}).bytes;
  EXPECT_EQ(bytes.substr(std::string(kSpeedHead).size()),
            "C;X1;Y2;K\"205\"\r\nC;X2;Y2;K\"HOTEL\"\r\nC;X3;Y2;K\"0301234\"\r\n"
            "C;X4;Y2;K\"Line\"\r\nC;X5;Y2;K\"2\"\r\nC;X6;Y2;K\"a;;b c\"\r\nE");
  // The bounds record counts the header row too: one record makes it Y2.
  EXPECT_EQ(bytes.substr(0, 19), "ID;ORVEL\r\nB;Y2;X6\r\n");
}

TEST(ExportFormat, ListingsBreakMemosNamesAndNumbersIntoLines) {
  // A 45-character Memo: 19, 19 and 7 characters.
  const std::string memo = "0123456789abcdefghiABCDEFGHIJKLMNOPQRSklmnopq";
  ASSERT_EQ(memo.size(), 45u);
  const std::string text = speed_bins_text({bin(200, "TAXI", "P0301234", "Group", 3, memo)});
  // The body starts after the "-" rule: 80 dashes and "\r\n" are 82 bytes.
  const std::string body = text.substr(text.find(std::string(80, '-')) + 82);
  // Continuation lines are padded to the Memo column, 61 characters in.
  EXPECT_EQ(body,
            " 200   TAXI             P0301234                 Group  3    0123456789abcdefghi\r\n"
            "                                                             ABCDEFGHIJKLMNOPQRS\r\n"
            "                                                             klmnopq\r\n" +
                std::string(80, '=') + "\r\n");

  // A line feed ends a piece early; a carriage return before it stays.
  EXPECT_EQ(memo_pieces("ab\r\ncd\nefghijklmnopqrstuvwxyz", 19),
            (std::vector<std::string>{"ab\r", "cd", "efghijklmnopqrstuvw", "xyz"}));
  EXPECT_TRUE(memo_pieces("", 19).empty());
  EXPECT_EQ(memo_pieces("ëëë", 2), (std::vector<std::string>{"ëë", "ë"}));  // characters

  // Phone: the name in pieces of 25, the columns padded by characters.
  // 25 characters (28 bytes), then " Maria".
  PhoneNoRecord p{0, "Müller-Lüdenscheidt, Anna Maria", "+49 30 1234", "x"};
  const std::string phone = phone_numbers_text({p});
  const std::string rows = phone.substr(phone.find(std::string(80, '-')) + 82);
  EXPECT_EQ(rows,
            " Müller-Lüdenscheidt, Anna  +49 30 1234                x\r\n"
            "  Maria                                                \r\n" +
                std::string(80, '=') + "\r\n");
  // A record with nothing still has its line.
  const std::string empty = phone_numbers_text({PhoneNoRecord{}});
  // Even an empty record has its line: a leading space, a 25-wide name, two spaces, a 25-wide
  // number and two more spaces.
  EXPECT_NE(empty.find(std::string(1 + 25 + 2 + 25 + 2, ' ') + "\r\n"), std::string::npos);
}

TEST(ExportFormat, SylkIsLatin1AndRefusesWhatLatin1CannotHold) {
  // "ë" fits Latin-1 and is written as the single byte 0xEB.
  const SylkFile ok = phone_numbers_sylk({PhoneNoRecord{0, "Zoë", "1", ""}});
  EXPECT_FALSE(ok.refusal);
  EXPECT_NE(ok.bytes.find("K\"Zo\xEB\""), std::string::npos);
  const SylkFile refused = phone_numbers_sylk(
      {PhoneNoRecord{0, "Anna", "1", ""}, PhoneNoRecord{0, "Bo", "2", "costs 5 €"}});
  // The "€" is in the second record, which is sheet row 3 after the header; a refusal carries its
  // row, field and character, and no bytes at all.
  ASSERT_TRUE(refused.refusal);
  EXPECT_EQ(refused.refusal->row, 3);
  EXPECT_EQ(refused.refusal->field, "Memo");
  EXPECT_EQ(refused.refusal->character, "€");
  EXPECT_TRUE(refused.bytes.empty());
}

// Both databases live in the test's own folder; each table is filled out of sorted order (301
// before 205, Zoë before Anna), so sorted and stored order differ.
struct ExportFixture : ::testing::Test {
  TempFolder folder;
  std::unique_ptr<directories::DirectoryFile> speed, phone;
  void SetUp() override {
    std::string error;
    speed = directories::open_speed_database(folder.path.string(), "en_US.UTF-8", error);
    phone = directories::open_phone_database(folder.path.string(), "en_US.UTF-8", error);
    // Both opens share one error string, so the message shown is the last one written.
    ASSERT_TRUE(speed && phone) << error;
    directories::CPhoneBookSet bins(speed->database());
    ASSERT_TRUE(bins.add(bin(301, "B", "2", "None", 0)));
    ASSERT_TRUE(bins.add(bin(205, "A", "1", "Line", 0, "x;y")));
    directories::CPhoneNoSet numbers(phone->database());
    ASSERT_TRUE(numbers.add({0, "Zoë", "030", "m"}));
    ASSERT_TRUE(numbers.add({0, "Anna", "040", ""}));
  }
};

TEST_F(ExportFixture, SortedOrStoredOrderAndTheBackupOfThePreviousFile) {
  ExportRequest request;
  request.folder = folder.path.string();
  request.format = ExportFormat::kText;
  // With table and format otherwise left at their defaults, the target is SpeedDB.txt and the
  // listing is sorted: 205 comes before 301.
  ExportOutcome out = export_directory(*speed, request);
  ASSERT_EQ(out.status, ExportOutcome::Status::kWritten) << out.error;
  EXPECT_EQ(out.target, (folder.path / "SpeedDB.txt").string());
  EXPECT_EQ(out.records, 2u);
  const std::string first = read_file(out.target);
  EXPECT_LT(first.find(" 205 "), first.find(" 301 "));

  // Unsorted gives the stored order, 301 first; the file it replaces is kept as SpeedDB.tx_.
  request.sorted = false;
  out = export_directory(*speed, request);
  const std::string second = read_file(out.target);
  EXPECT_GT(second.find(" 205 "), second.find(" 301 "));
  // The previous file is kept under the backup name.
  EXPECT_EQ(read_file(folder.path / "SpeedDB.tx_"), first);
  EXPECT_FALSE(out.backup_failed);

  request.table = DirectoryTable::kPhoneNumbers;
  request.format = ExportFormat::kSylk;
  request.sorted = true;
  // Sorted, Anna comes before Zoë; with no earlier PhoneDB.slk there is no backup.
  out = export_directory(*phone, request);
  ASSERT_EQ(out.status, ExportOutcome::Status::kWritten);
  const std::string sylk = read_file(folder.path / "PhoneDB.slk");
  EXPECT_LT(sylk.find("Anna"), sylk.find("Zo\xEB"));
  EXPECT_FALSE(fs::exists(folder.path / "PhoneDB.sl_"));  // nothing to back up
  // No temporary file is left beside the targets.
  for (const auto& e : fs::directory_iterator(folder.path)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name.find(".slk.") == std::string::npos && name.find(".txt.") == std::string::npos)
        << name;
  }
}

// A refused or failed export leaves the earlier SYLK file as it was and makes no backup of it.
TEST_F(ExportFixture, AFailedOrRefusedExportLeavesTheOldFileWhole) {
  ExportRequest request;
  request.table = DirectoryTable::kPhoneNumbers;
  request.folder = folder.path.string();
  ASSERT_EQ(export_directory(*phone, request).status, ExportOutcome::Status::kWritten);
  const std::string before = read_file(folder.path / "PhoneDB.slk");

  // A character SYLK cannot hold: refused, nothing written.
  directories::CPhoneNoSet numbers(phone->database());
  // "Ω" is outside Latin-1, so the SYLK export refuses the Name field while the text listing keeps
  // it.
  ASSERT_TRUE(numbers.add({0, "Ωmega", "050", ""}));
  ExportOutcome out = export_directory(*phone, request);
  EXPECT_EQ(out.status, ExportOutcome::Status::kNotLatin1);
  ASSERT_TRUE(out.refusal);
  EXPECT_EQ(out.refusal->field, "Name");
  EXPECT_EQ(out.refusal->character, "Ω");
  EXPECT_EQ(read_file(folder.path / "PhoneDB.slk"), before);
  EXPECT_FALSE(fs::exists(folder.path / "PhoneDB.sl_"));
  // The text listing keeps it.
  request.format = ExportFormat::kText;
  ASSERT_EQ(export_directory(*phone, request).status, ExportOutcome::Status::kWritten);
  EXPECT_NE(read_file(folder.path / "PhoneDB.txt").find("Ωmega"), std::string::npos);

  // A folder the export cannot write to.
  if (::geteuid() != 0) {
    fs::permissions(folder.path, fs::perms::owner_write, fs::perm_options::remove);
    request.format = ExportFormat::kSylk;
    out = export_directory(*phone, request);
    fs::permissions(folder.path, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(out.status, ExportOutcome::Status::kCannotCreateTarget);
    EXPECT_FALSE(out.error.empty());
  }
  // An explicit target in a folder that does not exist cannot be created either.
  request.target_path = (folder.path / "no such folder" / "out.slk").string();
  request.format = ExportFormat::kText;
  out = export_directory(*phone, request);
  EXPECT_EQ(out.status, ExportOutcome::Status::kCannotCreateTarget);
  EXPECT_EQ(read_file(folder.path / "PhoneDB.slk"), before);
}

TEST_F(ExportFixture, ASpreadsheetProgramReadsTheSylkFileBack) {
  // Skipped when ssconvert is not installed.
  if (std::system("command -v ssconvert >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ssconvert";
  directories::CPhoneBookSet bins(speed->database());
  // The record adds a non-ASCII name, a Group CO of 48 and a memo with a semicolon and a line
  // feed.
  ASSERT_TRUE(bins.add(bin(999, "ÄRZTE", "P0301234#", "Group", 48, "Tür 3; 2. Stock\nlinks")));
  ExportRequest request;
  request.folder = folder.path.string();
  ASSERT_EQ(export_directory(*speed, request).status, ExportOutcome::Status::kWritten);
  const fs::path csv = folder.path / "speed.csv";
  // The paths are single-quoted so the shell takes each as one word.
  const std::string command = "ssconvert '" + (folder.path / "SpeedDB.slk").string() + "' '" +
                              csv.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // ssconvert reads the doubled ";" back as one, the line feed as a space, the Line's stored 0 as
  // 1 and a None record's CO as empty.
  EXPECT_EQ(read_file(csv),
            "SpdNo,Name,Number,COType,CONo,Memo\n"
            "205,A,1,Line,1,x;y\n"
            "301,B,2,None,,\n"
            "999,ÄRZTE,P0301234#,Group,48,\"Tür 3; 2. Stock links\"\n");
}

// The file names come from the table and format; a missing one gives a "*" wildcard, and the
// backup name ends its extension in "_" in place of the last letter.
TEST(ExportNames, DerivedFileNamesAndBackups) {
  EXPECT_EQ(target_file_name(DirectoryTable::kSpeedBins, ExportFormat::kSylk), "SpeedDB.slk");
  EXPECT_EQ(target_file_name(DirectoryTable::kSpeedBins, ExportFormat::kText), "SpeedDB.txt");
  EXPECT_EQ(target_file_name(DirectoryTable::kPhoneNumbers, ExportFormat::kSylk), "PhoneDB.slk");
  EXPECT_EQ(target_file_name(DirectoryTable::kPhoneNumbers, ExportFormat::kText), "PhoneDB.txt");
  EXPECT_EQ(target_file_name(std::nullopt, ExportFormat::kText), "*.txt");
  EXPECT_EQ(target_file_name(DirectoryTable::kPhoneNumbers, std::nullopt), "PhoneDB.*");
  EXPECT_EQ(backup_file_name("SpeedDB.slk"), "SpeedDB.sl_");
  EXPECT_EQ(backup_file_name("PhoneDB.txt"), "PhoneDB.tx_");
}

}  // namespace
}  // namespace orvel::exchange
