/*
 * Drives the SMTP exchange of one mail as a state machine: each reply, connection event or timeout
 * moves state_ and returns the transport's next action. The path runs greeting, HELO or EHLO,
 * optionally STARTTLS and a second EHLO, optionally a SASL log-in, then MAIL, one RCPT per
 * recipient, DATA, the content and QUIT. fail() records the result text, and once the session is
 * open it still sends QUIT, whose reply then only closes. in_session_, ok_ and text_ decide
 * whether a QUIT is owed and what the result box shows.
 */
#include "mail/smtp_dialogue.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace orvel::mail {

SmtpDialogue::SmtpDialogue(MailMessage message, Options options, Translate translate)
    : message_(std::move(message)), options_(std::move(options)), tr_(std::move(translate)) {
  if (message_.from.empty()) message_.from = kDefaultSender;
}

SmtpDialogue::~SmtpDialogue() = default;

std::string SmtpDialogue::hello() const {
  // EHLO is used only when STARTTLS or a log-in needs it; otherwise plain HELO is sent.
  const bool extended = options_.starttls || !options_.user.empty();
  return (extended ? "EHLO " : "HELO ") + options_.local_host + "\r\n";
}

SmtpAction SmtpDialogue::after_hello(const SmtpReply& r) {
  in_session_ = true;
  // The state_ check sends STARTTLS only after the first hello. After the hello that follows TLS,
  // state_ is kHelloAfterTls, so the dialogue moves on to the log-in or the mail.
  if (options_.starttls && state_ == State::kHello) return send(State::kStartTls, "STARTTLS\r\n");
  if (!options_.user.empty()) return log_in(r);
  return begin_mail();
}

