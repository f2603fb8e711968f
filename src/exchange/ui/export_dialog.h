#pragma once

// The export dialog of the File menu: which directory, which format, the
// target folder (the file name follows from the two choices and cannot be
// edited), a backup of an existing target and the sorted order; Start
// writes the file and says how it went.

#include <QDialog>

#include "exchange/exporter.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvel::shell {
class CMainFrame;
class Session;
}  // namespace orvel::shell

namespace orvel::exchange {

class CDBExportDlg final : public QDialog {
  Q_OBJECT

 public:
  CDBExportDlg(shell::Session& session, QWidget* parent = nullptr);

  QComboBox* database_box() const { return database_; }
  QComboBox* format_box() const { return format_; }
  QLabel* file_name() const { return file_name_; }
  QLineEdit* folder_field() const { return folder_; }
  QPushButton* browse_button() const { return browse_; }
  QCheckBox* backup_box() const { return backup_; }
  QCheckBox* sorting_box() const { return sorting_; }
  QPushButton* start_button() const { return start_; }
  QPushButton* quit_button() const { return quit_; }
  // The folder chooser, while it is open.
  QDialog* folder_chooser() const { return chooser_; }

  // Start: writes the file; false when nothing was written.
  bool start();

 private:
  void selection_changed();
  void browse();
  QString tr_key(const char* key) const;

  shell::Session& session_;
  QComboBox* database_;
  QComboBox* format_;
  QLabel* file_name_;
  QLineEdit* folder_;
  QPushButton* browse_;
  QCheckBox* backup_;
  QCheckBox* sorting_;
  QPushButton* start_;
  QPushButton* quit_;
  QDialog* chooser_ = nullptr;
};

// Gives the main window its File > Export command.
void add_export_command(shell::CMainFrame& frame);

}  // namespace orvel::exchange
