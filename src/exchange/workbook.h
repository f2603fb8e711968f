#pragma once

// Workbooks as the import reads them, whatever wrote them: the names of the
// sheets, and of one sheet its rows of typed cells (the first row holds the
// field names). Legacy Excel files (.xls, BIFF 2 to 8) are read by FreeXL
// in a child process, so that a damaged file that breaks it cannot take the
// console down; .xlsx and .ods are read with libzip and expat; a CSV file
// is one sheet. The format is found from the file's first bytes,
// not from its name.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::exchange {

struct Cell {
  enum class Kind { kEmpty, kNumber, kText };
  Kind kind = Kind::kEmpty;
  double number = 0;
  std::string text;  // UTF-8

  static Cell of_number(double n) { return Cell{Kind::kNumber, n, {}}; }
  static Cell of_text(std::string t) { return Cell{Kind::kText, 0, std::move(t)}; }
  // The cell as the import reads it: a number as its whole-number text.
  std::string as_text() const;
};
using Row = std::vector<Cell>;

enum class WorkbookFormat { kXls, kXlsx, kOds, kCsv };

class WorkbookReader {
 public:
  virtual ~WorkbookReader() = default;
  virtual WorkbookFormat format() const = 0;
  virtual std::vector<std::string> sheet_names() const = 0;
  // Every row of sheet `index`, trailing empty cells left out. False with
  // `error` when the sheet cannot be read.
  virtual bool read_sheet(std::size_t index, std::vector<Row>& rows, std::string& error) = 0;
};

// The format of a file from its first bytes: OLE2 or a BIFF record is .xls,
// a zip holding "xl/" is .xlsx, a zip with an OpenDocument spreadsheet's
// mimetype is .ods, anything else is CSV. None for a zip that is neither.
std::optional<WorkbookFormat> detect_format(const std::string& path);

// Opens the workbook; none with `error` (in the reader's words) when it
// cannot be read.
std::unique_ptr<WorkbookReader> open_workbook(const std::string& path, std::string& error);

// A CSV text as one sheet: fields separated by `,` (or `;` or a tab, as
// the first line uses most), quoted with `"` (doubled inside), lines ended
// by CRLF or LF, a UTF-8 byte order mark skipped; a text that is not UTF-8
// is read as Windows-1252. A field that is a decimal number is a number
// cell.
std::vector<Row> parse_csv(std::string_view text);

}  // namespace orvel::exchange
