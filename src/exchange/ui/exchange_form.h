#pragma once

// What the import and export dialogs share: a settings group of labelled
// rows, an options group of two boxes (both checked or not as given), Start
// and Quit in a column beside them, and the File menu command that opens
// the dialog modal.

#include <QString>
#include <functional>

#include "shell/frame_commands.h"

class QCheckBox;
class QDialog;
class QFormLayout;
class QLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace orvel::shell {
class CMainFrame;
}

namespace orvel::exchange {

struct ExchangeForm {
  QFormLayout* settings = nullptr;
  QCheckBox* first_option = nullptr;
  QCheckBox* second_option = nullptr;
  QPushButton* start = nullptr;
  QPushButton* quit = nullptr;
};

// Texts already translated; the first option starts checked.
ExchangeForm build_exchange_form(QDialog* dialog, const QString& settings_title,
                                 const QString& options_title, const QString& first_option,
                                 const QString& second_option, bool second_checked,
                                 const QString& start, const QString& quit);

// A labelled row whose field the label names (its mnemonic too) for a
// screen reader; `layout`, when given, holds the field with its buttons.
void add_labelled_row(QFormLayout* form, const QString& label, QWidget* field,
                      QLayout* layout = nullptr);
// A path field and its browse button, the field wide enough for a path.
QLayout* path_row(QLineEdit* field, QPushButton* browse);

// The command opens the dialog `make` builds, modal, ended by a log-off.
void add_modal_command(shell::CMainFrame& frame, shell::Command command,
                       std::function<QDialog*()> make);

}  // namespace orvel::exchange
