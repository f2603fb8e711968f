#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace orvel::shell {

// One console per user: the first program to start holds a lock file and
// listens on a local socket; a later start finds the lock taken, asks the
// first one to come to the front, and ends. A lock left by a program that
// crashed is taken over.
class SingleInstance final : public QObject {
  Q_OBJECT

 public:
  // The name of the main window class, as the console's instances know it.
  static constexpr const char* kDefaultKey = "Orvel for ZEX Class";

  explicit SingleInstance(const QString& key = QString::fromLatin1(kDefaultKey),
                          QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this is the only instance (it then listens for later ones);
  // false when another runs, which has then been asked to come to the front.
  bool acquire();

  // The socket name and lock file path derived from the key and the user.
  QString server_name() const { return server_name_; }
  QString lock_path() const { return lock_path_; }

 signals:
  // A later start asked this instance to come to the front.
  void raiseRequested();

 private:
  bool tell_first_instance();

  QString server_name_;
  QString lock_path_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
};

}  // namespace orvel::shell
