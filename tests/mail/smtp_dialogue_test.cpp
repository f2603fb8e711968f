// One mail's SMTP dialogue against scripted replies: what goes to the
// server, in order, and the text the operator is shown for every ending.

#include "mail/smtp_dialogue.h"

#include <gtest/gtest.h>

namespace orvel::mail {
namespace {

using Strings = std::vector<std::string>;

// The body holds a line that is a lone dot, which kData expects doubled.
MailMessage two_recipients() {
  MailMessage m;
  m.recipients = parse_recipients("Anna Berg <anna@example.com>;bob@example.com");
  m.from = "desk@example.com";
  m.subject = "Call back";
  m.body = "Please call\r\n.\r\nthe office";
  return m;
}

// Runs a dialogue: each reply code in turn; what was sent, and how it ended.
struct Outcome {
  // Each command's bytes in order, with "[TLS]" marking where the connection was switched.
  Strings sent;
  bool ok = false;
  std::string text;
  // Set when the dialogue asked for the connection to be closed.
  bool closed = false;
};
// The translator wraps each key in angle brackets, so result texts show which key was chosen and
// any code put before it. connected() starts the dialogue; each code then answers the latest
// command, and a kStartTls action is completed at once with tls_ready(). Codes after the first
// kClose are never used.
Outcome run(MailMessage m, const std::vector<int>& replies, bool starttls = false) {
  SmtpDialogue d(std::move(m), SmtpDialogue::Options{"pc1", 0, starttls},
                 [](std::string_view key) { return "<" + std::string(key) + ">"; });
  Outcome r;
  d.connected();
  for (int code : replies) {
    SmtpAction a = d.reply(SmtpReply{code, "x"});
    if (a.kind == SmtpAction::Kind::kStartTls) {
      r.sent.push_back("[TLS]");
      a = d.tls_ready();
    }
    if (a.kind == SmtpAction::Kind::kSend) r.sent.push_back(a.bytes);
    if (a.kind == SmtpAction::Kind::kClose) {
      r.closed = true;
      break;
    }
  }
  r.ok = d.succeeded();
  r.text = d.result_text();
  return r;
}

// The body's own "\r\n" ends its last line, and "\r\n.\r\n" then ends the data. The date line
// equals smtp_date(0).
const std::string kData =
    "Date: Thu, 01 Jan 70 00:00:00 GMT\r\nFrom: desk@example.com\r\n"
    "To: Anna Berg <anna@example.com>,<bob@example.com>\r\nSubject: Call back\r\n"
    "X-Mailer: <Orvel for ZEX>\r\n\r\nPlease call\r\n..\r\nthe office\r\n\r\n.\r\n";

TEST(SmtpDialogue, AMailToTwoRecipientsGoesCommandByCommand) {
  // Greeting, HELO, MAIL, the two RCPTs, DATA, the content and QUIT are each answered in turn.
  const Outcome r = run(two_recipients(), {220, 250, 250, 250, 250, 354, 250, 221});
  EXPECT_EQ(r.sent, (Strings{"HELO pc1\r\n", "MAIL From: <desk@example.com>\r\n",
                             "RCPT TO: <anna@example.com>\r\n", "RCPT TO: <bob@example.com>\r\n",
                             "DATA\r\n", kData, "QUIT\r\n"}));
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.closed);
  EXPECT_EQ(r.text, "<#:Success_information_msg>");
}

TEST(SmtpDialogue, EveryEndingHasItsText) {
  const struct {
    const char* what;
    std::vector<int> replies;
    // The "one recipient refused" case still sends all seven commands: bob's 550 does not stop the
    // mail.
    std::size_t sent;  // commands sent in all
    const char* text;
    bool ok;
  } cases[] = {
      {"greeting refused", {554}, 0, "<#:server_not_respond_message>", false},
      {"HELO refused", {220, 500}, 1, "500:<#:response_server_msg>", false},
      // Once HELO was accepted, a failure still ends the session with QUIT.
      {"sender refused", {220, 250, 553, 221}, 3, "553:<#:response_server_msg>", false},
      {"one recipient refused: the data still goes",
       {220, 250, 250, 550, 250, 354, 250, 221},
       7,
       "<#:Success_information_msg>",
       true},
      {"DATA refused", {220, 250, 250, 250, 250, 451, 221}, 6, "451:<#:response_data_msg>", false},
      {"content refused",
       {220, 250, 250, 250, 250, 354, 552, 221},
       7,
       "552:<#:response_server_msg>",
       false},
      {"QUIT answered otherwise",
       {220, 250, 250, 250, 250, 354, 250, 250},
       7,
       "250:<#:responser_deadlock_msg>",
       false},
  };
  for (const auto& c : cases) {
    const Outcome r = run(two_recipients(), c.replies);
    EXPECT_EQ(r.sent.size(), c.sent) << c.what;
    EXPECT_EQ(r.text, c.text) << c.what;
    EXPECT_EQ(r.ok, c.ok) << c.what;
    EXPECT_TRUE(r.closed) << c.what;
    if (c.sent >= 3 && !c.ok && std::string(c.what) != "QUIT answered otherwise") {
      EXPECT_EQ(r.sent.back(), "QUIT\r\n") << c.what;
    }
  }
}

TEST(SmtpDialogue, TheSenderDefaultsAndNoRecipientEndsBeforeMail) {
  MailMessage m = two_recipients();
  m.from.clear();
  Outcome r = run(m, {220, 250, 250, 250, 250, 354});
  // With no sender given, a default fills both the MAIL command and the From header.
  EXPECT_EQ(r.sent[1], "MAIL From: <DERoriri>\r\n");
  EXPECT_NE(r.sent.back().find("From: DERoriri\r\n"), std::string::npos);

  m.recipients.clear();
  // With no recipients, QUIT follows HELO at once, and the text is fixed rather than translated.
  r = run(m, {220, 250, 221});
  EXPECT_EQ(r.sent, (Strings{"HELO pc1\r\n", "QUIT\r\n"}));
  EXPECT_EQ(r.text, "No Recipients");
}

TEST(SmtpDialogue, StartTlsComesBeforeTheMail) {
  // With STARTTLS, EHLO replaces HELO, the 220 answers STARTTLS, and EHLO is sent again over the
  // secure connection.
  const Outcome r = run(two_recipients(), {220, 250, 220, 250, 250, 250, 250, 354, 250, 221}, true);
  EXPECT_EQ((Strings{r.sent.begin(), r.sent.begin() + 5}),
            (Strings{"EHLO pc1\r\n", "STARTTLS\r\n", "[TLS]", "EHLO pc1\r\n",
                     "MAIL From: <desk@example.com>\r\n"}));
  EXPECT_TRUE(r.ok);
  // A 454 to STARTTLS ends the session with the connect text.
  EXPECT_EQ(run(two_recipients(), {220, 250, 454, 221}, true).text, "454:<#:response_connect_msg>");
}

TEST(SmtpDialogue, TheLogInGoesThroughSaslAndOnlyOverASecureConnection) {
  const auto tr = [](std::string_view key) { return std::string(key); };
  // "desk" and "secret" are the user and password, as the SASL exchange below shows.
  SmtpDialogue::Options o{"pc1", 0, true, true, "desk", "secret"};
  SmtpDialogue d(two_recipients(), o, tr);
  EXPECT_EQ(d.reply({220, ""}).bytes, "EHLO pc1\r\n");
  EXPECT_EQ(d.reply({250, ""}).bytes, "STARTTLS\r\n");
  EXPECT_EQ(d.reply({220, ""}).kind, SmtpAction::Kind::kStartTls);
  EXPECT_EQ(d.tls_ready().bytes, "EHLO pc1\r\n");
  // The mechanism is found in the reply's lines even in lower case.
  EXPECT_EQ(d.reply({250, "mail.example.com\nSIZE 100\nauth plain"}).bytes, "AUTH PLAIN\r\n");
  EXPECT_EQ(d.reply({334, ""}).bytes, "AGZjc6hBm3DmuhD1\r\n");  // "\0desk\0secret"
  EXPECT_EQ(d.reply({235, ""}).bytes, "MAIL From: <desk@example.com>\r\n");

  // Refused: the per-step text, and the session ends with QUIT.
  SmtpDialogue refused(two_recipients(), o, tr);
  // No connected() call is needed; the first reply is taken as the greeting.
  for (int code : {220, 250, 220}) refused.reply({code, ""});
  refused.tls_ready();
  refused.reply({250, "AUTH PLAIN"});
  refused.reply({334, ""});
  EXPECT_EQ(refused.reply({535, "no"}).bytes, "QUIT\r\n");
  EXPECT_EQ(refused.result_text(), "535:#:response_auth_msg");

  // No mechanism in common, and no log-in in the clear.
  SmtpDialogue none(two_recipients(), o, tr);
  for (int code : {220, 250, 220}) none.reply({code, ""});
  none.tls_ready();
  none.reply({250, "AUTH GSSAPI"});
  EXPECT_EQ(none.result_text(), "#:mail_login_not_offered");
  SmtpDialogue clear(two_recipients(), {"pc1", 0, false, false, "desk", "secret"}, tr);
  EXPECT_EQ(clear.reply({220, ""}).bytes, "EHLO pc1\r\n");
  // Without TLS, the dialogue quits after EHLO instead of sending the password in the clear.
  EXPECT_EQ(clear.reply({250, "AUTH PLAIN"}).bytes, "QUIT\r\n");
  EXPECT_EQ(clear.result_text(), "#:mail_login_needs_tls");
}

TEST(SmtpDialogue, TheConnectionsOwnFailures) {
  const auto tr = [](std::string_view key) { return std::string(key); };
  {
    SmtpDialogue d(two_recipients(), {}, tr);
    EXPECT_EQ(d.connect_failed(ConnectError::kNoAnswer).kind, SmtpAction::Kind::kClose);
    EXPECT_EQ(d.result_text(), "#:server_not_respond_message");
  }
  {
    SmtpDialogue d(two_recipients(), {}, tr);
    d.connect_failed(ConnectError::kBadAddress);
    EXPECT_EQ(d.result_text(),
              "#:send_mail_message_box1\n#:send_mail_message_box2\n\n#:send_mail_message_box3\n"
              "#:send_mail_message_box4\n#:send_mail_message_box5\n#:send_mail_message_box6");
  }
  {
    SmtpDialogue d(two_recipients(), {}, tr);
    d.reply(SmtpReply{220, ""});
    d.reply(SmtpReply{250, ""});
    EXPECT_EQ(d.receive_failed().kind, SmtpAction::Kind::kClose);  // no QUIT on a dead line
    EXPECT_EQ(d.result_text(), kReceiveFailedText);
  }
  {
    SmtpDialogue d(two_recipients(), {}, tr);
    d.reply(SmtpReply{220, ""});
    EXPECT_EQ(d.timed_out().kind, SmtpAction::Kind::kClose);
    EXPECT_EQ(d.result_text(), "#:Time_Out_MSG");
    EXPECT_FALSE(d.succeeded());
  }
  {
    // The answer to the QUIT after a failure never comes: the failure stays.
    SmtpDialogue d(two_recipients(), {}, tr);
    d.reply(SmtpReply{220, ""});
    d.reply(SmtpReply{250, ""});
    d.reply(SmtpReply{553, ""});
    // The time-out waiting for the QUIT answer does not replace the 553 failure text.
    d.timed_out();
    EXPECT_EQ(d.result_text(), "553:#:response_server_msg");
  }
}

}  // namespace
}  // namespace orvel::mail
