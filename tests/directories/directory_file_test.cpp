/*
 * Exercises the two directory files, PhoneDB.mdb and SpeedDB.mdb, as created and reopened by
 * open_phone_database and open_speed_database in a per-test temporary folder. The fixture prepares
 * the folder and the open helpers hand back the file, reporting the error text on failure. Each
 * test then works through the record sets CPhoneNoSet and CPhoneBookSet, or with raw SQL on
 * file.database(). The checks cover the locale a file keeps from its creation, the column layout
 * and constraints of the schema, and refusal of files that are not databases or have other
 * columns. They also cover exact text round-trips, length limits reported by field, sorting in the
 * stored order, and bin lookup with update and delete.
 */
#include "directories/directory_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "directories/phone_number.h"
#include "directories/speed_bin.h"
#include "platform/sqlite/statement.h"

namespace orvel::directories {
namespace {

namespace fs = std::filesystem;
namespace sql = platform::sqlite;

class DirectoryFileTest : public ::testing::Test {
 protected:
  // Each test gets a folder named after itself, emptied first so files left by an earlier aborted
  // run cannot change the result; TearDown removes it again.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("orvel_directories_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // EXPECT is used rather than ASSERT because gtest's ASSERT macros cannot appear in a function
  // that returns a value, so a null pointer still reaches the caller, which must check it before
  // dereferencing.
  std::unique_ptr<DirectoryFile> open_phone(std::string_view user_locale = "en_US") {
    std::string error;
    auto file = open_phone_database(dir_.string(), user_locale, error);
    EXPECT_TRUE(file) << error;
    return file;
  }
  std::unique_ptr<DirectoryFile> open_speed(std::string_view user_locale = "en_US") {
    std::string error;
    auto file = open_speed_database(dir_.string(), user_locale, error);
    EXPECT_TRUE(file) << error;
    return file;
  }

