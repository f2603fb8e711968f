/*
 * Turns speed-bin and phone-number records into export bytes: a SYLK sheet and a fixed-width text
 * listing. The UTF-8 helpers count, cut and pad text by characters, and treat a broken byte as one
 * character. SylkWriter gathers cells and records the first value that has no Latin-1 form.
 * finish() then either ends the file or empties it. The listings split each Memo into pieces and
 * print one line per piece.
 */
#include "exchange/export_format.h"

#include <cstdint>
#include <cstdio>

#include "platform/utf8.h"

namespace orvel::exchange {
namespace {

using directories::PhoneNoRecord;
using directories::SpeedBinRecord;

constexpr const char* kCrLf = "\r\n";

// The byte length of the UTF-8 character at `at` (1 for a broken one).
std::size_t char_length(std::string_view text, std::size_t at) {
  const std::size_t n = platform::utf8_sequence_length(static_cast<unsigned char>(text[at]));
  // A lead byte the platform gives no length for, or a sequence running past the end, counts as a
  // single byte, so every loop over the text still moves forward.
  return n == 0 || at + n > text.size() ? 1 : n;
}

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t at = 0; at < text.size(); at += char_length(text, at)) ++n;
  return n;
}

// The byte offset after `chars` characters from `at` (or the end).
std::size_t advance(std::string_view text, std::size_t at, std::size_t chars) {
  while (chars-- > 0 && at < text.size()) at += char_length(text, at);
  return at;
}

// `text` padded with blanks to `width` characters ("%-Ns" by characters).
std::string pad(std::string_view text, std::size_t width) {
  std::string out(text);
  const std::size_t n = char_count(text);
  // Counting characters rather than bytes keeps the columns aligned: "é" is two bytes but takes
  // one blank less.
  if (n < width) out.append(width - n, ' ');
  return out;
}

// The characters [from, from + count) of `text`.
std::string_view chars(std::string_view text, std::size_t from, std::size_t count) {
  const std::size_t begin = advance(text, 0, from);
  const std::size_t end = advance(text, begin, count);
  return text.substr(begin, end - begin);
}

// `text` in Latin-1, or the first character that has no Latin-1 byte.
std::optional<std::string> to_latin1(std::string_view text, std::string& bad) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t n = char_length(text, at);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
    } else if (n == 2 && (lead == 0xC2 || lead == 0xC3)) {
      out += static_cast<char>(((lead & 0x03) << 6) |
                               (static_cast<unsigned char>(text[at + 1]) & 0x3F));
    } else {
      // The bad character is kept in UTF-8 so that the refusal can name it.
      bad = std::string(text.substr(at, n));
      return std::nullopt;
    }
    at += n;
  }
  return out;
}

struct SylkWriter {
  SylkFile file;
  bool put(int x, int y, std::string_view field, std::string_view value) {
    std::string bad;
    const auto latin1 = to_latin1(value, bad);
    if (!latin1) {
      // Only the first refusal is kept, because every caller stops at the first put() that fails.
      file.refusal = NotLatin1{y, std::string(field), bad};
      return false;
    }
    file.bytes +=
        "C;X" + std::to_string(x) + ";Y" + std::to_string(y) + ";K\"" + *latin1 + "\"" + kCrLf;
    return true;
  }
  void head(std::size_t records, int columns, std::string_view widths) {
    // The sheet is one row taller than the record count, for the header row.
    file.bytes = "ID;ORVEL\r\nB;Y" + std::to_string(records + 1) + ";X" + std::to_string(columns) +
                 kCrLf + std::string(widths);
  }
  SylkFile finish() {
    if (file.refusal) {
      // A refused file keeps no partial bytes, only the refusal.
      file.bytes.clear();
    } else {
      file.bytes += "E";
    }
    return std::move(file);
  }
};

std::string rule(char c) { return std::string(80, c) + kCrLf; }

// "%-5s %-16s ..." rows of the speed-bin listing.
std::string speed_line(std::string_view spd, std::string_view name, std::string_view number,
                       std::string_view type, std::string_view co, std::string_view memo) {
  return " " + pad(spd, 5) + " " + pad(name, 16) + " " + pad(number, 24) + " " + pad(type, 5) +
         "  " + pad(co, 4) + " " + std::string(memo) + kCrLf;
}

// The title line: centred on 80 columns.
std::string title(std::string_view text) {
  return std::string(40 - text.size() / 2, ' ') + std::string(text) + "\r\n\r\n";
}

}  // namespace

std::string exported_co_number(std::string_view co_type, int stored) {
  // Examples: "Line" stored 0 gives "1"; "Line" stored 255 gives 256, whose low byte is 0, so it
  // is empty; "Group" stored 0 is empty.
  if (co_type != directories::kCoTypeLine && co_type != directories::kCoTypeGroup) return {};
  const int n = co_type == directories::kCoTypeLine ? stored + 1 : stored;
  if ((n & 0xFF) == 0) return {};
  return std::to_string(n);
}

