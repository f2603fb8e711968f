#pragma once

// The socket of one mail at a time: it carries out what the SMTP dialogue
// asks (connect, send, begin TLS, close), feeds it the server's replies,
// and ends the whole transfer cleanly when the time limit passes: the
// socket is closed, nothing is killed, and the operator is told.

#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <ctime>
#include <memory>
#include <string>

#include "mail/smtp_dialogue.h"
#include "mail/smtp_reply.h"

class QSslSocket;

namespace orvel::mail {

// Where and how the mail server is reached.
struct ServerSettings {
  enum class Security { kNone = 0, kStartTls = 1, kTls = 2 };
  std::string host;
  int port = 25;
  Security security = Security::kNone;
  // A log-in (empty user: none); only over STARTTLS or TLS.
  std::string user;
  std::string password;
};

class SmtpClient final : public QObject {
  Q_OBJECT

 public:
  static constexpr int kTimeLimitMs = 10000;

  explicit SmtpClient(SmtpDialogue::Translate translate, QObject* parent = nullptr);
  ~SmtpClient() override;

  // Starts sending `message`. False, and nothing disturbed, while another
  // mail is on its way, or when a header field holds a line break.
  bool send(const ServerSettings& server, const MailMessage& message, std::time_t now);
  bool busy() const { return dialogue_ != nullptr; }

  // Tests: a shorter limit, and the certificates to trust.
  void set_time_limit(int ms) { limit_ms_ = ms; }
  void set_ssl_configuration(const QSslConfiguration& c) { ssl_ = c; }

 signals:
  // The mail is finished: sent, or the text says what failed.
  void finished(bool ok, const QString& text);

 private:
  void act(const SmtpAction& action);
  void received();
  void socket_failed();
  void time_up();
  void finish();

  SmtpDialogue::Translate tr_;
  std::unique_ptr<SmtpDialogue> dialogue_;
  SmtpReplyReader reader_;
  QPointer<QSslSocket> socket_;
  QTimer limit_;
  int limit_ms_ = kTimeLimitMs;
  QSslConfiguration ssl_ = QSslConfiguration::defaultConfiguration();
  bool greeted_ = false;
  bool closing_ = false;
};

}  // namespace orvel::mail
