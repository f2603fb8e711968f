#pragma once

// Sets the ZEX's clock: the date and a 12-hour time, taken from the PC's
// clock or fetched from the ZEX, checked and sent as one key string.

#include "platform/wall_clock.h"
#include "programming/feature_strings.h"
#include "programming/ui/programming_dialog.h"
#include "programming/zex_clock_request.h"

class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace orvel::programming {

class CClockDialog final : public CProgrammingDialog, private ZexClockClient {
  Q_OBJECT

 public:
  // `pc_clock`: the PC's local time; none: the system's.
  CClockDialog(shell::Session& session, const platform::WallClock* pc_clock,
               QWidget* parent = nullptr);
  ~CClockDialog() override;

  ClockFields fields() const;
  void set_fields(const ClockFields& fields);
  // Checks every field (a failing one beeps), lowers the day to the
  // month's last and shows the date and time line again.
  void adapt_fields();

  QRadioButton* pc_button() const { return pc_; }
  QRadioButton* zex_button() const { return zex_; }
  QSpinBox* year_field() const { return year_; }
  QSpinBox* month_field() const { return month_; }
  QSpinBox* day_field() const { return day_; }
  QSpinBox* hour_field() const { return hour_; }
  QComboBox* half_field() const { return half_; }  // a.m., p.m.
  QSpinBox* minute_field() const { return minute_; }
  QLineEdit* current_text() const { return current_; }
  QPushButton* adapt_button() const { return adapt_; }

  void done(int result) override;

 private:
  Keys compose() override;
  void load_pc_time();
  void source_changed();
  // The day's range follows the month and year; a day beyond it is lowered.
  void fit_day();
  void show_current();
  void ask_to_wait_on();

  // ZexClockClient.
  void zex_clock(const ClockFields& clock) override;
  void zex_clock_silent() override;

  const platform::WallClock* pc_clock_;
  QRadioButton* pc_;
  QRadioButton* zex_;
  QSpinBox* year_;
  QSpinBox* month_;
  QSpinBox* day_;
  QSpinBox* hour_;
  QComboBox* half_;
  QSpinBox* minute_;
  QLineEdit* current_;
  QPushButton* adapt_;
  bool fitting_ = false;
};

}  // namespace orvel::programming
