/*
 * Opens a spreadsheet file as a WorkbookReader whose sheets are rows of number, text or empty
 * cells, each row with its trailing empty cells dropped. open_workbook() checks that the file
 * opens, lets detect_format() judge its kind from the first 4096 bytes and hands it on: a CSV is
 * parsed here into a single sheet named after the file, .xlsx and .ods go to read_xlsx() and
 * read_ods(). An .xls is read by FreeXL in a forked child, which writes every sheet to a pipe in a
 * small tagged format; the parent caps what it takes, checks how the child ended and rebuilds the
 * sheets with parse_dump() into a MemoryWorkbook.
 */
#include "exchange/workbook.h"

#include <fcntl.h>
#include <freexl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "exchange/import_rules.h"
#include "exchange/memory_workbook.h"

namespace orvel::exchange {
namespace {

// ---- CSV ----

bool valid_utf8(std::string_view text) {
  // Each sequence's length comes from its lead byte: under 0x80 one byte, 110xxxxx two, 1110xxxx
  // three, 11110xxx four; any other lead byte, a sequence cut off by the end or a follower not of
  // the form 10xxxxxx fails the whole text.
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80           ? 1
                    : (c >> 5) == 0x6  ? 2
                    : (c >> 4) == 0xE  ? 3
                    : (c >> 3) == 0x1E ? 4
                                       : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// Windows-1252 to UTF-8 (the five unused bytes as U+FFFD).
std::string from_cp1252(std::string_view text) {
  static constexpr std::array<char16_t, 32> kHigh{
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Bytes from 0xA0 up keep their own value as the code point, so 0xE9 becomes the two bytes C3
    // A9; only 0x80 to 0x9F go through the table, and since its entries are char16_t, three bytes
    // always suffice.
    const char32_t u = c < 0x80 ? c : c < 0xA0 ? kHigh[c - 0x80] : c;
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// The separator the first line uses most, outside quotes.
char guess_separator(std::string_view text) {
  // Counts only up to the first line feed outside quotes; quoted text, a line feed inside it
  // included, is skipped.
  std::size_t comma = 0, semicolon = 0, tab = 0;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n') break;
    comma += c == ',';
    semicolon += c == ';';
    tab += c == '\t';
  }
  // Ties go to the comma: ';' wins only with more than the commas and no fewer than the tabs, a
  // tab only with more than both. "a;b;c,d" has 2 semicolons against 1 comma, so ';'; an empty
  // text gives ','.
  if (semicolon > comma && semicolon >= tab) return ';';
  if (tab > comma && tab > semicolon) return '\t';
  return ',';
}

// A plain decimal number ("250", "-3.5", "1e3" is not one): the cell a
// spreadsheet program would have made of it.
std::optional<double> csv_number(const std::string& field) {
  // Fields over 30 characters are never taken as numbers.
  if (field.empty() || field.size() > 30) return std::nullopt;
  // One leading minus is allowed, then only digits and at most one point, with at least one digit:
  // "3." and ".5" pass, while "-", "+5" and "1,5" do not.
  std::size_t i = field[0] == '-' ? 1 : 0;
  bool digits = false, point = false;
  for (; i < field.size(); ++i) {
    const char c = field[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  return std::strtod(field.c_str(), nullptr);
}

// Drops the empty cells at the end of a row; a row of empty cells only becomes an empty row.
void trim_row(Row& row) {
  while (!row.empty() && row.back().kind == Cell::Kind::kEmpty) row.pop_back();
}

class CsvReader final : public WorkbookReader {
 public:
  CsvReader(std::string name, std::vector<Row> rows)
      : name_(std::move(name)), rows_(std::move(rows)) {}
  WorkbookFormat format() const override { return WorkbookFormat::kCsv; }
  // The single sheet carries the name open_workbook() derives from the file.
  std::vector<std::string> sheet_names() const override { return {name_}; }
  bool read_sheet(std::size_t index, std::vector<Row>& rows, std::string& error) override {
    if (index != 0) {
      error = "no such sheet";
      return false;
    }
    // Each call hands out a copy, so the sheet can be read again.
    rows = rows_;
    return true;
  }

 private:
  std::string name_;
  std::vector<Row> rows_;
};

// ---- .xls through FreeXL, in a child process ----
//
// FreeXL is a C parser of a binary format, and some damaged files make it
// write outside its buffers. It reads the workbook in a child process that
// hands the sheets over a pipe: a file that breaks it ends the child, and
// the import says the workbook cannot be read.

constexpr std::size_t kMaxTransfer = std::size_t{512} << 20;  // bytes from the child

// Numbers go in the host's byte order, which the reading side shares since both sides are the same
// program after the fork.
void put_u32(std::string& out, std::uint32_t v) {
  out.append(reinterpret_cast<const char*>(&v), 4);
}
// A text is its 32-bit length followed by its bytes.
void put_text(std::string& out, std::string_view t) {
  put_u32(out, static_cast<std::uint32_t>(t.size()));
  out.append(t);
}

// Reads the sheets with FreeXL into `out` (in the child).
bool dump_xls(const std::string& path, std::string& out) {
  const void* handle = nullptr;
  const int rc = freexl_open(path.c_str(), &handle);
  if (rc != FREEXL_OK || !handle) {
    if (handle) freexl_close(handle);
    // On a failed open the dump is just FreeXL's return code as decimal text, which the parent
    // puts into its error message.
    out = std::to_string(rc);
    return false;
  }
  unsigned int count = 0;
  if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) count = 0;
  // Sheet indices go to FreeXL as unsigned short, so at most 0xFFFF sheets are read.
  count = std::min(count, 0xFFFFu);
  // A worksheet file of Excel 2, 3 or 4 holds one sheet without a name
  // (FreeXL calls it "Worksheet").
  unsigned int version = 0;
  const bool unnamed = freexl_get_info(handle, FREEXL_BIFF_VERSION, &version) == FREEXL_OK &&
                       version < FREEXL_BIFF_VER_5;
  // The dump holds the sheet count, then for each sheet its name, its row and column counts and
  // rows times columns cells, each a tag byte: 'N' with an 8-byte double, 'T' with a text, 'E' for
  // an empty cell.
  put_u32(out, count);
  for (unsigned int i = 0; i < count; ++i) {
    const char* name = nullptr;
    const bool named =
        !unnamed &&
        freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name) == FREEXL_OK &&
        name;
    put_text(out, named ? name : "");
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(handle, static_cast<unsigned short>(i)) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
      // A sheet that cannot be selected or measured is written as 0 by 0, with no cells.
      rows = 0;
      columns = 0;
    }
    put_u32(out, rows);
    put_u32(out, columns);
    for (unsigned int r = 0; r < rows; ++r) {
      for (unsigned short c = 0; c < columns; ++c) {
        FreeXL_CellValue value;
        if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK) {
          out += 'E';
          continue;
        }
        switch (value.type) {
          case FREEXL_CELL_INT:
          case FREEXL_CELL_DOUBLE: {
            // Integers travel as doubles like any other number.
            const double d =
                value.type == FREEXL_CELL_INT ? value.value.int_value : value.value.double_value;
            out += 'N';
            out.append(reinterpret_cast<const char*>(&d), sizeof d);
            break;
          }
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
          // Dates and times travel as the text FreeXL gives for them.
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME:
          case FREEXL_CELL_TIME:
            out += 'T';
            put_text(out, value.value.text_value ? value.value.text_value : "");
            break;
          default:
            out += 'E';
        }
        // Checked after every cell: past kMaxTransfer the dump is replaced by "too large" and the
        // child ends as on a failed open.
        if (out.size() > kMaxTransfer) {
          freexl_close(handle);
          out = "too large";
          return false;
        }
      }
    }
  }
  freexl_close(handle);
  return true;
}

// Reads what dump_xls() wrote; false for anything short or out of bounds.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}
  bool u32(std::uint32_t& v) {
    // Each read first checks the bytes left; at_ only grows by amounts so checked, so it never
    // passes data_.size() and the subtraction cannot wrap.
    if (data_.size() - at_ < 4) return false;
    std::memcpy(&v, data_.data() + at_, 4);
    at_ += 4;
    return true;
  }
  bool text(std::string& t) {
    std::uint32_t n = 0;
    if (!u32(n) || data_.size() - at_ < n) return false;
    t.assign(data_.substr(at_, n));
    at_ += n;
    return true;
  }
  bool byte(char& c) {
    if (at_ >= data_.size()) return false;
    c = data_[at_++];
    return true;
  }
  bool number(double& d) {
    if (data_.size() - at_ < sizeof d) return false;
    std::memcpy(&d, data_.data() + at_, sizeof d);
    at_ += sizeof d;
    return true;
  }
  // True only when every byte has been consumed.
  bool done() const { return at_ == data_.size(); }

