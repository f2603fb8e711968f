#pragma once

// The phone-number window: the private list of PhoneDB.mdb with its search,
// sort and paging, the edit dialog, the operation dialog of a double click
// and the call dialog, which dials only the digits of a number after taking
// a line. Nothing of it goes to the ZEX but the dialling.
//
// There is no document class: the window's own recordset and its
// PhoneNoList hold what the list shows.

#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>

#include "directories/directory_editors.h"
#include "directories/directory_lists.h"
#include "directories/ui/directory_dialogs.h"
#include "directories/ui/directory_view.h"

class QLineEdit;
class QPushButton;

namespace orvel::shell {
class Session;
}  // namespace orvel::shell

namespace orvel::directories {

// The edit dialog "#:pn_cap_phone_no_edit". Add is enabled while a name is
// entered; Modify under the same condition while the dialog holds the
// record it was opened on; any change disables Delete. Every button changes
// the local table at once.
class CPhoneNoEditDialog final : public QDialog {
  Q_OBJECT

 public:
  // `record`: the selected row's record, or nothing (opened empty).
  CPhoneNoEditDialog(shell::Session& session, std::optional<PhoneNoRecord> record,
                     QWidget* parent = nullptr);

  void press(EditOperation operation);
  void clear();

  QLineEdit* name_field() const { return name_; }
  QLineEdit* number_field() const { return number_; }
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
  void changed();

  shell::Session& session_;
  PhoneNoEditor editor_;
  bool showing_ = false;
  QLineEdit* name_;
  QLineEdit* number_;
  QLineEdit* memo_;
  QPushButton* add_;
  QPushButton* modify_;
  QPushButton* delete_;
  QPushButton* clear_;
  QPushButton* quit_;
};

// The form of the phone-number window over its own recordset on
// PhoneDB.mdb.
class CPhoneNoView final : public CDirectoryView {
  Q_OBJECT

 public:
  explicit CPhoneNoView(shell::CMainFrame& frame, QWidget* parent = nullptr);
  ~CPhoneNoView() override;

  PhoneNoList* numbers() const { return numbers_.get(); }
  std::optional<PhoneNoRecord> selected_record();
  void open_editor(std::optional<PhoneNoRecord> record);

  // The dialogs, while open.
  CPhoneNoEditDialog* edit_dialog() const { return edit_dialog_; }
  CRecordDialog* operation_dialog() const { return operation_dialog_; }
  CCallDialog* call_dialog() const { return call_dialog_; }

 private:
  void edit() override;
  void call() override;
  void operate() override;
  // A line, then the number's digits "0" to "9"; nothing without a digit.
  void dial(const std::string& number);

  std::unique_ptr<CPhoneNoSet> set_;
  std::unique_ptr<PhoneNoList> numbers_;
  QPointer<CPhoneNoEditDialog> edit_dialog_;
  QPointer<CRecordDialog> operation_dialog_;
  QPointer<CCallDialog> call_dialog_;
};

// The MDI frame of the phone-number window, slot 7.
class CPhoneNoFrame final : public CDirectoryFrame {
  Q_OBJECT

 public:
  static constexpr const char* kSection = "PhoneNo Frame";

  explicit CPhoneNoFrame(shell::CMainFrame& frame);
  ~CPhoneNoFrame() override;

  CPhoneNoView* view() const { return view_; }

 private:
  CPhoneNoView* view_;
};

}  // namespace orvel::directories
