#pragma once

// The dialogs both directory windows have, each over its own fields: the
// operation dialog of a double click (the record, read-only, with Edit and
// Call) and the call dialog (what will be dialled, with OK and Cancel).

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

#include "texts/text_table.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvel::directories {

// A field of a dialog: its label's message key, its text and the most
// characters it holds.
struct DialogField {
  const char* label_key;
  QString text;
  int max_length;
};

// Adds a labelled edit field to row `row` of `grid`: the label is its buddy
// and names it for a screen reader.
QLineEdit* add_labelled_field(const texts::TextTable& table, QGridLayout* grid, int row,
                              const char* label_key, int max_length);
// A label's text as a control's name for a screen reader.
QString accessible_text(const QString& label);

// The five buttons of an edit dialog, in a column beside its fields.
struct EditButtons {
  QPushButton* add;
  QPushButton* modify;
  QPushButton* remove;
  QPushButton* clear;
  QPushButton* quit;
};
// Lays out `dialog`: the grid of `fields`, and beside it the buttons with
// the texts of the five keys (add, modify, delete, clear, quit); Quit
// closes the dialog.
EditButtons lay_out_edit_dialog(const texts::TextTable& table, QDialog* dialog, QGridLayout* fields,
                                const char* const (&keys)[5]);

// The record of a double-clicked row, read-only, with the window's Edit and
// Call buttons; each closes the dialog and says what was asked.
class CRecordDialog final : public QDialog {
  Q_OBJECT

 public:
  CRecordDialog(texts::Language& language, const char* caption_key,
                const std::vector<DialogField>& fields, const char* edit_key, const char* call_key,
                QWidget* parent = nullptr);

  QLineEdit* field(int i) const { return fields_[static_cast<std::size_t>(i)]; }
  QPushButton* edit_button() const { return edit_; }
  QPushButton* call_button() const { return call_; }

 signals:
  void editRequested();
  // The call is the window's: the dialog stays open when it cannot be made.
  void callRequested();

 private:
  std::vector<QLineEdit*> fields_;
  QPushButton* edit_;
  QPushButton* call_;
};

// What a call will dial, under "Dial to", read-only, with OK and Cancel. OK
// runs `dial`, which returns whether the dialog may close (false: the
// attendant cannot make the call now, and was told).
class CCallDialog final : public QDialog {
  Q_OBJECT

 public:
  CCallDialog(texts::Language& language, const char* caption_key, const char* dial_to_key,
              const std::vector<DialogField>& fields, std::function<bool()> dial,
              QWidget* parent = nullptr);

  QLineEdit* field(int i) const { return fields_[static_cast<std::size_t>(i)]; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* cancel_button() const { return cancel_; }

 private:
  std::vector<QLineEdit*> fields_;
  std::function<bool()> dial_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace orvel::directories
