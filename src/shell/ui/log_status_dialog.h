#pragma once

#include <QDialog>
#include <string>

#include "directories/phone_book_db.h"
#include "texts/text_table.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace orvel::shell {

// The modeless progress dialog of the download after log-on. Its texts are
// message keys, translated when it opens and again after a change of
// language. Its speed-bin group starts the speed bins' download or upload
// (or skips it) once the system information is in, and follows it.
class CLogStatusDialog final : public QDialog, private directories::PhoneBookObserver {
  Q_OBJECT

 public:
  // `phone_book` may be null (no speed-bin group to drive).
  CLogStatusDialog(texts::Language& language, directories::CPhoneBookDB* phone_book,
                   QWidget* parent = nullptr);
  ~CLogStatusDialog() override;

  // The system information is in: Start and Skip may be pressed.
  void enable_speed_bins();
  // Only the speed-bin group (a later initialisation, the download done):
  // the download group and the log-off button are hidden.
  void speed_bins_only();

  // A message key (empty: the text stays) and a percentage (negative: the
  // bar stays).
  void set_progress(const std::string& text_key, int percent);
  void retranslate();

  QString text() const;
  int percent() const;
  QPushButton* log_off_button() const { return log_off_; }
  QPushButton* start_button() const { return start_; }
  QPushButton* skip_button() const { return skip_; }
  QRadioButton* upload_button() const { return upload_; }
  QString speed_text() const;
  int speed_position() const;

 signals:
  // The operator asked to log off; the button disables itself.
  void logOffRequested();

 private:
  void sync_range(int first, int last) override;
  void sync_progress(const std::string& text, int bin) override;
  void sync_ended(bool in_step) override;
  void start_speed_bins();
  void set_speed_controls(bool enabled);

  texts::Language& language_;
  directories::CPhoneBookDB* phone_book_;
  QWidget* download_group_;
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
