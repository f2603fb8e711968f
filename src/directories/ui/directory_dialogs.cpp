#include "directories/ui/directory_dialogs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "texts/ui/translate_qt.h"

namespace orvel::directories {

// Removes every '&' and ':' from the label: "&Name:" becomes "Name".
QString accessible_text(const QString& label) {
  return QString(label).remove(QLatin1Char('&')).remove(QLatin1Char(':'));
}

// Together these helpers build the read-only and edit dialogs of both directories: labelled fields
// sized by their length, a button column, and dialogs that report the operator's choice.
// CRecordDialog closes on Edit and signals it, but leaves Call to the window; CCallDialog closes
// on OK only when its dial function agrees. Every widget ends up owned by its dialog through the
// layouts set on it.
QLineEdit* add_labelled_field(const texts::TextTable& table, QGridLayout* grid, int row,
                              const char* label_key, int max_length) {
  auto* label = new QLabel(texts::qtr(table, label_key));
  auto* field = new QLineEdit;
  field->setMaxLength(max_length);
  label->setBuddy(field);
  field->setAccessibleName(accessible_text(label->text()));
  grid->addWidget(label, row, 0);
  // Widths are in units of the font's '0' width, plus 16 pixels for the frame.
  const int digit = field->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  if (max_length <= 5) {
    // A short number or type: as wide as what it holds.
    field->setFixedWidth(digit * (max_length + 1) + 16);
    grid->addWidget(field, row, 1, Qt::AlignLeft);
  } else {
    // The minimum width is capped at 24 digits, so a 255-character memo does not widen the dialog;
    // the grid may still stretch it.
    field->setMinimumWidth(digit * std::min(max_length, 24) + 16);
    grid->addWidget(field, row, 1);
  }
  return field;
}

EditButtons lay_out_edit_dialog(const texts::TextTable& table, QDialog* dialog, QGridLayout* fields,
                                const char* const (&keys)[5]) {
  EditButtons b{};
  // Maps each index to the member of the same place in `keys`: 0 add, 1 modify, 2 delete, 3 clear,
  // 4 quit.
  QPushButton** places[] = {&b.add, &b.modify, &b.remove, &b.clear, &b.quit};
  auto* column = new QVBoxLayout;
  for (int i = 0; i < 5; ++i) {
    auto* button = new QPushButton(texts::qtr(table, keys[i]));
    // Return in a field must not press a button that changes the table.
    button->setAutoDefault(false);
    column->addWidget(button);
    *places[i] = button;
  }
  column->addStretch(1);
  // Set on `dialog`, this layout takes ownership of the fields, the column and their widgets.
  auto* layout = new QHBoxLayout(dialog);
  layout->addLayout(fields, 1);
  layout->addLayout(column);
  // Only Quit is connected here; the caller connects the other four buttons.
  QObject::connect(b.quit, &QPushButton::clicked, dialog, &QDialog::reject);
  return b;
}

namespace {

// The fields, read-only, in a grid.
std::vector<QLineEdit*> read_only_fields(const texts::TextTable& table, QGridLayout* grid,
                                         const std::vector<DialogField>& fields) {
  std::vector<QLineEdit*> out;
  int row = 0;
  for (const DialogField& f : fields) {
    QLineEdit* field = add_labelled_field(table, grid, row++, f.label_key, f.max_length);
    field->setText(f.text);
    field->setReadOnly(true);
    // Puts the cursor at the start so that a text longer than the field shows its beginning.
    field->setCursorPosition(0);
    out.push_back(field);
  }
  return out;
}

}  // namespace

// ---- CRecordDialog ----

CRecordDialog::CRecordDialog(texts::Language& language, const char* caption_key,
                             const std::vector<DialogField>& fields, const char* edit_key,
                             const char* call_key, QWidget* parent)
    : QDialog(parent) {
  const texts::TextTable table(language);
  setWindowTitle(texts::qtr(table, caption_key));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* grid = new QGridLayout;
  fields_ = read_only_fields(table, grid, fields);
  edit_ = new QPushButton(texts::qtr(table, edit_key));
  call_ = new QPushButton(texts::qtr(table, call_key));
  // Return in the dialog presses Call.
  call_->setDefault(true);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(edit_);
  buttons->addWidget(call_);
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(grid, 1);
  layout->addLayout(buttons);
  connect(edit_, &QPushButton::clicked, this, [this] {
    // The dialog is accepted before the signal, so it is already closed when the window acts on
    // the edit request.
    accept();
    emit editRequested();
  });
  // Call does not close the dialog: the window decides, and it stays open when the call cannot be
  // made.
  connect(call_, &QPushButton::clicked, this, &CRecordDialog::callRequested);
}

// ---- CCallDialog ----

CCallDialog::CCallDialog(texts::Language& language, const char* caption_key,
                         const char* dial_to_key, const std::vector<DialogField>& fields,
                         std::function<bool()> dial, QWidget* parent)
    : QDialog(parent), dial_(std::move(dial)) {
  const texts::TextTable table(language);
  setWindowTitle(texts::qtr(table, caption_key));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* group = new QGroupBox(texts::qtr(table, dial_to_key));
  auto* grid = new QGridLayout(group);
  fields_ = read_only_fields(table, grid, fields);
  ok_ = new QPushButton(texts::qtr(table, "#:ok_btn"));
  ok_->setDefault(true);
  cancel_ = new QPushButton(texts::qtr(table, "#:cancel_btn"));
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(ok_, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancel_, QDialogButtonBox::RejectRole);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(buttons);
  connect(ok_, &QPushButton::clicked, this, [this] {
    // A false answer from the dial function keeps the dialog open; Cancel always closes it.
    if (dial_()) accept();
  });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace orvel::directories