SmtpAction SmtpDialogue::log_in(const SmtpReply& ehlo) {
  // The log-in is refused before any AUTH is sent when the options do not mark the connection
  // secure.
  if (!options_.secure) return fail(tr_("#:mail_login_needs_tls"));
  // The EHLO reply names the mechanisms on a line "AUTH PLAIN LOGIN ...".
  std::string offered;
  std::size_t at = 0;
  // Each line of the reply text is uppercased, and when it starts with "AUTH " or "AUTH=", its
  // words after those five characters are collected; several such lines add up. Example: "AUTH
  // PLAIN LOGIN" adds "PLAIN LOGIN ".
  while (at <= ehlo.text.size()) {
    const std::size_t end = std::min(ehlo.text.find('\n', at), ehlo.text.size());
    std::string line = ehlo.text.substr(at, end - at);
    for (auto& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (line.rfind("AUTH ", 0) == 0 || line.rfind("AUTH=", 0) == 0) offered += line.substr(5) + " ";
    at = end + 1;
  }
  // Each log-in gets a fresh SaslLogin, kept in login_ so that the 334 challenges handled in
  // reply() reach the same session.
  login_ = std::make_unique<SaslLogin>(options_.user, options_.password);
  const std::string mechanism = login_->choose(offered);
  if (mechanism.empty()) return fail(tr_("#:mail_login_not_offered"));
  return send(State::kLogin, "AUTH " + mechanism + "\r\n");
}

std::string SmtpDialogue::data_content() const {
  // The content is the header, then the escaped body, then an empty line and the lone-dot end
  // mark.
  return compose_header(smtp_date(options_.now), message_.from,
                        to_header_value(message_.recipients), message_.subject) +
         body_for_data(message_.body) + "\r\n.\r\n";
}

SmtpAction SmtpDialogue::send(State next, std::string bytes) {
  state_ = next;
  return SmtpAction{SmtpAction::Kind::kSend, std::move(bytes)};
}

SmtpAction SmtpDialogue::fail(std::string text) {
  ok_ = false;
  text_ = std::move(text);
  // Before the hello is accepted, or while already quitting, there is no session to end, so the
  // transport simply closes.
  if (in_session_ && state_ != State::kQuit && state_ != State::kQuitAfterFailure) {
    // The session is ended politely; its answer changes nothing.
    return send(State::kQuitAfterFailure, "QUIT\r\n");
  }
  state_ = State::kFinished;
  return SmtpAction{SmtpAction::Kind::kClose, {}};
}

SmtpAction SmtpDialogue::mismatch(const SmtpReply& reply, const SmtpStep& step) {
  // The result text is "code:message"; for example, a 550 reply to MAIL gives "550:" followed by
  // the translated server-step message.
  return fail(std::to_string(reply.code) + ":" + tr_(step.key));
}

SmtpAction SmtpDialogue::connect_failed(ConnectError error) {
  switch (error) {
    case ConnectError::kNoSocket:
      return fail(tr_("#:create_socket_fail_message"));
    case ConnectError::kBadAddress:
      return fail(tr_("#:send_mail_message_box1") + "\n" + tr_("#:send_mail_message_box2") +
                  "\n\n" + tr_("#:send_mail_message_box3") + "\n" +
                  tr_("#:send_mail_message_box4") + "\n" + tr_("#:send_mail_message_box5") + "\n" +
                  tr_("#:send_mail_message_box6"));
    case ConnectError::kNoAnswer:
      // kNoAnswer falls through to the same message as a greeting that never came.
      break;
  }
  return fail(tr_("#:server_not_respond_message"));
}

SmtpAction SmtpDialogue::begin_mail() {
  in_session_ = true;
  // The session is already open when there are no recipients, so fail() still sends QUIT.
  if (message_.recipients.empty()) return fail(kNoRecipientsText);
  return send(State::kMailFrom, "MAIL From: <" + message_.from + ">\r\n");
}

SmtpAction SmtpDialogue::reply(const SmtpReply& r) {
  switch (state_) {
    case State::kGreeting:
      if (r.code != kConnectStep.code) return fail(tr_("#:server_not_respond_message"));
      return send(State::kHello, hello());
    case State::kHello:
      if (r.code != kServerStep.code) return mismatch(r, kServerStep);
      return after_hello(r);
    case State::kStartTls:
      if (r.code != kConnectStep.code) return mismatch(r, kConnectStep);
      return SmtpAction{SmtpAction::Kind::kStartTls, {}};
    case State::kHelloAfterTls:
      if (r.code != kServerStep.code) return mismatch(r, kServerStep);
      return after_hello(r);
    case State::kLogin:
      if (r.code == kLoginStep.code) return begin_mail();
      // A 334 reply is a SASL challenge: its answer is sent and the state stays kLogin until a 235
      // arrives or the server refuses. A challenge the library rejects ends the mail as a log-in
      // mismatch.
      if (r.code == 334) {
        if (const auto answer = login_->answer(r.text))
          return send(State::kLogin, *answer + "\r\n");
      }
      return mismatch(r, kLoginStep);
    case State::kMailFrom:
      if (r.code != kServerStep.code) return mismatch(r, kServerStep);
      recipient_ = 0;
      // begin_mail() refused an empty recipient list, so index 0 exists.
      return send(State::kRecipient, "RCPT TO: <" + message_.recipients[0].address + ">\r\n");
    case State::kRecipient:
      // A refused recipient does not stop the others, nor the data.
      if (r.code != kServerStep.code) text_ = std::to_string(r.code) + ":" + tr_(kServerStep.key);
      if (++recipient_ < message_.recipients.size()) {
        return send(State::kRecipient,
                    "RCPT TO: <" + message_.recipients[recipient_].address + ">\r\n");
      }
      return send(State::kData, "DATA\r\n");
    case State::kData:
      if (r.code != kDataStep.code) return mismatch(r, kDataStep);
      return send(State::kContent, data_content());
    case State::kContent:
      if (r.code != kServerStep.code) return mismatch(r, kServerStep);
      return send(State::kQuit, "QUIT\r\n");
    case State::kQuit:
      state_ = State::kFinished;
      // Success rests on the QUIT reply alone: a 221 gives the success text, and any other code
      // gives the quit-step message.
      ok_ = r.code == kQuitStep.code;
      text_ = ok_ ? tr_("#:Success_information_msg")
                  : std::to_string(r.code) + ":" + tr_(kQuitStep.key);
      return SmtpAction{SmtpAction::Kind::kClose, {}};
    case State::kQuitAfterFailure:
    case State::kFinished:
      state_ = State::kFinished;
      return SmtpAction{SmtpAction::Kind::kClose, {}};
  }
  return SmtpAction{SmtpAction::Kind::kClose, {}};
}

SmtpAction SmtpDialogue::tls_ready() {
  // A TLS completion that arrives in any state other than kStartTls only closes the connection.
  if (state_ != State::kStartTls) return SmtpAction{SmtpAction::Kind::kClose, {}};
  return send(State::kHelloAfterTls, hello());
}

SmtpAction SmtpDialogue::receive_failed() {
  // A failed read while quitting or already finished only closes; the result recorded earlier
  // stands.
  if (state_ == State::kQuitAfterFailure || state_ == State::kFinished) {
    state_ = State::kFinished;
    return SmtpAction{SmtpAction::Kind::kClose, {}};
  }
  if (state_ == State::kGreeting) return fail(tr_("#:server_not_respond_message"));
  // Clearing in_session_ makes fail() close at once instead of sending QUIT.
  in_session_ = false;  // nothing more can be said on this connection
  return fail(kReceiveFailedText);
}

SmtpAction SmtpDialogue::tls_failed(const std::string& why) {
  in_session_ = false;  // the connection is no longer usable
  return fail(tr_("#:mail_tls_failed") + "\n" + why);
}

SmtpAction SmtpDialogue::timed_out() {
  // Waiting for the answer to the QUIT after a failure: that failure is
  // what the operator needs to know.
  if (state_ != State::kQuitAfterFailure) text_ = tr_("#:Time_Out_MSG");
  ok_ = false;
  state_ = State::kFinished;
  return SmtpAction{SmtpAction::Kind::kClose, {}};
}

}  // namespace orvel::mail
