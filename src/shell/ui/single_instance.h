#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace orvel::shell {

// One console per user and desktop session: the first program to start on a
// display holds a lock file and listens on a local socket, both in the
// user's runtime folder and named after the display; a later start on the
// same display finds the lock taken, asks the first one to come to the
// front, and ends. A start on another display (another login, a remote
// session) is a console of its own. A lock left by a program that crashed
// is taken over.
class SingleInstance final : public QObject {
  Q_OBJECT

 public:
  // The name of the main window class, as the console's instances know it.
  static constexpr const char* kDefaultKey = "Orvel for ZEX Class";

  // The scope is the desktop session of this process (session_scope()).
  explicit SingleInstance(const QString& key = QString::fromLatin1(kDefaultKey),
                          QObject* parent = nullptr);
  SingleInstance(const QString& key, const QString& scope, QObject* parent = nullptr);
  ~SingleInstance() override;

  // The display this process shows its windows on: $WAYLAND_DISPLAY, else
  // $DISPLAY without its screen number (":0.0" and ":0" are one display),
  // else the Qt platform named in $QT_QPA_PLATFORM; empty when none is set.
  static QString session_scope();

  // True when this is the only instance in its scope (it then listens for
  // later ones); false when another runs, which has then been asked to come
  // to the front.
  bool acquire();

  // After a failed acquire(): the process id in the lock (0 when it could
  // not be read).
  qint64 owner_pid() const { return owner_pid_; }
  // The display (or platform) this instance is one of; may be empty.
  QString scope() const { return scope_; }

  // The socket path and lock file path derived from the key, the user and
  // the scope.
  QString server_name() const { return server_name_; }
  QString lock_path() const { return lock_path_; }

 signals:
  // A later start asked this instance to come to the front.
  void raiseRequested();

 private:
  bool tell_first_instance();

  QString scope_;
  QString server_name_;
  QString lock_path_;
  qint64 owner_pid_ = 0;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
};

}  // namespace orvel::shell
