/*
 * Runs the clock setting dialog: spin boxes hold the date and a 12-hour time, filled from the PC's
 * clock or from the ZEX clock request the session owns. Choosing the ZEX source starts that
 * request with this dialog as client. Its answer arrives in zex_clock and its silence in
 * zex_clock_silent. Choosing the PC source, done and destruction each cancel the request. fit_day
 * keeps the day inside the month while year, month or day change, and compose runs adapt_fields
 * before turning the fields into the key string.
 */
#include "programming/ui/clock_dialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "shell/session.h"

namespace orvel::programming {
namespace {

QSpinBox* spin(int minimum, int maximum) {
  auto* s = new QSpinBox;
  s->setRange(minimum, maximum);
  return s;
}

}  // namespace

CClockDialog::CClockDialog(shell::Session& session, const platform::WallClock* pc_clock,
                           QWidget* parent)
    : CProgrammingDialog(session, "#:atdpgm_cs_clock_setting", parent),
      pc_clock_(pc_clock),
      pc_(new QRadioButton(qtr("#:atdpgm_pc_time"))),
      zex_(new QRadioButton(qtr("#:atdpgm_zex_time"))),
      year_(spin(1900, 2099)),
      month_(spin(1, 12)),
      day_(spin(1, 31)),
      hour_(spin(1, 12)),
      half_(new QComboBox),
      minute_(spin(0, 59)),
      current_(new QLineEdit),
      adapt_(new QPushButton(qtr("#:adapt_btn"))) {
  half_->addItem(qtr("#:atdpgm_cs_am"));
  half_->addItem(qtr("#:atdpgm_cs_pm"));
  current_->setReadOnly(true);
  // The whole line shows: "2026/12/13 12:50 p.m.".
  current_->setMinimumWidth(
      QFontMetrics(current_->font()).horizontalAdvance(QStringLiteral("0000/00/00 00:00 p.m.")) +
      16);

  auto* source = new QGroupBox(qtr("#:atdpgm_cs_time_source"));
  auto* source_layout = new QHBoxLayout(source);
  source_layout->addWidget(pc_);
  source_layout->addWidget(zex_);

  auto* form = new QFormLayout;
  form->addRow(label_for("#:atdpgm_cs_year", year_), year_);
  form->addRow(label_for("#:atdpgm_cs_month", month_), month_);
  form->addRow(label_for("#:atdpgm_cs_day", day_), day_);
  auto* time = new QHBoxLayout;
  time->addWidget(hour_);
  time->addWidget(label_for("#:atdpgm_cs_minute", minute_));
  time->addWidget(minute_);
  time->addWidget(half_);
  form->addRow(label_for("#:atdpgm_cs_hour", hour_), time);
  half_->setAccessibleName(plain(qtr("#:atdpgm_cs_half")));
  auto* current = new QHBoxLayout;
  current->addWidget(current_, 1);
  current->addWidget(adapt_);
  form->addRow(label_for("#:atdpgm_cs_current_DT", current_), current);

  auto* body = new QVBoxLayout;
  body->addWidget(source);
  body->addLayout(form);
  set_body(body);

  for (QSpinBox* s : {year_, month_, day_}) {
    // Each change can narrow or widen the day's range: going from March 31 to February of 2024
    // leaves the day at 29.
    connect(s, &QSpinBox::valueChanged, this, &CClockDialog::fit_day);
  }
  connect(adapt_, &QPushButton::clicked, this, &CClockDialog::adapt_fields);
  connect(zex_, &QRadioButton::toggled, this, &CClockDialog::source_changed);
  // zex_ starts unchecked, so checking pc_ fires no toggled on zex_ and source_changed does not
  // run; the PC time is loaded explicitly on the next line.
  pc_->setChecked(true);
  load_pc_time();
}

CClockDialog::~CClockDialog() { session_.zex_clock().cancel(this); }

ClockFields CClockDialog::fields() const {
  ClockFields f;
  f.year = year_->value();
  f.month = month_->value();
  f.day = day_->value();
  f.hour = hour_->value();
  // Index 1 is p.m., following the order the two items were added.
  f.pm = half_->currentIndex() == 1;
  f.minute = minute_->value();
  return f;
}

void CClockDialog::set_fields(const ClockFields& f) {
  {
    // Keeps fit_day from running on half-updated fields while year and month change.
    const QSignalBlocker block_year(year_), block_month(month_), block_day(day_);
    year_->setValue(f.year);
    month_->setValue(f.month);
    // The range comes before the value because setValue clamps to the current range: a February 29
    // arriving while the range still ended at 28 would become 28.
    day_->setRange(1, days_in_month(f.year, f.month));
    day_->setValue(f.day);
  }
  hour_->setValue(f.hour);
  half_->setCurrentIndex(f.pm ? 1 : 0);
  minute_->setValue(f.minute);
  show_current();
}

void CClockDialog::fit_day() {
  // setRange and setValue on day_ emit valueChanged, which would re-enter here; the flag makes
  // that nested call return at once.
  if (fitting_) return;
  fitting_ = true;
  const ClockFields f = adapt(fields());
  day_->setRange(1, days_in_month(f.year, f.month));
  day_->setValue(f.day);
  fitting_ = false;
}

void CClockDialog::adapt_fields() {
  for (QSpinBox* s : {year_, month_, day_, hour_, minute_}) {
    if (!s->hasAcceptableInput()) {
      session_.notifier().beep();
      // Setting the same value re-renders the text, dropping whatever was half typed.
      s->setValue(s->value());  // back to the last good value
    }
  }
  fit_day();
  if (!valid(fields())) session_.notifier().beep();
  show_current();
}

// The line is refreshed only by set_fields and adapt_fields, so editing a field alone leaves it
// showing the earlier time.
void CClockDialog::show_current() {
  current_->setText(QString::fromStdString(clock_text(fields())));
}

void CClockDialog::load_pc_time() {
  if (pc_clock_) {
    const platform::LocalTime t = pc_clock_->local_time();
    set_fields(clock_fields(t.year, t.month, t.day, t.hour, t.minute));
    return;
  }
  const QDateTime now = QDateTime::currentDateTime();
  // Used when no WallClock was given; QDateTime supplies the system's local time.
  set_fields(clock_fields(now.date().year(), now.date().month(), now.date().day(),
                          now.time().hour(), now.time().minute()));
}

void CClockDialog::source_changed() {
  // Connected to zex_'s toggled, so this runs both when the ZEX source is chosen and when it is
  // left.
  if (zex_->isChecked()) {
    session_.zex_clock().start(this);
  } else {
    session_.zex_clock().cancel(this);
    load_pc_time();
  }
}

void CClockDialog::zex_clock(const ClockFields& clock) { set_fields(clock); }

void CClockDialog::zex_clock_silent() {
  // Called from the request's timer: the question waits for the event loop.
  QTimer::singleShot(0, this, &CClockDialog::ask_to_wait_on);
}

void CClockDialog::ask_to_wait_on() {
  if (!zex_->isChecked()) return;  // the operator chose the PC's time meanwhile
  const platform::Answer answer = session_.notifier().message_box(
      tr_key("#:atdpgm_no_response_msg"), tr_key("#:warning_title"),
      platform::BoxStyle{platform::Buttons::kYesNo, platform::Icon::kQuestion});
  // Yes keeps the same request waiting; no cancels it, and checking pc_ unchecks zex_, which runs
  // source_changed to load the PC time.
  if (answer == platform::Answer::kYes) {
    session_.zex_clock().resume();
    return;
  }
  session_.zex_clock().cancel(this);
  pc_->setChecked(true);  // reloads the PC's time
}

CProgrammingDialog::Keys CClockDialog::compose() {
  adapt_fields();
  return keys(clock_keys(fields()));
}

void CClockDialog::done(int result) {
  // Cancelled before the base closes the dialog, so no request stays started for this dialog after
  // it closes.
  session_.zex_clock().cancel(this);
  CProgrammingDialog::done(result);
}

}  // namespace orvel::programming
