// orvel-db as a script runs it: export and list over real database files,
// its messages and its exit status for a missing database, a character a
// SYLK file cannot hold and a wrong command line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "directories/phone_number.h"
#include "directories/speed_bin.h"
#include "platform/sqlite/database.h"
#include "status/station_database.h"
#include "support/child_process.h"

namespace orvel::exchange {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string output;
};

Outcome orvel_db(std::vector<std::string> args) {
  args.insert(args.begin(), ORVEL_DB_PATH);
  test::ChildProcess child(args);
  const auto status = child.wait_exit();
  return {status.value_or(-1), child.output()};
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct OrvelDb : ::testing::Test {
  fs::path dir;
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
  Outcome run = orvel_db({"export", "--db", dir.string(), "--table", "speed", "--format", "text"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("SpeedDB.txt: 1 records"), std::string::npos) << run.output;
  EXPECT_NE(read_file(dir / "SpeedDB.txt").find(" 250   TAXI"), std::string::npos);

  const fs::path out = dir / "elsewhere.slk";
  run = orvel_db({"export", "--db", dir.string(), "--table", "phone", "--format", "sylk", "--out",
                  out.string()});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(read_file(out).find("K\"Zo\xEB\""), std::string::npos);

  run = orvel_db({"list", "--db", dir.string(), "--table", "speed"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.output,
      "SpdNo\tName\tNumber\tCOType\tCONo\tMemo\n250\tTAXI\t0301234\tLine\t0\trank\\tby the door\n");

  // The station database as the console keeps it.

  {
    std::string error;
    auto db = platform::sqlite::Database::open(
        (dir / "ExtDB.mdb").string(), platform::sqlite::Database::OpenMode::kCreate, error);
    ASSERT_TRUE(db && db->ensure_table(status::extension_table_def()));
    platform::sqlite::Recordset set(*db, status::extension_table_def());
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
}

TEST_F(OrvelDb, FailuresSayWhatAndExitWithTheirStatus) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const std::string d = dir.string();
  const Case cases[] = {
      {{}, 2, "a command is missing"},
      {{"import"}, 2, "unknown command import"},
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
  EXPECT_FALSE(fs::exists(dir / "TrkDB.mdb"));  // nothing created

  // A character SYLK cannot hold: named, nothing written.
  std::string error;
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

}  // namespace
}  // namespace orvel::exchange
