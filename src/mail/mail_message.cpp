/*
 * Turns the dialog's mail fields into what an SMTP transfer sends: recipients split from the To
 * text, a To header value rebuilt from them, a UTC date, the header block and the body escaped for
 * DATA. field_with_line_break checks the fields that these pieces copy verbatim into header and
 * command lines. The functions share no state and can be called in any order.
 */
#include "mail/mail_message.h"

#include <algorithm>
#include <cstdio>

namespace orvel::mail {

std::vector<Recipient> parse_recipients(std::string_view to) {
  std::vector<Recipient> out;
  std::size_t start = 0;
  // The `<=` lets the piece after the last ";" be read, or the whole text when there is no ";",
  // because find then returns npos, which is clamped to the size. Example: "a;b" gives the pieces
  // "a" and "b", while "a;" gives "a" and an empty piece that is skipped.
  while (start <= to.size()) {
    const std::size_t end = std::min(to.find(';', start), to.size());
    const std::string_view piece = to.substr(start, end - start);
    start = end + 1;
    if (piece.find_first_not_of(" \t") == std::string_view::npos) continue;
    const std::size_t lt = piece.find('<');
    if (lt == std::string_view::npos) {
      // A bare address: the blanks around it are no part of it.
      const std::size_t b = piece.find_first_not_of(" \t");
      const std::size_t e = piece.find_last_not_of(" \t");
      out.push_back(Recipient{std::string(piece.substr(b, e - b + 1)), {}});
      continue;
    }
    const std::size_t gt = piece.find('>', lt);
    // A "<" with no ">" after it stops the parse, so every later piece is dropped along with this
    // one.
    if (gt == std::string_view::npos) break;
    // Any text after ">" is ignored, and the name keeps its blanks. For example, "Ann <a@b>" gives
    // the address "a@b" and the name "Ann ".
    out.push_back(Recipient{std::string(piece.substr(lt + 1, gt - lt - 1)),
                            std::string(piece.substr(0, lt))});
  }
  return out;
}

bool has_line_break(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

std::string to_header_value(const std::vector<Recipient>& recipients) {
  std::string to;
  for (const Recipient& r : recipients) {
    if (!to.empty()) to += ",";
    // No blank is put between the name and "<"; the name already carries whatever blanks were
    // typed before "<".
    to += r.name + "<" + r.address + ">";
  }
  return to;
}

std::string smtp_date(std::time_t when) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm t{};
  // gmtime_r fills the fields in UTC, and the modulo on the indices keeps both table lookups in
  // range.
  gmtime_r(&when, &t);
  char out[64];
  // The year is printed as two digits because tm_year counts from 1900: 2026 gives 126, which
  // prints as "26".
  std::snprintf(out, sizeof out, "%s, %02d %s %02d %02d:%02d:%02d GMT", kDays[t.tm_wday % 7],
                t.tm_mday, kMonths[t.tm_mon % 12], t.tm_year % 100, t.tm_hour, t.tm_min, t.tm_sec);
  return out;
}

std::string compose_header(std::string_view date, std::string_view from, std::string_view to,
                           std::string_view subject) {
  std::string h;
  h.append("Date: ").append(date).append("\r\n");
  h.append("From: ").append(from).append("\r\n");
  h.append("To: ").append(to).append("\r\n");
  h.append("Subject: ").append(subject).append("\r\n");
  // The second CRLF is the empty line that separates the header from the body.
  h.append("X-Mailer: <").append(kMailerName).append(">\r\n\r\n");
  return h;
}

std::string body_for_data(std::string_view body) {
  std::string out;
  // The reserve leaves room for the CR added to each line and for a few doubled dots; the string
  // still grows if it needs more.
  out.reserve(body.size() + body.size() / 16 + 4);
  bool line_start = true;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\r' || c == '\n') {
      // A CR followed by an LF counts as one break, so "a\r\nb" gives one CRLF, while "a\n\rb"
      // gives two.
      if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
      out += "\r\n";
      line_start = true;
      continue;
    }
    // Every line that begins with a dot gets one more: the server takes
    // one away again, and a single dot would otherwise end the data.
    if (line_start && c == '.') out += '.';
    out += c;
    line_start = false;
  }
  // An unterminated last line gets its CRLF, and an empty body becomes a single CRLF. A body that
  // already ends in a break gets nothing more, so "x\n" gives "x\r\n".
  if (!line_start || out.empty()) out += "\r\n";
  return out;
}

// Recipients are checked before Subject and From, so when several fields hold a break, the one
// reported follows that order.
std::optional<std::string> field_with_line_break(const MailMessage& m) {
  for (const Recipient& r : m.recipients) {
    if (has_line_break(r.address) || has_line_break(r.name)) return "To";
  }
  if (has_line_break(m.subject)) return "Subject";
  if (has_line_break(m.from)) return "From";
  return std::nullopt;
}

}  // namespace orvel::mail
