#include "shell/ui/log_status_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "texts/ui/translate_qt.h"

namespace orvel::shell {

CLogStatusDialog::CLogStatusDialog(texts::Language& language, QWidget* parent)
    : QDialog(parent), language_(language) {
  setObjectName(QStringLiteral("LogStatusDialog"));
  setModal(false);
  setWindowTitle(QStringLiteral("#:LogStatusTitle"));

  log_off_ = new QPushButton(QStringLiteral("#:LogStatusOff"));
  log_off_->setObjectName(QStringLiteral("logOffButton"));
  connect(log_off_, &QPushButton::clicked, this, [this] {
    log_off_->setEnabled(false);
    emit logOffRequested();
  });

  auto* download = new QGroupBox(QStringLiteral("#:LogStatusDownload"));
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

  // The speed-bin database initialisation: present, disabled until the
  // speed-bin synchronisation drives it.
  auto* speed = new QGroupBox(QStringLiteral("#:pb_cap_speedbin_db_init"));
  speed->setObjectName(QStringLiteral("speedBinGroup"));
  download_ = new QRadioButton(QStringLiteral("#:pb_download_from_zex"));
  upload_ = new QRadioButton(QStringLiteral("#:pb_upload_into_zex"));
  download_->setChecked(true);
  speed_bar_ = new QProgressBar;
  speed_bar_->setObjectName(QStringLiteral("speedBinBar"));
  speed_bar_->setRange(0, 100);
  speed_bar_->setValue(0);
  speed_text1_ = new QLabel;
  speed_text2_ = new QLabel;
  start_ = new QPushButton(QStringLiteral("#:start_btn"));
  start_->setObjectName(QStringLiteral("startButton"));
  skip_ = new QPushButton(QStringLiteral("#:skip_btn"));
  skip_->setObjectName(QStringLiteral("skipButton"));
  for (QWidget* w : std::initializer_list<QWidget*>{download_, upload_, start_, skip_}) {
    w->setEnabled(false);
  }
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
}

void CLogStatusDialog::retranslate() {
  const texts::TextTable table(language_);
  texts::translate_dialog(table, this);
  text_->setText(QString::fromStdString(table.tr(text_key_)));
}

void CLogStatusDialog::set_progress(const std::string& text_key, int percent) {
  if (!text_key.empty()) {
    text_key_ = text_key;
    text_->setText(QString::fromStdString(texts::TextTable(language_).tr(text_key_)));
  }
  if (percent >= 0) bar_->setValue(std::min(percent, 100));
}

QString CLogStatusDialog::text() const { return text_->text(); }
int CLogStatusDialog::percent() const { return bar_->value(); }

}  // namespace orvel::shell
