// The station database window of the largest system: 256 stations with
// every field filled, opened (read, laid out and painted) and sorted by
// each column. The limit is 50 ms for each; the floor is SQLite's own read
// of the same rows in the same order, without the window.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <string>

#include "platform/sqlite/statement.h"
#include "status/station_database.h"
#include "status/ui/db_window.h"
#include "status/ui/window_rig.h"

using namespace orvel;

namespace {

constexpr int kStations = 256;

struct Console : status::testing::WindowRig {
  std::unique_ptr<status::DbWindows> windows;

  ~Console() override { windows.reset(); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Console() {
    windows = std::make_unique<status::DbWindows>(*frame);
    status::StationDatabase& db = *session->station_database();
    // Names in no order, so that every sort moves rows.
    for (int p = 0; p < kStations; ++p) {
      const std::string n = std::to_string((p * 7919) % 1000);
      status::StationRow row{std::to_string(p),
                             std::to_string(100 + p),
                             "STA " + n,
                             "First" + n,
                             p % 5 ? "M" : "",
                             "Last" + n,
                             "030 " + n,
                             "0171 " + n,
                             "P" + n,
                             "user" + n + "@example.com",
                             "/home/user/pictures/" + n + ".png",
                             "Room " + n,
                             "Floor " + std::to_string(p % 9),
                             "Dept " + std::to_string(p % 13),
                             "A memo about station " + n};
      db.write_row(row);
    }
    db.flush();
    frame->resize(1024, 768);
    frame->show();
    QApplication::processEvents();
  }
};

// Made on first use, ended before the application.
std::unique_ptr<Console> g_console;

Console& console() {
  if (!g_console) g_console = std::make_unique<Console>();
  return *g_console;
}

void BM_OpenStationDatabaseWindow(benchmark::State& state) {
  Console& c = console();
  for (auto _ : state) {
    status::CDBFrame* f = c.windows->open(status::DbKind::kStation);
    f->view()->viewport()->repaint();
    state.PauseTiming();
    f->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenStationDatabaseWindow)->Unit(benchmark::kMillisecond);

void BM_SortStationColumn(benchmark::State& state) {
  Console& c = console();
  status::CDBFrame* f = c.windows->open(status::DbKind::kStation);
  const int column = static_cast<int>(state.range(0));
  for (auto _ : state) {
    f->view()->sort_by(column);
    f->view()->viewport()->repaint();
  }
  f->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_SortStationColumn)->DenseRange(0, 12)->Unit(benchmark::kMillisecond);

// The floor: the same rows read by SQLite in the full name's order.
void BM_SqliteReadSorted(benchmark::State& state) {
  Console& c = console();
  platform::sqlite::Database& db = *c.session->station_database()->database();
  for (auto _ : state) {
    platform::sqlite::Statement st(
        db, "SELECT * FROM Extension ORDER BY FirstName, MiddleName, LastName", {});
    int rows = 0;
    while (st.step() == platform::sqlite::Statement::kRow) ++rows;
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_SqliteReadSorted)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_console.reset();
  return 0;
}
