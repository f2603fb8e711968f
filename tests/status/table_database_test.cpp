/*
 * Tests the station and trunk database files: creation with their declared columns and size rules,
 * row writes and their checks, batched commits timed by the rig's clock, retries while another
 * connection holds the write lock, and removal of surplus rows. Most checks read through a second
 * connection opened on the same file, so they see only what has been committed, while readers over
 * the object's own connection also see the open batch. Each test builds its own temporary folder
 * and rig, so no test sees another's files.
 */
#include "status/table_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "status/station_database.h"
#include "status/status_rig.h"
#include "status/trunk_database.h"

namespace orvel::status {
namespace {

namespace sql = platform::sqlite;
using testing::Rig;
using testing::TempFolder;

// "name type" of every column, as the file itself declares them.
std::vector<std::string> columns_of(const std::string& path, const std::string& table) {
  sqlite3* db = nullptr;
  std::vector<std::string> out;
  // Uses the raw SQLite API read-only, apart from the code under test, and returns one "name type"
  // string per column in declared order; a failed open or prepare gives an empty list instead of
  // an error.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    // The table name is pasted into the query text, so it must be a plain name; only fixed table
    // names are passed here.
    const std::string q = "SELECT name, type FROM pragma_table_info('" + table + "')";
    if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW) {
        out.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + " " +
                      reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
      }
    }
    // Finalize and close run even after a failed prepare or open: finalize accepts a null
    // statement, and SQLite wants close called on a handle that open_v2 set even when it failed.
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// A second connection to a file that must already exist; a failure is recorded as a non-fatal
// expectation with its error text, and the null pointer goes back to the caller.
std::unique_ptr<sql::Database> other_connection(const std::string& path) {
  std::string error;
  auto db = sql::Database::open(path, sql::Database::OpenMode::kExisting, error);
  EXPECT_TRUE(db) << error;
  return db;
}

// The station row of `port` as another connection sees it; empty when none.
StationRow committed_station(const std::string& folder, int port) {
  // A new connection on each call, so the row read is always the committed one.
  auto db = other_connection(folder + "/ExtDB.mdb");
  CExtSet rs(*db);
  rs.set_filter(sql::Filter::where("Port", sql::Filter::Op::kEq, std::int64_t{port}));
  StationRow row{};
  // A failed open and a missing row both give an all-empty row, so an empty field can also mean
  // "no row at all".
  if (!rs.open() || rs.eof()) return row;
  for (std::size_t j = 0; j < row.size(); ++j)
    row[j] = rs.text(extension_table_def().fields[j + 1].name);
  return row;
}

// Keeps every row the file reports through its listener, in order and with its outcome, so a test
// can check the stored form after cutting and normalising.
struct Recorder : DatabaseRowListener {
  std::vector<std::pair<RowOutcome, std::vector<std::string>>> rows;
  void row_written(RowOutcome outcome, const std::vector<std::string>& row) override {
    rows.emplace_back(outcome, row);
  }
};

// A fresh folder and rig per test; the database is held in a unique_ptr so a test can destroy it
// partway through to force the last commit or to reopen the file.
struct StationDatabaseTest : ::testing::Test {
  TempFolder folder;
  Rig rig;
  std::unique_ptr<StationDatabase> db = std::make_unique<StationDatabase>(
      folder.str(), rig.clock, rig.notifier, &testing::bracket_key);
  std::string path() const { return folder.str() + "/ExtDB.mdb"; }
};

TEST_F(StationDatabaseTest, CreatesBothFilesWithTheirFields) {
  // Runs first because the column check reads the file this call creates.
  ASSERT_TRUE(db->create_if_missing());
  EXPECT_EQ(columns_of(path(), "Extension"),
            (std::vector<std::string>{"InternalIndex INTEGER", "Port INTEGER", "StaNumber INTEGER",
                                      "StaName TEXT", "FirstName TEXT", "MiddleName TEXT",
                                      "LastName TEXT", "HomeNo TEXT", "Cellular TEXT", "Pager TEXT",
                                      "Mail TEXT", "FileName TEXT", "Inform1 TEXT", "Inform2 TEXT",
                                      "Inform3 TEXT", "Memo TEXT"}));
  // A separate trunk object in the same folder creates its own file beside the station file.
  TrunkDatabase trunks(folder.str(), rig.clock, rig.notifier, &testing::bracket_key);
  ASSERT_TRUE(trunks.create_if_missing());
  EXPECT_EQ(columns_of(folder.str() + "/TrkDB.mdb", "Trunk"),
            (std::vector<std::string>{"InternalIndex INTEGER", "LineNo INTEGER", "TrkName TEXT",
                                      "AccessCode TEXT", "RetrieveCode TEXT", "TelNo TEXT",
                                      "FullName TEXT", "Inform1 TEXT", "Memo TEXT"}));
  // The sizes are the file's own rules, for every program that writes it.
  auto other = other_connection(path());
  // 17 characters is one more than the 16 that WriteRowRules shows StaName being cut to, so this
  // insert, made outside the writer, breaks the column's size.
  EXPECT_FALSE(other->execute("INSERT INTO Extension (Port, StaName) VALUES (1, ?)",
                              {std::string(17, 'x')}));
  EXPECT_FALSE(other->execute("INSERT INTO Extension (StaName) VALUES ('x')"))
      << "Port is required";

  // An existing file is opened as it is.
  db->write_station(3, "100", "DESK");
  // Destroying the object commits its open batch (see BurstsCommitAfterTheDelayOrOnDestruction),
  // so the reopened object finds port 3 already in the file.
  db.reset();
  StationDatabase again(folder.str(), rig.clock, rig.notifier, &testing::bracket_key);
  // On an existing file this succeeds and keeps the rows.
  ASSERT_TRUE(again.create_if_missing());
  EXPECT_EQ(committed_station(folder.str(), 3)[kColStaName], "DESK");
}

TEST_F(StationDatabaseTest, AFolderThatCannotHoldTheFileFails) {
  StationDatabase nowhere(folder.str() + "/missing/deeper", rig.clock, rig.notifier,
                          &testing::bracket_key);
  // Two missing folder levels, so the file cannot be created, and database() is null afterwards.
  EXPECT_FALSE(nowhere.create_if_missing());
  EXPECT_EQ(nowhere.database(), nullptr);
}

TEST_F(StationDatabaseTest, LiveChangesKeepTheOtherFields) {
  // Elements follow the table's fields from Port on; those left out of the braces are empty
  // strings.
  StationRow row{"7", "", "", "Ann", "", "Lee", "555-1", "", "", "ann@example.org"};
  row[14] = "memo";
  ASSERT_EQ(db->write_row(row), RowOutcome::kAdded);

  // nullopt leaves the name as it is; only the number is replaced.
  db->write_station(7, "*#5", std::nullopt);
  StationRow now = committed_station(folder.str(), 7);
  // Empty here means port 7 is not visible at all: write_row stores an empty number as "0"
  // (WriteRowRules), so a committed row would not read empty.
  EXPECT_EQ(now[kColStaNumber], "") << "not committed yet";
  ASSERT_TRUE(db->flush());
  now = committed_station(folder.str(), 7);
  EXPECT_EQ(now[kColStaNumber], "0") << "a number that does not start with a digit is stored as 0";

  // Two ports in one batch; port 8 has no row yet, so write_station adds one.
  db->write_station(7, "205", "O'BRIEN");
  db->write_station(8, std::nullopt, "NEW");
  ASSERT_TRUE(db->flush());
  now = committed_station(folder.str(), 7);
  EXPECT_EQ(now[kColStaNumber], "205");
  EXPECT_EQ(now[kColStaName], "O'BRIEN");
  // Fields that write_station was not given keep what write_row stored: only the given number and
  // name are replaced.
  EXPECT_EQ(now[kColFirstName], "Ann");
  EXPECT_EQ(now[kColLastName], "Lee");
  EXPECT_EQ(now[6], "555-1");
  EXPECT_EQ(now[9], "ann@example.org");
  EXPECT_EQ(now[14], "memo");
  const StationRow added = committed_station(folder.str(), 8);
  EXPECT_EQ(added[kColStaName], "NEW");
  // A row added with no number gets "0", as an empty number does in write_row.
  EXPECT_EQ(added[kColStaNumber], "0");
}

TEST_F(StationDatabaseTest, WriteRowRules) {
  Recorder recorder;
  // The listener is set on the file, so every report from this point on is recorded.
  db->file().set_listener(&recorder);
  StationRow zero{"0", "100", "ZERO"};
  // Port 0 exists before the cases, so the apostrophe case updates a row instead of adding one.
  ASSERT_EQ(db->write_row(zero), RowOutcome::kAdded);

  // A nullopt outcome means write_row refused the row; kNone means it was taken but nothing was
  // written.
  const struct {
    const char* what;
    StationRow row;
    std::optional<RowOutcome> outcome;
  } cases[] = {
      {"all empty names no record", StationRow{}, RowOutcome::kNone},
      {"an empty port would be read as port 0", StationRow{"", "", "X"}, std::nullopt},
      {"a port that is no number", StationRow{"P1", "1"}, std::nullopt},
      {"a port beyond 32 bits", StationRow{"99999999999"}, std::nullopt},
      {"an apostrophe is just a character", StationRow{"0", "100", "O'NEIL"}, RowOutcome::kUpdated},
      {"a long name is cut to its field", StationRow{"1", "", "ABCDEFGHIJKLMNOPQRST"},
       RowOutcome::kAdded},
  };
  for (const auto& c : cases) EXPECT_EQ(db->write_row(c.row), c.outcome) << c.what;
  ASSERT_TRUE(db->flush());
  EXPECT_EQ(committed_station(folder.str(), 0)[kColStaName], "O'NEIL");
  // The 20-letter name keeps its first 16 characters; the last four are dropped.
  EXPECT_EQ(committed_station(folder.str(), 1)[kColStaName], "ABCDEFGHIJKLMNOP");

  // Three reports: the first add, the update and the long-name add; refused rows and the kNone
  // case report nothing.
  ASSERT_EQ(recorder.rows.size(), 3u);
  EXPECT_EQ(recorder.rows[1].first, RowOutcome::kUpdated);
  EXPECT_EQ(recorder.rows[1].second[kColStaName], "O'NEIL");
  EXPECT_EQ(recorder.rows[2].second[kColStaName], "ABCDEFGHIJKLMNOP");
  // The listener sees the stored form: the cut name, and the empty number turned into "0".
  EXPECT_EQ(recorder.rows[2].second[kColStaNumber], "0");
}

TEST_F(StationDatabaseTest, BurstsCommitAfterTheDelayOrOnDestruction) {
  // Three writes within the delay share one open batch.
  for (int port = 0; port < 3; ++port) db->write_station(port, "1" + std::to_string(port), "S");
  EXPECT_TRUE(db->file().batch_open());
  EXPECT_EQ(committed_station(folder.str(), 2)[kColPort], "")
      << "other readers wait for the commit";
  CExtSet own(*db->database());
  ASSERT_TRUE(own.open());
  EXPECT_EQ(own.record_count(), 3u) << "the console's own windows see the batch at once";

  // Moving the rig clock forward by exactly the delay closes the batch; no real time passes.
  rig.clock.advance(TableDatabase::kCommitDelayMs);
  EXPECT_FALSE(db->file().batch_open());
  EXPECT_EQ(committed_station(folder.str(), 2)[kColStaNumber], "12");

  db->write_station(5, "15", "LAST");
  // Destruction commits the open batch without waiting for the delay.
  db.reset();
  EXPECT_EQ(committed_station(folder.str(), 5)[kColStaName], "LAST");
}

TEST_F(StationDatabaseTest, ALockedFileShowsTheMessageOnceAndLosesNothing) {
  ASSERT_TRUE(db->write_row(StationRow{"1", "", "", "Ann"}).has_value());
  ASSERT_TRUE(db->flush());
  // A short busy timeout keeps the blocked writes below from stalling the test.
  db->file().set_busy_timeout(20);

  // Another program holds the write lock and edits the record meanwhile.
  auto other = other_connection(path());
  // begin followed by an UPDATE leaves the other connection holding the write lock until it
  // commits or rolls back.
  ASSERT_TRUE(other->begin());
  ASSERT_TRUE(other->execute("UPDATE Extension SET LastName = 'Lee' WHERE Port = 1"));

  StationTable& table = rig.stations;
  table.set_database(db.get());
  table.resize(3);
  for (std::uint8_t i = 0; i < 3; ++i) {
    // Each packet goes through the StationTable, which writes to its database, so the failure
    // shows up the way it does during a download.
    rig.feed(table, {0x03, 0x09, 5, i, 0x00, 0x01, static_cast<std::uint8_t>(0xA1 + i), 'N'});
  }
  rig.feed(table, {0x03, 0x04, 3, 1, 'X', 'Y'});
  // One box for four failed writes: the message shows once for each streak of failures.
  ASSERT_EQ(rig.notifier.boxes.size(), 1u);
  EXPECT_EQ(rig.notifier.boxes[0].text, "Cannot Open Station Database Recordset.");
  EXPECT_EQ(rig.notifier.boxes[0].caption, "");
  EXPECT_EQ(table.record(1)->number().text(), "102");
  EXPECT_EQ(table.record(1)->name(), "XY");
  EXPECT_EQ(rig.progress.stations, (std::vector<int>{0, 33, 66})) << "the download goes on";
  // Four changes but three kept, one for each station index, so two changes to station 1 are
  // merged into one.
  EXPECT_EQ(db->file().unwritten_count(), 3u) << "one kept change per station";

  // Still locked at the first retry: no second box.
  rig.clock.advance(TableDatabase::kRetryMs);
  EXPECT_EQ(db->file().unwritten_count(), 3u);
  EXPECT_EQ(rig.notifier.boxes.size(), 1u);

  ASSERT_TRUE(other->commit());
  // Once the lock is free, a single retry writes every kept change.
  rig.clock.advance(TableDatabase::kRetryMs);
  EXPECT_EQ(db->file().unwritten_count(), 0u);
  const StationRow one = committed_station(folder.str(), 1);
  EXPECT_EQ(one[kColStaNumber], "102");
  EXPECT_EQ(one[kColStaName], "XY");
  EXPECT_EQ(one[kColFirstName], "Ann");
  EXPECT_EQ(one[kColLastName], "Lee") << "the other program's edit survives the retry";
  EXPECT_EQ(committed_station(folder.str(), 2)[kColStaNumber], "103");

  // A new failure streak shows the message again.
  ASSERT_TRUE(other->begin());
  // The lock is held again, so this write fails at once and, as a new streak, shows a second box.
  db->write_station(0, "9", std::nullopt);
  EXPECT_EQ(rig.notifier.boxes.size(), 2u);
  // Releases the lock so the file can be closed when the test ends.
  other->rollback();
}

TEST_F(StationDatabaseTest, SurplusRowsAndTheirMessage) {
  for (int port = 0; port < 6; ++port) db->write_station(port, "1", std::nullopt);
  // Ports 0 to 5 exist; keeping 4 leaves ports 0 to 3, as the last loaded name, port 3, shows.
  ASSERT_TRUE(db->remove_surplus_rows(4));
  ASSERT_TRUE(db->flush());
  auto names = db->load_full_names();
  ASSERT_TRUE(names);
  EXPECT_EQ(names->size(), 4u);
  EXPECT_EQ(names->back().first, 3);

  // A file that is no database: the keyed message, translated, no title.
  db.reset();
  { std::ofstream(path(), std::ios::trunc) << "not a database at all, just text"; }
  std::filesystem::remove(path() + "-wal");
  std::filesystem::remove(path() + "-shm");
  StationDatabase broken(folder.str(), rig.clock, rig.notifier, &testing::bracket_key);
  EXPECT_FALSE(broken.create_if_missing());
  EXPECT_FALSE(broken.remove_surplus_rows(4));
  EXPECT_FALSE(broken.load_full_names());
  // The whole test shows only two boxes, both after the broken file's three failed calls, so not
  // every failure shows a box.
  ASSERT_EQ(rig.notifier.boxes.size(), 2u);
  EXPECT_EQ(rig.notifier.boxes[0].text, "[cannot_open_sta_db_recordset]");
  EXPECT_EQ(rig.notifier.boxes[0].caption, "");
  EXPECT_EQ(rig.notifier.boxes[0].style.icon, platform::Icon::kStop);
}

TEST(TrunkDatabase, WriteRowAndSurplusLines) {
  TempFolder folder;
  Rig rig;
  TrunkDatabase db(folder.str(), rig.clock, rig.notifier, &testing::bracket_key);
  // A full row first, so the later partial writes can be checked for what they leave alone.
  ASSERT_EQ(db.write_row(TrunkRow{"2", "CITY", "801", "", "030 1234", "Main line", "", "note"}),
            RowOutcome::kAdded);
  // The name stays; both codes are replaced.
  db.write_line(2, std::nullopt, "802", "7");
  EXPECT_EQ(db.write_row(TrunkRow{"40000"}), std::nullopt) << "LineNo is 16 bits";
  for (int line = 1; line <= 6; ++line) db.write_line(line, "L", std::nullopt, std::nullopt);
  ASSERT_TRUE(db.remove_surplus_rows(4));
  ASSERT_TRUE(db.flush());

  auto other = other_connection(folder.str() + "/TrkDB.mdb");
  CTrkSet rs(*other);
  rs.set_sort({{"LineNo"}});
  ASSERT_TRUE(rs.open());
  ASSERT_EQ(rs.record_count(), 4u);
  rs.move_next();
  EXPECT_EQ(rs.integer("LineNo"), 2);
  EXPECT_EQ(rs.text("TrkName"), "L");
  EXPECT_EQ(rs.text("AccessCode"), "802");
  EXPECT_EQ(rs.text("RetrieveCode"), "7");
  // Fields from the first write_row survive both later partial writes.
  EXPECT_EQ(rs.text("TelNo"), "030 1234");
  EXPECT_EQ(rs.text("FullName"), "Main line");
  EXPECT_EQ(rs.text("Memo"), "note");
}

TEST(TrunkDatabase, WithoutBatchingEveryWriteCommits) {
  TempFolder folder;
  Rig rig;
  TrunkDatabase db(folder.str(), rig.clock, rig.notifier, &testing::bracket_key);
  // With a zero delay no batch stays open, so a new connection sees the row right after the write.
  db.file().set_commit_delay(0);
  db.write_line(1, "A", std::nullopt, std::nullopt);
  EXPECT_FALSE(db.file().batch_open());
  auto other = other_connection(folder.str() + "/TrkDB.mdb");
  CTrkSet rs(*other);
  ASSERT_TRUE(rs.open());
  EXPECT_EQ(rs.record_count(), 1u);
}

}  // namespace
}  // namespace orvel::status
