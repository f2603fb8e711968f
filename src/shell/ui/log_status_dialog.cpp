/*
 * Builds and drives the modeless log-on progress dialog, which has two parts. A download group
 * holds a label and a 0..100 bar, fed by set_progress with message keys. A speed-bin group starts
 * the phone book's download or upload and follows it through the observer callbacks sync_range,
 * sync_progress and sync_ended. The dialog registers as the phone book's observer in the
 * constructor and unregisters in the destructor. The radios, Start and Skip stay disabled until
 * enable_speed_bins, and pressing Start or Skip disables them again.
 */
#include "shell/ui/log_status_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "texts/ui/translate_qt.h"

namespace orvel::shell {

CLogStatusDialog::CLogStatusDialog(texts::Language& language, directories::CPhoneBookDB* phone_book,
                                   QWidget* parent)
    : QDialog(parent), language_(language), phone_book_(phone_book) {
  setObjectName(QStringLiteral("LogStatusDialog"));
  setModal(false);
  setWindowTitle(QStringLiteral("#:LogStatusTitle"));

  log_off_ = new QPushButton(QStringLiteral("#:LogStatusOff"));
  log_off_->setObjectName(QStringLiteral("logOffButton"));
  // Logging off is never what a stray Return means.
  log_off_->setAutoDefault(false);
  // Nothing in this dialog enables the button again, so a second press cannot emit a second
  // request.
  connect(log_off_, &QPushButton::clicked, this, [this] {
    log_off_->setEnabled(false);
    emit logOffRequested();
  });

  auto* download = new QGroupBox(QStringLiteral("#:LogStatusDownload"));
  download_group_ = download;
  text_ = new QLabel;
  text_->setObjectName(QStringLiteral("progressText"));
  text_->setMinimumWidth(320);
  bar_ = new QProgressBar;
  bar_->setObjectName(QStringLiteral("progressBar"));
  bar_->setRange(0, 100);
  bar_->setValue(0);
  auto* dl = new QVBoxLayout(download);
  dl->addWidget(text_);
  dl->addWidget(bar_);

  // The speed-bin database initialisation: enabled once the system
  // information is in.
  auto* speed = new QGroupBox(QStringLiteral("#:pb_cap_speedbin_db_init"));
  speed->setObjectName(QStringLiteral("speedBinGroup"));
  download_ = new QRadioButton(QStringLiteral("#:pb_download_from_zex"));
  upload_ = new QRadioButton(QStringLiteral("#:pb_upload_into_zex"));
  download_->setChecked(true);
  speed_bar_ = new QProgressBar;
  speed_bar_->setObjectName(QStringLiteral("speedBinBar"));
  speed_bar_->setRange(0, 100);
  speed_bar_->setValue(0);
  speed_bar_->setAccessibleName(QStringLiteral("#:pb_cap_speedbin_db_init"));
  speed_text1_ = new QLabel;
  speed_text1_->setObjectName(QStringLiteral("speedBinText"));
  speed_text2_ = new QLabel;
  start_ = new QPushButton(QStringLiteral("#:start_btn"));
  start_->setObjectName(QStringLiteral("startButton"));
  skip_ = new QPushButton(QStringLiteral("#:skip_btn"));
  skip_->setObjectName(QStringLiteral("skipButton"));
  // The speed-bin controls start disabled; enable_speed_bins turns them on once the system
  // information is in.
  set_speed_controls(false);
  connect(start_, &QPushButton::clicked, this, &CLogStatusDialog::start_speed_bins);
  // The controls are disabled before the phone book is told to skip, so no Start can follow the
  // skip while the dialog closes.
  connect(skip_, &QPushButton::clicked, this, [this] {
    set_speed_controls(false);
    if (phone_book_) phone_book_->skip();
    close();  // nothing more to follow
  });
  auto* sl = new QVBoxLayout(speed);
  auto* radios = new QHBoxLayout;
  radios->addWidget(download_);
  radios->addWidget(upload_);
  sl->addLayout(radios);
  sl->addWidget(speed_bar_);
  sl->addWidget(speed_text1_);
  sl->addWidget(speed_text2_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(start_);
  buttons->addWidget(skip_);
  sl->addLayout(buttons);

  auto* top = new QHBoxLayout;
  top->addStretch();
  top->addWidget(log_off_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(download);
  layout->addWidget(speed);

  retranslate();
  if (phone_book_) {
    phone_book_->add_observer(this);
    // A range the phone book already holds is shown at once: first 1 and last 40 give a bar of
    // 1..40 at 1. With last at 0, or below first, the bar keeps its 0..100.
    if (phone_book_->last_bin() >= phone_book_->first_bin() && phone_book_->last_bin() > 0) {
      sync_range(phone_book_->first_bin(), phone_book_->last_bin());
    }
  }
}

CLogStatusDialog::~CLogStatusDialog() {
  if (phone_book_) phone_book_->remove_observer(this);
}

void CLogStatusDialog::set_speed_controls(bool enabled) {
  // Only these four are switched; the speed bar and the speed labels stay as they are.
  for (QWidget* w : std::initializer_list<QWidget*>{download_, upload_, start_, skip_}) {
    w->setEnabled(enabled);
  }
}

void CLogStatusDialog::enable_speed_bins() {
  // A speed-bin database that could not be opened has nothing to fill.
  set_speed_controls(phone_book_ != nullptr && phone_book_->usable() && !phone_book_->busy());
}

void CLogStatusDialog::speed_bins_only() {
  download_group_->hide();
  log_off_->hide();
  enable_speed_bins();
  // The hidden groups no longer take room, so the dialog shrinks to the speed-bin group.
  adjustSize();
}

void CLogStatusDialog::start_speed_bins() {
  if (!phone_book_) return;
  // The controls are disabled before starting; they come back only through enable_speed_bins, for
  // example after a failed sync_ended.
  set_speed_controls(false);
  if (upload_->isChecked()) {
    phone_book_->start_upload();
  } else {
    phone_book_->start_download();
  }
}

void CLogStatusDialog::sync_range(int first, int last) {
  // std::max keeps the range from being inverted: first 5 and last 3 give a range of 5..5.
  speed_bar_->setRange(first, std::max(first, last));
  speed_bar_->setValue(first);
}

void CLogStatusDialog::sync_progress(const std::string& text, int bin) {
  speed_text1_->setText(QString::fromStdString(text));
  // A bin outside the range is pinned to it: bin 120 with a range of 1..40 shows 40.
  speed_bar_->setValue(std::clamp(bin, speed_bar_->minimum(), speed_bar_->maximum()));
}

void CLogStatusDialog::sync_ended(bool in_step) {
  if (in_step) {
    // The bar is filled to its end before the dialog closes.
    speed_bar_->setValue(speed_bar_->maximum());
    close();  // the download is done and the speed bins are in step
    return;
  }
  // Failed: the text stays; the operator may start again or skip.
  enable_speed_bins();
}

QString CLogStatusDialog::speed_text() const { return speed_text1_->text(); }
int CLogStatusDialog::speed_position() const { return speed_bar_->value(); }

void CLogStatusDialog::retranslate() {
  const texts::TextTable table(language_);
  texts::translate_dialog(table, this);
  // The label holds translated text, not a key, so it is translated again from the stored
  // text_key_.
  text_->setText(QString::fromStdString(table.tr(text_key_)));
}

void CLogStatusDialog::set_progress(const std::string& text_key, int percent) {
  if (!text_key.empty()) {
    text_key_ = text_key;
    text_->setText(QString::fromStdString(texts::TextTable(language_).tr(text_key_)));
  }
  // Percentages are capped: 150 shows 100, while -1 leaves the bar unchanged.
  if (percent >= 0) bar_->setValue(std::min(percent, 100));
}

QString CLogStatusDialog::text() const { return text_->text(); }
int CLogStatusDialog::percent() const { return bar_->value(); }

}  // namespace orvel::shell
