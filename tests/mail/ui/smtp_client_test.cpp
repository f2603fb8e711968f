// The mail's socket against a scripted server on loopback (the endings a
// real server rarely shows on demand) and against a real SMTP server
// (aiosmtpd), which must receive the mail as composed.

#include "mail/ui/smtp_client.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "mail/ui/scripted_server.h"

namespace orvel::mail {
namespace {

// Given to each client as its translator, so every text the client reports comes back as the bare
// key and the tests compare keys rather than translated wording.
std::string key_only(std::string_view key) { return std::string(key); }

// The mail used by every test has two recipients, one with a display name, given as a
// semicolon-separated list. Its body holds a line that is a single dot, which must reach the
// server doubled.
MailMessage two_recipients() {
  MailMessage m;
  m.recipients = parse_recipients("Anna Berg <anna@example.com>;bob@example.com");
  m.from = "desk@example.com";
  m.subject = "Call back";
  m.body = "Please call\r\n.\r\nthe office";
  return m;
}

// Holds the two arguments of the finished signal: whether the mail went out, and the text telling
// how it ended.
struct Result {
  bool ok = false;
  QString text;
};

// The spy waits 5000 ms longer than the client's own limit, so a timeout is reported by the client
// itself. "no end" appears only when finished never comes.
Result send_to(quint16 port, const MailMessage& m, int limit_ms = 5000) {
  SmtpClient client(key_only);
  client.set_time_limit(limit_ms);
  QSignalSpy done(&client, &SmtpClient::finished);
  if (!client.send(ServerSettings{"127.0.0.1", port}, m, 0)) return {false, "not started"};
  if (!done.wait(limit_ms + 5000)) return {false, "no end"};
  return {done.at(0).at(0).toBool(), done.at(0).at(1).toString()};
}

}  // namespace

class SmtpClientTest : public QObject {
  Q_OBJECT

 private slots:
  // There are six commands in order: HELO, MAIL, one RCPT per recipient, DATA and QUIT, so indexes
  // 2 and 3 are the RCPT lines. After QUIT the client closes its socket.
  void theMailGoesCommandByCommand() {
    ScriptedServer server;
    const Result r = send_to(server.port(), two_recipients());
    QVERIFY2(r.ok, qPrintable(r.text));
    QCOMPARE(r.text, QStringLiteral("#:Success_information_msg"));
    QCOMPARE(server.commands.size(), 6);
    QVERIFY(server.commands[0].startsWith("HELO "));
    QCOMPARE(server.commands[1], QByteArray("MAIL From: <desk@example.com>"));
    QCOMPARE(server.commands[4], QByteArray("DATA"));
    QVERIFY(server.data.contains("\r\nPlease call\r\n..\r\nthe office\r\n\r\n.\r\n"));
    QTRY_VERIFY(server.client_gone);
  }

  // The refuse column is a prefix: the first command line starting with it gets the answer column
  // instead of the default reply, and an empty prefix changes nothing. A refused second recipient
  // still ends in success with DATA sent. A QUIT answered with 250 fails, with that code placed
  // before the key.
  void everyEndingIsTold_data() {
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<QByteArray>("refuse");  // a command and its answer, "RCPT TO: <bob"
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("dataSent");
    QTest::newRow("greeting 554") << QByteArray("554 go away\r\n") << QByteArray() << QByteArray()
                                  << false << "#:server_not_respond_message" << false;
    QTest::newRow("one recipient refused")
        << QByteArray("220 x\r\n") << QByteArray("RCPT TO: <bob")
        << QByteArray("550 no such user\r\n") << true << "#:Success_information_msg" << true;
    QTest::newRow("QUIT not 221") << QByteArray("220 x\r\n") << QByteArray("QUIT")
                                  << QByteArray("250 whatever\r\n") << false
                                  << "250:#:responser_deadlock_msg" << true;
    QTest::newRow("multi-line greeting")
        << QByteArray("220-one\r\n220 two\r\n") << QByteArray() << QByteArray() << true
        << "#:Success_information_msg" << true;
  }
  void everyEndingIsTold() {
    QFETCH(QByteArray, greeting);
    QFETCH(QByteArray, refuse);
    QFETCH(QByteArray, answer);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(bool, dataSent);
    ScriptedServer server;
    server.greeting = greeting;
    // The default is copied before it is replaced, so the new function calls the old one and not
    // itself.
    const auto normal = server.answer;
    server.answer = [&](const QByteArray& line) {
      if (!refuse.isEmpty() && line.startsWith(refuse)) return answer;
      return normal(line);
    };
    const Result r = send_to(server.port(), two_recipients());
    QCOMPARE(r.text, text);
    QCOMPARE(r.ok, ok);
    QCOMPARE(server.commands.contains("DATA"), dataSent);
  }

