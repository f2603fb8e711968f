#pragma once

#include <QDialog>
#include <string>

#include "texts/text_table.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace orvel::shell {

// The modeless progress dialog of the download after log-on. Its texts are
// message keys, translated when it opens and again after a change of
// language. The speed-bin group belongs to the speed-bin synchronisation;
// until that exists its controls are shown disabled.
class CLogStatusDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit CLogStatusDialog(texts::Language& language, QWidget* parent = nullptr);

  // A message key (empty: the text stays) and a percentage (negative: the
  // bar stays).
  void set_progress(const std::string& text_key, int percent);
  void retranslate();

  QString text() const;
  int percent() const;
  QPushButton* log_off_button() const { return log_off_; }

 signals:
  // The operator asked to log off; the button disables itself.
  void logOffRequested();

 private:
  texts::Language& language_;
  std::string text_key_ = "#:LogStatusSysInfo";
  QPushButton* log_off_;
  QLabel* text_;
  QProgressBar* bar_;
  QRadioButton* download_;
  QRadioButton* upload_;
  QProgressBar* speed_bar_;
  QLabel* speed_text1_;
  QLabel* speed_text2_;
  QPushButton* start_;
  QPushButton* skip_;
};

}  // namespace orvel::shell
