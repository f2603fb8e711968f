#pragma once

// A workbook read whole into memory: what the .xls, .xlsx and .ods readers
// hand to the import.

#include <string>
#include <utility>
#include <vector>

#include "exchange/workbook.h"

namespace orvel::exchange {

class MemoryWorkbook final : public WorkbookReader {
 public:
  MemoryWorkbook(WorkbookFormat format, std::vector<std::string> names,
                 std::vector<std::vector<Row>> sheets)
      : format_(format), names_(std::move(names)), sheets_(std::move(sheets)) {}
  WorkbookFormat format() const override { return format_; }
  std::vector<std::string> sheet_names() const override { return names_; }
  bool read_sheet(std::size_t index, std::vector<Row>& rows, std::string& error) override {
    if (index >= sheets_.size()) {
      error = "no such sheet";
      return false;
    }
    rows = sheets_[index];
    return true;
  }

 private:
  WorkbookFormat format_;
  std::vector<std::string> names_;
  std::vector<std::vector<Row>> sheets_;
};

// The readers of the zip-based workbooks (zip_workbook.cpp): Office Open
// XML (.xlsx) and OpenDocument (.ods). None with `error` when the file is
// not one that can be read.
std::unique_ptr<WorkbookReader> read_xlsx(const std::string& path, std::string& error);
std::unique_ptr<WorkbookReader> read_ods(const std::string& path, std::string& error);

}  // namespace orvel::exchange
