/*
 * Reads and writes the mail server's settings and builds the two mail dialogs. The server dialog
 * shows the stored settings and, on OK, writes them, checks them, and hands a typed password to
 * the password store, or to the run's password when the store refuses it. The send dialog checks
 * the address and header fields and emits sendRequested with the mail, leaving the closing to its
 * receiver. Both dialogs are built with text keys as their texts, which translate_dialog then
 * replaces from the session's language.
 */
#include "mail/ui/mail_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "texts/message_box.h"
#include "texts/ui/translate_qt.h"

namespace orvel::mail {

namespace {

constexpr platform::BoxStyle kExclamation{platform::Buttons::kOk, platform::Icon::kExclamation};

// Trimmed, so spaces around the host, sender or user are never stored.
QString text_of(QLineEdit* e) { return e->text().trimmed(); }

// A label whose key the dialog's translation replaces, tied to its field
// so that a screen reader names the field by it.
QLabel* label_for(const char* key, QWidget* field) {
  auto* label = new QLabel(QString::fromLatin1(key));
  label->setBuddy(field);
  return label;
}

}  // namespace

MailSettings MailSettings::read(platform::SettingsStore& store) {
  MailSettings m;
  // Missing keys give an empty host, sender and user, port 25 and no security.
  m.server.host = store.read_string(kMailSection, kServerKey).value_or("");
  m.sender = store.read_string(kMailSection, kSenderKey).value_or("");
  m.server.port = store.read_int(kMailSection, kPortKey).value_or(25);
  // A stored port outside 1..65535, such as 0 or 70000, falls back to 25.
  if (m.server.port < 1 || m.server.port > 65535) m.server.port = 25;
  const int security = store.read_int(kMailSection, kSecurityKey).value_or(0);
  // Any other stored value, missing included, means no security. The enum's values 0, 1 and 2
  // match what write() stores.
  m.server.security = security == 1   ? ServerSettings::Security::kStartTls
                      : security == 2 ? ServerSettings::Security::kTls
                                      : ServerSettings::Security::kNone;
  m.server.user = store.read_string(kMailSection, kUserKey).value_or("");
  return m;
}

void MailSettings::write(platform::SettingsStore& store) const {
  store.write_string(kMailSection, kServerKey, server.host);
  store.write_string(kMailSection, kSenderKey, sender);
  store.write_int(kMailSection, kPortKey, server.port);
  store.write_int(kMailSection, kSecurityKey, static_cast<int>(server.security));
  store.write_string(kMailSection, kUserKey, server.user);
}

std::string MailSettings::account() const {
  // For example, user "u", host "h" and port 587 give "u@h:587". Changing any of the three names
  // another account, so a password kept under the old name is no longer found.
  return server.user + "@" + server.host + ":" + std::to_string(server.port);
}

// ---- the mail server ----

CServerInputDialog::CServerInputDialog(MailServices services, QWidget* parent)
    : QDialog(parent), s_(services) {
  setObjectName(QStringLiteral("ServerInputDialog"));
  setWindowTitle(QStringLiteral("#:server_input_dialog_title"));
  const texts::TextTable table(s_.language);
  const MailSettings m = MailSettings::read(s_.store);

  auto* info_group = new QGroupBox(QStringLiteral("#:server_input_information"));
  // These texts are translated at once and joined with no separator between them.
  auto* info = new QLabel(texts::qtr(table, "#:server_information1") +
                          texts::qtr(table, "#:server_information2") +
                          texts::qtr(table, "#:server_information3"));
  info->setWordWrap(true);
  (new QVBoxLayout(info_group))->addWidget(info);

  server_ = new QLineEdit(QString::fromStdString(m.server.host));
  sender_ = new QLineEdit(QString::fromStdString(m.sender));
  port_ = new QSpinBox;
  // The spin box's range is the one read() enforces, so a stored port is shown unchanged.
  port_->setRange(1, 65535);
  port_->setValue(m.server.port);
  security_ = new QComboBox;
  for (const char* key :
       {"#:SMTP_SECURITY_NONE", "#:SMTP_SECURITY_STARTTLS", "#:SMTP_SECURITY_TLS"}) {
    security_->addItem(texts::qtr(table, key));
  }
  // The combo's index equals the enum's value, which depends on the items being added in the order
  // none, STARTTLS, TLS.
  security_->setCurrentIndex(static_cast<int>(m.server.security));
  user_ = new QLineEdit(QString::fromStdString(m.server.user));
  password_ = new QLineEdit;
  password_->setEchoMode(QLineEdit::Password);
  // The hint shows only for a log-in whose password is kept, either for this run or in the secret
  // store. Reading the store runs a keychain job.
  if (!m.server.user.empty() && (s_.run_password || s_.passwords.read(m.account()))) {
    // A password is kept: an empty field keeps it.
    password_->setPlaceholderText(texts::qtr(table, "#:mail_password_kept"));
  }
  const std::pair<QWidget*, const char*> fields[] = {
      {server_, "#:SMTP_SERVER"},     {sender_, "#:SMTP_EMAIL"}, {port_, "#:SMTP_PORT"},
      {security_, "#:SMTP_SECURITY"}, {user_, "#:SMTP_USER"},    {password_, "#:SMTP_PASSWORD"}};
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  for (const auto& [field, key] : fields) {
    form->addRow(label_for(key, field), field);
    // The accessible name is the translated label without its '&' mnemonic mark.
    field->setAccessibleName(texts::qtr(table, key).remove(QLatin1Char('&')));
  }
  server_->setMinimumWidth(240);
  server_->setObjectName(QStringLiteral("serverEdit"));
  sender_->setObjectName(QStringLiteral("senderEdit"));

  auto* buttons = new QDialogButtonBox;
  auto* ok = buttons->addButton(QStringLiteral("#:ok_btn"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("okButton"));
  ok->setDefault(true);
  buttons->addButton(QStringLiteral("#:cancel_btn"), QDialogButtonBox::RejectRole);
  // accepted reaches the overriding accept(), so the checks run before the dialog closes.
  connect(buttons, &QDialogButtonBox::accepted, this, &CServerInputDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CServerInputDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(info_group);
  layout->addLayout(form);
  layout->addWidget(buttons);
  texts::translate_dialog(table, this);
}

void CServerInputDialog::accept() {
  MailSettings m;
  m.server.host = text_of(server_).toStdString();
  m.sender = text_of(sender_).toStdString();
  m.server.port = port_->value();
  m.server.security = static_cast<ServerSettings::Security>(security_->currentIndex());
  m.server.user = text_of(user_).toStdString();
  // Stored at once, as typed, before the checks.
  m.write(s_.store);
  // This check comes first, so an empty sender gets the "valid information" message. The second
  // check can then fail only on an empty host.
  if (m.sender.find('@') == std::string::npos) {
    texts::message_box(s_.notifier, s_.language, "#:Ask_Valid_information_needs_msg",
                       "#:Ask_Correct_msg_title", kExclamation);
    return;
  }
  if (m.server.host.empty() || m.sender.empty()) {
    texts::message_box(s_.notifier, s_.language, "#:Ask_Correct_information_needs_msg",
                       "#:Ask_Correct_msg_title", kExclamation);
    return;
  }
  // Unlike the other fields, the password is taken untrimmed.
  const std::string password = password_->text().toStdString();
  // An empty password field leaves the kept password as it is, and without a user nothing is
  // written.
  if (!m.server.user.empty() && !password.empty()) {
    // Cleared before the write, so a password the store accepts replaces an earlier run-only one,
    // and send() then reads it from the store.
    s_.run_password.reset();
    if (!s_.passwords.write(m.account(), password)) {
      // No secret store on this desktop: the password serves this run only,
      // and is never written to the settings file.
      s_.run_password = password;
      texts::message_box(s_.notifier, s_.language, "#:mail_password_not_kept",
                         "#:server_input_dialog_title", kExclamation);
    }
  }
  // The box about an unkept password does not stop the dialog from closing.
  QDialog::accept();
}

// ---- the mail ----

CSendMailDialog::CSendMailDialog(MailServices services, const QString& to, QWidget* parent)
    : QDialog(parent), s_(services) {
  setObjectName(QStringLiteral("SendMailDialog"));
  setWindowTitle(QStringLiteral("#:send_mail_title"));
  const texts::TextTable table(s_.language);
  to_ = new QLineEdit(to);
  to_->setObjectName(QStringLiteral("toEdit"));
  subject_ = new QLineEdit;
  subject_->setObjectName(QStringLiteral("subjectEdit"));
  message_ = new QPlainTextEdit;
  message_->setObjectName(QStringLiteral("messageEdit"));
  // Tab moves to the next field instead of typing a tab into the message.
  message_->setTabChangesFocus(true);

  auto* form = new QFormLayout;
  const std::pair<QWidget*, const char*> fields[] = {
      {to_, "#:TO_Email"}, {subject_, "#:Subject"}, {message_, "#:Message"}};
  for (const auto& [field, key] : fields) {
    form->addRow(label_for(key, field), field);
    field->setAccessibleName(texts::qtr(table, key).remove(QLatin1Char('&')));
  }
  auto* buttons = new QDialogButtonBox;
  auto* send = buttons->addButton(QStringLiteral("#:Send_Btn"), QDialogButtonBox::AcceptRole);
  send->setObjectName(QStringLiteral("sendButton"));
  auto* cancel = buttons->addButton(QStringLiteral("#:cancel_btn"), QDialogButtonBox::RejectRole);
  // Send is handled through clicked, not through the box's accepted, so the dialog never closes
  // itself. Its receiver calls accept().
  connect(send, &QPushButton::clicked, this, [this] {
    if (auto mail = checked_mail()) emit sendRequested(*mail);
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &CSendMailDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  texts::translate_dialog(table, this);
  const std::pair<QWidget*, const char*> tips[] = {{to_, "#:tip_mail_to"},
                                                   {subject_, "#:tip_mail_subject"},
                                                   {message_, "#:tip_mail_message"},
                                                   {send, "#:tip_mail_send"},
                                                   {cancel, "#:tip_mail_cancel"}};
  // Set after translate_dialog with texts already translated through qtr.
  for (const auto& [widget, key] : tips) widget->setToolTip(texts::qtr(table, key));
  resize(480, 360);
}

std::optional<MailMessage> CSendMailDialog::checked_mail() {
  const std::string to = to_->text().toStdString();
  // Only the '@' is checked here; the rest of the To text is handled by parse_recipients.
  if (to.find('@') == std::string::npos) {
    texts::message_box(s_.notifier, s_.language, "#:Ask_Valid_information_needs_msg",
                       "#:Ask_Correct_msg_title", kExclamation);
    return std::nullopt;
  }
  MailMessage m;
  m.recipients = parse_recipients(to);
  m.subject = subject_->text().toStdString();
  m.body = message_->toPlainText().toStdString();
  // The sender is read at check time, so a change made in the server dialog while this one is open
  // is used.
  m.from = MailSettings::read(s_.store).sender;
  if (const auto field = field_with_line_break(m)) {
    // A line break would let the text write header lines of its own.
    const texts::TextTable table(s_.language);
    // The translated message is followed by the name of the offending field.
    s_.notifier.message_box(table.tr("#:mail_line_break") + " " + *field,
                            table.tr("#:Ask_Correct_msg_title"), kExclamation);
    return std::nullopt;
  }
  return m;
}

}  // namespace orvel::mail
