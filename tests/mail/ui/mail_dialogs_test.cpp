// The mail dialogs and their controller on a main window: the mail server's
// settings stored before their checks, the password kept in the secret
// store or, without one, for the run only; the station's address as To;
// what a mail may not hold; and a mail sent through to the result box.

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <map>

#include "mail/ui/mail_controller.h"
#include "mail/ui/scripted_server.h"
#include "status/station_database.h"
#include "status/ui/window_rig.h"

namespace orvel::mail {
namespace {

// When unreachable, read finds nothing and write fails, which makes the dialog keep the password
// for the run instead.
struct FakePasswords final : PasswordStore {
  bool reachable = true;
  std::map<std::string, std::string> kept;
  std::optional<std::string> read(const std::string& account) override {
    if (!reachable || !kept.count(account)) return std::nullopt;
    return kept[account];
  }
  bool write(const std::string& account, const std::string& password) override {
    if (!reachable) return false;
    kept[account] = password;
    return true;
  }
};

struct Rig : status::testing::WindowRig {
  FakePasswords passwords;
  std::optional<std::string> run_password;
  // The checks on run_password after accept rely on these services reaching this rig's own member.
  MailServices services() {
    return MailServices{store, notifier, language, passwords, run_password};
  }
  // Past the last box it gives "(no box)", so a missing box fails the comparison readably instead
  // of indexing out of range.
  std::string box_text(std::size_t i) const {
    return i < notifier.boxes.size() ? notifier.boxes[i].text : std::string("(no box)");
  }
};

}  // namespace

class MailDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void theServerIsStoredFirstThenChecked() {
    Rig r;
    CServerInputDialog d(r.services());
    d.server_edit()->setText(QStringLiteral("mail.example.com"));
    d.sender_edit()->setText(QStringLiteral("desk.example.com"));  // no "@"
    // The sender lacks "@", so accept is refused. Both values are still in the store below,
    // because they are stored before the checks.
    d.accept();
    QCOMPARE(d.result(), 0);
    QCOMPARE(r.store.read_string(kMailSection, kServerKey).value_or(""),
             std::string("mail.example.com"));
    QCOMPARE(r.store.read_string(kMailSection, kSenderKey).value_or(""),
             std::string("desk.example.com"));
    QCOMPARE(r.box_text(0), texts::TextTable(r.language).tr("#:Ask_Valid_information_needs_msg"));
    QVERIFY(r.box_text(0).find("#:") != 0);

    d.sender_edit()->setText(QStringLiteral("desk@example.com"));
    d.server_edit()->clear();
    d.accept();
    QCOMPARE(d.result(), 0);
    // The empty server adds a second box.
    QCOMPARE(r.notifier.boxes.size(), std::size_t{2});

    d.server_edit()->setText(QStringLiteral("mail.example.com"));
    d.port_edit()->setValue(587);
    d.security_edit()->setCurrentIndex(1);
    d.user_edit()->setText(QStringLiteral("desk"));
    d.password_edit()->setText(QStringLiteral("s3cret"));
    d.accept();
    QCOMPARE(d.result(), static_cast<int>(QDialog::Accepted));
    // The password is kept under user@server:port.
    QCOMPARE(r.passwords.kept["desk@mail.example.com:587"], std::string("s3cret"));
    const MailSettings m = MailSettings::read(r.store);
    QCOMPARE(m.server.port, 587);
    // Index 1 of the security list is STARTTLS.
    QVERIFY(m.server.security == ServerSettings::Security::kStartTls);
    // The password is nowhere in the settings.
    QVERIFY(!r.store.read_string(kMailSection, "Password").has_value());
  }

  void withoutASecretStoreThePasswordServesThisRunOnly() {
    Rig r;
    r.passwords.reachable = false;
    CServerInputDialog d(r.services());
    d.server_edit()->setText(QStringLiteral("mail.example.com"));
    d.sender_edit()->setText(QStringLiteral("desk@example.com"));
    d.user_edit()->setText(QStringLiteral("desk"));
    d.password_edit()->setText(QStringLiteral("s3cret"));
    d.accept();
    QCOMPARE(d.result(), static_cast<int>(QDialog::Accepted));
    QCOMPARE(r.run_password.value_or(""), std::string("s3cret"));
    QCOMPARE(r.notifier.boxes.size(), std::size_t{1});  // the operator is told
  }

