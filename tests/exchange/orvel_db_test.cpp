// orvel-db as a script runs it: export and list over real database files,
// its messages and its exit status for a missing database, a character a
// SYLK file cannot hold and a wrong command line.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "directories/phone_number.h"
#include "directories/speed_bin.h"
#include "platform/sqlite/database.h"
#include "status/station_database.h"
#include "support/child_process.h"

namespace orvel::exchange {
namespace {

namespace fs = std::filesystem;

// What one run of orvel-db left behind: its exit status, or -1 when wait_exit gives no status, and
// the text it printed.
struct Outcome {
  int status;
  std::string output;
};

// Puts the program path in front as argv[0], so callers pass only the command and its options. It
// then waits for the child to end and returns its status and output together.
Outcome orvel_db(std::vector<std::string> args) {
  args.insert(args.begin(), ORVEL_DB_PATH);
  test::ChildProcess child(args);
  const auto status = child.wait_exit();
  return {status.value_or(-1), child.output()};
}

// Reads the file in binary mode so the bytes compare exactly as written. This matters for the
// single byte 0xEB that the SYLK export writes for "ë".
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct OrvelDb : ::testing::Test {
  fs::path dir;
  // Each test gets its own folder, named after the test and emptied first, so files from an
  // earlier run cannot change counts or names. Both databases are then created with one record
  // each. A single error string serves both opens, so the assertion shows whichever message was
  // set last.
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("orvel_db_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string error;
    auto speed = directories::open_speed_database(dir.string(), "de_DE.UTF-8", error);
    auto phone = directories::open_phone_database(dir.string(), "de_DE.UTF-8", error);
    ASSERT_TRUE(speed && phone) << error;
    directories::CPhoneBookSet bins(speed->database());
    directories::SpeedBinRecord r;
    r.spd_no = 250;
    r.name = "TAXI";
    r.number = "0301234";
    r.co_type = "Line";
    r.co_no = 0;
    r.memo = "rank\tby the door";
    ASSERT_TRUE(bins.add(r));
    directories::CPhoneNoSet numbers(phone->database());
    ASSERT_TRUE(numbers.add({0, "Zoë", "030 1", ""}));
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(OrvelDb, ExportsAndListsAsTheConsoleDoes) {
  // With no --out, the text export writes SpeedDB.txt into the database folder and reports how
  // many records it wrote.
  Outcome run = orvel_db({"export", "--db", dir.string(), "--table", "speed", "--format", "text"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("SpeedDB.txt: 1 records"), std::string::npos) << run.output;
  EXPECT_NE(read_file(dir / "SpeedDB.txt").find(" 250   TAXI"), std::string::npos);

  // --out sends the SYLK file to a name of the caller's choosing instead of the default one.
  const fs::path out = dir / "elsewhere.slk";
  run = orvel_db({"export", "--db", dir.string(), "--table", "phone", "--format", "sylk", "--out",
                  out.string()});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(read_file(out).find("K\"Zo\xEB\""), std::string::npos);

  // list prints one header line and then one tab-separated line per record to its output.
  run = orvel_db({"list", "--db", dir.string(), "--table", "speed"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.output,
      "SpdNo\tName\tNumber\tCOType\tCONo\tMemo\n250\tTAXI\t0301234\tLine\t0\trank\\tby the door\n");

  // The station database as the console keeps it.

  {
    std::string error;
    // The station file is built directly through the sqlite layer, with one row. Only Port,
    // StaNumber and LastName are set, so the three columns between them list as empty fields:
    // "103", three empty fields, then "O'Neill".
    auto db = platform::sqlite::Database::open(
        (dir / "ExtDB.mdb").string(), platform::sqlite::Database::OpenMode::kCreate, error);
    ASSERT_TRUE(db && db->ensure_table(status::extension_table_def()));
    platform::sqlite::Recordset set(*db, status::extension_table_def());
    // The row exists only after update succeeds; add_new and the set calls only stage it.
    set.add_new();
    set.set("Port", std::int64_t{3});
    set.set("StaNumber", std::int64_t{103});
    set.set("LastName", std::string("O'Neill"));
    ASSERT_TRUE(set.update());
  }
  run = orvel_db({"list", "--db", dir.string(), "--table", "station"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Port\tStaNumber\tStaName"), std::string::npos);
  EXPECT_NE(run.output.find("3\t103\t\t\t\tO'Neill"), std::string::npos) << run.output;

  // Its printed listing, written beside the database, the previous one kept.
  run = orvel_db({"print", "--db", dir.string(), "--table", "station"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("ExtDB.txt: 21 lines"), std::string::npos) << run.output;
  EXPECT_NE(read_file(dir / "ExtDB.txt").find(" 3       103          "), std::string::npos);
  // A second print must succeed, keeping the listing it replaces as ExtDB.tx_.
  EXPECT_EQ(orvel_db({"print", "--db", dir.string(), "--table", "station"}).status, 0);
  EXPECT_TRUE(fs::exists(dir / "ExtDB.tx_"));
  // The CO table has no TrkDB.mdb in this folder, so print fails with status 1 rather than a usage
  // error.
  EXPECT_EQ(orvel_db({"print", "--db", dir.string(), "--table", "co"}).status, 1);
  // And its graphic print as a PDF file.
  run = orvel_db({"print", "--db", dir.string(), "--table", "station", "--pdf",
                  (dir / "stations.pdf").string()});
  // --pdf switches print to the graphic print; the file must start with the PDF signature.
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("stations.pdf: 1 pages"), std::string::npos) << run.output;
  EXPECT_EQ(read_file(dir / "stations.pdf").substr(0, 5), "%PDF-");
}

TEST_F(OrvelDb, FailuresSayWhatAndExitWithTheirStatus) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const std::string d = dir.string();
  // Each case gives arguments, the expected exit status and text the output must contain. Status 2
  // marks a bad command line, such as a missing command, option or value. Status 1 marks a valid
  // command that failed: a missing workbook, a missing database or an unwritable output.
  const Case cases[] = {
      {{}, 2, "a command is missing"},
      {{"merge"}, 2, "unknown command merge"},
      {{"import", "--db", d, "--table", "speed"}, 2, "import needs the workbook FILE"},
      {{"import", "--db", d, "--table", "speed", (dir / "none.xls").string()}, 1, "none.xls"},
      {{"list", "--table", "speed"}, 2, "--db is missing"},
      {{"list", "--db", d, "--table", "speeds"}, 2, "not speeds"},
      {{"export", "--db", d, "--table", "phone"}, 2, "--format wants sylk or text, not nothing"},
      {{"export", "--db", d, "--table", "co", "--format", "text"}, 2, "not co"},
      {{"list", "--db", d, "--table", "co"}, 1, "TrkDB.mdb does not exist"},
      {{"export", "--db", d, "--table", "speed", "--format", "text", "--out",
        (dir / "missing" / "x.txt").string()},
       1,
       "cannot be written: No such file or directory"},
  };
  for (const Case& c : cases) {
    const Outcome run = orvel_db(c.args);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
  // Listing the CO table must not create TrkDB.mdb as a side effect.
  EXPECT_FALSE(fs::exists(dir / "TrkDB.mdb"));  // nothing created

  // A character SYLK cannot hold: named, nothing written.
  std::string error;
  // Adds a second phone entry whose name has a character the SYLK format cannot encode. The export
  // must then name that character and the row, and leave no file.
  auto phone = directories::open_phone_database(d, "", error);
  directories::CPhoneNoSet numbers(phone->database());
  ASSERT_TRUE(numbers.add({0, "Ωmega", "1", ""}));
  const Outcome run = orvel_db({"export", "--db", d, "--table", "phone", "--format", "sylk"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("cannot hold the character \"Ω\" of the Name of row 3"),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists(dir / "PhoneDB.slk"));
  EXPECT_EQ(orvel_db({"--help"}).status, 0);
}

TEST_F(OrvelDb, ImportsReportsLeftOutLinesAndSurvivesBeingKilled) {
  // Three data lines. The run reports two of them, 2 and 3, as left out, and imports 1 record.
  // Exit status 3 means the import finished but skipped lines.
  std::ofstream(dir / "bins.csv") << "SpdNo,Name,Number,COType,CONo,Memo\n"
                                     "300,HOTEL,030,Line,2,\n"
                                     "1000,BAD,1,None,,\n"
                                     "301,ok,040,g,3,\n";
  Outcome run =
      orvel_db({"import", "--db", dir.string(), "--table", "speed", (dir / "bins.csv").string()});
  EXPECT_EQ(run.status, 3) << run.output;
  EXPECT_NE(run.output.find(" : 2, 3\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("1 records from 3 lines"), std::string::npos) << run.output;
  run = orvel_db({"import", "--db", dir.string(), "--table", "speed", "--correct",
                  (dir / "bins.csv").string()});
  EXPECT_EQ(run.status, 3) << run.output;
  EXPECT_NE(run.output.find(" : 2\n"), std::string::npos) << run.output;
  // Without --no-backup, the previous speed database is kept as SpeedDB.bak.
  EXPECT_TRUE(fs::exists(dir / "SpeedDB.bak"));
  // The reference listing for "the old database" in the kill checks below.
  const std::string before = orvel_db({"list", "--db", dir.string(), "--table", "speed"}).output;

  // A big workbook, the import killed while it runs: the database is the
  // old one or the complete new one, never a part.
  {
    // SpdNo runs 200 + i % 800, so 200000 lines repeat 800 distinct numbers. A complete new
    // database therefore lists 800 rows plus the header, 801 newlines.
    std::ofstream big(dir / "big.csv");
    big << "SpdNo,Name,Number,COType,CONo,Memo\n";
    for (int i = 0; i < 200000; ++i)
      big << (200 + i % 800) << ",N" << i << ",0" << i << ",None,,memo\n";
  }
  const auto list_is_old_or_new = [&](const char* when) {
    const std::string after = orvel_db({"list", "--db", dir.string(), "--table", "speed"}).output;
    const bool old_one = after == before;
    const bool new_one = std::count(after.begin(), after.end(), '\n') == 801;
    EXPECT_TRUE(old_one || new_one) << when << ": " << after.substr(0, 200);
  };
  {
    // Killed while it reads the workbook.
    test::ChildProcess child({ORVEL_DB_PATH, "import", "--db", dir.string(), "--table", "speed",
                              (dir / "big.csv").string()});
    // A 30 ms head start aims the kill at the reading phase; either outcome passes the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    child.signal(SIGKILL);
    child.wait_exit();
    list_is_old_or_new("early");
  }
  {
    // Killed while the new database is being built beside the old one.
    test::ChildProcess child({ORVEL_DB_PATH, "import", "--db", dir.string(), "--table", "speed",
                              (dir / "big.csv").string()});
    bool building = false;
    // Polls every 5 ms, up to 2000 times (about 10 s), for the temporary build file. The kill then
    // lands while the new database is being built.
    for (int i = 0; i < 2000 && !building; ++i) {
      building = fs::exists(dir / "SpeedDB.tmp");
      if (!building) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    child.signal(SIGKILL);
    child.wait_exit();
    EXPECT_TRUE(building);
    list_is_old_or_new("building");
    // Killed during the build, the old database must be untouched, not merely some complete one.
    EXPECT_EQ(orvel_db({"list", "--db", dir.string(), "--table", "speed"}).output, before);
  }
  // A stale temporary file does not stop the next import.
  run = orvel_db({"import", "--db", dir.string(), "--table", "speed", "--no-backup",
                  (dir / "bins.csv").string()});
  EXPECT_EQ(run.status, 3) << run.output;
  EXPECT_FALSE(fs::exists(dir / "SpeedDB.tmp"));
}

}  // namespace
}  // namespace orvel::exchange