std::string sylk_memo(std::string_view memo) {
  std::string out;
  out.reserve(memo.size());
  for (char c : memo) {
    if (c == '\r' || c == '\n') {
      out += ' ';
    } else if (c == ';') {
      out += ";;";
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::string> memo_pieces(std::string_view memo, std::size_t width) {
  std::vector<std::string> pieces;
  std::size_t at = 0;
  // Each step takes up to `width` characters. A line feed inside that window ends the piece early
  // and is skipped. For example, "ab\ncd" gives "ab" and "cd", a trailing line feed adds no empty
  // piece, and "\n\n" gives two empty pieces.
  while (at < memo.size()) {
    const std::size_t end = advance(memo, at, width);
    const std::string_view window = memo.substr(at, end - at);
    const std::size_t lf = window.find('\n');
    if (lf != std::string_view::npos) {
      pieces.emplace_back(window.substr(0, lf));
      at += lf + 1;
    } else {
      pieces.emplace_back(window);
      at = end;
    }
  }
  return pieces;
}

SylkFile speed_bins_sylk(const std::vector<SpeedBinRecord>& records) {
  SylkWriter w;
  w.head(records.size(), 6,
         "F;W1 1 7\r\nF;W2 2 19\r\nF;W3 3 27\r\nF;W4 4 8\r\nF;W5 5 5\r\nF;W6 6 14\r\n");
  w.file.bytes +=
      "C;X1;Y1;K\"SpdNo\"\r\nC;X2;Y1;K\"Name\"\r\nC;X3;Y1;K\"Number\"\r\n"
      "C;X4;Y1;K\"COType\"\r\nC;X5;Y1;K\"CONo\"\r\nC;X6;Y1;K\"Memo\"\r\n";
  int y = 2;
  for (const SpeedBinRecord& r : records) {
    // The && chain stops at the first cell that cannot be written. The loop then stops, so `y` is
    // the refused record's row.
    const bool ok = w.put(1, y, "SpdNo", std::to_string(r.spd_no)) && w.put(2, y, "Name", r.name) &&
                    w.put(3, y, "Number", r.number) && w.put(4, y, "COType", r.co_type) &&
                    w.put(5, y, "CONo", exported_co_number(r.co_type, r.co_no)) &&
                    w.put(6, y, "Memo", sylk_memo(r.memo));
    if (!ok) break;
    ++y;
  }
  return w.finish();
}

SylkFile phone_numbers_sylk(const std::vector<PhoneNoRecord>& records) {
  SylkWriter w;
  w.head(records.size(), 3, "F;W1 1 25\r\nF;W2 2 25\r\nF;W3 3 25\r\n");
  w.file.bytes += "C;X1;Y1;K\"Name\"\r\nC;X2;Y1;K\"PhoneNo\"\r\nC;X3;Y1;K\"Memo\"\r\n";
  int y = 2;
  for (const PhoneNoRecord& r : records) {
    const bool ok = w.put(1, y, "Name", r.name) && w.put(2, y, "PhoneNo", r.phone_no) &&
                    w.put(3, y, "Memo", sylk_memo(r.memo));
    if (!ok) break;
    ++y;
  }
  return w.finish();
}

std::string speed_bins_text(const std::vector<SpeedBinRecord>& records, std::size_t memo_width) {
  std::string out = title("< Speed Bin Database >");
  out += rule('=');
  out += " SpdNo Name             Number                   COType CONo Memo\r\n";
  out += rule('-');
  for (const SpeedBinRecord& r : records) {
    const std::vector<std::string> pieces = memo_pieces(r.memo, memo_width);
    out += speed_line(std::to_string(r.spd_no), r.name, r.number, r.co_type,
                      exported_co_number(r.co_type, r.co_no), pieces.empty() ? "" : pieces[0]);
    // Further Memo pieces go on their own lines with every other column blank.
    for (std::size_t i = 1; i < pieces.size(); ++i)
      out += speed_line("", "", "", "", "", pieces[i]);
  }
  out += rule('=');
  return out;
}

std::string phone_numbers_text(const std::vector<PhoneNoRecord>& records, std::size_t memo_width) {
  constexpr std::size_t piece_width = 25;  // of the name and the number
  std::string out = title("< Phone Number Database >");
  out += rule('=');
  out += " Name                       PhoneNo                    Memo\r\n";
  out += rule('-');
  for (const PhoneNoRecord& r : records) {
    const std::vector<std::string> pieces = memo_pieces(r.memo, memo_width);
    const std::size_t name_chars = char_count(r.name), phone_chars = char_count(r.phone_no);
    for (std::size_t k = 0;; ++k) {
      const std::size_t from = k * piece_width;
      // The first line always; then while a column has more to show.
      if (k > 0 && from >= name_chars && from >= phone_chars && k >= pieces.size()) break;
      out += " " + pad(chars(r.name, from, piece_width), piece_width) + "  " +
             pad(chars(r.phone_no, from, piece_width), piece_width) + "  " +
             (k < pieces.size() ? pieces[k] : std::string()) + kCrLf;
    }
  }
  out += rule('=');
  return out;
}

}  // namespace orvel::exchange
