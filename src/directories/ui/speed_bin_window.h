#pragma once

// The speed-bin window: the list of SpeedDB.mdb with its search, sort and
// paging, the edit dialog that adds, modifies and deletes bins (through the
// ZEX first while the table is in step with it), the operation dialog of a
// double click, the call dialog that dials a bin, and the dialog that offers
// the initialisation again after it failed or was skipped.
//
// There is no document class: the window's own recordset and its
// SpeedBinList hold what the list shows, and CPhoneBookDB (the session's)
// the synchronisation.

#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>

#include "directories/directory_editors.h"
#include "directories/directory_lists.h"
#include "directories/phone_book_db.h"
#include "directories/ui/directory_dialogs.h"
#include "directories/ui/directory_view.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvel::shell {
class Session;
}  // namespace orvel::shell

namespace orvel::directories {

// The edit dialog "#:pb_cap_speed_db_edit". Add is enabled while a bin of
// 200 to 999 and a phone number are entered; Modify under the same
// condition only while the dialog holds the record it was opened on and no
// write of it waits for the ZEX; any change disables Delete; CO type "None"
// empties and disables the CO number. What the ZEX answers to a write, or
// its silence, comes back through edit_finished().
class CSpeedBinEditDialog final : public QDialog, private SpeedBinEditListener {
  Q_OBJECT

 public:
  // `record`: the selected row's record, or nothing (opened empty).
  CSpeedBinEditDialog(shell::Session& session, std::optional<SpeedBinRecord> record,
                      QWidget* parent = nullptr);
  ~CSpeedBinEditDialog() override;

  // Add, Modify or Delete: the editor's outcome shown.
  void press(EditOperation operation);
  // Clear: no fields, CO type "None", no record held.
  void clear();
  SpeedBinFields fields() const;
  bool waiting_for_zex() const { return editor_.in_progress(); }

  QLineEdit* bin_field() const { return bin_; }
  QLineEdit* name_field() const { return name_; }
  QLineEdit* number_field() const { return number_; }
  QComboBox* type_box() const { return type_; }
  QLineEdit* co_field() const { return co_; }
  QLineEdit* memo_field() const { return memo_; }
  QPushButton* add_button() const { return add_; }
  QPushButton* modify_button() const { return modify_; }
  QPushButton* delete_button() const { return delete_; }
  QPushButton* clear_button() const { return clear_; }
  QPushButton* quit_button() const { return quit_; }

 signals:
  // The local table changed: the list reads it again.
  void recordsChanged();

 private:
  void edit_finished(const EditOutcome& outcome) override;
  // The fields as `f` says, without counting as the operator's change.
  void show_fields(const SpeedBinFields& f);
  // A field changed: the buttons follow.
  void changed();
  void type_chosen();
  void enable_co_number();

  shell::Session& session_;
  SpeedBinEditor editor_;
  bool showing_ = false;
  // The operator changed a field since the record was shown.
  bool touched_ = false;
  QLineEdit* bin_;
  QLineEdit* name_;
  QLineEdit* number_;
  QComboBox* type_;
  QLineEdit* co_;
  QLineEdit* memo_;
  QPushButton* add_;
  QPushButton* modify_;
  QPushButton* delete_;
  QPushButton* clear_;
  QPushButton* quit_;
};

// "#:pb_cap_speedbin_db_reinit": the last initialisation failed or was
// skipped. Initialise starts it again, Skip opens the window as it is; with
// the box ticked neither is asked again until the next failure.
class CSpeedBinReinitDialog final : public QDialog {
  Q_OBJECT

 public:
  CSpeedBinReinitDialog(texts::Language& language, const std::string& status,
                        QWidget* parent = nullptr);

  QLabel* status_label() const { return status_; }
  QCheckBox* do_not_show_box() const { return do_not_show_; }
  QPushButton* initialise_button() const { return initialise_; }
  QPushButton* skip_button() const { return skip_; }

 signals:
  void initialiseChosen(bool do_not_show_again);
  void skipChosen(bool do_not_show_again);

 private:
  QLabel* status_;
  QCheckBox* do_not_show_;
  QPushButton* initialise_;
  QPushButton* skip_;
};

// The form of the speed-bin window over its own recordset on SpeedDB.mdb.
// It reads the list again whenever the ZEX changed bins.
class CPhoneBookView final : public CDirectoryView, private PhoneBookObserver {
  Q_OBJECT

 public:
  explicit CPhoneBookView(shell::CMainFrame& frame, QWidget* parent = nullptr);
  ~CPhoneBookView() override;

  SpeedBinList* speed_bins() const { return bins_.get(); }
  // The record of the selected row.
  std::optional<SpeedBinRecord> selected_record();
  void open_editor(std::optional<SpeedBinRecord> record);

  // The dialogs, while open.
  CSpeedBinEditDialog* edit_dialog() const { return edit_dialog_; }
  CRecordDialog* operation_dialog() const { return operation_dialog_; }
  CCallDialog* call_dialog() const { return call_dialog_; }

 private:
  void edit() override;
  void call() override;
  void operate() override;
  void bins_changed() override { reload(); }
  // The speed key, then the bin's digits.
  void dial(const std::string& bin);

  std::unique_ptr<CPhoneBookSet> set_;
  std::unique_ptr<SpeedBinList> bins_;
  QPointer<CSpeedBinEditDialog> edit_dialog_;
  QPointer<CRecordDialog> operation_dialog_;
  QPointer<CCallDialog> call_dialog_;
};

// The MDI frame of the speed-bin window, slot 6. While it is open the
// synchronisation tells the operator of every bin changed at a keyset.
class CPhoneBookFrame final : public CDirectoryFrame {
  Q_OBJECT

 public:
  static constexpr const char* kSection = "PhoneBook Frame";

  explicit CPhoneBookFrame(shell::CMainFrame& frame);
  ~CPhoneBookFrame() override;

  CPhoneBookView* view() const { return view_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  CPhoneBookView* view_;
};

}  // namespace orvel::directories