  // With no greeting, the client waits until its 300 ms limit runs out. Ending within 3000 ms
  // shows that this limit ended the wait, not the spy's 5300 ms.
  void aSilentServerIsLeftCleanlyAtTheTimeLimit() {
    ScriptedServer server;
    server.greeting.clear();
    QElapsedTimer t;
    t.start();
    const Result r = send_to(server.port(), two_recipients(), 300);
    QCOMPARE(r.text, QStringLiteral("#:Time_Out_MSG"));
    QVERIFY(t.elapsed() < 3000);
    QTRY_VERIFY(server.client_gone);  // the socket was closed, not left behind
  }

  void aRefusedConnectionIsTold() {
    quint16 port = 0;
    {
      // Listening and then closing again leaves a local port on which nothing listens, so the
      // connection is refused.
      QTcpServer probe;
      QVERIFY(probe.listen(QHostAddress::LocalHost));
      port = probe.serverPort();
    }
    QCOMPARE(send_to(port, two_recipients()).text, QStringLiteral("#:server_not_respond_message"));
  }

  // While the first mail runs, a second send returns false and never reaches the server, so DATA
  // is seen once. After finished, the same client takes another mail.
  void aSecondMailWaitsItsTurnWithoutDisturbingTheFirst() {
    ScriptedServer server;
    SmtpClient client(key_only);
    QSignalSpy done(&client, &SmtpClient::finished);
    QVERIFY(client.send(ServerSettings{"127.0.0.1", server.port()}, two_recipients(), 0));
    QVERIFY(!client.send(ServerSettings{"127.0.0.1", server.port()}, two_recipients(), 0));
    QVERIFY(done.wait(5000));
    QVERIFY(done.at(0).at(0).toBool());
    QCOMPARE(server.commands.count("DATA"), 1);
    QVERIFY(client.send(ServerSettings{"127.0.0.1", server.port()}, two_recipients(), 0));
    QVERIFY(done.wait(5000));
  }

  // A CR LF in the subject would start a new header line, so send returns false before connecting.
  // The 100 ms wait gives any connection time to show up as commands.
  void aLineBreakInAHeaderFieldNeverReachesTheServer() {
    ScriptedServer server;
    MailMessage m = two_recipients();
    m.subject = "Hello\r\nBcc: someone@example.com";
    SmtpClient client(key_only);
    QVERIFY(!client.send(ServerSettings{"127.0.0.1", server.port()}, m, 0));
    QTest::qWait(100);
    QVERIFY(server.commands.isEmpty());
  }

