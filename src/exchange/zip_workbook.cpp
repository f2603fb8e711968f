// The workbooks that are zip files of XML parts: Office Open XML (.xlsx)
// and OpenDocument spreadsheets (.ods), read with libzip and expat. Element
// names are matched without their namespace prefix, which writers choose
// freely.

#include <expat.h>
#include <zip.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/memory_workbook.h"

namespace orvel::exchange {
namespace {

// An entry larger than this is not read (a zip bomb, or no workbook an
// operator keeps a directory in).
constexpr zip_uint64_t kMaxEntry = zip_uint64_t{256} << 20;
// Rows and cells a repeat or a cell reference may reach.
constexpr std::size_t kMaxRows = 1u << 20;
// With kMaxRows this bounds what a repeat attribute or a cell reference can make the reader
// allocate: 1 << 20 is 1048576 rows and 1 << 14 is 16384 columns, so a reference such as "ZZZ1"
// (column 18277) is dropped.
constexpr std::size_t kMaxColumns = 1u << 14;

// zip_discard frees the archive without writing anything back, which is all a read-only archive
// needs.
struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

// On failure the returned Zip is empty and `error` holds libzip's text for the open error code;
// callers test the pointer, not `error`.
Zip open_zip(const std::string& path, std::string& error) {
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!z) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    error = std::string("not a zip file that can be read: ") + zip_error_strerror(&e);
    zip_error_fini(&e);
  }
  return Zip(z);
}

