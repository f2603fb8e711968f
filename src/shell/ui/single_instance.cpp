#include "shell/ui/single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace orvel::shell {
namespace {

constexpr char kRaiseMessage[] = "raise\n";

QString runtime_dir() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  return dir;
}

}  // namespace

QString SingleInstance::session_scope() {
  const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
  if (!wayland.isEmpty()) return wayland;
  QString x11 = qEnvironmentVariable("DISPLAY");
  if (!x11.isEmpty()) {
    // host:display.screen: the screens of one display are one session.
    const qsizetype colon = x11.lastIndexOf(QLatin1Char(':'));
    const qsizetype dot = x11.indexOf(QLatin1Char('.'), colon < 0 ? 0 : colon);
    if (colon >= 0 && dot > colon) x11.truncate(dot);
    return x11;
  }
  return qEnvironmentVariable("QT_QPA_PLATFORM");
}

SingleInstance::SingleInstance(const QString& key, QObject* parent)
    : SingleInstance(key, session_scope(), parent) {}

SingleInstance::SingleInstance(const QString& key, const QString& scope, QObject* parent)
    : QObject(parent), scope_(scope) {
  // The key has blanks; socket and file names get a short hash of it and
  // the scope, and the user id, so that two users of one machine, or one
  // user on two displays, each run a console. Both live in the runtime
  // folder: a socket name without a folder would be shared by every runtime
  // folder of the user.
  const QByteArray hash =
      QCryptographicHash::hash((key + QLatin1Char('\n') + scope).toUtf8(), QCryptographicHash::Sha1)
          .toHex()
          .left(12);
  const QString base = QStringLiteral("orvel-%1-%2").arg(QString::fromLatin1(hash)).arg(getuid());
  const QDir dir(runtime_dir());
  server_name_ = dir.filePath(base + QStringLiteral(".socket"));
  lock_path_ = dir.filePath(base + QStringLiteral(".lock"));
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
}

bool SingleInstance::acquire() {
  lock_ = std::make_unique<QLockFile>(lock_path_);
  // QLockFile removes a lock whose process no longer exists.
  if (!lock_->tryLock(100)) {
    QString host, app;
    if (!lock_->getLockInfo(&owner_pid_, &host, &app)) owner_pid_ = 0;
    lock_.reset();
    tell_first_instance();
    return false;
  }
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(server_name_);         // a socket file left by a crash
  if (!server_->listen(server_name_)) return true;  // still the only one
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      auto read = [this, socket] {
        if (!socket->canReadLine()) return;
        if (socket->readLine().startsWith("raise")) emit raiseRequested();
        socket->disconnectFromServer();
      };
      connect(socket, &QLocalSocket::readyRead, this, read);
      read();  // the message may have come with the connection
    }
  });
  return true;
}

bool SingleInstance::tell_first_instance() {
  // The first instance may still be starting: try for about two seconds.
  for (int attempt = 0; attempt < 20; ++attempt) {
    QLocalSocket socket;
    socket.connectToServer(server_name_);
    if (socket.waitForConnected(100)) {
      socket.write(kRaiseMessage);
      socket.waitForBytesWritten(1000);
      socket.disconnectFromServer();
      return true;
    }
    ::usleep(100 * 1000);
  }
  return false;
}

}  // namespace orvel::shell
