#pragma once

#include <QDialog>
#include <QString>

#include "texts/text_table.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace orvel::status {

// Changes a station's number: the current one shown, the new one typed (at
// most four characters), or cleared with the check box ("...." shown, the
// field read-only).
class StationNumberDialog final : public QDialog {
  Q_OBJECT

 public:
  StationNumberDialog(const texts::TextTable& table, const QString& current,
                      QWidget* parent = nullptr);
  // The new number's text: empty when the number is to be cleared.
  QString new_number() const;
  QLineEdit* number_field() const { return number_; }
  QCheckBox* clear_box() const { return clear_; }

 private:
  QLineEdit* number_ = nullptr;
  QCheckBox* clear_ = nullptr;
  QString typed_;
};

// The width and height of the line buttons.
class ButtonSizeDialog final : public QDialog {
  Q_OBJECT

 public:
  ButtonSizeDialog(const texts::TextTable& table, int width, int height, QWidget* parent = nullptr);
  int button_width() const;
  int button_height() const;
  QSpinBox* width_field() const { return width_; }
  QSpinBox* height_field() const { return height_; }

 private:
  QSpinBox* width_ = nullptr;
  QSpinBox* height_ = nullptr;
};

}  // namespace orvel::status
