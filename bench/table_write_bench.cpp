// The download writes a row to ExtDB.mdb for each station and to TrkDB.mdb
// for each CO line while the user-interface thread waits. This measures a
// download-sized burst (256 stations, 200 CO lines) written the way the
// tables write it, batched (one commit at the end of the burst) and
// unbatched (a commit per row), against SQLite's own rate for plain
// prepared inserts in one transaction on the same kind of file. The counter
// rows_per_s gives the rate; compare the three.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "platform/fake/fake_clock.h"
#include "platform/fake/recording_notifier.h"
#include "status/station_database.h"
#include "status/trunk_database.h"

namespace orvel::status {
namespace {

namespace fs = std::filesystem;

constexpr int kStations = 256;
constexpr int kLines = 200;

fs::path fresh_folder() {
  const fs::path dir = fs::temp_directory_path() / "orvel_table_write_bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void set_rate(benchmark::State& state, int rows) {
  state.counters["rows_per_s"] =
      benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate);
}

// Plain inserts of station-shaped rows through one prepared statement, in
// one transaction, with the pragmas the console's files use.
void BM_RawSqliteInsert(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path dir = fresh_folder();
    sqlite3* db = nullptr;
    sqlite3_open((dir / "Raw.db").c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                 nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE Extension (InternalIndex INTEGER PRIMARY KEY AUTOINCREMENT, "
                 "Port INTEGER NOT NULL, StaNumber INTEGER, StaName TEXT)",
                 nullptr, nullptr, nullptr);
    state.ResumeTiming();

    sqlite3_stmt* st = nullptr;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Extension (Port, StaNumber, StaName) VALUES (?, ?, ?)", -1,
                       &st, nullptr);
    for (int port = 0; port < kStations + kLines; ++port) {
      sqlite3_bind_int(st, 1, port);
      sqlite3_bind_int(st, 2, 100 + port);
      sqlite3_bind_text(st, 3, "STATION", -1, SQLITE_STATIC);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  set_rate(state, kStations + kLines);
}
BENCHMARK(BM_RawSqliteInsert)->Unit(benchmark::kMillisecond);

// A first download into new files: every station's number and name and
// every CO line's name, then the end of the burst. Argument: batched (1) or
// a commit per row (0).
void BM_DownloadWrites(benchmark::State& state) {
  const bool batched = state.range(0) != 0;
  platform::FakeClock clock;
  platform::RecordingNotifier notifier;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path dir = fresh_folder();
    StationDatabase stations(dir.string(), clock, notifier, {});
    TrunkDatabase trunks(dir.string(), clock, notifier, {});
    stations.create_if_missing();
    trunks.create_if_missing();
    if (!batched) {
      stations.file().set_commit_delay(0);
      trunks.file().set_commit_delay(0);
    }
    state.ResumeTiming();

    for (int port = 0; port < kStations; ++port) {
      stations.write_station(port, std::to_string(100 + port), "STATION");
    }
    for (int line = 1; line <= kLines; ++line) {
      trunks.write_line(line, "CITY", std::nullopt, std::nullopt);
    }
    stations.flush();
    trunks.flush();
  }
  if (!notifier.boxes.empty()) state.SkipWithError("a write failed");
  set_rate(state, kStations + kLines);
}
BENCHMARK(BM_DownloadWrites)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvel::status

BENCHMARK_MAIN();
