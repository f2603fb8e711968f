/*
 * Builds the speed-bin window and its dialogs over the session's phone book. The edit dialog keeps
 * its buttons in step with the fields and hands Add, Modify and Delete to a SpeedBinEditor. The
 * editor answers either at once, in press(), or later through edit_finished() when it waits for
 * the ZEX. The view owns a recordset and list on the phone book's file, registers as the phone
 * book's observer and opens the edit, call and operation dialogs on the selected row. The frame
 * marks the window closed before its own close handling runs.
 */
#include "directories/ui/speed_bin_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <utility>

#include "shell/ui/main_frame.h"
#include "texts/message_box.h"
#include "texts/ui/translate_qt.h"

namespace orvel::directories {
namespace {

QString qstr(const std::string& s) { return QString::fromStdString(s); }
std::string text_of(const QLineEdit* field) { return field->text().toStdString(); }

// The order of the combo's entries; show_fields() appends any other stored type after these three.
constexpr const char* kCoTypes[] = {kCoTypeNone, kCoTypeLine, kCoTypeGroup};

// Digits only, at most `count` of them.
QValidator* digits(int count, QObject* parent) {
  // The validator matches the whole text, so with a count of 3 an empty field and "999" are
  // accepted while "1000" and "12a" are not.
  return new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(count)), parent);
}

}  // namespace

// ---- CSpeedBinEditDialog ----

