// The mail as it goes over SMTP: recipients from the To text, the header
// block, the date, the body with its line ends and doubled dots, and the
// server's replies read from whatever pieces the socket gives.

#include "mail/mail_message.h"

#include <gtest/gtest.h>

#include "mail/smtp_reply.h"

namespace orvel::mail {
namespace {

using R = std::vector<Recipient>;

TEST(ParseRecipients, NamesAddressesAndTheEndOfTheList) {
  const std::pair<const char*, R> cases[] = {
      {"Anna Berg <anna@example.com>;bob@example.com",
       {{"anna@example.com", "Anna Berg "}, {"bob@example.com", ""}}},
      {" bob@example.com ; ;", {{"bob@example.com", ""}}},
      {"<x@y>", {{"x@y", ""}}},
      // A "<" without ">" ends the list; what came before stays.
      {"a@b; Broken <c@d; e@f", {{"a@b", ""}}},
      {"Name <a@b> trailing", {{"a@b", "Name "}}},
      {"", {}},
  };
  for (const auto& [to, expected] : cases) EXPECT_EQ(parse_recipients(to), expected) << to;
  EXPECT_EQ(to_header_value(parse_recipients("Anna Berg <anna@example.com>;bob@example.com")),
            "Anna Berg <anna@example.com>,<bob@example.com>");
}

TEST(MailHeader, LinesInOrderWithTheMailerAndTheEnglishDateInUtc) {
  EXPECT_EQ(smtp_date(0), "Thu, 01 Jan 70 00:00:00 GMT");
  EXPECT_EQ(smtp_date(1'796'652'309), "Mon, 07 Dec 26 14:05:09 GMT");
  EXPECT_EQ(
      compose_header("D", "me@x", "<a@b>", "Hi"),
      "Date: D\r\nFrom: me@x\r\nTo: <a@b>\r\nSubject: Hi\r\nX-Mailer: <Orvel for ZEX>\r\n\r\n");
}

TEST(MailBody, LineEndsAndDotsAsTheServerMustSeeThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"one\r\n.\r\nthree", "one\r\n..\r\nthree\r\n"},
      {".", "..\r\n"},
      {"", "\r\n"},
      {"ends\r\n", "ends\r\n"},
      {"a\n.\nb\rc", "a\r\n..\r\nb\r\nc\r\n"},  // a text box's bare line ends
      {".\r\n.\r\n", "..\r\n..\r\n"},
      // Any line that begins with a dot: the server takes one dot away.
      {".hidden\r\n..two", "..hidden\r\n...two\r\n"},
  };
  for (const auto& [body, wire] : cases) EXPECT_EQ(body_for_data(body), wire) << body;
}

TEST(MailCheck, LineBreaksInHeaderFieldsAreFound) {
  MailMessage m;
  m.recipients = {{"a@b", "Anna"}};
  m.from = "me@x";
  m.subject = "Hello";
  EXPECT_EQ(field_with_line_break(m), std::nullopt);
  m.subject = "Hello\r\nBcc: evil@x";
  EXPECT_EQ(field_with_line_break(m), "Subject");
  m.subject = "ok";
  m.recipients.push_back({"c@d\n", ""});
  EXPECT_EQ(field_with_line_break(m), "To");
  m.recipients.pop_back();
  m.recipients[0].name = "An\rna";
  EXPECT_EQ(field_with_line_break(m), "To");
  m.recipients[0].name = "Anna";
  m.from = "me@x\r\nRCPT TO:<x@y>";
  EXPECT_EQ(field_with_line_break(m), "From");
}

TEST(SmtpReplyReader, RepliesFromAnyPiecesOfTheStream) {
  const std::string stream =
      "220 mail.example.com ESMTP\r\n250-first\r\n250-SIZE 1000\r\n250 last\r\n354 go\n";
  // Every cut of the stream gives the same replies.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    SmtpReplyReader reader;
    ASSERT_TRUE(reader.feed(std::string_view(stream).substr(0, cut)));
    ASSERT_TRUE(reader.feed(std::string_view(stream).substr(cut)));
    std::vector<SmtpReply> got;
    while (auto r = reader.next()) got.push_back(*r);
    ASSERT_EQ(got,
              (std::vector<SmtpReply>{
                  {220, "mail.example.com ESMTP"}, {250, "first\nSIZE 1000\nlast"}, {354, "go"}}))
        << cut;
  }
}

TEST(SmtpReplyReader, WhatIsNoReplyMakesTheStreamMalformed) {
  for (const char* bad : {"hello\r\n", "25\r\n", "2x0 no\r\n", "250-a\r\n251 b\r\n", "250+x\r\n",
                          "099 low\r\n", "600 high\r\n"}) {
    SmtpReplyReader reader;
    EXPECT_FALSE(reader.feed(bad)) << bad;
    EXPECT_TRUE(reader.malformed());
    EXPECT_FALSE(reader.feed("250 ok\r\n"));
  }
  SmtpReplyReader reader;
  EXPECT_FALSE(reader.feed(std::string(SmtpReplyReader::kMaxLine + 1, '2')));
  SmtpReplyReader bare;  // "250" alone is a whole reply
  ASSERT_TRUE(bare.feed("250\r\n"));
  EXPECT_EQ(bare.next(), (SmtpReply{250, ""}));
}

}  // namespace
}  // namespace orvel::mail
