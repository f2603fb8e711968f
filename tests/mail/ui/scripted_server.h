#pragma once

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <functional>

namespace orvel::mail {

// A mail server that says what the test tells it: a greeting, then for
// each command line the answer of `answer` (empty: silence); the data
// after DATA is collected up to its end mark and answered as "<DATA END>".
class ScriptedServer : public QObject {
 public:
  QByteArray greeting = "220 scripted\r\n";
  std::function<QByteArray(const QByteArray& line)> answer = [](const QByteArray& line) {
    if (line.startsWith("DATA")) return QByteArray("354 go\r\n");
    if (line.startsWith("QUIT")) return QByteArray("221 bye\r\n");
    return QByteArray("250 ok\r\n");
  };
  QList<QByteArray> commands;
  QByteArray data;
  bool client_gone = false;

  ScriptedServer() {
    QVERIFY(server_.listen(QHostAddress::LocalHost));
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      client_ = server_.nextPendingConnection();
      connect(client_, &QTcpSocket::readyRead, this, [this] { read(); });
      connect(client_, &QTcpSocket::disconnected, this, [this] { client_gone = true; });
      if (!greeting.isEmpty()) client_->write(greeting);
    });
  }
  quint16 port() const { return server_.serverPort(); }

 private:
  void read() {
    buffer_ += client_->readAll();
    for (;;) {
      if (in_data_) {
        const int end = buffer_.indexOf("\r\n.\r\n");
        if (end < 0) return;
        data = buffer_.left(end + 5);
        buffer_.remove(0, end + 5);
        in_data_ = false;
        reply(answer("<DATA END>"));
        continue;
      }
      const int eol = buffer_.indexOf("\r\n");
      if (eol < 0) return;
      const QByteArray line = buffer_.left(eol);
      buffer_.remove(0, eol + 2);
      commands.append(line);
      const QByteArray a = answer(line);
      if (line == "DATA" && a.startsWith("354")) in_data_ = true;
      reply(a);
    }
  }
  void reply(const QByteArray& a) {
    if (!a.isEmpty()) client_->write(a);
  }

  QTcpServer server_;
  QTcpSocket* client_ = nullptr;
  QByteArray buffer_;
  bool in_data_ = false;
};

}  // namespace orvel::mail