 private:
  std::string_view data_;
  std::size_t at_ = 0;
};

std::unique_ptr<WorkbookReader> parse_dump(std::string_view data) {
  Reader in(data);
  std::uint32_t count = 0;
  if (!in.u32(count)) return nullptr;
  std::vector<std::string> names;
  std::vector<std::vector<Row>> sheets;
  for (std::uint32_t s = 0; s < count; ++s) {
    std::string name;
    std::uint32_t rows = 0, columns = 0;
    if (!in.text(name) || !in.u32(rows) || !in.u32(columns)) return nullptr;
    // Every cell takes at least a byte.
    if (columns != 0 && rows > data.size() / columns) return nullptr;
    std::vector<Row> sheet;
    sheet.reserve(rows);
    for (std::uint32_t r = 0; r < rows; ++r) {
      Row row;
      for (std::uint32_t c = 0; c < columns; ++c) {
        char kind = 0;
        if (!in.byte(kind)) return nullptr;
        if (kind == 'N') {
          double d = 0;
          if (!in.number(d)) return nullptr;
          row.push_back(Cell::of_number(d));
        } else if (kind == 'T') {
          std::string t;
          if (!in.text(t)) return nullptr;
          row.push_back(Cell::of_text(std::move(t)));
        } else if (kind == 'E') {
          row.emplace_back();
        } else {
          return nullptr;
        }
      }
      trim_row(row);
      sheet.push_back(std::move(row));
    }
    names.push_back(std::move(name));
    sheets.push_back(std::move(sheet));
  }
  // Bytes left over after the last sheet reject it too.
  if (!in.done()) return nullptr;
  return std::make_unique<MemoryWorkbook>(WorkbookFormat::kXls, std::move(names),
                                          std::move(sheets));
}

std::unique_ptr<WorkbookReader> read_xls_isolated(const std::string& path, std::string& error) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    error = std::strerror(errno);
    ::close(fds[0]);
    ::close(fds[1]);
    return nullptr;
  }
  // The child closes its read end, writes the whole dump, retrying on EINTR, and leaves through
  // _exit so none of the parent's exit handlers or buffered output run a second time; 3 means the
  // pipe failed, 2 that FreeXL failed, 0 success.
  if (child == 0) {
    ::close(fds[0]);
    std::string out;
    const bool ok = dump_xls(path, out);
    for (std::size_t done = 0; done < out.size();) {
      const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ::_exit(3);
      done += static_cast<std::size_t>(n);
    }
    ::_exit(ok ? 0 : 2);
  }
  ::close(fds[1]);
  // With its own write end closed, the parent sees the end of the data once the child has exited.
  std::string data;
  char buffer[65536];
  bool too_large = false;
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Past the cap the parent stops reading and kills the child, which may be blocked writing,
    // before reaping it.
    if (data.size() + static_cast<std::size_t>(n) > kMaxTransfer) {
      too_large = true;
      break;
    }
    data.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  if (too_large) ::kill(child, SIGKILL);
  int status = 0;
  // waitpid() is retried on EINTR until the child is reaped.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (too_large) {
    error = "the workbook is too large";
    return nullptr;
  }
  // Exit code 2 means FreeXL refused the file or the dump grew too large, and the dump then holds
  // that reason as text.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 2) {
    error = "not a workbook FreeXL can read (FreeXL error " + data + ")";
    return nullptr;
  }
  // A signal, a pipe failure (3) or any other code lands here, a crash inside FreeXL among them.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "the workbook is damaged: its reader failed on it";
    return nullptr;
  }
  // A clean exit still needs a dump that parses whole.
  auto book = parse_dump(data);
  if (!book) error = "the workbook could not be read whole";
  return book;
}

