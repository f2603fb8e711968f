// Arbitrary bytes as a workbook: as CSV text, and as a file the import
// opens (found as .xls, .xlsx, .ods or CSV by its first bytes; .xls read by
// FreeXL), every sheet read and every cell turned into its text.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "exchange/workbook.h"

namespace {

std::string temp_path() { return "/tmp/orvel_workbook_fuzz_" + std::to_string(::getpid()); }

void touch_cells(const std::vector<orvel::exchange::Row>& rows) {
  std::size_t n = 0;
  for (const auto& row : rows) {
    for (const auto& cell : row) n += cell.as_text().size();
  }
  if (n == static_cast<std::size_t>(-1)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  touch_cells(orvel::exchange::parse_csv(bytes));

  static const std::string path = temp_path();
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  std::string error;
  if (auto book = orvel::exchange::open_workbook(path, error)) {
    const auto names = book->sheet_names();
    for (std::size_t i = 0; i < names.size() && i < 16; ++i) {
      std::vector<orvel::exchange::Row> rows;
      if (book->read_sheet(i, rows, error)) touch_cells(rows);
    }
  }
  return 0;
}
