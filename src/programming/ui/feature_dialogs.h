#pragma once

// The attendant programming dialogs: each lays out its fields and makes its
// feature's key string from them (programming/feature_strings.h holds every
// rule); the OK order is CProgrammingDialog's.

#include <string>

#include "programming/feature_strings.h"
#include "programming/ui/programming_dialog.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace orvel::programming {

// The features programmed for a range of stations.
enum class RangeFeature {
  kWakeUp,  // with hour, minute and one-time or daily
  kCancelWakeUp,
  kTemporaryCos,  // activate or remove
  kAttendantCancel,
  kEraseAuthorization,
};

// First and last station number, checked against the station table.
class CStationRangeDialog final : public CProgrammingDialog {
  Q_OBJECT

 public:
  CStationRangeDialog(shell::Session& session, RangeFeature feature, QWidget* parent = nullptr);

  RangeFeature feature() const { return feature_; }
  QLineEdit* first_field() const { return first_; }
  QLineEdit* last_field() const { return last_; }
  // Wake-up only.
  CNumberField* hour_field() const { return hour_; }
  CNumberField* minute_field() const { return minute_; }
  QRadioButton* daily_button() const { return second_choice_; }
  // Temporary class of service only: "remove" (activate is the first).
  QRadioButton* remove_button() const { return second_choice_; }

 private:
  Keys compose() override;

  RangeFeature feature_;
  QLineEdit* first_;
  QLineEdit* last_;
  CNumberField* hour_ = nullptr;
  CNumberField* minute_ = nullptr;
  QRadioButton* second_choice_ = nullptr;
};

// The alarm of one station, opened with the ZEX's answer (type 0 none,
// 1 one-time, 2 daily).
class CWakeUpDialog final : public CProgrammingDialog {
  Q_OBJECT

 public:
  CWakeUpDialog(shell::Session& session, const std::string& station_number, int type, int hour,
                int minute, QWidget* parent = nullptr);

  CNumberField* hour_field() const { return hour_; }
  CNumberField* minute_field() const { return minute_; }
  QRadioButton* one_time_button() const { return one_time_; }
  QRadioButton* daily_button() const { return daily_; }

 private:
  Keys compose() override;

  std::string number_;
  CNumberField* hour_;
  CNumberField* minute_;
  QRadioButton* one_time_;
  QRadioButton* daily_;
};

// One of the ten music channels; the spin wraps round, the channel's name
// beside it.
class CMusicDialog final : public CProgrammingDialog {
  Q_OBJECT

 public:
  CMusicDialog(shell::Session& session, int channel, QWidget* parent = nullptr);

  CNumberField* channel_field() const { return channel_; }
  QLineEdit* channel_text() const { return name_; }

 private:
  Keys compose() override;
  void show_name();

  CNumberField* channel_;
  QLineEdit* name_;
};

class CCustomMessageDialog final : public CProgrammingDialog {
  Q_OBJECT

 public:
  explicit CCustomMessageDialog(shell::Session& session, QWidget* parent = nullptr);

  CNumberField* number_field() const { return number_; }
  QLineEdit* text_field() const { return text_; }
  QPushButton* clear_button() const { return clear_; }

 private:
  Keys compose() override;

  CNumberField* number_;
  QLineEdit* text_;
  QPushButton* clear_;
};

class CGreetingDialog final : public CProgrammingDialog {
  Q_OBJECT

 public:
  explicit CGreetingDialog(shell::Session& session, QWidget* parent = nullptr);

  CNumberField* number_field() const { return number_; }

 private:
  Keys compose() override;

  CNumberField* number_;
};

class CTrafficAnalysisDialog final : public CProgrammingDialog {
  Q_OBJECT

 public:
  explicit CTrafficAnalysisDialog(shell::Session& session, QWidget* parent = nullptr);

  // Operation 1 to 4.
  QRadioButton* operation_button(int operation) const;

 private:
  Keys compose() override;

  QButtonGroup* operations_;
};

// Prints or erases the call records of a range of stations or of access
// groups.
class CSmdrDialog final : public CProgrammingDialog {
  Q_OBJECT

 public:
  CSmdrDialog(shell::Session& session, SmdrAction action, QWidget* parent = nullptr);

  QRadioButton* station_button() const { return station_; }
  QRadioButton* group_button() const { return group_; }
  QGroupBox* range_box() const { return box_; }
  QLabel* first_label() const { return first_label_; }
  QLabel* last_label() const { return last_label_; }
  QLineEdit* first_field() const { return first_; }
  QLineEdit* last_field() const { return last_; }

 private:
  Keys compose() override;
  // The range box and the number labels name the chosen range type.
  void relabel();

  SmdrAction action_;
  QRadioButton* station_;
  QRadioButton* group_;
  QGroupBox* box_;
  QLabel* first_label_;
  QLabel* last_label_;
  QLineEdit* first_;
  QLineEdit* last_;
};

// The short name of one station, filled with its current name.
class CStationNameDialog final : public CProgrammingDialog {
  Q_OBJECT

 public:
  CStationNameDialog(shell::Session& session, int station, QWidget* parent = nullptr);

  QLineEdit* name_field() const { return name_; }

 private:
  Keys compose() override;

  std::string number_;
  QLineEdit* name_;
};

// The start times of day and night, opened with the ZEX's answer (an hour
// of 0xFF: the period is not set).
class CDayNightDialog final : public CProgrammingDialog {
  Q_OBJECT

 public:
  CDayNightDialog(shell::Session& session, int day_hour, int day_minute, int night_hour,
                  int night_minute, QWidget* parent = nullptr);

  QCheckBox* day_box() const { return day_; }
  QCheckBox* night_box() const { return night_; }
  CNumberField* day_hour_field() const { return day_hour_; }
  CNumberField* day_minute_field() const { return day_minute_; }
  CNumberField* night_hour_field() const { return night_hour_; }
  CNumberField* night_minute_field() const { return night_minute_; }

 private:
  Keys compose() override;
  void enable_fields();

  QCheckBox* day_;
  QCheckBox* night_;
  CNumberField* day_hour_;
  CNumberField* day_minute_;
  CNumberField* night_hour_;
  CNumberField* night_minute_;
};

}  // namespace orvel::programming
