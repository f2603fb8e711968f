#pragma once

// The import dialog of the File menu: which directory, which kind of
// workbook, the file, the backup and the automatic correction; Start closes
// the directory's windows and its file, imports, opens the file again, and
// reports the lines left out and the end.

#include <QDialog>

#include "exchange/importer.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace orvel::shell {
class CMainFrame;
class Session;
}  // namespace orvel::shell

namespace orvel::exchange {

class CExcelImportDlg final : public QDialog {
  Q_OBJECT

 public:
  // The kinds of workbook of the version list, in its order. The reader
  // finds the kind from the file itself; the choice says what the operator
  // expects.
  enum Version { kExcel5095, kExcel40, kExcel30, kExcel97, kXlsx, kOds, kCsv, kVersionCount };

  CExcelImportDlg(shell::CMainFrame& frame, QWidget* parent = nullptr);

  QComboBox* database_box() const { return database_; }
  QComboBox* version_box() const { return version_; }
  QLineEdit* file_field() const { return file_; }
  QPushButton* browse_button() const { return browse_; }
  QCheckBox* backup_box() const { return backup_; }
  QCheckBox* correction_box() const { return correct_; }
  QPushButton* start_button() const { return start_; }
  QPushButton* quit_button() const { return quit_; }
  QDialog* file_chooser() const { return chooser_; }

  // Start: imports; false when the database was not replaced.
  bool start();
  // The file chooser's filter: every kind the import reads, then each.
  static QStringList name_filters(const std::function<QString(const char*)>& tr);

 private:
  void browse();
  QString tr_key(const char* key) const;

  shell::CMainFrame& frame_;
  shell::Session& session_;
  QComboBox* database_;
  QComboBox* version_;
  QLineEdit* file_;
  QPushButton* browse_;
  QCheckBox* backup_;
  QCheckBox* correct_;
  QPushButton* start_;
  QPushButton* quit_;
  QDialog* chooser_ = nullptr;
};

// Gives the main window its File > Excel import command.
void add_import_command(shell::CMainFrame& frame);

}  // namespace orvel::exchange