// The whole entry `name`; none when it is missing or too large.
std::optional<std::string> read_entry(zip_t* z, const std::string& name, std::string& error) {
  zip_stat_t st;
  zip_stat_init(&st);
  // The size must be known because the buffer is allocated from it before reading.
  if (zip_stat(z, name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    error = "the part " + name + " is missing";
    return std::nullopt;
  }
  // The limit is checked against the size the zip directory declares, before any memory is taken.
  if (st.size > kMaxEntry) {
    error = "the part " + name + " is too large";
    return std::nullopt;
  }
  zip_file_t* f = zip_fopen(z, name.c_str(), 0);
  if (!f) {
    error = "the part " + name + " cannot be read: " + zip_strerror(z);
    return std::nullopt;
  }
  std::string data(static_cast<std::size_t>(st.size), '\0');
  zip_int64_t got = 0;
  // zip_fread returns 0 at the end and -1 on error; either stops the loop, and a part that
  // delivers fewer bytes than its declared size is then reported as damaged.
  while (got < static_cast<zip_int64_t>(data.size())) {
    const zip_int64_t n = zip_fread(f, data.data() + got, data.size() - got);
    if (n <= 0) break;
    got += n;
  }
  zip_fclose(f);
  if (got != static_cast<zip_int64_t>(data.size())) {
    error = "the part " + name + " is damaged";
    return std::nullopt;
  }
  return data;
}

// "x:sheet" gives "sheet"; a name without a colon is returned whole.
std::string_view local_name(const XML_Char* name) {
  std::string_view n(name);
  const auto colon = n.rfind(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// `attrs` is expat's null-ended array of name, value pairs; names are compared without prefix, so
// "r:id" matches "id", and the first match wins.
const XML_Char* attribute(const XML_Char** attrs, std::string_view wanted) {
  for (int i = 0; attrs[i]; i += 2) {
    if (local_name(attrs[i]) == wanted) return attrs[i + 1];
  }
  return nullptr;
}

// Runs expat over `xml` with the handler object `h` (start(), end(),
// text() members). False with `error` on malformed XML.
template <typename Handler>
bool parse_xml(std::string_view xml, Handler& h, std::string& error, const char* part) {
  // The captureless lambdas convert to the plain function pointers expat takes, and reach the
  // handler through the user data pointer.
  XML_Parser p = XML_ParserCreate("UTF-8");
  XML_SetUserData(p, &h);
  XML_SetElementHandler(
      p,
      [](void* d, const XML_Char* n, const XML_Char** a) {
        static_cast<Handler*>(d)->start(local_name(n), a);
      },
      [](void* d, const XML_Char* n) { static_cast<Handler*>(d)->end(local_name(n)); });
  XML_SetCharacterDataHandler(p, [](void* d, const XML_Char* s, int len) {
    static_cast<Handler*>(d)->text(std::string_view(s, static_cast<std::size_t>(len)));
  });
  // The whole part is parsed in one final call; its size is at most kMaxEntry (256 MiB), so it
  // fits the int expat takes.
  const bool ok = XML_Parse(p, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
  if (!ok) {
    error = std::string("the part ") + part +
            " is not well-formed XML: " + XML_ErrorString(XML_GetErrorCode(p)) + " at line " +
            std::to_string(XML_GetCurrentLineNumber(p));
  }
  XML_ParserFree(p);
  // A handler that stops on a limit sets `failed`, which also gives false but leaves `error`
  // untouched; callers use an empty `error` to tell that case from malformed XML.
  return ok && !h.failed;
}

void trim(Row& row) {
  while (!row.empty() && row.back().kind == Cell::Kind::kEmpty) row.pop_back();
}

// The whole text must be a number: "3.5" gives 3.5, but "3.5 " or "12abc" give none because strtod
// stops before the end.
std::optional<double> to_number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double d = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0') return std::nullopt;
  return d;
}

// ---- .xlsx ----

// The column of a cell reference ("C7" -> 2), or none.
std::optional<std::size_t> column_of(std::string_view ref) {
  // Letters build a base-26 number starting at 1: "C7" gives 3 and returns 2, "AA1" gives 1 * 26 +
  // 1 = 27 and returns 26; no leading capital letter or more than three letters gives none.
  std::size_t col = 0, letters = 0;
  for (char c : ref) {
    if (c >= 'A' && c <= 'Z') {
      col = col * 26 + static_cast<std::size_t>(c - 'A' + 1);
      if (++letters > 3) return std::nullopt;
    } else {
      break;
    }
  }
  if (letters == 0 || col - 1 >= kMaxColumns) return std::nullopt;
  return col - 1;
}

// Each si element is one entry, and the text of every t inside it is appended, so rich-text runs
// are joined into one string.
struct SharedStrings {
  std::vector<std::string> strings;
  bool failed = false;
  int depth_si = 0, in_t = 0, in_rph = 0;
  void start(std::string_view n, const XML_Char**) {
    if (n == "si") {
      // The entry is added when si starts, so an si with no text still takes its index and later
      // indexes stay aligned.
      strings.emplace_back();
      ++depth_si;
    } else if (n == "rPh") {
      ++in_rph;  // phonetic reading: not part of the text
    } else if (n == "t" && depth_si > 0 && in_rph == 0) {
      ++in_t;
    }
  }
  void end(std::string_view n) {
    if (n == "si") --depth_si;
    if (n == "rPh") --in_rph;
    if (n == "t" && in_t > 0) --in_t;
  }
  void text(std::string_view s) {
    if (in_t > 0 && !strings.empty()) strings.back() += s;
  }
};

// Sheets are kept in the order they appear; a missing name or id becomes an empty string, and an
// id with no relationship makes read_xlsx fail.
struct WorkbookParts {
  std::vector<std::pair<std::string, std::string>> sheets;  // name, relationship id
  bool failed = false;
  void start(std::string_view n, const XML_Char** a) {
    if (n != "sheet") return;
    const XML_Char* name = attribute(a, "name");
    const XML_Char* id = attribute(a, "id");
    sheets.emplace_back(name ? name : "", id ? id : "");
  }
  void end(std::string_view) {}
  void text(std::string_view) {}
};

// Id to Target; a repeated Id keeps the later Target.
struct Relationships {
  std::map<std::string, std::string> targets;
  bool failed = false;
  void start(std::string_view n, const XML_Char** a) {
    if (n != "Relationship") return;
    const XML_Char* id = attribute(a, "Id");
    const XML_Char* target = attribute(a, "Target");
    if (id && target) targets[id] = target;
  }
  void end(std::string_view) {}
  void text(std::string_view) {}
};

// Places cells by their own references: a row's r attribute picks its index and a cell's r picks
// its column; without them the next position after the previous row or cell is used.
struct XlsxSheet {
  const std::vector<std::string>* shared = nullptr;
  std::vector<Row> rows;
  bool failed = false;
  std::size_t next_row = 0;  // 0-based
  std::size_t next_col = 0;
  std::string type, value, inline_text;
  bool in_v = false, in_is_t = false, in_cell = false;
  std::optional<std::size_t> col;

  void start(std::string_view n, const XML_Char** a) {
    if (n == "row") {
      // An r of "5" after row 2 makes rows 3 and 4 empty rows; an r that is absent or outside
      // 1..kMaxRows falls back to the next row.
      std::size_t r = next_row;
      if (const XML_Char* at = attribute(a, "r")) {
        const long v = std::strtol(at, nullptr, 10);
        if (v >= 1 && static_cast<std::size_t>(v) <= kMaxRows) r = static_cast<std::size_t>(v) - 1;
      }
      // A row numbered at or before one already read is appended after it rather than overwriting
      // it: with 5 rows, r="3" becomes index 5.
      if (r < rows.size()) r = rows.size();  // rows go forward
      if (r >= kMaxRows) {
        // Parsing goes on, but parse_xml then returns false and read_xlsx reports the sheet as too
        // large.
        failed = true;
        return;
      }
      rows.resize(r + 1);
      next_row = r + 1;
      next_col = 0;
    } else if (n == "c" && !rows.empty()) {
      in_cell = true;
      const XML_Char* t = attribute(a, "t");
      type = t ? t : "n";
      value.clear();
      inline_text.clear();
      col = next_col;
      // A reference that column_of rejects leaves `col` empty, and the cell is dropped when it
      // ends.
      if (const XML_Char* ref = attribute(a, "r")) col = column_of(ref);
    } else if (n == "v" && in_cell) {
      in_v = true;
    } else if (n == "t" && in_cell) {
      in_is_t = true;
    }
  }
  void end(std::string_view n) {
    if (n == "v") in_v = false;
    if (n == "t") in_is_t = false;
    if (n != "c" || !in_cell) return;
    in_cell = false;
    if (!col) return;
    Row& row = rows.back();
    if (*col >= kMaxColumns) return;
    if (row.size() <= *col) row.resize(*col + 1);
    // A following cell without a reference lands in the column right after this one.
    next_col = *col + 1;
    Cell& cell = row[*col];
    if (type == "s") {
      const long i = std::strtol(value.c_str(), nullptr, 10);
      // An index outside the table, or no table at all, leaves the cell as it was.
      if (shared && i >= 0 && static_cast<std::size_t>(i) < shared->size()) {
        cell = Cell::of_text((*shared)[static_cast<std::size_t>(i)]);
      }
    } else if (type == "inlineStr") {
      cell = Cell::of_text(inline_text);
    } else if (type == "str" || type == "d") {
      cell = Cell::of_text(value);
    } else if (type == "b") {
      cell = Cell::of_text(value == "1" ? "TRUE" : "FALSE");
    } else if (type == "n") {
      // A value that is not a whole number text leaves the cell empty, as does any type not named
      // here.
      if (const auto d = to_number(value)) cell = Cell::of_number(*d);
    }
  }
  // Text inside any t of the cell feeds `inline_text`, so the runs of a rich inline string are
  // joined.
  void text(std::string_view s) {
    if (in_v) value += s;
    if (in_is_t) inline_text += s;
  }
};

// A target of the workbook's relationships as a part name.
std::string part_of(const std::string& target) {
  // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml"; "/xl/worksheets/sheet1.xml" drops
  // its leading slash to the same name.
  if (!target.empty() && target[0] == '/') return target.substr(1);
  return "xl/" + target;
}

// ---- .ods ----

struct OdsContent {
  // `names` and `sheets` grow together, one entry per top-level table.
  std::vector<std::string> names;
  std::vector<std::vector<Row>> sheets;
  bool failed = false;
  int table_depth = 0;
  // Blank rows and cells are only counted and become real rows or cells when something non-empty
  // follows, so a sheet that ends in a million repeated blank rows costs nothing.
  std::size_t pending_rows = 0;  // empty repeated rows not yet added
  std::size_t row_repeat = 1, cell_repeat = 1;
  bool in_row = false, in_cell = false;
  int in_p = 0;
  bool first_p = true;
  Row row;
  std::size_t pending_cells = 0;  // empty repeated cells not yet added
  std::string value_type, value, text_value;

  // The pending blank rows are inserted first, then `n` copies of `r`: with 10 rows, 5 pending and
  // a repeat of 3, the sheet ends with 18 rows.
  void add_rows(std::size_t n, const Row& r) {
    std::vector<Row>& sheet = sheets.back();
    if (sheet.size() + pending_rows + n > kMaxRows) {
      failed = true;
      return;
    }
    sheet.resize(sheet.size() + pending_rows);
    pending_rows = 0;
    for (std::size_t i = 0; i < n; ++i) sheet.push_back(r);
  }
  void start(std::string_view n, const XML_Char** a) {
    if (failed) return;
    if (n == "table") {
      // The depth still counts nested tables so that their end tags do not close the sheet; only
      // rows at depth 1 are read.
      if (table_depth++ > 0) return;  // a table inside a cell
      const XML_Char* name = attribute(a, "name");
      names.emplace_back(name ? name : "");
      sheets.emplace_back();
      pending_rows = 0;
    } else if (table_depth == 1 && n == "table-row") {
      in_row = true;
      row.clear();
      pending_cells = 0;
      const XML_Char* rep = attribute(a, "number-rows-repeated");
      // An absent, zero or unreadable repeat count means one.
      row_repeat = rep ? static_cast<std::size_t>(std::strtoul(rep, nullptr, 10)) : 1;
      if (row_repeat == 0) row_repeat = 1;
    } else if (in_row && !in_cell && (n == "table-cell" || n == "covered-table-cell")) {
      in_cell = true;
      const XML_Char* rep = attribute(a, "number-columns-repeated");
      cell_repeat = rep ? static_cast<std::size_t>(std::strtoul(rep, nullptr, 10)) : 1;
      if (cell_repeat == 0) cell_repeat = 1;
      const XML_Char* type = attribute(a, "value-type");
      value_type = type ? type : "";
      // Numeric types keep their value in "value"; the others named here have their own attribute.
      const char* value_attr = value_type == "date"      ? "date-value"
                               : value_type == "time"    ? "time-value"
                               : value_type == "boolean" ? "boolean-value"
                                                         : "value";
      const XML_Char* v = attribute(a, value_attr);
      value = v ? v : "";
      text_value.clear();
      first_p = true;
    } else if (in_cell && n == "p") {
      // Paragraphs of a cell are joined with a newline: two p elements "a" and "b" give "a\nb".
      if (!first_p) text_value += '\n';
      first_p = false;
      ++in_p;
    } else if (in_cell && in_p > 0 && n == "s") {
      const XML_Char* c = attribute(a, "c");
      const long count = c ? std::strtol(c, nullptr, 10) : 1;
      // A count outside 1..999 is treated as one space.
      text_value.append(static_cast<std::size_t>(count > 0 && count < 1000 ? count : 1), ' ');
    } else if (in_cell && in_p > 0 && n == "tab") {
      text_value += '\t';
    } else if (in_cell && in_p > 0 && n == "line-break") {
      text_value += '\n';
    }
  }
  void end(std::string_view n) {
    if (failed) return;
    if (n == "table") {
      --table_depth;
    } else if (in_cell && n == "p") {
      --in_p;
    } else if (in_cell && (n == "table-cell" || n == "covered-table-cell")) {
      in_cell = false;
      Cell cell;
      // Numbers come from the value attribute, not from the displayed text; a number that does not
      // parse leaves the cell empty.
      if (value_type == "float" || value_type == "percentage" || value_type == "currency") {
        if (const auto d = to_number(value)) cell = Cell::of_number(*d);
      } else if (value_type == "date" || value_type == "time" || value_type == "boolean") {
        cell = Cell::of_text(value);
      } else if (value_type == "string" || !text_value.empty()) {
        cell = Cell::of_text(text_value);
      }
      if (cell.kind == Cell::Kind::kEmpty) {
        pending_cells += cell_repeat;  // trailing blanks never become cells
        return;
      }
      if (row.size() + pending_cells + cell_repeat > kMaxColumns) {
        failed = true;
        return;
      }
      // Pending blanks become empty cells before this one: a row of 2 cells, then 3 blank cells,
      // then a value repeated twice gives 2 + 3 + 2 = 7 cells.
      row.resize(row.size() + pending_cells);
      pending_cells = 0;
      for (std::size_t i = 0; i < cell_repeat; ++i) row.push_back(cell);
    } else if (in_row && n == "table-row") {
      in_row = false;
      trim(row);
      if (row.empty()) {
        pending_rows += row_repeat;  // trailing empty rows never become rows
        // The count is capped so more blank rows cannot overflow it; a non-empty row after the cap
        // then fails the limit in add_rows.
        if (pending_rows > kMaxRows) pending_rows = kMaxRows;
      } else {
        add_rows(row_repeat, row);
      }
    }
  }
  void text(std::string_view s) {
    if (in_cell && in_p > 0) text_value += s;
  }
};

}  // namespace

// The workbook and its relationships must both be present; when both are missing, `error` names
// the relationships part, read second.
std::unique_ptr<WorkbookReader> read_xlsx(const std::string& path, std::string& error) {
  Zip zip = open_zip(path, error);
  if (!zip) return nullptr;
  const auto workbook = read_entry(zip.get(), "xl/workbook.xml", error);
  const auto rels = read_entry(zip.get(), "xl/_rels/workbook.xml.rels", error);
  if (!workbook || !rels) return nullptr;
  WorkbookParts parts;
  Relationships relationships;
  if (!parse_xml(*workbook, parts, error, "xl/workbook.xml") ||
      !parse_xml(*rels, relationships, error, "xl/_rels/workbook.xml.rels")) {
    return nullptr;
  }
  SharedStrings shared;
  std::string ignored;
  // A missing shared-strings part is not an error: its message goes to `ignored`, and cells of
  // type s then stay empty. A shared-strings part that is present but malformed fails the whole
  // read.
  if (const auto strings = read_entry(zip.get(), "xl/sharedStrings.xml", ignored)) {
    if (!parse_xml(*strings, shared, error, "xl/sharedStrings.xml")) return nullptr;
  }
  std::vector<std::string> names;
  std::vector<std::vector<Row>> sheets;
  for (const auto& [name, id] : parts.sheets) {
    const auto target = relationships.targets.find(id);
    if (target == relationships.targets.end()) {
      error = "the sheet " + name + " has no part";
      return nullptr;
    }
    const std::string part = part_of(target->second);
    const auto xml = read_entry(zip.get(), part, error);
    if (!xml) return nullptr;
    XlsxSheet sheet;
    sheet.shared = &shared.strings;
    if (!parse_xml(*xml, sheet, error, part.c_str())) {
      // Malformed XML sets `error`, so an empty one here can only mean the handler's row limit.
      if (error.empty()) error = "the sheet " + name + " is too large";
      return nullptr;
    }
    // Cells whose value was dropped, such as an error type or a bad shared index, can leave empty
    // cells at the end of a row.
    for (Row& r : sheet.rows) trim(r);
    names.push_back(name);
    sheets.push_back(std::move(sheet.rows));
  }
  return std::make_unique<MemoryWorkbook>(WorkbookFormat::kXlsx, std::move(names),
                                          std::move(sheets));
}

// Only content.xml is read, and every top-level table in it becomes a sheet in document order.
std::unique_ptr<WorkbookReader> read_ods(const std::string& path, std::string& error) {
  Zip zip = open_zip(path, error);
  if (!zip) return nullptr;
  const auto content = read_entry(zip.get(), "content.xml", error);
  if (!content) return nullptr;
  OdsContent ods;
  if (!parse_xml(*content, ods, error, "content.xml")) {
    if (error.empty()) error = "a sheet is too large";
    return nullptr;
  }
  return std::make_unique<MemoryWorkbook>(WorkbookFormat::kOds, std::move(ods.names),
                                          std::move(ods.sheets));
}

}  // namespace orvel::exchange