// A file shorter than `size` gives a shorter head; one that cannot be opened gives an empty one.
std::string read_head(const std::string& path, std::size_t size) {
  std::ifstream in(path, std::ios::binary);
  std::string head(size, '\0');
  in.read(head.data(), static_cast<std::streamsize>(size));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

}  // namespace

std::string Cell::as_text() const {
  switch (kind) {
    case Kind::kNumber:
      // whole_number_text() shapes a number's text; an empty cell gives "".
      return whole_number_text(number);
    case Kind::kText:
      return text;
    case Kind::kEmpty:
      break;
  }
  return {};
}

std::vector<Row> parse_csv(std::string_view input) {
  std::string converted;
  if (input.substr(0, 3) == "\xEF\xBB\xBF") input.remove_prefix(3);
  // A text that is not valid UTF-8 is taken as Windows-1252 whole; `converted` keeps the new bytes
  // alive while `input` views them.
  if (!valid_utf8(input)) {
    converted = from_cp1252(input);
    input = converted;
  }
  const char separator = guess_separator(input);
  std::vector<Row> rows;
  Row row;
  std::string field;
  bool quoted = false, was_quoted = false, any = false;
  // A quoted field is always text, even when empty or numeric: quoted "007" stays "007", while
  // unquoted 007 becomes the number 7; an unquoted empty field is an empty cell.
  const auto end_field = [&] {
    if (was_quoted) {
      row.push_back(Cell::of_text(field));
    } else if (const auto n = csv_number(field)) {
      row.push_back(Cell::of_number(*n));
    } else if (field.empty()) {
      row.emplace_back();
    } else {
      row.push_back(Cell::of_text(field));
    }
    field.clear();
    was_quoted = false;
  };
  const auto end_row = [&] {
    end_field();
    trim_row(row);
    rows.push_back(std::move(row));
    row.clear();
    any = false;
  };
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    // Inside quotes the separator and line feeds are field text; a doubled quote gives one quote
    // and a single one ends the quoting.
    if (quoted) {
      if (c == '"') {
        if (i + 1 < input.size() && input[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field += c;
      }
      continue;
    }
    any = true;
    // A quote opens quoting only at a field's start; text after a closing quote joins the same
    // field, so "ab"c reads as the text abc.
    if (c == '"' && field.empty() && !was_quoted) {
      quoted = was_quoted = true;
    } else if (c == separator) {
      end_field();
    } else if (c == '\n') {
      // A blank line gives an empty row, since its one empty cell is trimmed away.
      end_row();
    } else if (c == '\r' && i + 1 < input.size() && input[i + 1] == '\n') {
      // the line feed ends the row
    } else {
      field += c;
    }
  }
  // The last row is kept when anything followed the last line feed or a quote was left open:
  // "a,b\n" and "a,b" both give one row, an empty input none.
  if (any || quoted || !field.empty() || !row.empty()) end_row();
  return rows;
}

std::optional<WorkbookFormat> detect_format(const std::string& path) {
  // Only the first 4096 bytes are looked at, so the markers below must appear that early.
  const std::string head = read_head(path, 4096);
  // An eight-byte signature at the very start marks an .xls.
  if (head.size() >= 8 && head.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") == 0) {
    return WorkbookFormat::kXls;
  }
  // A bare BIFF 2 to 5 stream starts with its BOF record: 0x0009, 0x0209,
  // 0x0409 or 0x0809, low byte first.
  if (head.size() >= 4 && head[0] == '\x09' &&
      (head[1] == '\0' || head[1] == '\x02' || head[1] == '\x04' || head[1] == '\x08')) {
    return WorkbookFormat::kXls;
  }
  // A file starting with these four bytes is a zip; the ODS marker is tried before the .xlsx ones,
  // and a zip with neither is refused.
  if (head.size() >= 4 && head.compare(0, 4, "PK\x03\x04") == 0) {
    if (head.find("mimetypeapplication/vnd.oasis.opendocument.spreadsheet") != std::string::npos) {
      return WorkbookFormat::kOds;
    }
    if (head.find("xl/") != std::string::npos ||
        head.find("[Content_Types].xml") != std::string::npos) {
      return WorkbookFormat::kXlsx;
    }
    return std::nullopt;
  }
  // Anything else is taken as CSV, whatever its content.
  return WorkbookFormat::kCsv;
}

std::unique_ptr<WorkbookReader> open_workbook(const std::string& path, std::string& error) {
  std::ifstream probe(path, std::ios::binary);
  // Only checks that the file opens; the error text comes from errno.
  if (!probe) {
    error = std::strerror(errno);
    return nullptr;
  }
  probe.close();
  const auto format = detect_format(path);
  if (!format) {
    error = "a zip file that is no spreadsheet";
    return nullptr;
  }
  switch (*format) {
    case WorkbookFormat::kXls:
      return read_xls_isolated(path, error);
    case WorkbookFormat::kCsv: {
      std::ifstream in(path, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      // The sheet name is the file name without its folder and last extension: "/data/list.csv"
      // gives "list"; with no '/' the search's npos plus 1 wraps to 0 and the whole path is kept,
      // and with no '.' nothing is cut.
      std::string name = path.substr(path.find_last_of('/') + 1);
      name = name.substr(0, name.find_last_of('.'));
      return std::make_unique<CsvReader>(name, parse_csv(text.str()));
    }
    case WorkbookFormat::kXlsx:
      return read_xlsx(path, error);
    case WorkbookFormat::kOds:
      return read_ods(path, error);
  }
  // Reached only for a format value outside the named ones.
  return nullptr;
}

}  // namespace orvel::exchange
