// Arbitrary bytes from a mail server, in two pieces, through the reply
// reader and into the dialogue of one mail: every reply read is a valid
// one, and the dialogue ends with a close whatever the server says.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "mail/smtp_dialogue.h"
#include "mail/smtp_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvel::mail;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);

  SmtpReplyReader reader;
  MailMessage m;
  m.recipients = parse_recipients(std::string(all.substr(0, std::min<std::size_t>(size, 40))));
  m.body = std::string(all);
  SmtpDialogue::Options options;
  options.local_host = "host";
  options.starttls = (size & 1) != 0;
  options.secure = (size & 2) != 0;
  if (size & 4) {
    // A log-in: the server's challenges go through the SASL library.
    options.user = "desk";
    options.password = "secret";
  }
  SmtpDialogue dialogue(m, options, [](std::string_view key) { return std::string(key); });
  int steps = 0;
  for (const std::string_view piece : {all.substr(0, cut), all.substr(cut)}) {
    reader.feed(piece);
    while (auto reply = reader.next()) {
      if (reply->code < 100 || reply->code > 599) std::abort();
      SmtpAction a = dialogue.reply(*reply);
      if (a.kind == SmtpAction::Kind::kStartTls) a = dialogue.tls_ready();
      ++steps;
    }
  }
  if (reader.malformed()) dialogue.receive_failed();
  dialogue.timed_out();
  if (!dialogue.finished()) std::abort();
  (void)steps;
  return 0;
}
