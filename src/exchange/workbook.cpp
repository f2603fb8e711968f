#include "exchange/workbook.h"

#include <freexl.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "exchange/import_rules.h"

namespace orvel::exchange {
namespace {

// ---- CSV ----

bool valid_utf8(std::string_view text) {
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
  if (semicolon > comma && semicolon >= tab) return ';';
  if (tab > comma && tab > semicolon) return '\t';
  return ',';
}

// A plain decimal number ("250", "-3.5", "1e3" is not one): the cell a
// spreadsheet program would have made of it.
std::optional<double> csv_number(const std::string& field) {
  if (field.empty() || field.size() > 30) return std::nullopt;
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

void trim_row(Row& row) {
  while (!row.empty() && row.back().kind == Cell::Kind::kEmpty) row.pop_back();
}

class CsvReader final : public WorkbookReader {
 public:
  CsvReader(std::string name, std::vector<Row> rows)
      : name_(std::move(name)), rows_(std::move(rows)) {}
  WorkbookFormat format() const override { return WorkbookFormat::kCsv; }
  std::vector<std::string> sheet_names() const override { return {name_}; }
  bool read_sheet(std::size_t index, std::vector<Row>& rows, std::string& error) override {
    if (index != 0) {
      error = "no such sheet";
      return false;
    }
    rows = rows_;
    return true;
  }

 private:
  std::string name_;
  std::vector<Row> rows_;
};

// ---- .xls through FreeXL ----

class XlsReader final : public WorkbookReader {
 public:
  explicit XlsReader(const void* handle) : handle_(handle) {
    unsigned int count = 0;
    if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) count = 0;
    for (unsigned int i = 0; i < count && i < 0xFFFF; ++i) {
      const char* name = nullptr;
      names_.emplace_back(
          freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name) == FREEXL_OK &&
                  name
              ? name
              : "");
    }
  }
  ~XlsReader() override { freexl_close(handle_); }
  XlsReader(const XlsReader&) = delete;
  XlsReader& operator=(const XlsReader&) = delete;

  WorkbookFormat format() const override { return WorkbookFormat::kXls; }
  std::vector<std::string> sheet_names() const override { return names_; }

  bool read_sheet(std::size_t index, std::vector<Row>& rows, std::string& error) override {
    rows.clear();
    unsigned int row_count = 0;
    unsigned short column_count = 0;
    if (index >= names_.size() ||
        freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index)) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle_, &row_count, &column_count) != FREEXL_OK) {
      error = "the sheet cannot be read";
      return false;
    }
    rows.reserve(row_count);
    for (unsigned int r = 0; r < row_count; ++r) {
      Row row;
      row.reserve(column_count);
      for (unsigned short c = 0; c < column_count; ++c) {
        FreeXL_CellValue value;
        if (freexl_get_cell_value(handle_, r, c, &value) != FREEXL_OK) {
          row.emplace_back();
          continue;
        }
        switch (value.type) {
          case FREEXL_CELL_INT:
            row.push_back(Cell::of_number(value.value.int_value));
            break;
          case FREEXL_CELL_DOUBLE:
            row.push_back(Cell::of_number(value.value.double_value));
            break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME:
          case FREEXL_CELL_TIME:
            row.push_back(Cell::of_text(value.value.text_value ? value.value.text_value : ""));
            break;
          default:
            row.emplace_back();
        }
      }
      trim_row(row);
      rows.push_back(std::move(row));
    }
    return true;
  }

 private:
  const void* handle_;
  std::vector<std::string> names_;
};

std::string read_head(const std::string& path, std::size_t size) {
  std::ifstream in(path, std::ios::binary);
  std::string head(size, '\0');
  in.read(head.data(), static_cast<std::streamsize>(size));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

std::string freexl_error(int code) {
  return "not a workbook FreeXL can read (FreeXL error " + std::to_string(code) + ")";
}

}  // namespace

std::string Cell::as_text() const {
  switch (kind) {
    case Kind::kNumber:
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
  if (!valid_utf8(input)) {
    converted = from_cp1252(input);
    input = converted;
  }
  const char separator = guess_separator(input);
  std::vector<Row> rows;
  Row row;
  std::string field;
  bool quoted = false, was_quoted = false, any = false;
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
    if (c == '"' && field.empty() && !was_quoted) {
      quoted = was_quoted = true;
    } else if (c == separator) {
      end_field();
    } else if (c == '\n') {
      end_row();
    } else if (c == '\r' && i + 1 < input.size() && input[i + 1] == '\n') {
      // the line feed ends the row
    } else {
      field += c;
    }
  }
  if (any || quoted || !field.empty() || !row.empty()) end_row();
  return rows;
}

std::optional<WorkbookFormat> detect_format(const std::string& path) {
  const std::string head = read_head(path, 4096);
  if (head.size() >= 8 && head.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") == 0) {
    return WorkbookFormat::kXls;
  }
  // A bare BIFF 2 to 5 stream starts with its BOF record: 0x0009, 0x0209,
  // 0x0409 or 0x0809, low byte first.
  if (head.size() >= 4 && head[0] == '\x09' &&
      (head[1] == '\0' || head[1] == '\x02' || head[1] == '\x04' || head[1] == '\x08')) {
    return WorkbookFormat::kXls;
  }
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
  return WorkbookFormat::kCsv;
}

std::unique_ptr<WorkbookReader> open_workbook(const std::string& path, std::string& error) {
  std::ifstream probe(path, std::ios::binary);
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
    case WorkbookFormat::kXls: {
      const void* handle = nullptr;
      const int rc = freexl_open(path.c_str(), &handle);
      // Some files open "successfully" without a handle.
      if (rc != FREEXL_OK || !handle) {
        if (handle) freexl_close(handle);
        error = freexl_error(rc);
        return nullptr;
      }
      return std::make_unique<XlsReader>(handle);
    }
    case WorkbookFormat::kCsv: {
      std::ifstream in(path, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      std::string name = path.substr(path.find_last_of('/') + 1);
      name = name.substr(0, name.find_last_of('.'));
      return std::make_unique<CsvReader>(name, parse_csv(text.str()));
    }
    case WorkbookFormat::kXlsx:
    case WorkbookFormat::kOds:
      error = "this version reads .xls and .csv workbooks; save the file in one of them";
      return nullptr;
  }
  return nullptr;
}

}  // namespace orvel::exchange
