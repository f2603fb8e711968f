#pragma once

// The record editors of a station and of a CO line: every field of the
// record in its group, Save (texts trimmed, none cut: a text longer than
// its field is refused naming the field), Clear and Quit; the station's
// editor adds the full name as it is typed, a Call button beside each of
// its three numbers, and the picture.

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <array>
#include <string>
#include <vector>

#include "status/record_editor.h"
#include "status/station_database.h"
#include "status/trunk_database.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QGridLayout;

namespace orvel::shell {
class Session;
}

namespace orvel::status {

// A picture scaled into its box with its aspect kept, or a drawn figure
// when there is none.
class CPictureBox final : public QLabel {
  Q_OBJECT

 public:
  explicit CPictureBox(QWidget* parent = nullptr);
  // False (and the figure shown) when the file cannot be read as a picture.
  bool set_file(const QString& path);
  const QPixmap& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
};

// What the two editors share: the fields in their groups, the buttons, the
// save and its messages.
class CRecordDialog : public QDialog {
  Q_OBJECT

 public:
  ~CRecordDialog() override;

  // Reads the record (adding it when the file has none). False, with the
  // operator told, when the file cannot be used.
  virtual bool load() = 0;
  // The text of field `index` (row order) and its editor.
  QString field_text(int index) const;
  void set_field_text(int index, const QString& text);
  QWidget* field(int index) const { return fields_.at(std::size_t(index)); }
  QPushButton* save_button() const { return save_; }
  QPushButton* clear_button() const { return clear_; }
  QPushButton* quit_button() const { return quit_; }
  // Save, Clear, Quit.
  virtual bool save() = 0;
  virtual void clear();

 signals:
  // A record was written: the lists show it.
  void saved();

 protected:
  struct FieldSpec {
    int index;          // in the row
    const char* label;  // its message key
    bool read_only;     // a key the ZEX gives
    bool multi_line;    // the memo
  };
  struct GroupSpec {
    const char* title;  // a message key, or none for fields outside a group
    std::vector<FieldSpec> fields;
  };

  // The message keys of the caption and of the Save, Clear and Quit buttons.
  struct Keys {
    const char* caption;
    const char* save;
    const char* clear;
    const char* quit;
  };
  CRecordDialog(shell::Session& session, const Keys& keys, std::size_t field_count,
                QWidget* parent);
  // Builds the groups into the dialog's layout, with the buttons.
  void build(const std::vector<GroupSpec>& groups);
  std::string text_of(int index) const;
  // The keyboard goes to the first field the operator may change.
  void focus_first_editable();
  void load_texts(const std::vector<std::string>& row);
  // Shows the outcome of a save: the information, or why not.
  bool report_save(bool saved, const std::optional<TextTooLong>& too_long, bool station,
                   const std::string& number, const char* recordset_key);
  QString tr_key(const char* key) const;
  // Hook for the station editor: extra widgets after a field's row.
  virtual void add_after_field(QGridLayout* grid, int row, const FieldSpec& field);

  shell::Session& session_;
  std::vector<QWidget*> fields_;
  std::vector<QLabel*> labels_;
  QPushButton* save_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* quit_ = nullptr;
};

class CStationRecordDialog final : public CRecordDialog {
  Q_OBJECT

 public:
  // `keys`: Port, StaNumber (or "...."), StaName.
  CStationRecordDialog(shell::Session& session, StationRow keys, QWidget* parent = nullptr);

  bool load() override;
  bool save() override;
  void clear() override;
  QString full_name() const;
  QPushButton* call_button(int i) const { return calls_.at(std::size_t(i)); }  // home, cell, pager
  QPushButton* choose_picture_button() const { return choose_; }
  QPushButton* remove_picture_button() const { return remove_; }
  CPictureBox* picture_box() const { return picture_; }
  void set_picture(const QString& path);
  // The chooser, while it is open.
  QDialog* picture_chooser() const { return chooser_; }
  // A Call button: the number's digits dialled after a line is taken.
  void call(int i);
  void update_calls();

 private:
  void add_after_field(QGridLayout* grid, int row, const FieldSpec& field) override;
  void choose_picture();

  StationRow keys_;
  QLineEdit* full_name_ = nullptr;
  std::array<QPushButton*, 3> calls_{};
  QPushButton* choose_ = nullptr;
  QPushButton* remove_ = nullptr;
  CPictureBox* picture_ = nullptr;
  QPointer<QDialog> chooser_;
};

class CTrunkRecordDialog final : public CRecordDialog {
  Q_OBJECT

 public:
  // `keys`: LineNo, TrkName, AccessCode, RetrieveCode.
  CTrunkRecordDialog(shell::Session& session, TrunkRow keys, QWidget* parent = nullptr);

  bool load() override;
  bool save() override;

 private:
  TrunkRow keys_;
};

}  // namespace orvel::status