CSpeedBinEditDialog::CSpeedBinEditDialog(shell::Session& session,
                                         std::optional<SpeedBinRecord> record, QWidget* parent)
    : QDialog(parent),
      session_(session),
      editor_(session.phone_book(), session.timers(), session.language(), *this) {
  // Every label, caption and button text is looked up in this table for the session's language.
  const texts::TextTable table(session.language());
  setWindowTitle(texts::qtr(table, "#:pb_cap_speed_db_edit"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* grid = new QGridLayout;
  bin_ = add_labelled_field(table, grid, 0, "#:pb_bin_no", 3);
  bin_->setValidator(digits(3, bin_));
  name_ = add_labelled_field(table, grid, 1, "#:pb_name", 16);
  number_ = add_labelled_field(table, grid, 2, "#:pb_phone_no", 24);
  // The CO type is a combo box, so it gets its label, buddy and accessible name here rather than
  // through add_labelled_field().
  auto* type_label = new QLabel(texts::qtr(table, "#:pb_co_type"));
  type_ = new QComboBox;
  for (const char* t : kCoTypes) type_->addItem(QString::fromUtf8(t));
  type_label->setBuddy(type_);
  type_->setAccessibleName(accessible_text(type_label->text()));
  grid->addWidget(type_label, 3, 0);
  grid->addWidget(type_, 3, 1, Qt::AlignLeft);
  co_ = add_labelled_field(table, grid, 4, "#:pb_co_no", 2);
  co_->setValidator(digits(2, co_));
  memo_ = add_labelled_field(table, grid, 5, "#:pb_memo", 255);

  const EditButtons buttons = lay_out_edit_dialog(
      table, this, grid, {"#:pb_add", "#:pb_modify", "#:pb_delete", "#:pb_clear", "#:pb_quit"});
  add_ = buttons.add;
  modify_ = buttons.modify;
  delete_ = buttons.remove;
  clear_ = buttons.clear;
  quit_ = buttons.quit;

  connect(add_, &QPushButton::clicked, this, [this] { press(EditOperation::kAdd); });
  connect(modify_, &QPushButton::clicked, this, [this] { press(EditOperation::kModify); });
  connect(delete_, &QPushButton::clicked, this, [this] { press(EditOperation::kDelete); });
  connect(clear_, &QPushButton::clicked, this, &CSpeedBinEditDialog::clear);
  // Every text field reports through changed(); the combo goes through type_chosen() instead,
  // because it may also empty the CO number.
  for (QLineEdit* f : {bin_, name_, number_, co_, memo_}) {
    connect(f, &QLineEdit::textChanged, this, &CSpeedBinEditDialog::changed);
  }
  connect(type_, &QComboBox::currentIndexChanged, this, &CSpeedBinEditDialog::type_chosen);

  // The fields are shown before the editor loads the record. The showing_ guard keeps these
  // updates from counting as the operator's change. The buttons are then set by hand: Add and
  // Modify stay off until a field is edited, and Delete is on only when a record was given.
  show_fields(record ? to_fields(*record) : SpeedBinFields{});
  editor_.load(std::move(record));
  add_->setEnabled(false);
  modify_->setEnabled(false);
  delete_->setEnabled(editor_.loaded().has_value());
}

CSpeedBinEditDialog::~CSpeedBinEditDialog() = default;

// The CO type is the combo's text, so a type that show_fields() appended is passed on as stored.
SpeedBinFields CSpeedBinEditDialog::fields() const {
  return SpeedBinFields{text_of(bin_),    text_of(name_),
                        text_of(number_), type_->currentText().toStdString(),
                        text_of(co_),     text_of(memo_)};
}

void CSpeedBinEditDialog::show_fields(const SpeedBinFields& f) {
  // Every setText below fires textChanged at once, and changed() returns early while this flag is
  // set.
  showing_ = true;
  bin_->setText(qstr(f.bin));
  name_->setText(qstr(f.name));
  number_->setText(qstr(f.number));
  // An empty stored type is shown as "None". enable_co_number() then empties the CO number even if
  // one is stored.
  const QString type = f.co_type.empty() ? QString::fromUtf8(kCoTypeNone) : qstr(f.co_type);
  // A type outside the three is shown as stored; the checks refuse it.
  if (type_->findText(type) < 0) type_->addItem(type);
  type_->setCurrentText(type);
  co_->setText(qstr(f.co_no));
  memo_->setText(qstr(f.memo));
  enable_co_number();
  showing_ = false;
}

void CSpeedBinEditDialog::enable_co_number() {
  // With "None" the CO number is emptied and disabled; any other type enables it and keeps its
  // text.
  const bool none = type_->currentText() == QLatin1String(kCoTypeNone);
  if (none) co_->clear();
  co_->setEnabled(!none);
}

void CSpeedBinEditDialog::type_chosen() {
  if (showing_) return;
  // Blocking co_ stops the clear() in enable_co_number() from calling changed() a second time;
  // changed() then runs exactly once.
  const QSignalBlocker quiet(co_);
  enable_co_number();
  changed();
}

void CSpeedBinEditDialog::changed() {
  if (showing_) return;
  touched_ = true;
  const bool entered = bin_and_number_entered(fields());
  add_->setEnabled(entered);
  // Modify needs the record the dialog was opened on and no write still waiting for the ZEX.
  // Delete goes off on any change, so a record is never deleted while the fields show something
  // else.
  modify_->setEnabled(entered && editor_.loaded() && !editor_.in_progress());
  delete_->setEnabled(false);
}

void CSpeedBinEditDialog::clear() {
  // Shows empty fields, which puts the combo at "None" and disables the CO number. Dropping the
  // record keeps Modify and Delete off until another record is loaded.
  show_fields(SpeedBinFields{});
  editor_.load(std::nullopt);
  touched_ = false;
  for (QPushButton* b : {add_, modify_, delete_}) b->setEnabled(false);
}

void CSpeedBinEditDialog::press(EditOperation operation) {
  // `f` is handed to the editor, which may give it back trimmed and in upper case. For Add and
  // Modify it is shown again only when a text field differs from what is shown. The combo's
  // current type is kept, so the combo is not reset.
  SpeedBinFields f = fields();
  const EditOutcome outcome = editor_.request(operation, f);
  if (operation != EditOperation::kDelete) {
    // The checked fields come back trimmed and in upper case.
    const SpeedBinFields shown = fields();
    if (f.bin != shown.bin || f.name != shown.name || f.number != shown.number ||
        f.co_no != shown.co_no || f.memo != shown.memo) {
      f.co_type = shown.co_type;
      show_fields(f);
    }
  }
  switch (outcome.kind) {
    case EditOutcome::Kind::kWaitingForZex:
      // The local table waits for the ZEX's word.
      modify_->setEnabled(false);
      delete_->setEnabled(false);
      return;
    case EditOutcome::Kind::kDone:
      session_.notifier().message_box(outcome.text, outcome.caption,
                                      {platform::Buttons::kOk, outcome.icon});
      // The view connected recordsChanged to its reload in open_editor(), so the list rereads the
      // table after the fields are cleared.
      clear();
      emit recordsChanged();
      return;
    case EditOutcome::Kind::kRefused:
    // A refused or failed request leaves the fields and buttons as they were, so the operator can
    // correct the entry and press again.
    case EditOutcome::Kind::kFailed:
      session_.notifier().message_box(outcome.text, outcome.caption,
                                      {platform::Buttons::kOk, outcome.icon});
      return;
  }
}

void CSpeedBinEditDialog::edit_finished(const EditOutcome& outcome) {
  // Called while a packet is dispatched or a timer runs: the box waits for
  // the event loop, the fields and the list follow at once.
  session_.notices().message_box(outcome.text, outcome.caption,
                                 {platform::Buttons::kOk, outcome.icon});
  if (outcome.kind == EditOutcome::Kind::kDone) {
    clear();
    emit recordsChanged();
    return;
  }
  // Not written: the fields stay, and the record may be written again.
  const bool entered = bin_and_number_entered(fields());
  add_->setEnabled(entered);
  modify_->setEnabled(entered && editor_.loaded());
  delete_->setEnabled(editor_.loaded() && !touched_);
}

// ---- CSpeedBinReinitDialog ----

CSpeedBinReinitDialog::CSpeedBinReinitDialog(texts::Language& language, const std::string& status,
                                             QWidget* parent)
    : QDialog(parent) {
  const texts::TextTable table(language);
  setWindowTitle(texts::qtr(table, "#:pb_cap_speedbin_db_reinit"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* status_label = new QLabel(texts::qtr(table, "#:pb_prev_init_status"));
  status_ = new QLabel(qstr(status));
  // The previous status can be selected and copied but not edited.
  status_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  status_->setAccessibleName(accessible_text(status_label->text()));
  status_label->setBuddy(status_);
  do_not_show_ = new QCheckBox(texts::qtr(table, "#:pb_do_not_show_next_time"));
  initialise_ = new QPushButton(texts::qtr(table, "#:pb_initialize"));
  initialise_->setDefault(true);
  skip_ = new QPushButton(texts::qtr(table, "#:pb_skip"));

  auto* line = new QHBoxLayout;
  line->addWidget(status_label);
  line->addWidget(status_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(initialise_);
  buttons->addWidget(skip_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(line);
  layout->addWidget(do_not_show_);
  layout->addLayout(buttons);

  connect(initialise_, &QPushButton::clicked, this, [this] {
    // The tick is read before accept() closes the dialog, and the signal is sent after, carrying
    // the choice.
    const bool quiet = do_not_show_->isChecked();
    accept();
    emit initialiseChosen(quiet);
  });
  connect(skip_, &QPushButton::clicked, this, [this] {
    const bool quiet = do_not_show_->isChecked();
    accept();
    emit skipChosen(quiet);
  });
}

// ---- CPhoneBookView ----

CPhoneBookView::CPhoneBookView(shell::CMainFrame& frame, QWidget* parent)
    : CDirectoryView(
          frame,
          {"#:pb_search_field", "#:pb_search_keyword", "#:pb_from_first_char", "#:pb_reset",
           "#:pb_edit", "#:pb_call", kCannotCreateSpeedDbKey, kCannotOpenSpeedRecordKey},
          parent) {
  setObjectName(QStringLiteral("phoneBookView"));
  // Without a database file there is no recordset or list: set_list() gets null, and
  // selected_record() always returns nothing.
  CPhoneBookDB& db = session_.phone_book();
  if (DirectoryFile* file = db.file()) {
    set_ = std::make_unique<CPhoneBookSet>(file->database());
    bins_ = std::make_unique<SpeedBinList>(*set_);
  }
  set_list(bins_.get());
  // The destructor undoes these two steps in reverse order. bins_changed() then reloads the list
  // whenever the phone book reports a change.
  db.add_observer(this);
  db.set_window_open(true);
}

CPhoneBookView::~CPhoneBookView() {
  CPhoneBookDB& db = session_.phone_book();
  db.set_window_open(false);
  db.remove_observer(this);
}

std::optional<SpeedBinRecord> CPhoneBookView::selected_record() {
  const int row = selected_row();
  // Moves the list's recordset to the selected row and reads the record there. Nothing is returned
  // when there is no list, no selection or the move fails.
  if (!bins_ || row < 0 || !bins_->move_to_row(row)) return std::nullopt;
  return bins_->records().record();
}

void CPhoneBookView::open_editor(std::optional<SpeedBinRecord> record) {
  auto* dialog = new CSpeedBinEditDialog(session_, std::move(record), this);
  connect(dialog, &CSpeedBinEditDialog::recordsChanged, this, &CPhoneBookView::reload);
  // edit_dialog_ is a QPointer and reads null once the dialog is destroyed.
  edit_dialog_ = dialog;
  open_dialog(dialog);
}

void CPhoneBookView::edit() { open_editor(selected_record()); }

void CPhoneBookView::dial(const std::string& bin) {
  // For example, bin "205" is sent as "S205"; an empty bin sends nothing.
  if (!bin.empty()) session_.builder().send_key_string("S" + bin);
}

void CPhoneBookView::call() {
  const std::optional<SpeedBinRecord> record = selected_record();
  if (!record) {
    box("#:pbe_bin_must_be_selected_b4_call", "#:warning_title", platform::Icon::kExclamation);
    return;
  }
  // may_call() is asked before the dialog opens and again when Dial is pressed, since the state
  // can change while the dialog is open.
  if (!may_call()) return;
  const std::string bin = std::to_string(record->spd_no);
  auto* dialog = new CCallDialog(
      session_.language(), "#:pb_cap_speedbin_call", "#:pb_dial_to",
      {{"#:pb_bin_no", qstr(bin), 3},
       {"#:pb_name", qstr(record->name), 16},
       {"#:pb_phone_no", qstr(record->number), 24}},
      [this, bin] {
        if (!may_call()) return false;
        dial(bin);
        return true;
      },
      this);
  call_dialog_ = dialog;
  open_dialog(dialog);
}

void CPhoneBookView::operate() {
  const std::optional<SpeedBinRecord> record = selected_record();
  // A double click without a selected record opens nothing and shows no warning.
  if (!record) return;
  const SpeedBinFields f = to_fields(*record);
  auto* dialog = new CRecordDialog(session_.language(), "#:pb_cap_speed_db_op",
                                   {{"#:pb_bin_no", qstr(f.bin), 3},
                                    {"#:pb_name", qstr(f.name), 16},
                                    {"#:pb_phone_no", qstr(f.number), 24},
                                    {"#:pb_co_type", qstr(f.co_type), 5},
                                    {"#:pb_co_no", qstr(f.co_no), 2},
                                    {"#:pb_memo", qstr(f.memo), 255}},
                                   "#:pb_edit", "#:pb_call", this);
  // Edit opens the editor on a copy of the record taken now, not on whatever row is selected
  // later.
  connect(dialog, &CRecordDialog::editRequested, this, [this, r = *record] { open_editor(r); });
  // The dialog closes only after a dial; when may_call() refuses, it stays open.
  connect(dialog, &CRecordDialog::callRequested, this, [this, dialog, bin = f.bin] {
    if (!may_call()) return;
    dial(bin);
    clear_selection();
    dialog->accept();
  });
  operation_dialog_ = dialog;
  open_dialog(dialog);
}

// ---- CPhoneBookFrame ----

CPhoneBookFrame::CPhoneBookFrame(shell::CMainFrame& frame)
    : CDirectoryFrame(frame, shell::kSlotSpeedBin, kSection, "#:phonebook_db_window_WINTITLE") {
  setObjectName(QStringLiteral("phoneBookFrame"));
  view_ = new CPhoneBookView(frame, this);
  set_form(view_);
}

CPhoneBookFrame::~CPhoneBookFrame() = default;

void CPhoneBookFrame::closeEvent(QCloseEvent* event) {
  // From now on a keyset's change is stored without a word.
  frame_.session().phone_book().set_window_open(false);
  CDirectoryFrame::closeEvent(event);
}

}  // namespace orvel::directories
