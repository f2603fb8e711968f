#pragma once

// The two mail dialogs: the mail server (where and how mail goes out, kept
// in the settings section "Mail", the password in the desktop's secret
// store) and the mail to a station's user.

#include <QDialog>
#include <optional>
#include <string>

#include "mail/mail_message.h"
#include "mail/ui/smtp_client.h"
#include "platform/settings_store.h"
#include "platform/user_notifier.h"
#include "texts/text_table.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace orvel::mail {

inline constexpr const char* kMailSection = "Mail";
inline constexpr const char* kServerKey = "SMTP server";
inline constexpr const char* kSenderKey = "email";
inline constexpr const char* kPortKey = "SMTP port";
inline constexpr const char* kSecurityKey = "Security";
inline constexpr const char* kUserKey = "User";

// The mail server as the settings keep it (the password is not among them).
struct MailSettings {
  ServerSettings server;
  std::string sender;
  static MailSettings read(platform::SettingsStore& store);
  void write(platform::SettingsStore& store) const;
  // The secret store's name of the password: user@host:port.
  std::string account() const;
};

// Where the log-in's password is kept: the desktop's secret store.
class PasswordStore {
 public:
  virtual ~PasswordStore() = default;
  // Nothing when none is kept, or the store cannot be reached.
  virtual std::optional<std::string> read(const std::string& account) = 0;
  // False when the store cannot keep it.
  virtual bool write(const std::string& account, const std::string& password) = 0;
};

// What the dialogs work with.
struct MailServices {
  platform::SettingsStore& store;
  platform::UserNotifier& notifier;
  texts::Language& language;
  PasswordStore& passwords;
  // A password the secret store could not keep, kept for this run only.
  std::optional<std::string>& run_password;
};

class CServerInputDialog final : public QDialog {
  Q_OBJECT

 public:
  CServerInputDialog(MailServices services, QWidget* parent = nullptr);

  QLineEdit* server_edit() const { return server_; }
  QLineEdit* sender_edit() const { return sender_; }
  QSpinBox* port_edit() const { return port_; }
  QComboBox* security_edit() const { return security_; }
  QLineEdit* user_edit() const { return user_; }
  QLineEdit* password_edit() const { return password_; }

  // OK: the fields are stored at once, then checked; the dialog stays open
  // while a check fails.
  void accept() override;

 private:
  MailServices s_;
  QLineEdit* server_;
  QLineEdit* sender_;
  QSpinBox* port_;
  QComboBox* security_;
  QLineEdit* user_;
  QLineEdit* password_;
};

class CSendMailDialog final : public QDialog {
  Q_OBJECT

 public:
  // `to` is the station user's address (may be empty).
  CSendMailDialog(MailServices services, const QString& to, QWidget* parent = nullptr);

  QLineEdit* to_edit() const { return to_; }
  QLineEdit* subject_edit() const { return subject_; }
  QPlainTextEdit* message_edit() const { return message_; }

  // The mail as typed; nothing (and the operator told why) when it cannot
  // go: no address, or a line break in a header field.
  std::optional<MailMessage> checked_mail();

 signals:
  // Send was pressed with a mail that may go; the dialog closes when the
  // receiver has taken it (accept()).
  void sendRequested(const orvel::mail::MailMessage& mail);

 private:
  MailServices s_;
  QLineEdit* to_;
  QLineEdit* subject_;
  QPlainTextEdit* message_;
};

}  // namespace orvel::mail

Q_DECLARE_METATYPE(orvel::mail::MailMessage)
