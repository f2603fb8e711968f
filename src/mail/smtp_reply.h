#pragma once

// The SMTP server's replies as they arrive, in pieces or several at once:
// one reply is one or more lines "ddd-text" ending with a line "ddd text"
// (RFC 5321), each ended by CRLF (a bare LF is taken too).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::mail {

struct SmtpReply {
  int code = 0;      // 100..599
  std::string text;  // the lines' texts after the code, joined by "\n"
  friend bool operator==(const SmtpReply&, const SmtpReply&) = default;
};

class SmtpReplyReader {
 public:
  // Longer lines than this, or more lines in one reply, make the stream
  // malformed: a server does not send them, and the reader keeps no more.
  static constexpr std::size_t kMaxLine = 1000;
  static constexpr std::size_t kMaxLines = 100;

  // Takes received bytes; false once the stream is malformed (a line that
  // is no reply line, too long, or a reply whose lines change their code).
  bool feed(std::string_view bytes);
  // The next complete reply, oldest first.
  std::optional<SmtpReply> next();
  bool malformed() const { return malformed_; }

 private:
  bool take_line(std::string_view line);

  std::string partial_;
  std::optional<SmtpReply> building_;
  std::size_t lines_ = 0;
  std::vector<SmtpReply> ready_;
  std::size_t taken_ = 0;
  bool malformed_ = false;
};

}  // namespace orvel::mail
