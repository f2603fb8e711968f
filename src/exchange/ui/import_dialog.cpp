/*
 * Builds the File menu's import dialog on the shared exchange form, with the directory and version
 * boxes and a file field with its browse button. Start checks that both boxes hold a choice, fills
 * an ImportRequest, closes the chosen directory's window and file, runs import_workbook() under a
 * wait cursor and reopens the file before it reports anything. Each failure status becomes an
 * error box through one local helper; a success may first list the rejected lines, then says the
 * import is done. name_filters() is static so the chooser's filters can be built from any
 * translation function.
 */
#include "exchange/ui/import_dialog.h"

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
#include <QMdiSubWindow>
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
constexpr platform::BoxStyle kInfoBox{platform::Buttons::kOk, platform::Icon::kInformation};

QString qstr(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

QStringList CExcelImportDlg::name_filters(const std::function<QString(const char*)>& tr) {
  // The first filter joins all four patterns so every readable kind shows at once; the single
  // kinds follow, then all files. The second entry's text is not translated.
  return {tr("#:xl_filter_workbooks") + QStringLiteral(" (*.xls *.xlsx *.ods *.csv)"),
          QStringLiteral("Excel Worksheet Files (*.xls)"),
          tr("#:xl_filter_xlsx") + QStringLiteral(" (*.xlsx)"),
          tr("#:xl_filter_ods") + QStringLiteral(" (*.ods)"),
          tr("#:xl_filter_csv") + QStringLiteral(" (*.csv)"),
          tr("#:pv_all_files") + QStringLiteral(" (*)")};
}

CExcelImportDlg::CExcelImportDlg(shell::CMainFrame& frame, QWidget* parent)
    : QDialog(parent), frame_(frame), session_(frame.session()) {
  setObjectName(QStringLiteral("importDialog"));
  setWindowTitle(tr_key("#:xl_cap_import_excel"));
  setAccessibleName(windowTitle());
  const ExchangeForm form = build_exchange_form(
      this, tr_key("#:xl_settings"), tr_key("#:xl_options"), tr_key("#:xl_backup_current_db"),
      tr_key("#:xl_auto_data_correction"), false, tr_key("#:start_btn"), tr_key("#:quit_btn"));
  backup_ = form.first_option;
  correct_ = form.second_option;
  start_ = form.start;
  quit_ = form.quit;
  database_ = new QComboBox(this);
  database_->addItems({tr_key("#:xl_speed_db"), tr_key("#:xl_phone_db")});
  version_ = new QComboBox(this);
  // The order matches the Version enum; start() only demands that some version be chosen, and the
  // request carries none.
  version_->addItems({tr_key("#:xl_excel_50_95"), tr_key("#:xl_excel_40"), tr_key("#:xl_excel_30"),
                      tr_key("#:xl_excel_97"), tr_key("#:xl_excel_xlsx"), tr_key("#:xl_ods"),
                      tr_key("#:xl_csv")});
  for (QComboBox* box : {database_, version_}) box->setCurrentIndex(-1);
  file_ = new QLineEdit(
      QDir::toNativeSeparators(qstr(session_.database_folder()) + QStringLiteral("/*.xls")), this);
  browse_ = new QPushButton(tr_key("#:browse_btn"), this);
  add_labelled_row(form.settings, tr_key("#:xl_database"), database_);
  add_labelled_row(form.settings, tr_key("#:xl_excel_version"), version_);
  add_labelled_row(form.settings, tr_key("#:xl_excel_file_name"), file_, path_row(file_, browse_));

  connect(browse_, &QPushButton::clicked, this, &CExcelImportDlg::browse);
  connect(start_, &QPushButton::clicked, this, [this] { start(); });
}

QString CExcelImportDlg::tr_key(const char* key) const {
  return texts::qtr(texts::TextTable(session_.language()), key);
}

void CExcelImportDlg::browse() {
  auto* chooser =
      new QFileDialog(this, tr_key("#:xl_file_select"), QFileInfo(file_->text()).absolutePath());
  chooser->setObjectName(QStringLiteral("importFileChooser"));
  // Only an existing file can be chosen, and the chooser offers no changes to the file system.
  chooser->setFileMode(QFileDialog::ExistingFile);
  chooser->setOption(QFileDialog::ReadOnly);
  chooser->setNameFilters(name_filters([this](const char* key) { return tr_key(key); }));
  chooser->setDefaultSuffix(QStringLiteral("xls"));
  chooser->setAttribute(Qt::WA_DeleteOnClose);
  connect(chooser, &QFileDialog::fileSelected, this,
          [this](const QString& path) { file_->setText(QDir::toNativeSeparators(path)); });
  chooser_ = chooser;
  // As in the export dialog, chooser_ is cleared when the self-deleting chooser goes, so
  // file_chooser() is null once it has closed.
  connect(chooser, &QObject::destroyed, this, [this] { chooser_ = nullptr; });
  chooser->open();
}

bool CExcelImportDlg::start() {
  const texts::TextTable table(session_.language());
  // An index of -1 means no choice, as the constructor leaves both boxes.
  if (database_->currentIndex() < 0 || version_->currentIndex() < 0) {
    texts::message_box(session_.notifier(), session_.language(), "#:xl_select_db_excel",
                       "#:input_error", kStopBox);
    return false;
  }
  // Index 0 of the database box is the speed bins, 1 the phone numbers.
  const bool speed = database_->currentIndex() == 0;
  ImportRequest request;
  request.table = speed ? DirectoryTable::kSpeedBins : DirectoryTable::kPhoneNumbers;
  // The importer gets the path with '/' separators, whatever the field shows.
  request.workbook = QDir::fromNativeSeparators(file_->text()).toStdString();
  request.folder = session_.database_folder();
  request.backup = backup_->isChecked();
  request.correct = correct_->isChecked();
  // The collation locale is derived from the user's locale anew at each Start.
  request.new_locale = directories::collation_locale_for(platform::sqlite::Database::user_locale());

  // The directory's window and file close for the import, and the file
  // opens again afterwards, whatever became of it.
  if (QMdiSubWindow* window = frame_.window(speed ? shell::kSlotSpeedBin : shell::kSlotPhoneNo)) {
    window->close();
  }
  session_.close_directory(speed);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const ImportOutcome outcome = import_workbook(request);
  QApplication::restoreOverrideCursor();
  // The file is reopened before any message, so the directory is back even when the import failed.
  session_.reopen_directory(speed);

  using Status = ImportOutcome::Status;
  // Appends the detail after a blank line only when it is non-empty, shows a stop box and gives
  // false, so each failing case can return the call.
  const auto fail = [&](const char* key, const std::string& detail) {
    std::string text = table.tr(key);
    if (!detail.empty()) text += "\n\n" + detail;
    session_.notifier().message_box(text, table.tr("#:database_error"), kStopBox);
    return false;
  };
  switch (outcome.status) {
    case Status::kImported:
      break;
    case Status::kWorkbookMissing:
      return fail("#:xl_excel_file_not_exist", request.workbook);
    case Status::kCannotOpenWorkbook:
      return fail("#:xl_cannot_open_excel_db", request.workbook + ": " + outcome.error);
    case Status::kNoSheet:
      return fail("#:xl_cannot_open_excel_set", "");
    case Status::kFieldMissing:
      return fail("#:xl_field_name_not_exist_or_wrong", outcome.field);
    case Status::kFieldDouble:
      return fail("#:xl_duplicate_field_name_exist", outcome.field);
    case Status::kDatabaseInUse:
      return fail("#:xl_database_in_use", "");
    case Status::kCannotBackup:
      return fail("#:xl_cannot_create_db_backup_file", outcome.error);
    case Status::kCannotWrite:
      return fail("#:xl_cannot_delete_existing_db_file", outcome.error);
  }
  // After a successful import the lines left out are listed first; the heading depends on whether
  // correction was asked for, and line_list() writes the numbers.
  if (!outcome.rejected.empty()) {
    session_.notifier().message_box(
        table.tr(request.correct ? "#:xl_list_of_excel_line_not_corrected"
                                 : "#:xl_list_of_discarded_excel_line") +
            "\n\n" + table.tr("#:xl_line_number") + " : " + line_list(outcome.rejected),
        table.tr("#:information"), kInfoBox);
  }
  // The closing message comes even after a list of rejected lines; Start then gives true.
  texts::message_box(session_.notifier(), session_.language(), "#:xl_excel_import_finished",
                     "#:information", kInfoBox);
  return true;
}

void add_import_command(shell::CMainFrame& frame) {
  // The dialog takes the frame itself, which it needs to find and close the directory's window.
  add_modal_command(frame, shell::Command::kExcelImport,
                    [&frame] { return new CExcelImportDlg(frame, &frame); });
}

}  // namespace orvel::exchange