  void aMailWithoutAddressOrWithALineBreakInAHeaderIsRefused() {
    Rig r;
    CSendMailDialog d(r.services(), QStringLiteral("no address"));
    QSignalSpy sent(&d, &CSendMailDialog::sendRequested);
    // An empty To is refused: no send signal, one box.
    d.findChild<QPushButton*>(QStringLiteral("sendButton"))->click();
    QCOMPARE(sent.count(), 0);
    QCOMPARE(r.notifier.boxes.size(), std::size_t{1});

    d.to_edit()->setText(QStringLiteral("Anna <anna@example.com>"));
    d.subject_edit()->setText(QStringLiteral("Hello\nBcc: x@example.com"));
    d.findChild<QPushButton*>(QStringLiteral("sendButton"))->click();
    // The edit may drop the line break on setText, so the refusal is checked only when the break
    // was kept.
    if (d.subject_edit()->text().contains(QLatin1Char('\n'))) {
      QCOMPARE(sent.count(), 0);
      QVERIFY(r.box_text(1).find("Subject") != std::string::npos);
    }
    d.subject_edit()->setText(QStringLiteral("Hello"));
    d.message_edit()->setPlainText(QStringLiteral("line one\n.\nline three"));
    d.findChild<QPushButton*>(QStringLiteral("sendButton"))->click();
    QCOMPARE(sent.count(), 1);
    const auto mail = sent.at(0).at(0).value<MailMessage>();
    QCOMPARE(mail.recipients.size(), std::size_t{1});
    // The dialog passes the body unchanged, with bare line ends and a lone dot still in it.
    QCOMPARE(mail.body, std::string("line one\n.\nline three"));
    // Every text field needs an accessible name; on failure, its object name is printed.
    for (QWidget* w : d.findChildren<QWidget*>()) {
      if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) {
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
      }
    }
  }

  void aMailToAStationsUserGoesThroughToTheResultBox() {
    Rig r;
    ScriptedServer server;
    r.store.write_string(kMailSection, kServerKey, "127.0.0.1");
    r.store.write_int(kMailSection, kPortKey, server.port());
    r.store.write_string(kMailSection, kSenderKey, "desk@example.com");
    status::StationRow row{};
    // The row is found by port "5", and column 9 holds the address that open_send_dialog(5) puts
    // in To.
    row[status::kColPort] = "5";
    row[9] = "Anna Berg <anna@example.com>";  // Mail
    QVERIFY(r.session->station_database()->write_row(row).has_value());
    r.session->station_database()->flush();

    MailController mail(*r.frame, r.passwords);
    QSignalSpy shown(&mail, &MailController::resultShown);
    mail.open_send_dialog(5);
    QPointer<CSendMailDialog> d = mail.send_dialog();
    QVERIFY(d);
    QCOMPARE(d->to_edit()->text(), QStringLiteral("Anna Berg <anna@example.com>"));
    d->subject_edit()->setText(QStringLiteral("Call back"));
    d->message_edit()->setPlainText(QStringLiteral("Please call the office."));
    d->findChild<QPushButton*>(QStringLiteral("sendButton"))->click();
    // Waits up to 5000 ms; the signal's first argument is true for a mail that was sent.
    QVERIFY(shown.wait(5000));
    QVERIFY(shown.at(0).at(0).toBool());
    QCOMPARE(r.notifier.boxes.back().text, std::string("The mail was sent."));
    QVERIFY(server.commands.contains("RCPT TO: <anna@example.com>"));
    QTRY_VERIFY(!d);  // the dialog closed when the mail went
  }

  void aSecondMailWhileOneIsOnItsWayStaysInItsDialog() {
    Rig r;
    ScriptedServer server;
    // With no greeting, the first mail waits, and the 1000 ms limit set below makes it time out
    // well within the 5000 ms wait.
    server.greeting.clear();  // silent: the first mail stays on its way
    r.store.write_string(kMailSection, kServerKey, "127.0.0.1");
    r.store.write_int(kMailSection, kPortKey, server.port());
    r.store.write_string(kMailSection, kSenderKey, "desk@example.com");
    MailController mail(*r.frame, r.passwords);
    mail.client().set_time_limit(1000);
    mail.open_send_dialog(-1);
    mail.send_dialog()->to_edit()->setText(QStringLiteral("a@example.com"));
    mail.send_dialog()->findChild<QPushButton*>(QStringLiteral("sendButton"))->click();
    // The first dialog closes once its mail is on its way.
    QTRY_VERIFY(!mail.send_dialog());
    mail.open_send_dialog(-1);
    QPointer<CSendMailDialog> second = mail.send_dialog();
    second->to_edit()->setText(QStringLiteral("b@example.com"));
    second->findChild<QPushButton*>(QStringLiteral("sendButton"))->click();
    QVERIFY(second);  // refused: the text stays
    QVERIFY(r.box_text(0).find("still on its way") != std::string::npos);
    QSignalSpy shown(&mail, &MailController::resultShown);
    QVERIFY(shown.wait(5000));
    // The first mail's time-out ends it with a stop icon.
    QCOMPARE(r.notifier.boxes.back().style.icon, platform::Icon::kStop);  // the time-out
  }
};

}  // namespace orvel::mail

QTEST_MAIN(orvel::mail::MailDialogsTest)
#include "mail_dialogs_test.moc"
