/*
 * Builds the File menu's export dialog on the shared exchange form, adding the directory and
 * format boxes, a selectable file name label and the folder field with its browse button. Every
 * change of either box runs selection_changed(), which renames the target and enables browsing
 * only once both boxes hold a choice. Start maps the two indices back to enum values, takes the
 * directory file from the session, fills an ExportRequest from the fields and checkboxes, runs
 * export_directory() under a wait cursor and answers each outcome with a message box.
 * add_export_command() puts the dialog behind its menu command.
 */
#include "exchange/ui/export_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "exchange/ui/exchange_form.h"
#include "shell/session.h"
#include "shell/ui/main_frame.h"
#include "texts/message_box.h"
#include "texts/text_table.h"
#include "texts/ui/translate_qt.h"

namespace orvel::exchange {
namespace {

constexpr platform::BoxStyle kStopBox{platform::Buttons::kOk, platform::Icon::kStop};

QString qstr(const std::string& s) { return QString::fromStdString(s); }

// Maps the database box's index in the order its items are added: 0 is the speed bins, 1 the phone
// numbers, and -1, the state the constructor leaves, gives no table.
std::optional<DirectoryTable> table_of(int index) {
  if (index == 0) return DirectoryTable::kSpeedBins;
  if (index == 1) return DirectoryTable::kPhoneNumbers;
  return std::nullopt;
}

// The same mapping for the format box: 0 is SYLK, 1 is text, and no choice gives nullopt.
std::optional<ExportFormat> format_of(int index) {
  if (index == 0) return ExportFormat::kSylk;
  if (index == 1) return ExportFormat::kText;
  return std::nullopt;
}

}  // namespace

CDBExportDlg::CDBExportDlg(shell::Session& session, QWidget* parent)
    : QDialog(parent), session_(session) {
  setObjectName(QStringLiteral("exportDialog"));
  setWindowTitle(tr_key("#:xp_cap_export_db"));
  setAccessibleName(windowTitle());
  // Here `true` starts the sorting box checked, so an export is sorted unless the operator clears
  // it.
  const ExchangeForm form = build_exchange_form(
      this, tr_key("#:xp_settings"), tr_key("#:xp_options"), tr_key("#:xp_backup_existing_target"),
      tr_key("#:xp_enable_sorting"), true, tr_key("#:start_btn"), tr_key("#:quit_btn"));
  backup_ = form.first_option;
  sorting_ = form.second_option;
  start_ = form.start;
  quit_ = form.quit;
  database_ = new QComboBox(this);
  database_->addItems({tr_key("#:xp_speed_db"), tr_key("#:xp_phone_db")});
  format_ = new QComboBox(this);
  format_->addItems({tr_key("#:xp_sylk_format"), tr_key("#:xp_ascii_text_format")});
  // Both boxes start with nothing chosen, so start() refuses until the operator has picked each.
  for (QComboBox* box : {database_, format_}) box->setCurrentIndex(-1);
  file_name_ = new QLabel(this);
  file_name_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The folder field starts at the session's database folder; start() takes whatever text it holds
  // when Start is pressed.
  folder_ = new QLineEdit(qstr(session_.database_folder()), this);
  browse_ = new QPushButton(tr_key("#:browse_btn"), this);
  // Stays disabled until selection_changed() finds both choices made.
  browse_->setEnabled(false);
  add_labelled_row(form.settings, tr_key("#:xp_database"), database_);
  add_labelled_row(form.settings, tr_key("#:xp_target_file_format"), format_);
  add_labelled_row(form.settings, tr_key("#:xp_target_file_name"), file_name_);
  add_labelled_row(form.settings, tr_key("#:xp_target_directory"), folder_,
                   path_row(folder_, browse_));

  connect(database_, &QComboBox::currentIndexChanged, this, &CDBExportDlg::selection_changed);
  connect(format_, &QComboBox::currentIndexChanged, this, &CDBExportDlg::selection_changed);
  connect(browse_, &QPushButton::clicked, this, &CDBExportDlg::browse);
  // The lambda drops start()'s result, which the clicked signal has no use for.
  connect(start_, &QPushButton::clicked, this, [this] { start(); });
  // Run once so the label and the browse button match the empty choices from the start.
  selection_changed();
}

QString CDBExportDlg::tr_key(const char* key) const {
  return texts::qtr(texts::TextTable(session_.language()), key);
}

void CDBExportDlg::selection_changed() {
  const auto table = table_of(database_->currentIndex());
  const auto format = format_of(format_->currentIndex());
  // target_file_name() gets the optionals as they are, empty ones included.
  file_name_->setText(qstr(target_file_name(table, format)));
  browse_->setEnabled(table && format);
}

void CDBExportDlg::browse() {
  // Only the folder is chosen: the file's name follows from the choices.
  auto* chooser = new QFileDialog(this, tr_key("#:xp_directory_select"), folder_->text());
  chooser->setObjectName(QStringLiteral("exportFolderChooser"));
  chooser->setFileMode(QFileDialog::Directory);
  chooser->setOption(QFileDialog::ShowDirsOnly);
  // The chooser deletes itself on closing, and its destroyed signal clears chooser_, so
  // folder_chooser() never hands out a deleted dialog.
  chooser->setAttribute(Qt::WA_DeleteOnClose);
  connect(chooser, &QFileDialog::fileSelected, this,
          [this](const QString& folder) { folder_->setText(QDir::toNativeSeparators(folder)); });
  chooser_ = chooser;
  connect(chooser, &QObject::destroyed, this, [this] { chooser_ = nullptr; });
  // open() shows the chooser window-modal and returns at once; the folder arrives later through
  // fileSelected.
  chooser->open();
}

bool CDBExportDlg::start() {
  const texts::TextTable table(session_.language());
  const auto kind = table_of(database_->currentIndex());
  const auto format = format_of(format_->currentIndex());
  if (!kind || !format) {
    texts::message_box(session_.notifier(), session_.language(), "#:xp_select_db_target",
                       "#:input_error", kStopBox);
    return false;
  }
  // The speed bins are exported from the phone book's file, the phone numbers from the session's
  // own phone number file.
  const bool speed = *kind == DirectoryTable::kSpeedBins;
  directories::DirectoryFile* file =
      speed ? session_.phone_book().file() : session_.phone_numbers();
  // A missing file is reported with the same message as a database the exporter cannot read.
  if (!file) {
    texts::message_box(session_.notifier(), session_.language(),
                       speed ? "#:pbe_cannot_create_speed_db" : "#:pne_cannot_create_phone_no_db",
                       "#:database_error", kStopBox);
    return false;
  }
  ExportRequest request;
  request.table = *kind;
  request.format = *format;
  request.folder = folder_->text().toStdString();
  request.backup = backup_->isChecked();
  request.sorted = sorting_->isChecked();
  // The wait cursor covers only the blocking export; restoring it right after keeps the override
  // cursor stack balanced.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const ExportOutcome outcome = export_directory(*file, request);
  QApplication::restoreOverrideCursor();

  // A failed backup gets its own message, and the export's outcome is still reported after it.
  if (outcome.backup_failed) {
    texts::message_box(session_.notifier(), session_.language(),
                       "#:xp_cannot_create_target_backup_file", "#:database_error", kStopBox);
  }
  switch (outcome.status) {
    case ExportOutcome::Status::kWritten:
      session_.notifier().message_box(table.tr("#:xp_db_export_finished") + "\n\n" + outcome.target,
                                      table.tr("#:information"),
                                      {platform::Buttons::kOk, platform::Icon::kInformation});
      return true;
    case ExportOutcome::Status::kCannotReadDatabase:
      texts::message_box(session_.notifier(), session_.language(),
                         speed ? "#:pbe_cannot_create_speed_db" : "#:pne_cannot_create_phone_no_db",
                         "#:database_error", kStopBox);
      return false;
    // For this status the message's three arguments come from outcome.refusal: the character, the
    // field and the row.
    case ExportOutcome::Status::kNotLatin1:
      session_.notifier().message_box(
          texts::qtr_args(table, "#:xp_sylk_cannot_hold",
                          {qstr(outcome.refusal->character), qstr(outcome.refusal->field),
                           QString::number(outcome.refusal->row)})
              .toStdString(),
          table.tr("#:database_error"), kStopBox);
      return false;
    case ExportOutcome::Status::kCannotCreateTarget:
      session_.notifier().message_box(table.tr("#:xp_cannot_create_target_file") + "\n\n" +
                                          outcome.target + ": " + outcome.error,
                                      table.tr("#:database_error"), kStopBox);
      return false;
  }
  // Reached only for a status value outside the named ones.
  return false;
}

void add_export_command(shell::CMainFrame& frame) {
  // Each run builds a new dialog on the frame's session, parented to the frame.
  add_modal_command(frame, shell::Command::kDbExport,
                    [&frame] { return new CDBExportDlg(frame.session(), &frame); });
}

}  // namespace orvel::exchange
