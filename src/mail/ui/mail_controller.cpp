/*
 * Ties mail into the console. The constructor registers the mail-server command and routes the
 * SMTP client's finished signal to a result box. The station hook opens one send dialog at a time,
 * with the station's Mail field as To. The dialog's sendRequested leads to send(), which reads the
 * settings, adds the password from this run or the secret store, and starts the client.
 * KeychainPasswordStore runs QtKeychain jobs under one service name, each job waited for in a
 * local event loop.
 */
#include "mail/ui/mail_controller.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>
#include <ctime>

#include "shell/ui/main_frame.h"
#include "status/station_database.h"
#include "status/ui/status_window.h"
#include "texts/message_box.h"

namespace orvel::mail {

namespace {

constexpr const char* kKeychainService = "Orvel";
constexpr platform::BoxStyle kStop{platform::Buttons::kOk, platform::Icon::kStop};

// Runs a keychain job to its end (the operator's own command waits for it,
// a few seconds at most).
bool run_job(QKeychain::Job& job) {
  QEventLoop loop;
  // The loop ends on finished or after 5000 ms, whichever comes first.
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  // The job lives on the caller's stack, so QtKeychain must not delete it itself after it
  // finishes.
  job.setAutoDelete(false);
  job.start();
  loop.exec();
  return job.error() == QKeychain::NoError;
}

}  // namespace

std::optional<std::string> KeychainPasswordStore::read(const std::string& account) {
  QKeychain::ReadPasswordJob job(QString::fromLatin1(kKeychainService));
  job.setKey(QString::fromStdString(account));
  if (!run_job(job)) return std::nullopt;
  // A read without error returns the stored text, even when that text is empty.
  return job.textData().toStdString();
}

bool KeychainPasswordStore::write(const std::string& account, const std::string& password) {
  QKeychain::WritePasswordJob job(QString::fromLatin1(kKeychainService));
  job.setKey(QString::fromStdString(account));
  job.setTextData(QString::fromStdString(password));
  return run_job(job);
}

MailController::MailController(shell::CMainFrame& frame, PasswordStore& passwords)
    : frame_(frame),
      passwords_(passwords),
      client_([&language = frame.session().language()](std::string_view key) {
        return texts::TextTable(language).tr(key);
      }) {
  frame_.set_command_handler(shell::Command::kMailServer, [this] { open_server_dialog(); });
  connect(&client_, &SmtpClient::finished, this, [this](bool ok, const QString& text) {
    // The box waits for the socket's handler to return.
    QTimer::singleShot(0, this, [this, ok, text] { show_result(ok, text); });
  });
}

MailController::~MailController() = default;

MailServices MailController::services() {
  shell::Session& s = frame_.session();
  // run_password_ travels as a reference, so a run-only password set by the server dialog stays in
  // this controller for later sends.
  return MailServices{s.store(), s.notifier(), s.language(), passwords_, run_password_};
}

void MailController::add_station_hooks(status::StatusWindowHooks& hooks) {
  hooks.send_mail = [this](int station) { open_send_dialog(station); };
}

bool MailController::open_server_dialog() {
  CServerInputDialog dialog(services(), &frame_);
  return dialog.exec() == QDialog::Accepted;
}

QString MailController::station_address(int station) {
  shell::Session& s = frame_.session();
  const char* problem = nullptr;
  QString address;
  status::StationDatabase* db = s.station_database();
  if (!db) {
    // Each failure picks one text key, and a single error box follows the checks. A failure, or a
    // station with no record, returns an empty address.
    problem = "#:cannot_create_sta_db";
  } else if (!db->database()) {
    problem = "#:cannot_open_sta_database";
  } else {
    status::CExtSet set(*db->database());
    set.set_filter(platform::sqlite::Filter::where("Port", platform::sqlite::Filter::Op::kEq,
                                                   std::int64_t{station}));
    if (!set.open()) {
      problem = "#:cannot_open_sta_db_recordset";
    } else if (!set.eof()) {
      address = QString::fromStdString(set.text("Mail"));
    }
  }
  if (problem) {
    texts::message_box(s.notifier(), s.language(), problem, "#:database_error", kStop);
  }
  return address;
}

void MailController::open_send_dialog(int station) {
  // Only one send dialog exists: a second request brings the open one to the front.
  if (send_dialog_) {
    send_dialog_->raise();
    send_dialog_->activateWindow();
    return;
  }
  // A negative station means none, so To starts empty.
  const QString to = station >= 0 ? station_address(station) : QString();
  // With no server host stored, the server dialog comes first. If it ends without OK, no send
  // dialog opens.
  if (MailSettings::read(frame_.session().store()).server.host.empty() && !open_server_dialog()) {
    return;
  }
  auto* dialog = new CSendMailDialog(services(), to, &frame_);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  send_dialog_ = dialog;
  // WA_DeleteOnClose deletes the dialog when it closes. Clearing the pointer here lets the next
  // request open a fresh one.
  connect(dialog, &QObject::destroyed, this, [this] { send_dialog_ = nullptr; });
  connect(dialog, &CSendMailDialog::sendRequested, this,
          [this, dialog](const MailMessage& mail) { send(dialog, mail); });
  dialog->show();
}

void MailController::send(CSendMailDialog* dialog, const MailMessage& mail) {
  shell::Session& s = frame_.session();
  if (client_.busy()) {
    // The mail on its way is not disturbed; this one stays in its dialog.
    texts::message_box(s.notifier(), s.language(), "#:mail_busy", "#:email_msgbox_title",
                       platform::kDeferredBox);
    return;
  }
  MailSettings m = MailSettings::read(s.store());
  if (!m.server.user.empty()) {
    // A password kept for this run wins over the secret store. A user with no password found logs
    // in with an empty one.
    m.server.password = run_password_ ? *run_password_ : passwords_.read(m.account()).value_or("");
  }
  // Only a mail the client accepted closes the dialog. Otherwise the typed mail stays in it.
  if (client_.send(m.server, mail, std::time(nullptr))) dialog->accept();
}

void MailController::show_result(bool ok, const QString& text) {
  shell::Session& s = frame_.session();
  const texts::TextTable table(s.language());
  // A time-out is recognised by its translated text, and only that result gets the stop box.
  const bool timed_out = text == QString::fromStdString(table.tr("#:Time_Out_MSG"));
  s.notifier().message_box(text.toStdString(), table.tr("#:email_msgbox_title"),
                           timed_out ? kStop : platform::kDeferredBox);
  // Emitted only after message_box has returned.
  emit resultShown(ok, text);
}

}  // namespace orvel::mail