  // Folder passed as the directory to both open functions; the tests build file paths such as dir_
  // / "PhoneDB.mdb" from it.
  fs::path dir_;
};

// Reads every PhoneNo record ordered by Name, descending when asked, and returns the names in the
// order the set yields them; the order comes from the file's stored collation, which
// NamesSortInTheStoredLocale compares.
std::vector<std::string> names_in_order(DirectoryFile& file, bool descending = false) {
  CPhoneNoSet set(file.database());
  EXPECT_TRUE(set.open_all({{"Name", descending}})) << set.last_error();
  std::vector<std::string> names;
  for (set.move_first(); !set.eof(); set.move_next()) names.push_back(set.record().name);
  return names;
}

// Only the language decides: encoding and @modifier suffixes are ignored, and unlisted or empty
// locales such as "C" or "" give "en". Some languages share another's order ("fi_FI" gives "sv",
// "da_DK" and "nn_NO" give "nb"), while Chinese splits by script, "zh_TW" and "zh_Hant_HK" giving
// "zh_Hant".
TEST(CollationLocaleTest, UserLocaleMapsToTheSortOrderOfItsLanguage) {
  const std::pair<const char*, const char*> cases[] = {
      {"de_DE.UTF-8", "en"}, {"en_US", "en"}, {"C", "en"},          {"", "en"},
      {"sv_SE.UTF-8", "sv"}, {"fi_FI", "sv"}, {"da_DK", "nb"},      {"nn_NO", "nb"},
      {"es_ES@euro", "es"},  {"zh_CN", "zh"}, {"zh_TW", "zh_Hant"}, {"zh_Hant_HK", "zh_Hant"},
      {"tr_TR", "tr"},       {"sl_SI", "sl"}, {"ja_JP", "ja"},
  };
  for (const auto& [user, stored] : cases) {
    EXPECT_EQ(collation_locale_for(user), stored) << user;
  }
}

// The inner scope closes both files before the existence checks and the reopen, so the second open
// reads what the first wrote. The locale is fixed at creation: sv_SE gives the speed file "sv" and
// de_DE gives the phone file "en", and reopening as tr_TR or ja_JP still reports those.
TEST_F(DirectoryFileTest, NewFilesGetTheirTablesAndKeepTheLocaleTheyWereMadeWith) {
  {
    auto speed = open_speed("sv_SE");
    auto phone = open_phone("de_DE");
    ASSERT_TRUE(speed && phone);
    EXPECT_EQ(speed->locale(), "sv");
    EXPECT_EQ(phone->locale(), "en");
    EXPECT_TRUE(speed->database().has_table("SpeedBin"));
    EXPECT_TRUE(phone->database().has_table("PhoneNo"));
  }
  EXPECT_TRUE(fs::exists(dir_ / "SpeedDB.mdb"));
  EXPECT_TRUE(fs::exists(dir_ / "PhoneDB.mdb"));
  // Another user with another language opens the same files.
  auto speed = open_speed("tr_TR");
  auto phone = open_phone("ja_JP");
  EXPECT_EQ(speed->locale(), "sv");
  EXPECT_EQ(phone->locale(), "en");
}

TEST_F(DirectoryFileTest, TablesHaveTheFieldsInOrderWithTheirTypes) {
  auto speed = open_speed();
  auto phone = open_phone();
  const auto columns = [](DirectoryFile& file, const std::string& table) {
    sql::Statement st(file.database(), "SELECT name, type, \"notnull\" FROM pragma_table_info(?)",
                      {table});
    std::ostringstream out;
    while (st.step() == sql::Statement::kRow) {
      out << sql::to_text(st.column(0)) << ' ' << sql::to_text(st.column(1))
          << (sql::to_integer(st.column(2)) ? " required" : "") << ';';
    }
    return out.str();
  };
  EXPECT_EQ(columns(*speed, "SpeedBin"),
            "InternalIndex INTEGER;SpdNo INTEGER required;Name TEXT;Number TEXT required;"
            "COType TEXT;CONo INTEGER;Memo TEXT;");
  EXPECT_EQ(columns(*phone, "PhoneNo"),
            "InternalIndex INTEGER;Name TEXT required;PhoneNo TEXT;Memo TEXT;");
}

// The file keeps its rules when another program writes to it.
TEST_F(DirectoryFileTest, SchemaRefusesWhatTheFieldsForbid) {
  auto speed = open_speed();
  auto phone = open_phone();
  // The values text is spliced into the statement as a literal list; the bool from execute is what
  // the expectations compare.
  const auto insert_speed = [&](const std::string& values) {
    return speed->database().execute(
        "INSERT INTO SpeedBin (SpdNo, Name, Number, COType, CONo, Memo) VALUES (" + values + ")");
  };
  EXPECT_TRUE(insert_speed("200, 'A', '1', 'Line', 0, ''"));
  // Only SpdNo and Number are required: this row leaves Name, COType, CONo and Memo NULL and is
  // accepted.
  EXPECT_TRUE(insert_speed("999, NULL, '1', NULL, NULL, NULL"));
  // Each refused row breaks one rule while its other values are valid, so one check cannot stand
  // in for another: SpdNo present, numeric and within signed 16 bits, Number present, non-empty
  // and at most 24 characters, Name at most 16, COType at most 5, CONo within 0..255.
  const char* refused[] = {
      "NULL, 'A', '1', 'None', 0, ''",                         // bin number required
      "32768, 'A', '1', 'None', 0, ''",                        // beyond 16 bits
      "'two', 'A', '1', 'None', 0, ''",                        // not a number
      "200, 'A', NULL, 'None', 0, ''",                         // number required
      "200, 'A', '', 'None', 0, ''",                           // number not empty
      "200, 'A', '1234567890123456789012345', 'None', 0, ''",  // 25 > 24
      "200, '12345678901234567', '1', 'None', 0, ''",          // 17 > 16
      "200, 'A', '1', 'Groups', 0, ''",                        // 6 > 5
      "200, 'A', '1', 'Line', 256, ''",                        // beyond a byte
      "200, 'A', '1', 'Line', -1, ''",                         // below a byte
  };
  for (const char* values : refused) EXPECT_FALSE(insert_speed(values)) << values;

  const auto insert_phone = [&](const std::string& values) {
    return phone->database().execute("INSERT INTO PhoneNo (Name, PhoneNo, Memo) VALUES (" + values +
                                     ")");
  };
  // PhoneNo and Memo may be empty, but Name may be neither NULL nor empty, and a Memo of 256
  // characters is refused.
  EXPECT_TRUE(insert_phone("'A', '', ''"));
  EXPECT_FALSE(insert_phone("NULL, '1', ''"));
  EXPECT_FALSE(insert_phone("'', '1', ''"));
  EXPECT_FALSE(insert_phone("'A', '1', '" + std::string(256, 'm') + "'"));
}

// Opening a text file must fail with "not a database" in the error, and the bytes read back
// afterwards must equal what was written, so the opener neither recreates nor rewrites a file it
// cannot read.
TEST_F(DirectoryFileTest, AFileThatIsNoDatabaseIsReportedAndLeftAsItIs) {
  const std::string text = "Name;Number\nMiller;123\n" + std::string(4096, 'x');
  std::ofstream(dir_ / "PhoneDB.mdb", std::ios::binary) << text;
  std::string error;
  EXPECT_FALSE(open_phone_database(dir_.string(), "en", error));
  EXPECT_NE(error.find("not a database"), std::string::npos) << error;
  std::ifstream in(dir_ / "PhoneDB.mdb", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
}

TEST_F(DirectoryFileTest, ATableWithOtherFieldsIsReported) {
  {
    std::string error;
    auto db = sql::Database::open((dir_ / "SpeedDB.mdb").string(), sql::Database::OpenMode::kCreate,
                                  error);
    // An existing SpeedBin table with other columns makes the later open fail with "no such
    // column", so a table of the right name alone is not accepted.
    ASSERT_TRUE(db && db->execute("CREATE TABLE SpeedBin (Bin INTEGER, Text TEXT)"));
  }
  std::string error;
  EXPECT_FALSE(open_speed_database(dir_.string(), "en", error));
  EXPECT_NE(error.find("no such column"), std::string::npos) << error;
}

TEST_F(DirectoryFileTest, TextsAreStoredAndFoundExactlyAsTyped) {
  auto phone = open_phone();
  // The names carry quotes, SQL text, LIKE wildcards, a backslash and multi-byte UTF-8; each must
  // come back from find_name as exactly one record with all three fields unchanged.
  const std::string names[] = {"O'Brien",
                               "Robert'); DROP TABLE PhoneNo; --",
                               "Müller-Lüdenscheidt",
                               "Åsa Öberg",
                               "東京 事務所",
                               "%_\\*?",
                               "O\"Neil"};
  CPhoneNoSet set(phone->database());
  for (const std::string& name : names) {
    ASSERT_TRUE(set.add({0, name, "0049 (89) 123-45", "memo ' \" ; é"})) << set.last_error();
  }
  for (const std::string& name : names) {
    ASSERT_TRUE(set.find_name(name)) << set.last_error();
    ASSERT_EQ(set.record_count(), 1u) << name;
    EXPECT_EQ(set.record().name, name);
    EXPECT_EQ(set.record().phone_no, "0049 (89) 123-45");
    EXPECT_EQ(set.record().memo, "memo ' \" ; é");
  }
  // An exact name is no pattern and keeps its case.
  EXPECT_TRUE(set.find_name("O'BRIEN") && set.record_count() == 0);
  // "%" matching nothing shows the wildcard is compared literally; open_all still seeing all seven
  // names shows the DROP TABLE text was stored as data.
  EXPECT_TRUE(set.find_name("%") && set.record_count() == 0);
  EXPECT_TRUE(set.open_all({}) && set.record_count() == std::size(names));
}

TEST_F(DirectoryFileTest, ATextLongerThanItsFieldIsRefusedNamingTheField) {
  auto phone = open_phone();
  CPhoneNoSet set(phone->database());
  // 64 characters of two bytes each fit; one more does not.
  const std::string fits = [] {
    std::string s;
    for (int i = 0; i < 64; ++i) s += "ü";
    return s;
  }();
  ASSERT_TRUE(set.add({0, fits, "", ""})) << set.last_error();
  EXPECT_FALSE(set.add({0, fits + "a", "", ""}));
  // After a refused write, too_long() names the field, and too_long_message joins the prefix, the
  // field and its limit: "Too long:" with Name and 64 gives "Too long: Name (64)".
  ASSERT_TRUE(set.too_long());
  EXPECT_EQ(set.too_long()->field, "Name");
  EXPECT_EQ(too_long_message(*set.too_long(), "Too long:"), "Too long: Name (64)");

  ASSERT_TRUE(set.find_name(fits));
  // The refused update leaves the row untouched: reading all records afterwards still shows the
  // empty memo.
  EXPECT_FALSE(set.update_current({0, fits, "", std::string(256, 'm')}));
  EXPECT_EQ(set.too_long()->field, "Memo");
  ASSERT_TRUE(set.open_all({}));
  ASSERT_EQ(set.record_count(), 1u);
  EXPECT_EQ(set.record(), (PhoneNoRecord{set.record().internal_index, fits, "", ""}));

  auto speed = open_speed();
  CPhoneBookSet bins(speed->database());
  // SpeedBin's Name is shorter than PhoneNo's: "SEVENTEEN LETTERS" has 17 characters against 16,
  // and no record is added.
  EXPECT_FALSE(bins.add({0, 200, "SEVENTEEN LETTERS", "1", "None", 0, ""}));
  EXPECT_EQ(bins.too_long()->field, "Name");
  EXPECT_TRUE(bins.open_all({}) && bins.record_count() == 0);
}

TEST_F(DirectoryFileTest, NamesSortInTheStoredLocale) {
  const std::vector<std::string> names = {"Zeta", "Ärger", "apple", "Oscar", "Öberg", "Bob"};
  const auto fill = [&](DirectoryFile& file) {
    CPhoneNoSet set(file.database());
    for (const std::string& n : names) ASSERT_TRUE(set.add({0, n, "", ""}));
  };
  {
    // The "en" order that de_DE stores places accented letters beside their base letters and
    // ignores case at first: "Ärger" follows "apple", "Öberg" precedes "Oscar", and descending is
    // the exact reverse.
    auto general = open_phone("de_DE");
    fill(*general);
    EXPECT_EQ(names_in_order(*general),
              (std::vector<std::string>{"apple", "Ärger", "Bob", "Öberg", "Oscar", "Zeta"}));
    EXPECT_EQ(names_in_order(*general, true),
              (std::vector<std::string>{"Zeta", "Oscar", "Öberg", "Bob", "Ärger", "apple"}));
  }
  // Removing the file makes the next open create it anew, so the sv_SE open fixes "sv", and
  // reset() closes it before a German user reopens it.
  fs::remove(dir_ / "PhoneDB.mdb");
  // Swedish sorts Ä and Ö after Z, and keeps doing so for a German user.
  open_phone("sv_SE").reset();
  auto swedish = open_phone("de_DE");
  fill(*swedish);
  EXPECT_EQ(names_in_order(*swedish),
            (std::vector<std::string>{"apple", "Bob", "Oscar", "Zeta", "Ärger", "Öberg"}));
}

TEST_F(DirectoryFileTest, SpeedBinsAreFoundByBinAndWrittenBack) {
  auto speed = open_speed();
  CPhoneBookSet set(speed->database());
  const SpeedBinRecord first{0, 200, "O'HARA", "0123P45", "Line", 0, "Ä note"};
  ASSERT_TRUE(set.add(first)) << set.last_error();
  ASSERT_TRUE(set.add({0, 201, "SHOP", "9", "None", 0, ""}));
  ASSERT_TRUE(set.find_bin(200));
  ASSERT_EQ(set.record_count(), 1u);
  SpeedBinRecord stored = set.record();
  EXPECT_GT(stored.internal_index, 0);
  EXPECT_EQ(stored,
            (SpeedBinRecord{stored.internal_index, 200, "O'HARA", "0123P45", "Line", 0, "Ä note"}));
  // A "Line" stored with CONo 0 is shown as "1"; lines are kept one lower than shown (see
  // CoNumberTest).
  EXPECT_EQ(to_fields(stored).co_no, "1");

  stored.co_type = "Group";
  // For "Group" the stored number equals the shown one, so 48 comes back unchanged through
  // update_current and find_bin.
  stored.co_no = 48;
  ASSERT_TRUE(set.update_current(stored)) << set.last_error();
  ASSERT_TRUE(set.find_bin(200));
  EXPECT_EQ(set.record(), stored);

  // remove() deletes only the current record: bin 200 is gone while bin 201 remains.
  ASSERT_TRUE(set.remove());
  EXPECT_TRUE(set.find_bin(200) && set.record_count() == 0);
  EXPECT_TRUE(set.find_bin(201) && set.record_count() == 1);
}

}  // namespace
}  // namespace orvel::directories
