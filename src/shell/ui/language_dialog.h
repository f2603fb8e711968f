#pragma once

#include <QDialog>

class QRadioButton;

namespace orvel::shell {

// The language setting: local language, the first ("poor English") texts,
// or the message keys themselves. Its own texts are fixed, so that it can
// be read whatever the language file holds.
class CLanguageDialog final : public QDialog {
  Q_OBJECT

 public:
  // `mode` is preselected; forced symbol mode (-1) selects nothing.
  explicit CLanguageDialog(int mode, QWidget* parent = nullptr);
  // The chosen mode (0, 1, 2), or -1 when none is selected.
  int chosen_mode() const;

 private:
  QRadioButton* local_;
  QRadioButton* english_;
  QRadioButton* symbol_;
};

}  // namespace orvel::shell
