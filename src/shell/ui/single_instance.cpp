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

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent) {
  // The key has blanks; socket and file names get a short hash of it and
  // the user id, so that two users of one machine each run a console.
  const QByteArray hash =
      QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
  const QString base = QStringLiteral("orvel-%1-%2").arg(QString::fromLatin1(hash)).arg(getuid());
  server_name_ = base;
  lock_path_ = QDir(runtime_dir()).filePath(base + QStringLiteral(".lock"));
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
}

bool SingleInstance::acquire() {
  lock_ = std::make_unique<QLockFile>(lock_path_);
  // QLockFile removes a lock whose process no longer exists.
  if (!lock_->tryLock(100)) {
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
