/*
 * Drives one SMTP transfer over a QSslSocket. send() builds the dialogue and the socket; socket
 * signals and the reply reader then feed events into the dialogue, and act() carries out each
 * action it returns until a close action reaches finish(). greeted_ marks that a first reply came,
 * and closing_ silences socket signals during teardown. A single-shot timer started in send()
 * becomes the dialogue's time-out. finish() emits finished, after which busy() is false and send()
 * may start the next mail.
 */
#include "mail/ui/smtp_client.h"

#include <QHostInfo>
#include <QSslSocket>

namespace orvel::mail {

SmtpClient::SmtpClient(SmtpDialogue::Translate translate, QObject* parent)
    : QObject(parent), tr_(std::move(translate)) {
  limit_.setSingleShot(true);
  connect(&limit_, &QTimer::timeout, this, &SmtpClient::time_up);
}

SmtpClient::~SmtpClient() {
  // A transfer still running when the client goes is cut off at once.
  if (socket_) socket_->abort();
}

bool SmtpClient::send(const ServerSettings& server, const MailMessage& message, std::time_t now) {
  // A line break in a header field would write lines of its own: such a
  // mail never reaches the server (the dialog refuses it first).
  if (busy() || field_with_line_break(message)) return false;
  SmtpDialogue::Options options;
  options.local_host = QHostInfo::localHostName().toStdString();
  // The dialogue never gets an empty local name.
  if (options.local_host.empty()) options.local_host = "localhost";
  options.now = now;
  options.starttls = server.security == ServerSettings::Security::kStartTls;
  options.secure = server.security != ServerSettings::Security::kNone;
  options.user = server.user;
  options.password = server.password;
  dialogue_ = std::make_unique<SmtpDialogue>(message, options, tr_);
  // A fresh reader, so a stream that turned malformed in an earlier mail does not block this one.
  reader_ = SmtpReplyReader();
  greeted_ = false;
  closing_ = false;

  auto* socket = new QSslSocket(this);
  socket_ = socket;
  socket->setSslConfiguration(ssl_);
  // The server's certificate is checked against the configured host name.
  socket->setPeerVerifyName(QString::fromStdString(server.host));
  connect(socket, &QSslSocket::readyRead, this, &SmtpClient::received);
  connect(socket, &QAbstractSocket::errorOccurred, this, &SmtpClient::socket_failed);
  connect(socket, &QAbstractSocket::disconnected, this, [this] {
    // A disconnect before finish() counts as a failed receive.
    if (!closing_ && dialogue_) act(dialogue_->receive_failed());
  });
  connect(socket, &QSslSocket::encrypted, this, [this] {
    // A STARTTLS in progress goes on with EHLO; a TLS connection waits for
    // the greeting like a plain one.
    if (dialogue_ && greeted_) act(dialogue_->tls_ready());
  });
  connect(socket, &QAbstractSocket::connected, this, [this] {
    if (dialogue_) dialogue_->connected();
  });
  // One limit covers the whole transfer, from before the connection starts.
  limit_.start(limit_ms_);
  const QString host = QString::fromStdString(server.host);
  // read() keeps the port within 1..65535, so the cast loses nothing.
  const auto port = static_cast<quint16>(server.port);
  if (server.security == ServerSettings::Security::kTls) {
    socket->connectToHostEncrypted(host, port);
  } else {
    socket->connectToHost(host, port);
  }
  return true;
}

void SmtpClient::received() {
  if (!socket_ || !dialogue_) return;
  const QByteArray bytes = socket_->readAll();
  // A malformed reply stream ends the dialogue like a lost connection.
  if (!reader_.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
    act(dialogue_->receive_failed());
    return;
  }
  // dialogue_ is tested again after each reply, since act() may finish the mail and reset it.
  // Replies that remain are then dropped.
  while (dialogue_) {
    const auto reply = reader_.next();
    if (!reply) break;
    greeted_ = true;
    act(dialogue_->reply(*reply));
  }
}

void SmtpClient::act(const SmtpAction& action) {
  if (!dialogue_ || !socket_) return;
  switch (action.kind) {
    case SmtpAction::Kind::kSend:
      socket_->write(action.bytes.data(), static_cast<qint64>(action.bytes.size()));
      return;
    case SmtpAction::Kind::kStartTls:
      socket_->startClientEncryption();
      return;
    case SmtpAction::Kind::kClose:
      finish();
      return;
  }
}

void SmtpClient::socket_failed() {
  if (!socket_ || !dialogue_ || closing_) return;
  const auto error = socket_->error();
  if (error == QAbstractSocket::SslHandshakeFailedError ||
      error == QAbstractSocket::SslInternalError ||
      error == QAbstractSocket::SslInvalidUserDataError) {
    act(dialogue_->tls_failed(socket_->errorString().toStdString()));
    return;
  }
  // Before any reply, on a socket that is not connected, the error picks the reason: host not
  // found gives a bad address, a resource error gives no socket, and anything else, such as a
  // refused connection, gives no answer.
  if (!greeted_ && socket_->state() != QAbstractSocket::ConnectedState) {
    const ConnectError why = error == QAbstractSocket::HostNotFoundError ? ConnectError::kBadAddress
                             : error == QAbstractSocket::SocketResourceError
                                 ? ConnectError::kNoSocket
                                 : ConnectError::kNoAnswer;
    act(dialogue_->connect_failed(why));
    return;
  }
  act(dialogue_->receive_failed());
}

void SmtpClient::time_up() {
  if (dialogue_) act(dialogue_->timed_out());
}

void SmtpClient::finish() {
  if (!dialogue_) return;
  closing_ = true;
  limit_.stop();
  // The result is read before the dialogue is reset.
  const bool ok = dialogue_->succeeded();
  const QString text = QString::fromStdString(dialogue_->result_text());
  dialogue_.reset();
  if (socket_) {
    // What was written still goes out; then the socket is gone.
    QSslSocket* socket = socket_;
    // Once socket_ is cleared, received() and act() return at once, even for signals already
    // queued.
    socket_.clear();
    socket->disconnect(this);
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState) socket->abort();
    // Deleted later rather than at once, since finish() can run inside one of this socket's own
    // signal handlers.
    socket->deleteLater();
  }
  // Emitted last, with busy() already false, so a receiver may start the next mail.
  emit finished(ok, text);
}

}  // namespace orvel::mail
