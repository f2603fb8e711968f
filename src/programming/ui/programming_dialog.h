#pragma once

// What every attendant programming dialog shares: the OK and Cancel buttons,
// the order of the checks on OK (the attendant may program, the text fields
// trimmed, required fields filled, the feature's own checks) and the sending
// of the feature's key string. A feature dialog only lays out its fields and
// says what they make.

#include <QAbstractSpinBox>
#include <QDialog>
#include <string>
#include <string_view>

#include "status/table_events.h"

class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;

namespace orvel::shell {
class Session;
}  // namespace orvel::shell

namespace orvel::programming {

// A number field: an edit field of a few digits with a spin control over a
// range. Unlike QSpinBox it may be empty (a period that is not set, a field
// the operator cleared), and it keeps the text as typed ("7" stays "7"; the
// key string pads it). Typing a value above the range is refused.
class CNumberField final : public QAbstractSpinBox {
  Q_OBJECT

 public:
  CNumberField(int minimum, int maximum, int max_length, QWidget* parent = nullptr);

  void set_text(const QString& text);
  int minimum() const { return minimum_; }
  int maximum() const { return maximum_; }
  void stepBy(int steps) override;
  // Wide enough for the longest number the field takes.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void textChanged(const QString& text);

 protected:
  QValidator::State validate(QString& input, int& pos) const override;
  StepEnabled stepEnabled() const override;

 private:
  int minimum_;
  int maximum_;
};

class CProgrammingDialog : public QDialog {
  Q_OBJECT

 public:
  ~CProgrammingDialog() override;

  QPushButton* ok_button() const { return ok_; }
  QPushButton* cancel_button() const { return cancel_; }
  // The OK button's action: the checks in their order, then the key string
  // is sent and the dialog closes; a failed check keeps it open with its
  // message. (The dialog registry ends a dialog with accept(), which sends
  // nothing.)
  void press_ok();

 protected:
  // What the fields make: the key string, or the message of a failed check.
  struct Keys {
    std::string keys;
    std::string failure;  // translated; the dialog stays open when not empty
  };

  CProgrammingDialog(shell::Session& session, const char* title_key, QWidget* parent);

  // The fields' key string, or the first failed check; called only while
  // the attendant may program.
  virtual Keys compose() = 0;

  // The body above the buttons; called once by the feature's constructor.
  void set_body(QLayout* body);

  static Keys keys(std::string text) { return Keys{std::move(text), {}}; }
  Keys failure(std::string_view text_key) const { return Keys{{}, tr_key(text_key)}; }
  Keys empty_field() const { return failure("#:empty_field_not_allowed"); }
  // A text field's text trimmed of spaces on both ends, and shown trimmed.
  static std::string take(QLineEdit* field);
  static std::string take(CNumberField* field);
  // The composed message of a failed station-range check, empty when the
  // range is good.
  std::string station_range_failure(const std::string& first, const std::string& last) const;

  std::string tr_key(std::string_view key) const;
  QString qtr(const char* key) const;
  status::Translator translator() const;
  // A label's text as a control's name for a screen reader.
  static QString plain(const QString& label);
  // A label for `field`: its buddy, and the field's name for a screen reader.
  QLabel* label_for(const char* key, QWidget* field) const;
  // A station number field (at most four characters).
  static QLineEdit* station_field();

  shell::Session& session_;

 private:
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace orvel::programming
