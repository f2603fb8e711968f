/*
 * start() checks that cupsd and lpadmin exist, writes both configuration files into a temporary
 * folder, runs cupsd in the foreground and waits for its socket to appear before exporting
 * CUPS_SERVER. It then opens a TCP listener on localhost and, through lpadmin, adds the queue
 * whose device is that listener's port and makes it the default. Any failed step makes start()
 * return false. Bytes from every connection to the listener collect in received_, which received()
 * waits on; the destructor kills the scheduler and unsets CUPS_SERVER.
 */
#pragma once

// A CUPS scheduler of a test's own: cupsd started from a configuration in a
// temporary folder and reached over its socket (CUPS_SERVER is set for the
// test and its children), with one raw queue "rawq", the default, whose
// "printer" is a socket of the test: the bytes that reach it are what a
// printer would get. Header only (Qt Network).

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace orvel::testing {

class PrivateCups {
 public:
  bool start() {
    // Missing programs make start() return false before anything is created, so the caller can
    // tell that no scheduler is available.
    if (QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")})
            .isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {QStringLiteral("/usr/sbin")})
            .isEmpty()) {
      return false;
    }
    const QString d = dir_.path();
    for (const char* sub : {"spool", "cache", "log", "state", "tmp", "run"}) {
      QDir(d).mkpath(QString::fromLatin1(sub));
    }
    // The scheduler refuses to run as root: its files belong to "lp" then.
    const bool root = ::geteuid() == 0;
    // As a normal user the configuration names $USER; as root it names lp.
    const QString user = root ? QStringLiteral("lp") : qEnvironmentVariable("USER");
    // Each sub-folder is opened to everyone, so the scheduler's user can write there whichever
    // user created them.
    for (const char* sub : {"spool", "cache", "log", "state", "tmp", "run"}) {
      const QString path = d + QLatin1Char('/') + QString::fromLatin1(sub);
      QFile::setPermissions(
          path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    }
    // The folder itself can be read and searched by all but written only by its owner.
    QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                 QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                 QFileDevice::ExeGroup);
    // Listen with a path makes cupsd listen on a local socket there, and CUPS_SERVER is later set
    // to the same path.
    socket_ = d + QStringLiteral("/run/cups.sock");
    // Every location, /admin included, allows all clients.
    write(QStringLiteral("cupsd.conf"),
          QStringLiteral("Listen %1\nLogLevel warn\nWebInterface No\n"
                         "<Location />\n Order allow,deny\n Allow all\n</Location>\n"
                         "<Location /admin>\n Order allow,deny\n Allow all\n</Location>\n"
                         "<Policy default>\n <Limit All>\n  Order deny,allow\n </Limit>\n"
                         "</Policy>\n")
              .arg(socket_));
    write(QStringLiteral("cups-files.conf"),
          QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                         "StateDir %1/state\nTempDir %1/tmp\nErrorLog %1/log/error_log\n"
                         "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                         "User %2\nGroup %2\nSystemGroup root\n")
              .arg(d, user));
    // -f keeps cupsd in the foreground as the QProcess's own child, so kill() in the destructor
    // reaches it; -c and -s name the two files written above.
    cupsd_.start(QStringLiteral("/usr/sbin/cupsd"),
                 {QStringLiteral("-f"), QStringLiteral("-c"), d + QStringLiteral("/cupsd.conf"),
                  QStringLiteral("-s"), d + QStringLiteral("/cups-files.conf")});
    if (!cupsd_.waitForStarted(5000)) return false;
    // Up to 100 waits of 50 ms, five seconds in all, for the socket file to appear.
    for (int i = 0; i < 100 && !QFile::exists(socket_); ++i) QTest::qWait(50);
    if (!QFile::exists(socket_)) return false;
    qputenv("CUPS_SERVER", socket_.toLocal8Bit());
    // Any free port on localhost; serverPort() then goes into the queue's device URI.
    if (!printer_.listen(QHostAddress::LocalHost)) return false;
    QObject::connect(&printer_, &QTcpServer::newConnection, [this] {
      // Every pending connection is taken, and each socket appends what it reads to received_, so
      // bytes from several jobs gather in one buffer.
      while (QTcpSocket* s = printer_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, [this, s] { received_ += s->readAll(); });
      }
    });
    // -E enables the queue and lets it accept jobs, and -m raw gives it the raw model; the second
    // call makes rawq the default.
    return admin({QStringLiteral("-p"), QStringLiteral("rawq"), QStringLiteral("-E"),
                  QStringLiteral("-v"),
                  QStringLiteral("socket://127.0.0.1:%1").arg(printer_.serverPort()),
                  QStringLiteral("-m"), QStringLiteral("raw")}) &&
           admin({QStringLiteral("-d"), QStringLiteral("rawq")});
  }
  ~PrivateCups() {
    cupsd_.kill();
    // Waits up to five seconds for the killed scheduler to end.
    cupsd_.waitForFinished(5000);
    qunsetenv("CUPS_SERVER");
  }
  bool command(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // False on a 10-second time-out or a nonzero exit code; a program that fails to start also
    // gives false, since waitForFinished then returns false.
    return p.waitForFinished(10000) && p.exitCode() == 0;
  }
  bool admin(const QStringList& args) { return command(QStringLiteral("/usr/sbin/lpadmin"), args); }
  // Waits until `size` bytes reached the printer.
  QByteArray received(int size) {
    // Up to 200 waits of 50 ms, ten seconds in all; whatever arrived is returned even when it is
    // short of `size`, so callers compare the result themselves.
    for (int i = 0; i < 200 && received_.size() < size; ++i) QTest::qWait(50);
    return received_;
  }

 private:
  void write(const QString& name, const QString& text) {
    QFile f(dir_.filePath(name));
    if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
  }
  QTemporaryDir dir_{QStringLiteral("/tmp/orvel_cups_XXXXXX")};
  QString socket_;
  QProcess cupsd_;
  QTcpServer printer_;
  QByteArray received_;
};

}  // namespace orvel::testing
