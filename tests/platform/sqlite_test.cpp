/*
 * Exercises the SQLite database layer. Each test opens a fresh file with the People table in its
 * own temporary directory, then reads and writes it through a Recordset. A Recordset is opened
 * after its filter and sort are set. add_new or edit starts a buffer that set fills, update writes
 * and cancel_update drops. Further tests cover schema constraints, bound filter values,
 * locale-aware sorting, open errors, a locked file and nested transactions.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/sqlite/database.h"
#include "platform/sqlite/recordset.h"

namespace orvel::platform::sqlite {
namespace {

namespace fs = std::filesystem;
using Op = Filter::Op;

// As the tests below show, Port must be given, Name takes at most 16 characters, LineNo refuses
// 40000 and Code refuses an empty string. InternalIndex is filled in by the database.
TableDef people_table() {
  return TableDef{"People",
                  {{"InternalIndex", FieldType::kAutoIncrement, 4, true},
                   {"Port", FieldType::kLong, 4, true},
                   {"LineNo", FieldType::kShort, 2, false},
                   {"Name", FieldType::kText, 16, false},
                   {"Code", FieldType::kText, 4, false, false}}};
}

class SqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets one directory named after it, emptied first so that files left by an earlier
    // run cannot affect it.
    dir_ = fs::temp_directory_path() /
           ("orvel_sqlite_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::string error;
    db_ = Database::open(path(), Database::OpenMode::kCreate, error);
    ASSERT_TRUE(db_) << error;
    ASSERT_TRUE(db_->ensure_table(people_table())) << db_->last_error();
  }
  void TearDown() override {
    db_.reset();
    fs::remove_all(dir_);
  }
  std::string path() const { return (dir_ / "People.mdb").string(); }

  // Code defaults to "1" because an empty code is refused. LineNo stays unset.
  void add(Recordset& rs, int port, const std::string& name, const std::string& code = "1") {
    rs.add_new();
    rs.set("Port", std::int64_t{port});
    rs.set("Name", name);
    rs.set("Code", code);
    ASSERT_TRUE(rs.update()) << rs.last_error();
  }

  fs::path dir_;
  std::unique_ptr<Database> db_;
};

// Port 1 is found through a filter value given as text. Sorting by Port then puts Robert (1)
// before Ann (3), and removing that last row leaves the cursor at eof.
TEST_F(SqliteTest, AddEditRemoveAndReadBack) {
  Recordset rs(*db_, people_table());
  ASSERT_TRUE(rs.open());
  EXPECT_TRUE(rs.bof() && rs.eof());
  add(rs, 3, "Ann");
  add(rs, 1, "Bob");
  EXPECT_EQ(rs.record_count(), 2u);

  rs.set_filter(Filter::where("Port", Op::kEq, std::string("1")));  // a port typed as text
  ASSERT_TRUE(rs.open());
  ASSERT_EQ(rs.record_count(), 1u);
  EXPECT_EQ(rs.text("Name"), "Bob");
  EXPECT_GT(rs.integer("InternalIndex"), 0);
  ASSERT_TRUE(rs.edit());
  rs.set("Name", std::string("Robert"));
  ASSERT_TRUE(rs.update());

  rs.set_filter({});
  rs.set_sort({{"Port"}});
  ASSERT_TRUE(rs.open());
  EXPECT_EQ(rs.text("Name"), "Robert");
  rs.move_next();
  EXPECT_EQ(rs.text("Name"), "Ann");
  ASSERT_TRUE(rs.remove());
  EXPECT_TRUE(rs.eof());
  ASSERT_TRUE(rs.open());
  EXPECT_EQ(rs.record_count(), 1u);
}

TEST_F(SqliteTest, TheSchemaRefusesWhatTheFieldRulesForbid) {
  struct Case {
    const char* what;
    Value port;
    Value line;
    Value name;
    Value code;
  };
  const Case refused[] = {
      {"name longer than 16", std::int64_t{1}, Value{}, std::string(17, 'x'), std::string("1")},
      {"required port missing", Value{}, Value{}, std::string("a"), std::string("1")},
      {"zero-length code", std::int64_t{1}, Value{}, std::string("a"), std::string("")},
      {"line beyond 16 bits", std::int64_t{1}, std::int64_t{40000}, std::string("a"),
       std::string("1")},
      {"port beyond 32 bits", std::int64_t{1} << 40, Value{}, std::string("a"), std::string("1")},
      {"text in a number field", std::string("x"), Value{}, std::string("a"), std::string("1")},
  };
  Recordset rs(*db_, people_table());
  ASSERT_TRUE(rs.open());
  // Each case breaks exactly one rule and must fail with a constraint error. cancel_update drops
  // the rejected buffer so the next add_new starts empty.
  for (const Case& c : refused) {
    rs.add_new();
    rs.set("Port", c.port);
    rs.set("LineNo", c.line);
    rs.set("Name", c.name);
    rs.set("Code", c.code);
    EXPECT_FALSE(rs.update()) << c.what;
    EXPECT_NE(rs.last_error().find("constraint"), std::string::npos) << rs.last_error();
    rs.cancel_update();
  }
  // Exactly 16 characters, counted as characters, is fine.
  add(rs, 1,
      "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4"
      "abcdefgh");
  // The added name is eight two-byte UTF-8 characters plus eight ASCII letters: 24 bytes but 16
  // characters, so the limit counts characters, not bytes.
  ASSERT_TRUE(rs.open());
  EXPECT_EQ(rs.record_count(), 1u);
}

TEST_F(SqliteTest, FiltersBindTheirValues) {
  Recordset rs(*db_, people_table());
  ASSERT_TRUE(rs.open());
  add(rs, 1, "O'Brien");
  add(rs, 2, "100% Mobil");
  add(rs, 3, "1000 Mobil");
  add(rs, 4, "Ann");

  struct Case {
    Filter filter;
    std::vector<std::string> names;
  };
  // A quote or percent sign in a value is compared as written: "100%" matches "100% Mobil" but not
  // "1000 Mobil", and the quoted text in the last case matches no row. kStartsWith on Port matches
  // the number's digits. The compound filter reads as port 1, or port above 1 with the name Ann.
  const Case cases[] = {
      {Filter::where("Name", Op::kEq, std::string("O'Brien")), {"O'Brien"}},
      {Filter::where("Name", Op::kStartsWith, std::string("100%")), {"100% Mobil"}},
      {Filter::where("Name", Op::kContains, std::string("obi")), {"100% Mobil", "1000 Mobil"}},
      {Filter::where("Port", Op::kGe, std::int64_t{3}), {"1000 Mobil", "Ann"}},
      {Filter::where("Port", Op::kStartsWith, std::string("4")), {"Ann"}},
      {Filter::where("Port", Op::kEq, std::int64_t{1})
           .or_else(Filter::where("Port", Op::kGt, std::int64_t{1})
                        .and_where("Name", Op::kEq, std::string("Ann"))),
       {"O'Brien", "Ann"}},
      {Filter::where("Name", Op::kEq, std::string("x' OR '1'='1")), {}},
  };
  for (const Case& c : cases) {
    rs.set_filter(c.filter);
    rs.set_sort({{"Port"}});
    ASSERT_TRUE(rs.open()) << rs.last_error();
    std::vector<std::string> got;
    for (rs.move_first(); !rs.eof(); rs.move_next()) got.push_back(rs.text("Name"));
    EXPECT_EQ(got, c.names);
  }
}

// Locale order puts each lower-case letter before its capital and the two-byte name after e.
// Descending order puts that name first.
TEST_F(SqliteTest, TextSortsFollowTheLocaleAndTheFileStaysReadableByTheCommandLineTool) {
  Recordset rs(*db_, people_table());
  ASSERT_TRUE(rs.open());
  int port = 0;
  for (const char* n : {"b", "\xC3\xA9", "B", "a", "e", "A"}) add(rs, ++port, n);
  rs.set_sort({{"Name"}});
  ASSERT_TRUE(rs.open());
  std::string order;
  for (rs.move_first(); !rs.eof(); rs.move_next()) order += rs.text("Name") + " ";
  EXPECT_EQ(order, "a A b B e \xC3\xA9 ");
  rs.set_sort({{"Name", true}});
  ASSERT_TRUE(rs.open());
  EXPECT_EQ(rs.text("Name"), "\xC3\xA9");

  db_.reset();  // the tool reads what was committed
  const std::string cmd = "sqlite3 '" + path() + "' \"SELECT Name FROM People ORDER BY Name\" > '" +
                          (dir_ / "out.txt").string() + "' 2>&1";
  // Exit status 0 shows that the tool could open and query the file. Its error output goes into
  // the same file as the result.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream out(dir_ / "out.txt");
  std::string first;
  std::getline(out, first);
  EXPECT_EQ(first, "A");  // the tool's own binary order
}

// kExisting does not create a missing file. Each failure returns null and leaves a reason in
// error.
TEST_F(SqliteTest, OpeningFailuresSayWhy) {
  std::string error;
  EXPECT_FALSE(
      Database::open((dir_ / "absent.mdb").string(), Database::OpenMode::kExisting, error));
  EXPECT_NE(error.find("no such file"), std::string::npos);

  std::ofstream(dir_ / "text.mdb") << "this is not a database, just some words in a file\n";
  error.clear();
  EXPECT_FALSE(Database::open((dir_ / "text.mdb").string(), Database::OpenMode::kExisting, error));
  EXPECT_NE(error.find("not a database"), std::string::npos) << error;
}

TEST_F(SqliteTest, ALockedDatabaseFailsTheWriteWithAMessageAndLosesNothing) {
  std::string error;
  auto other = Database::open(path(), Database::OpenMode::kExisting, error);
  ASSERT_TRUE(other) << error;
  ASSERT_TRUE(other->begin());  // holds the write lock
  // A 50 ms busy timeout makes the blocked update give up quickly instead of waiting for the other
  // connection.
  db_->set_busy_timeout(50);
  Recordset rs(*db_, people_table());
  ASSERT_TRUE(rs.open());
  rs.add_new();
  rs.set("Port", std::int64_t{9});
  rs.set("Code", std::string("1"));
  EXPECT_FALSE(rs.update());
  EXPECT_NE(rs.last_error().find("locked"), std::string::npos) << rs.last_error();
  ASSERT_TRUE(other->commit());
  EXPECT_TRUE(rs.update());  // the buffer was kept: the same write goes through now
}

// The inner commit only closes the inner begin, so the transaction stays open. The rollback then
// discards the insert made inside both.
TEST_F(SqliteTest, NestedTransactionsCommitOnceAndRollBackWhole) {
  ASSERT_TRUE(db_->begin());
  ASSERT_TRUE(db_->begin());
  ASSERT_TRUE(db_->execute("INSERT INTO People (Port, Code) VALUES (?, ?)",
                           {std::int64_t{1}, std::string("1")}));
  ASSERT_TRUE(db_->commit());
  EXPECT_TRUE(db_->in_transaction());
  ASSERT_TRUE(db_->rollback());
  Recordset rs(*db_, people_table());
  ASSERT_TRUE(rs.open());
  EXPECT_EQ(rs.record_count(), 0u);
}

}  // namespace
}  // namespace orvel::platform::sqlite
