/*
 * Builds the shared layout of the exchange dialogs and registers the commands that open them.
 * build_exchange_form returns pointers to a settings form, two option check boxes and start and
 * quit buttons. Callers fill the settings with add_labelled_row, using path_row for a path field
 * with a browse button, and connect start themselves. add_modal_command makes a new dialog each
 * time its command runs.
 */
#include "exchange/ui/exchange_form.h"

#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/ui/main_frame.h"

namespace orvel::exchange {

ExchangeForm build_exchange_form(QDialog* dialog, const QString& settings_title,
                                 const QString& options_title, const QString& first_option,
                                 const QString& second_option, bool second_checked,
                                 const QString& start, const QString& quit) {
  ExchangeForm form;
  auto* outer = new QHBoxLayout(dialog);
  auto* groups = new QVBoxLayout;
  outer->addLayout(groups, 1);
  auto* settings = new QGroupBox(settings_title, dialog);
  form.settings = new QFormLayout(settings);
  groups->addWidget(settings);

  auto* options = new QGroupBox(options_title, dialog);
  auto* column = new QVBoxLayout(options);
  form.first_option = new QCheckBox(first_option, options);
  form.second_option = new QCheckBox(second_option, options);
  // The first option always starts checked; the second follows the caller's argument.
  form.first_option->setChecked(true);
  form.second_option->setChecked(second_checked);
  column->addWidget(form.first_option);
  column->addWidget(form.second_option);
  groups->addWidget(options);

  auto* buttons = new QVBoxLayout;
  form.start = new QPushButton(start, dialog);
  form.quit = new QPushButton(quit, dialog);
  form.start->setDefault(true);
  buttons->addWidget(form.start);
  buttons->addWidget(form.quit);
  buttons->addStretch(1);
  outer->addLayout(buttons);
  // Only quit is connected here, to reject. Start is left for the caller to connect.
  QObject::connect(form.quit, &QPushButton::clicked, dialog, &QDialog::reject);
  return form;
}

void add_labelled_row(QFormLayout* form, const QString& label, QWidget* field, QLayout* layout) {
  auto* l = new QLabel(label);
  l->setBuddy(field);
  // The accessible name drops the mnemonic ampersand, so "&Folder" is read as "Folder".
  field->setAccessibleName(QString(label).remove(QLatin1Char('&')));
  // With a layout, the row shows the whole layout, such as path_row's field and button, while the
  // label's buddy and accessible name stay on the field.
  if (layout) {
    form->addRow(l, layout);
  } else {
    form->addRow(l, field);
  }
}

QLayout* path_row(QLineEdit* field, QPushButton* browse) {
  // Wide enough for a path that shows where the file is.
  field->setMinimumWidth(field->fontMetrics().averageCharWidth() * 48);
  // Same rule as add_labelled_row: the button's text without its ampersand.
  browse->setAccessibleName(QString(browse->text()).remove(QLatin1Char('&')));
  auto* row = new QHBoxLayout;
  // The stretch factor gives the field all the spare width and leaves the browse button at its
  // natural size.
  row->addWidget(field, 1);
  row->addWidget(browse);
  return row;
}

void add_modal_command(shell::CMainFrame& frame, shell::Command command,
                       std::function<QDialog*()> make) {
  frame.set_command_handler(command, [&frame, make = std::move(make)] {
    // A new dialog is made on every call and deleted when it closes. show() returns at once, while
    // application modality blocks the other windows.
    QDialog* dialog = make();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    frame.register_dialog(dialog);
    dialog->show();
  });
}

}  // namespace orvel::exchange