  void aRealServerReceivesTheMailAsComposed_data() {
    QTest::addColumn<int>("security");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("password");  // empty: no log-in
    constexpr int kNone = static_cast<int>(ServerSettings::Security::kNone);
    constexpr int kStartTls = static_cast<int>(ServerSettings::Security::kStartTls);
    constexpr int kTls = static_cast<int>(ServerSettings::Security::kTls);
    QTest::newRow("plain") << kNone << true << QString();
    QTest::newRow("STARTTLS") << kStartTls << true << QString();
    QTest::newRow("TLS") << kTls << true << QString();
    QTest::newRow("STARTTLS and log-in") << kStartTls << true << QStringLiteral("s3cret pass");
    QTest::newRow("TLS and log-in") << kTls << true << QStringLiteral("s3cret pass");
    // The sink is always given the correct credentials, so this row must fail the log-in.
    QTest::newRow("wrong password") << kStartTls << true << QStringLiteral("wrong");
    QTest::newRow("STARTTLS, certificate not trusted") << kStartTls << false << QString();
    QTest::newRow("TLS, certificate not trusted") << kTls << false << QString();
  }
  void aRealServerReceivesTheMailAsComposed() {
    QFETCH(int, security);
    QFETCH(bool, trusted);
    QFETCH(QString, password);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("mails"));
    QStringList args{QStringLiteral(ORVEL_SOURCE_DIR "/tests/mail/ui/smtp_sink.py"), out};
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // The code takes 0 as no security and 1 as STARTTLS. Any other value means TLS from the start.
    if (security != 0) {
      // A certificate of our own for 127.0.0.1, trusted by this client only.
      const QString cert = dir.filePath(QStringLiteral("cert.pem"));
      const QString key = dir.filePath(QStringLiteral("key.pem"));
      QCOMPARE(QProcess::execute(QStringLiteral("openssl"),
                                 {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                                  "-subj", "/CN=127.0.0.1", "-addext",
                                  "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert}),
               0);
      // Only trusted rows add the certificate as a CA. Otherwise the default CAs cannot verify it
      // and the handshake must fail.
      if (trusted) ssl.setCaCertificates(QSslCertificate::fromPath(cert));
      args << (security == 1 ? QStringLiteral("--starttls") : QStringLiteral("--tls")) << cert
           << key;
    }
    if (!password.isEmpty())
      args << QStringLiteral("--login") << "desk"
           << "s3cret pass";
    QProcess sink;
    sink.start(QStringLiteral("/usr/bin/python3"), args);
    QVERIFY(sink.waitForStarted());
    // Waits up to 10 s for the sink's first line or for its exit. If it exited, the line is empty
    // and the check prints its error output.
    QTRY_VERIFY_WITH_TIMEOUT(sink.canReadLine() || sink.state() != QProcess::Running, 10000);
    const QByteArray line = sink.readLine().trimmed();
    QVERIFY2(line.startsWith("listening "), sink.readAllStandardError().constData());
    const auto port = static_cast<quint16>(line.mid(10).toUShort());

    MailMessage m = two_recipients();
    // With no sender set, the client uses its default, which the checks below expect both in the
    // envelope and in the From header.
    m.from.clear();  // the default sender
    SmtpClient client(key_only);
    client.set_ssl_configuration(ssl);
    QSignalSpy done(&client, &SmtpClient::finished);
    ServerSettings server{"127.0.0.1", port, static_cast<ServerSettings::Security>(security)};
    if (!password.isEmpty()) {
      server.user = "desk";
      server.password = password.toStdString();
    }
    QVERIFY(client.send(server, m, 0));
    QVERIFY(done.wait(10000));
    const Result r{done.at(0).at(0).toBool(), done.at(0).at(1).toString()};
    // The reply code 535 comes before the key. Waiting for the sink to end and finding no mail
    // file shows that nothing was delivered.
    if (password == QStringLiteral("wrong")) {
      QCOMPARE(r.text, QStringLiteral("535:#:response_auth_msg"));
      sink.closeWriteChannel();
      QVERIFY(sink.waitForFinished(10000));
      QVERIFY(!QFile::exists(out));
      return;
    }
    if (!trusted) {
      // Nothing goes to a server whose certificate cannot be checked.
      QVERIFY(!r.ok);
      QVERIFY2(r.text.startsWith(QStringLiteral("#:mail_tls_failed\n")), qPrintable(r.text));
      sink.closeWriteChannel();
      QVERIFY(sink.waitForFinished(10000));
      QVERIFY(!QFile::exists(out));
      return;
    }
    QVERIFY2(r.ok, qPrintable(r.text));
    sink.closeWriteChannel();
    QVERIFY(sink.waitForFinished(10000));

    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray got = f.readAll();
    // The sink's file lists the envelope first, one RCPT per recipient without display names, then
    // the message. The To header joins both recipients with a comma, and the body's lone dot is
    // single again.
    QVERIFY2(got.startsWith("MAIL FROM: DERoriri\nRCPT TO: anna@example.com\n"
                            "RCPT TO: bob@example.com\nCONTENT:\n"),
             got.constData());
    QVERIFY2(got.contains("From: DERoriri\r\nTo: Anna Berg <anna@example.com>,<bob@example.com>\r\n"
                          "Subject: Call back\r\nX-Mailer: <Orvel for ZEX>\r\n\r\n"
                          "Please call\r\n.\r\nthe office\r\n"),
             got.constData());
  }
};

}  // namespace orvel::mail

// Runs the slots under an application object, whose event loop the sockets, spies and QTRY checks
// need.
QTEST_MAIN(orvel::mail::SmtpClientTest)
#include "smtp_client_test.moc"
