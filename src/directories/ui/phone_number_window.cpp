/*
 * Edits and dials phone-number records. The view builds a CPhoneNoSet and a PhoneNoList over the
 * session's phone-number file and hands the list to the shared form. Edit, call and a double click
 * each read the selected row back into a record and open a dialog through open_dialog. The edit
 * dialog passes its three fields to an editor and reports every outcome in a box; on success it
 * clears itself and emits recordsChanged, which reloads the view. A call checks may_call both
 * before its dialog opens and again when the number is dialled.
 */
#include "directories/ui/phone_number_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "shell/ui/main_frame.h"
#include "texts/ui/translate_qt.h"

namespace orvel::directories {
namespace {

QString qstr(const std::string& s) { return QString::fromStdString(s); }
std::string text_of(const QLineEdit* field) { return field->text().toStdString(); }

}  // namespace

// ---- CPhoneNoEditDialog ----

CPhoneNoEditDialog::CPhoneNoEditDialog(shell::Session& session, std::optional<PhoneNoRecord> record,
                                       QWidget* parent)
    : QDialog(parent), session_(session), editor_(session.phone_numbers(), session.language()) {
  const texts::TextTable table(session.language());
  setWindowTitle(texts::qtr(table, "#:pn_cap_phone_no_edit"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* grid = new QGridLayout;
  name_ = add_labelled_field(table, grid, 0, "#:pn_name", 64);
  number_ = add_labelled_field(table, grid, 1, "#:pn_phone_no", 64);
  memo_ = add_labelled_field(table, grid, 2, "#:pn_memo", 255);

  const EditButtons buttons = lay_out_edit_dialog(
      table, this, grid, {"#:pn_add", "#:pn_modify", "#:pn_delete", "#:pn_clear", "#:pn_quit"});
  add_ = buttons.add;
  modify_ = buttons.modify;
  delete_ = buttons.remove;
  clear_ = buttons.clear;
  quit_ = buttons.quit;

  connect(add_, &QPushButton::clicked, this, [this] { press(EditOperation::kAdd); });
  connect(modify_, &QPushButton::clicked, this, [this] { press(EditOperation::kModify); });
  connect(delete_, &QPushButton::clicked, this, [this] { press(EditOperation::kDelete); });
  connect(clear_, &QPushButton::clicked, this, &CPhoneNoEditDialog::clear);
  for (QLineEdit* f : {name_, number_, memo_}) {
    connect(f, &QLineEdit::textChanged, this, &CPhoneNoEditDialog::changed);
  }

  if (record) {
    // showing_ keeps changed() from running while the fields are filled from the record, since
    // setText emits textChanged.
    showing_ = true;
    name_->setText(qstr(record->name));
    number_->setText(qstr(record->phone_no));
    memo_->setText(qstr(record->memo));
    showing_ = false;
  }
  // The editor receives the record, or none, that later modify and delete act on.
  editor_.load(std::move(record));
  add_->setEnabled(false);
  modify_->setEnabled(false);
  // Until something is typed, only delete can be pressed, and only when a record is loaded.
  delete_->setEnabled(editor_.loaded().has_value());
}

void CPhoneNoEditDialog::changed() {
  if (showing_) return;
  // A name of only spaces counts as empty. Modify also needs a loaded record.
  const bool entered = !name_->text().trimmed().isEmpty();
  add_->setEnabled(entered);
  modify_->setEnabled(entered && editor_.loaded());
  // Any change to the text disables delete, so delete acts only on a record exactly as it was
  // loaded.
  delete_->setEnabled(false);
}

void CPhoneNoEditDialog::clear() {
  showing_ = true;
  for (QLineEdit* f : {name_, number_, memo_}) f->clear();
  showing_ = false;
  // Clearing also unloads the record, so after a clear only add can be enabled again.
  editor_.load(std::nullopt);
  for (QPushButton* b : {add_, modify_, delete_}) b->setEnabled(false);
}

void CPhoneNoEditDialog::press(EditOperation operation) {
  const EditOutcome outcome =
      editor_.request(operation, text_of(name_), text_of(number_), text_of(memo_));
  // Every outcome is shown, whether it succeeded or not.
  session_.notifier().message_box(outcome.text, outcome.caption,
                                  {platform::Buttons::kOk, outcome.icon});
  if (outcome.kind != EditOutcome::Kind::kDone) return;
  // Only a completed operation clears the form and tells the view to reload.
  clear();
  emit recordsChanged();
}

// ---- CPhoneNoView ----

CPhoneNoView::CPhoneNoView(shell::CMainFrame& frame, QWidget* parent)
    : CDirectoryView(
          frame,
          {"#:pn_search_field", "#:pn_search_keyword", "#:pn_from_first_char", "#:pn_reset",
           "#:pn_edit", "#:pn_call", "#:pbe_cannot_create_phone_no_db", kCannotOpenPhoneRecordKey},
          parent) {
  setObjectName(QStringLiteral("phoneNoView"));
  // Without a phone-number file, both stay null and set_list reports that the file could not be
  // opened.
  if (DirectoryFile* file = session_.phone_numbers()) {
    set_ = std::make_unique<CPhoneNoSet>(file->database());
    // The list is built over *set_, so the set is made first.
    numbers_ = std::make_unique<PhoneNoList>(*set_);
  }
  set_list(numbers_.get());
}

CPhoneNoView::~CPhoneNoView() = default;

std::optional<PhoneNoRecord> CPhoneNoView::selected_record() {
  const int row = selected_row();
  // Returns null when there is no list, no selection, or the browser cannot move to the row.
  if (!numbers_ || row < 0 || !numbers_->move_to_row(row)) return std::nullopt;
  return numbers_->records().record();
}

void CPhoneNoView::open_editor(std::optional<PhoneNoRecord> record) {
  auto* dialog = new CPhoneNoEditDialog(session_, std::move(record), this);
  // A successful add, modify or delete reloads the list with the same search and sort.
  connect(dialog, &CPhoneNoEditDialog::recordsChanged, this, &CPhoneNoView::reload);
  edit_dialog_ = dialog;
  open_dialog(dialog);
}

void CPhoneNoView::edit() { open_editor(selected_record()); }

void CPhoneNoView::dial(const std::string& number) {
  // Only the digits that phone_dial_digits keeps are dialled; a number that yields none dials
  // nothing.
  const std::string digits = phone_dial_digits(number);
  if (!digits.empty()) session_.builder().dial_key_string(digits);
}

void CPhoneNoView::call() {
  const std::optional<PhoneNoRecord> record = selected_record();
  if (!record) {
    box("#:pne_name_must_be_selected_b4_call", "#:information", platform::Icon::kInformation);
    return;
  }
  if (!may_call()) return;
  auto* dialog = new CCallDialog(
      session_.language(), "#:pn_cap_phone_no_call", "#:pn_dial_to",
      {{"#:pn_name", qstr(record->name), 64}, {"#:pn_phone_no", qstr(record->phone_no), 64}},
      [this, number = record->phone_no] {
        // may_call is checked again at dial time on the number copied into the callback; when it
        // fails, false is returned without dialling.
        if (!may_call()) return false;
        dial(number);
        return true;
      },
      this);
  call_dialog_ = dialog;
  open_dialog(dialog);
}

void CPhoneNoView::operate() {
  const std::optional<PhoneNoRecord> record = selected_record();
  if (!record) return;
  auto* dialog = new CRecordDialog(session_.language(), "#:pn_cap_phone_no_db_op",
                                   {{"#:pn_name", qstr(record->name), 64},
                                    {"#:pn_phone_no", qstr(record->phone_no), 64},
                                    {"#:pn_memo", qstr(record->memo), 255}},
                                   "#:pn_edit", "#:pn_call", this);
  // The record is copied, so the editor opens with what the dialog showed even if the selection
  // changes later.
  connect(dialog, &CRecordDialog::editRequested, this, [this, r = *record] { open_editor(r); });
  connect(dialog, &CRecordDialog::callRequested, this, [this, dialog, number = record->phone_no] {
    if (!may_call()) return;
    dial(number);
    // After dialling, the selection is cleared and the dialog closed. A refused call leaves both
    // as they were.
    clear_selection();
    dialog->accept();
  });
  operation_dialog_ = dialog;
  open_dialog(dialog);
}

// ---- CPhoneNoFrame ----

CPhoneNoFrame::CPhoneNoFrame(shell::CMainFrame& frame)
    : CDirectoryFrame(frame, shell::kSlotPhoneNo, kSection, "#:phoneno_db_window_WINTITLE") {
  setObjectName(QStringLiteral("phoneNoFrame"));
  // The view is parented to the frame, and then set_form makes it the frame's widget and titles
  // it.
  view_ = new CPhoneNoView(frame, this);
  set_form(view_);
}

CPhoneNoFrame::~CPhoneNoFrame() = default;

}  // namespace orvel::directories
