#pragma once

// The SMTP dialogue of one mail, apart from its socket: it is told what
// the connection did and what the server replied, and says what to send
// next. One reply is read per command; a reply other than the one a step
// expects ends the mail with that step's message, except after RCPT TO,
// where the other recipients and the data still go. The transport (a
// socket on a worker thread) carries out its actions and keeps the time.

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "mail/mail_message.h"
#include "mail/sasl_login.h"
#include "mail/smtp_reply.h"

namespace orvel::mail {

// What the transport does next.
struct SmtpAction {
  enum class Kind {
    kSend,      // send `bytes`, then wait for the next reply
    kStartTls,  // begin TLS on the connection, then call tls_ready()
    kClose,     // close the connection: the mail is finished
  };
  Kind kind = Kind::kClose;
  std::string bytes;
};

// How a connection attempt failed.
enum class ConnectError {
  kNoSocket,    // no socket could be made
  kBadAddress,  // the server's name does not resolve or is no address
  kNoAnswer,    // refused, unreachable, or closed before the greeting
};

// The reply codes each step expects, and the message key of the step.
struct SmtpStep {
  int code;
  const char* key;
};
inline constexpr SmtpStep kServerStep{250, "#:response_server_msg"};
inline constexpr SmtpStep kConnectStep{220, "#:response_connect_msg"};
inline constexpr SmtpStep kDataStep{354, "#:response_data_msg"};
inline constexpr SmtpStep kQuitStep{221, "#:responser_deadlock_msg"};
inline constexpr SmtpStep kLoginStep{235, "#:response_auth_msg"};

// The literal texts of two failures.
inline constexpr const char* kReceiveFailedText =
    "Socket Error. Check NETWORK configuration in control pannel.";
inline constexpr const char* kNoRecipientsText = "No Recipients";

class SmtpDialogue {
 public:
  using Translate = std::function<std::string(std::string_view key)>;
  struct Options {
    std::string local_host = "localhost";  // said in HELO / EHLO
    std::time_t now = 0;                   // the Date header
    bool starttls = false;                 // EHLO, then STARTTLS first
    bool secure = false;                   // TLS from the start, or STARTTLS
    // A log-in after EHLO (empty user: none). Only on a secure connection:
    // a password never crosses the network in the clear.
    std::string user;
    std::string password;
  };

  // `message.from` empty: the default sender.
  SmtpDialogue(MailMessage message, Options options, Translate translate);
  ~SmtpDialogue();

  // ---- what the connection did ----
  // Connected: the greeting is awaited (nothing to send yet).
  void connected() {}
  SmtpAction connect_failed(ConnectError error);
  SmtpAction reply(const SmtpReply& reply);
  SmtpAction tls_ready();
  // Nothing could be read (the connection closed or failed, or a reply
  // that is no SMTP).
  SmtpAction receive_failed();
  // The whole transfer took too long.
  SmtpAction timed_out();
  // The secure connection could not be made (`why` in the TLS library's
  // words).
  SmtpAction tls_failed(const std::string& why);

  bool finished() const { return state_ == State::kFinished; }
  bool succeeded() const { return finished() && ok_; }
  // The text of the result box (translated).
  const std::string& result_text() const { return text_; }
  // The bytes of the DATA content: header, body, end mark.
  std::string data_content() const;

 private:
  enum class State {
    kGreeting,
    kHello,
    kStartTls,
    kHelloAfterTls,
    kLogin,
    kMailFrom,
    kRecipient,
    kData,
    kContent,
    kQuit,
    kQuitAfterFailure,
    kFinished,
  };
  SmtpAction send(State next, std::string bytes);
  SmtpAction fail(std::string text);
  SmtpAction mismatch(const SmtpReply& reply, const SmtpStep& step);
  SmtpAction begin_mail();
  SmtpAction after_hello(const SmtpReply& reply);
  SmtpAction log_in(const SmtpReply& ehlo);
  std::string hello() const;

  MailMessage message_;
  Options options_;
  Translate tr_;
  State state_ = State::kGreeting;
  bool in_session_ = false;  // HELO accepted: QUIT is owed
  std::size_t recipient_ = 0;
  std::unique_ptr<SaslLogin> login_;
  bool ok_ = false;
  std::string text_ = "OK";
};

}  // namespace orvel::mail
