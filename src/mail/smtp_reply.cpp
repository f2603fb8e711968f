/*
 * Splits received bytes into lines and lines into SMTP replies. feed() gathers bytes up to each LF
 * and passes the line to take_line(). take_line() joins lines that share a code into one reply and
 * queues it once a line with a space separator (or none) ends it. next() hands the queued replies
 * out oldest first. After any bad line the reader stays malformed and refuses all further bytes.
 */
#include "mail/smtp_reply.h"

namespace orvel::mail {

bool SmtpReplyReader::feed(std::string_view bytes) {
  if (malformed_) return false;
  for (char c : bytes) {
    if (c == '\n') {
      // A CR counts toward kMaxLine until its LF arrives, so 1000 text bytes followed by CRLF
      // already fail.
      if (!partial_.empty() && partial_.back() == '\r') partial_.pop_back();
      const bool ok = take_line(partial_);
      partial_.clear();
      if (!ok) {
        malformed_ = true;
        return false;
      }
      continue;
    }
    if (partial_.size() >= kMaxLine) {
      malformed_ = true;
      return false;
    }
    partial_ += c;
  }
  return true;
}

bool SmtpReplyReader::take_line(std::string_view line) {
  // "ddd" then " " (last line), "-" (more follow) or nothing (last line).
  if (line.size() < 3) return false;
  int code = 0;
  for (int i = 0; i < 3; ++i) {
    const char d = line[static_cast<std::size_t>(i)];
    if (d < '0' || d > '9') return false;
    code = code * 10 + (d - '0');
  }
  // Three digits pass the loop, but codes outside 100..599 fail here. For example, "050" gives 50.
  if (code < 100 || code > 599) return false;
  const char sep = line.size() > 3 ? line[3] : ' ';
  if (sep != ' ' && sep != '-') return false;
  const std::string_view text = line.size() > 4 ? line.substr(4) : std::string_view();
  if (!building_) {
    building_ = SmtpReply{code, std::string(text)};
    lines_ = 1;
  } else {
    // lines_ starts at 1, so the 101st line of one reply fails.
    if (building_->code != code || ++lines_ > kMaxLines) return false;
    building_->text.append("\n").append(text);
  }
  if (sep == ' ') {
    ready_.push_back(std::move(*building_));
    building_.reset();
  }
  return true;
}

std::optional<SmtpReply> SmtpReplyReader::next() {
  if (taken_ >= ready_.size()) return std::nullopt;
  SmtpReply r = std::move(ready_[taken_++]);
  // The queue empties once every reply has been handed out, so it does not grow across a long
  // session.
  if (taken_ == ready_.size()) {
    ready_.clear();
    taken_ = 0;
  }
  return r;
}

}  // namespace orvel::mail
