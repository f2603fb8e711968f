/*
 * Builds two small modal dialogs from a text table: one changes a station's number, the other sets
 * the width and height of the line buttons. Each lays a form above an OK/Cancel box from
 * ok_cancel, whose buttons accept or reject the dialog. The caller reads the result through
 * new_number, or button_width and button_height, after exec returns Accepted. Every field gets its
 * label through label_for, which also gives the field an accessible name.
 */
#include "status/ui/status_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "texts/ui/translate_qt.h"

namespace orvel::status {
namespace {

QDialogButtonBox* ok_cancel(const texts::TextTable& table, QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(texts::qtr(table, "#:ok_btn"));
  buttons->button(QDialogButtonBox::Cancel)->setText(texts::qtr(table, "#:cancel_btn"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// A label that names its field for a screen reader too.
QLabel* label_for(const texts::TextTable& table, const char* key, QWidget* field) {
  auto* label = new QLabel(texts::qtr(table, key));
  label->setBuddy(field);
  // The accessible name is the label text with mnemonic ampersands and colons removed, so a text
  // such as "&Width:" is read as "Width".
  field->setAccessibleName(label->text().remove(QLatin1Char('&')).remove(QLatin1Char(':')));
  return label;
}

}  // namespace

StationNumberDialog::StationNumberDialog(const texts::TextTable& table, const QString& current,
                                         QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(texts::qtr(table, "#:sta_no_change_title"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* form = new QFormLayout;
  // An empty current number is shown as "....", the same text the clear box puts in the new field.
  auto* old_number = new QLineEdit(current.isEmpty() ? QStringLiteral("....") : current);
  old_number->setReadOnly(true);
  form->addRow(label_for(table, "#:old_sta_no", old_number), old_number);
  number_ = new QLineEdit;
  number_->setMaxLength(4);
  form->addRow(label_for(table, "#:new_sta_no", number_), number_);
  clear_ = new QCheckBox(texts::qtr(table, "#:clear_sta_no"));
  form->addRow(clear_);
  // Checking the box saves the typed text in typed_ and shows "....". Unchecking puts the saved
  // text back, so toggling twice keeps what was typed. The field is read-only exactly while the
  // box is checked.
  connect(clear_, &QCheckBox::toggled, this, [this](bool on) {
    if (on) {
      typed_ = number_->text();
      number_->setText(QStringLiteral("...."));
    } else {
      number_->setText(typed_);
    }
    number_->setReadOnly(on);
  });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(ok_cancel(table, this));
}

QString StationNumberDialog::new_number() const {
  // A checked box wins over the field's text, so "...." never reaches the caller. Otherwise
  // surrounding spaces are dropped.
  return clear_->isChecked() ? QString() : number_->text().trimmed();
}

ButtonSizeDialog::ButtonSizeDialog(const texts::TextTable& table, int width, int height,
                                   QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(texts::qtr(table, "#:button_size_title"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* form = new QFormLayout;
  width_ = new QSpinBox;
  // QSpinBox clamps the given values into 40..200 for width and 10..50 for height, so a stored
  // width of 300 opens as 200.
  width_->setRange(40, 200);
  width_->setValue(width);
  height_ = new QSpinBox;
  height_->setRange(10, 50);
  height_->setValue(height);
  form->addRow(label_for(table, "#:width_btn", width_), width_);
  form->addRow(label_for(table, "#:height_btn", height_), height_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(ok_cancel(table, this));
}

int ButtonSizeDialog::button_width() const { return width_->value(); }
int ButtonSizeDialog::button_height() const { return height_->value(); }

}  // namespace orvel::status
