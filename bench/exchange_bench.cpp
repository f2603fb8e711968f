// The import of a 10,000-row workbook (.xls written by xlwt, and CSV) and
// the export of 10,000 records, against SQLite's own insert rate for the
// same rows in one transaction on a file of the same table.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "directories/phone_number.h"
#include "exchange/exporter.h"
#include "exchange/importer.h"
#include "platform/sqlite/database.h"
#include "platform/sqlite/recordset.h"

namespace {

namespace fs = std::filesystem;
using namespace orvel;

// Each workbook holds this many data rows under a header row, and import_of counts an import as
// good only if it stores exactly this many.
constexpr int kRows = 10000;

// Builds the same phone rows twice: as CSV written directly, and as .xls through a Python script
// using xlwt.
struct Files {
  fs::path dir = fs::temp_directory_path() / "orvel_exchange_bench";
  fs::path csv = dir / "phones.csv";
  fs::path xls = dir / "phones.xls";
  Files() {
    // Clears files left by an earlier run, so that every workbook is freshly written.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream out(csv);
    out << "Name,PhoneNo,Memo\n";
    for (int i = 0; i < kRows; ++i) out << "Name " << i << ",030 " << i << ",memo " << i << "\n";
    out.close();
    const std::string py =
        "import xlwt\nb = xlwt.Workbook()\ns = b.add_sheet('PhoneDB')\n"
        "for c, v in enumerate(['Name', 'PhoneNo', 'Memo']): s.write(0, c, v)\n"
        "for i in range(" +
        std::to_string(kRows) +
        "):\n"
        "    s.write(i + 1, 0, 'Name %d' % i); s.write(i + 1, 1, '030 %d' % i);"
        " s.write(i + 1, 2, 'memo %d' % i)\n"
        "b.save('" +
        xls.string() + "')\n";
    std::ofstream(dir / "make.py") << py;
    // If python3 or xlwt is missing, this only prints a warning; no .xls is written and
    // BM_ImportXls has nothing to read.
    if (std::system(("/usr/bin/python3 " + (dir / "make.py").string()).c_str()) != 0) {
      std::fprintf(stderr, "python3-xlwt is needed for the .xls benchmark\n");
    }
  }
  ~Files() { fs::remove_all(dir); }
};

Files& files() {
  // A function-local static, so the files are made on the first benchmark that asks and removed
  // when the program exits.
  static Files f;
  return f;
}

void import_of(benchmark::State& state, const fs::path& workbook) {
  Files& f = files();
  for (auto _ : state) {
    exchange::ImportRequest r;
    r.table = exchange::DirectoryTable::kPhoneNumbers;
    r.workbook = workbook.string();
    r.folder = f.dir.string();
    r.backup = false;
    const auto out = exchange::import_workbook(r);
    // A short count counts as a failure too. The break stops the run at once, so the loop ends
    // with the iterations done so far.
    if (out.status != exchange::ImportOutcome::Status::kImported || out.stored != kRows) {
      state.SkipWithError("the import failed");
      break;
    }
  }
  // Gives rows per second: with 3 iterations, 30,000 items.
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ImportCsv(benchmark::State& state) { import_of(state, files().csv); }
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond);
void BM_ImportXls(benchmark::State& state) { import_of(state, files().xls); }
BENCHMARK(BM_ImportXls)->Unit(benchmark::kMillisecond);

void BM_ExportText(benchmark::State& state) {
  Files& f = files();
  // The CSV is imported once, outside the timed loop, so that every export has 10,000 records; the
  // outcome is not checked.
  exchange::ImportRequest setup;  // the records to export
  setup.table = exchange::DirectoryTable::kPhoneNumbers;
  setup.workbook = f.csv.string();
  setup.folder = f.dir.string();
  setup.backup = false;
  exchange::import_workbook(setup);
  std::string error;
  auto file = directories::open_phone_database(f.dir.string(), "en", error);
  for (auto _ : state) {
    exchange::ExportRequest r;
    r.table = exchange::DirectoryTable::kPhoneNumbers;
    // Argument 0 exports as text, 1 as SYLK.
    r.format = state.range(0) ? exchange::ExportFormat::kSylk : exchange::ExportFormat::kText;
    r.folder = f.dir.string();
    r.backup = false;
    benchmark::DoNotOptimize(exchange::export_directory(*file, r));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ExportText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The floor: the same rows inserted by SQLite in one transaction.
void BM_SqliteInsert(benchmark::State& state) {
  Files& f = files();
  for (auto _ : state) {
    const fs::path path = f.dir / "raw.mdb";
    // Removed inside the timed loop, so every pass creates and fills a new file.
    fs::remove(path);
    std::string error;
    auto db = platform::sqlite::Database::open(
        path.string(), platform::sqlite::Database::OpenMode::kCreate, error);
    db->ensure_table(directories::phone_no_table_def());
    // One transaction around all 10,000 inserts, with a single commit at the end.
    db->begin();
    for (int i = 0; i < kRows; ++i) {
      db->execute("INSERT INTO PhoneNo (Name, PhoneNo, Memo) VALUES (?, ?, ?)",
                  {std::string("Name ") + std::to_string(i), "030 " + std::to_string(i),
                   "memo " + std::to_string(i)});
    }
    db->commit();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SqliteInsert)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
