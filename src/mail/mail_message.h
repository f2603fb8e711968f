#pragma once

// A mail to a station's user: the recipients parsed from the To text, the
// header block, and the body as it goes over SMTP (lines ended by CRLF, a
// line holding a single dot doubled).

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::mail {

// The sender when none is set.
inline constexpr const char* kDefaultSender = "DERoriri";
// The X-Mailer value.
inline constexpr const char* kMailerName = "Orvel for ZEX";

struct Recipient {
  std::string address;
  std::string name;  // as typed before "<", blanks included; may be empty
  friend bool operator==(const Recipient&, const Recipient&) = default;
};

// The recipients of a To text: pieces separated by ";", each either
// "name <address>" or a bare address. A piece with "<" but no ">" after it
// ends the list; the pieces before it stay. Empty pieces are skipped.
std::vector<Recipient> parse_recipients(std::string_view to);

// Whether a text holds a line break (CR or LF): such a text in a header
// field or an SMTP command would write lines of its own.
bool has_line_break(std::string_view text);

// The To header value: each recipient as name<address>, joined by ",".
std::string to_header_value(const std::vector<Recipient>& recipients);

// "Sun, 13 Dec 26 14:05:09 GMT": the time in UTC, English names.
std::string smtp_date(std::time_t when);

// The header block: Date, From, To, Subject and X-Mailer lines, then an
// empty line.
std::string compose_header(std::string_view date, std::string_view from, std::string_view to,
                           std::string_view subject);

// The body as it goes after DATA: every line ended by CRLF (a lone CR or
// LF, as a text box gives them, becomes CRLF), the last one too, and each
// line that is a single "." doubled, so that it cannot end the data early.
std::string body_for_data(std::string_view body);

// The mail as the dialog fills it.
struct MailMessage {
  std::vector<Recipient> recipients;
  std::string from;
  std::string subject;
  std::string body;
};

// The first field of `m` that holds a line break: "To", "Subject", "From";
// nothing when none does. Such a mail is refused before anything is sent.
std::optional<std::string> field_with_line_break(const MailMessage& m);

}  // namespace orvel::mail
