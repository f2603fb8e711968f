#pragma once

// Mail in the console: the Options menu's mail-server command, the station
// pop-up's "send mail", the one mail on its way and its result box.

#include <QObject>
#include <memory>
#include <optional>
#include <string>

#include "mail/ui/mail_dialogs.h"
#include "mail/ui/smtp_client.h"

namespace orvel::shell {
class CMainFrame;
}
namespace orvel::status {
struct StatusWindowHooks;
}

namespace orvel::mail {

// The desktop's secret store (Secret Service, KWallet) through QtKeychain.
class KeychainPasswordStore final : public PasswordStore {
 public:
  std::optional<std::string> read(const std::string& account) override;
  bool write(const std::string& account, const std::string& password) override;
};

class MailController final : public QObject {
  Q_OBJECT

 public:
  MailController(shell::CMainFrame& frame, PasswordStore& passwords);
  ~MailController() override;

  // Gives the station pop-up its "send mail".
  void add_station_hooks(status::StatusWindowHooks& hooks);

  // The mail-server dialog; true when it ended with OK.
  bool open_server_dialog();
  // The mail to the user of `station` (its record's Mail field as To).
  void open_send_dialog(int station);

  SmtpClient& client() { return client_; }
  CSendMailDialog* send_dialog() const { return send_dialog_; }

 signals:
  // The result box was shown (tests wait for it).
  void resultShown(bool ok, const QString& text);

 private:
  MailServices services();
  QString station_address(int station);
  void send(CSendMailDialog* dialog, const MailMessage& mail);
  void show_result(bool ok, const QString& text);

  shell::CMainFrame& frame_;
  PasswordStore& passwords_;
  std::optional<std::string> run_password_;
  SmtpClient client_;
  CSendMailDialog* send_dialog_ = nullptr;
};

}  // namespace orvel::mail
