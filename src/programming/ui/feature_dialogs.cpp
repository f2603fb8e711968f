/*
 * Builds the attendant programming dialogs, one class per feature or group of features; each lays
 * out its fields in the constructor and turns them into keys in compose. compose takes the fields
 * and refuses empty or invalid ones through empty_field, failure or a Keys carrying a message.
 * Otherwise it wraps the key string from feature_strings in keys. The wake-up, music and day and
 * night dialogs start from values the ZEX reported, and the station name dialog reads its number
 * and name from the session's station table.
 */
#include "programming/ui/feature_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <array>

#include "programming/attendant_query.h"
#include "shell/session.h"
#include "status/station_table.h"

namespace orvel::programming {
namespace {

const char* range_title(RangeFeature feature) {
  switch (feature) {
    case RangeFeature::kWakeUp:
      return "#:atdpgm_rw_regwakeup";
    case RangeFeature::kCancelWakeUp:
      return "#:atdpgm_cw_cancelwakeup";
    case RangeFeature::kTemporaryCos:
      return "#:atdpgm_tc_tempcos";
    case RangeFeature::kAttendantCancel:
      return "#:atdpgm_ac_atdcancel";
    case RangeFeature::kEraseAuthorization:
      // kEraseAuthorization, and any value outside the enum, falls through to the
      // erase-authorization title below; compose chooses its keys the same way.
      break;
  }
  return "#:atdpgm_ea_eraseauthocode";
}

CNumberField* new_hour_field() { return new CNumberField(0, 23, 2); }
CNumberField* new_minute_field() { return new CNumberField(0, 59, 2); }

// A box of two radio buttons, the first chosen.
QGroupBox* choice_box(const QString& title, const QString& first_text, const QString& second_text,
                      QRadioButton*& first, QRadioButton*& second) {
  auto* box = new QGroupBox(title);
  first = new QRadioButton(first_text);
  second = new QRadioButton(second_text);
  // The first option is the default: one-time for wake-up, activate for temporary class of
  // service. Callers keep the second button and read its state in compose.
  first->setChecked(true);
  auto* layout = new QHBoxLayout(box);
  layout->addWidget(first);
  layout->addWidget(second);
  return box;
}

// The names of the ten music channels.
constexpr std::array<const char*, 10> kChannelKeys = {
    "#:atdpgm_ms_channel0", "#:atdpgm_ms_channel1", "#:atdpgm_ms_channel2", "#:atdpgm_ms_channel3",
    "#:atdpgm_ms_channel4", "#:atdpgm_ms_channel5", "#:atdpgm_ms_channel6", "#:atdpgm_ms_channel7",
    "#:atdpgm_ms_channel8", "#:atdpgm_ms_channel9"};

// The texts of an SMDR dialog.
struct SmdrTexts {
  const char* title;
  const char* station_basis;
  const char* group_basis;
  const char* station_range;
  const char* first_station;
  const char* last_station;
  const char* group_range;
  const char* first_group;
  const char* last_group;
};
// Both tables give the keys in the field order of SmdrTexts, so print and erase stay in step.
constexpr SmdrTexts kPrintTexts = {
    "#:atdpgm_ps_print_SMDR",    "#:atdpgm_ps_stn_basis",    "#:atdpgm_ps_acc_grp_basis",
    "#:atdpgm_ps_stn_range",     "#:atdpgm_ps_first_stn_no", "#:atdpgm_ps_last_stn_no",
    "#:atdpgm_ps_acc_grp_range", "#:atdpgm_ps_first_grp_no", "#:atdpgm_ps_last_grp_no"};
constexpr SmdrTexts kEraseTexts = {
    "#:atdpgm_es_erase_SMDR",    "#:atdpgm_es_stn_basis",    "#:atdpgm_es_acc_grp_basis",
    "#:atdpgm_es_stn_range",     "#:atdpgm_es_first_stn_no", "#:atdpgm_es_last_stn_no",
    "#:atdpgm_es_acc_grp_range", "#:atdpgm_es_first_grp_no", "#:atdpgm_es_last_grp_no"};
const SmdrTexts& smdr_texts(SmdrAction action) {
  return action == SmdrAction::kPrint ? kPrintTexts : kEraseTexts;
}

}  // namespace

// ---- station ranges ----

CStationRangeDialog::CStationRangeDialog(shell::Session& session, RangeFeature feature,
                                         QWidget* parent)
    : CProgrammingDialog(session, range_title(feature), parent),
      feature_(feature),
      first_(station_field()),
      last_(station_field()) {
  auto* body = new QVBoxLayout;
  auto* range = new QGroupBox(qtr("#:atdpgm_stn_range"));
  auto* form = new QFormLayout(range);
  form->addRow(label_for("#:atdpgm_first_stn_no", first_), first_);
  form->addRow(label_for("#:atdpgm_last_stn_no", last_), last_);
  body->addWidget(range);
  // Only wake-up and temporary class of service build a choice; first_choice is not kept, and for
  // the other features hour_, minute_ and second_choice_ are not created here.
  QRadioButton* first_choice = nullptr;
  if (feature == RangeFeature::kWakeUp) {
    hour_ = new_hour_field();
    // A fresh range dialog offers 6:30 as the wake-up time.
    hour_->set_text(QStringLiteral("6"));
    minute_ = new_minute_field();
    minute_->set_text(QStringLiteral("30"));
    auto* time = new QGroupBox(qtr("#:atdpgm_alarm_time"));
    auto* time_form = new QFormLayout(time);
    time_form->addRow(label_for("#:atdpgm_hour", hour_), hour_);
    time_form->addRow(label_for("#:atdpgm_minute", minute_), minute_);
    body->addWidget(time);
    body->addWidget(choice_box(qtr("#:atdpgm_alarm_type"), qtr("#:atdpgm_sw_onetime"),
                               qtr("#:atdpgm_sw_daily"), first_choice, second_choice_));
  } else if (feature == RangeFeature::kTemporaryCos) {
    body->addWidget(choice_box(qtr("#:atdpgm_tc_setting"), qtr("#:atdpgm_tc_activate"),
                               qtr("#:atdpgm_tc_remove"), first_choice, second_choice_));
  }
  set_body(body);
}

CProgrammingDialog::Keys CStationRangeDialog::compose() {
  const std::string first = take(first_);
  const std::string last = take(last_);
  std::string hour, minute;
  if (hour_) {
    hour = take(hour_);
    minute = take(minute_);
  }
  // hour_ exists only for wake-up, so the time fields count as required only there.
  if (first.empty() || last.empty() || (hour_ && (hour.empty() || minute.empty()))) {
    return empty_field();
  }
  // Only filled fields reach the range check; a non-empty failure text is returned as the message
  // of a Keys with no key string.
  if (std::string f = station_range_failure(first, last); !f.empty()) return Keys{{}, f};
  switch (feature_) {
    case RangeFeature::kWakeUp:
      // Daily is the second button, while for temporary class of service the first button means
      // activate, hence the negation below. Stations 101 to 105, one-time at 6:30, give
      // "T411011050630H".
      return keys(wake_up_keys(first, last, hour, minute, second_choice_->isChecked()));
    case RangeFeature::kCancelWakeUp:
      return keys(cancel_wake_up_keys(first, last));
    case RangeFeature::kTemporaryCos:
      return keys(temporary_cos_keys(first, last, !second_choice_->isChecked()));
    case RangeFeature::kAttendantCancel:
      return keys(attendant_cancel_keys(first, last));
    case RangeFeature::kEraseAuthorization:
      break;
  }
  return keys(erase_authorization_keys(first, last));
}

// ---- wake-up of one station ----

CWakeUpDialog::CWakeUpDialog(shell::Session& session, const std::string& station_number, int type,
                             int hour, int minute, QWidget* parent)
    : CProgrammingDialog(session, "#:atdpgm_sw_regwakeup", parent),
      number_(station_number),
      hour_(new_hour_field()),
      minute_(new_minute_field()) {
  auto* form = new QFormLayout;
  auto* number = new QLineEdit(QString::fromStdString(station_number));
  number->setReadOnly(true);
  form->addRow(label_for("#:atdpgm_sw_station", number), number);
  form->addRow(label_for("#:atdpgm_hour", hour_), hour_);
  form->addRow(label_for("#:atdpgm_minute", minute_), minute_);
  form->addRow(choice_box(qtr("#:atdpgm_alarm_type"), qtr("#:atdpgm_sw_onetime"),
                          qtr("#:atdpgm_sw_daily"), one_time_, daily_));
  // No alarm yet: one-time, the time left to the operator.
  if (type == 1 || type == 2) {
    hour_->set_text(QString::number(hour));
    minute_->set_text(QString::number(minute));
    // Type 2 checks daily; type 1 keeps the one-time default.
    daily_->setChecked(type == 2);
  }
  set_body(form);
}

CProgrammingDialog::Keys CWakeUpDialog::compose() {
  const std::string hour = take(hour_);
  const std::string minute = take(minute_);
  if (number_.empty() || hour.empty() || minute.empty()) return empty_field();
  // The station's own number is both ends of the range, so exactly one station is set.
  return keys(wake_up_keys(number_, number_, hour, minute, daily_->isChecked()));
}

// ---- music ----

CMusicDialog::CMusicDialog(shell::Session& session, int channel, QWidget* parent)
    : CProgrammingDialog(session, "#:atdpgm_ms_musicselection", parent),
      channel_(new CNumberField(0, 9, 2)),
      name_(new QLineEdit) {
  channel_->setWrapping(true);
  name_->setReadOnly(true);
  name_->setAccessibleName(plain(qtr("#:atdpgm_ms_channel_name")));
  auto* row = new QHBoxLayout;
  row->addWidget(channel_);
  row->addWidget(name_, 1);
  auto* form = new QFormLayout;
  form->addRow(label_for("#:atdpgm_ms_channel", channel_), row);
  connect(channel_, &CNumberField::textChanged, this, &CMusicDialog::show_name);
  // textChanged is connected first so this initial text also refreshes the name; show_name is then
  // called directly as well.
  channel_->set_text(QString::number(channel));
  show_name();
  set_body(form);
}

void CMusicDialog::show_name() {
  bool number = false;
  const int channel = channel_->text().toInt(&number);
  // Text that is not a number, or a channel outside 0 to 9, leaves the name empty instead of
  // indexing past kChannelKeys.
  const bool known = number && channel >= 0 && channel < static_cast<int>(kChannelKeys.size());
  name_->setText(known ? qtr(kChannelKeys[static_cast<std::size_t>(channel)]) : QString());
}

CProgrammingDialog::Keys CMusicDialog::compose() {
  const std::string channel = take(channel_);
  if (channel.empty()) return empty_field();
  return keys(music_keys(std::stoi(channel)));
}

// ---- custom message ----

CCustomMessageDialog::CCustomMessageDialog(shell::Session& session, QWidget* parent)
    : CProgrammingDialog(session, "#:atdpgm_cm_custommsg", parent),
      number_(new CNumberField(11, 20, 2)),
      text_(new QLineEdit),
      clear_(new QPushButton(qtr("#:clear_btn"))) {
  number_->set_text(QStringLiteral("11"));
  text_->setMaxLength(24);
  connect(clear_, &QPushButton::clicked, text_, &QLineEdit::clear);
  auto* text_row = new QHBoxLayout;
  text_row->addWidget(text_, 1);
  text_row->addWidget(clear_);
  auto* form = new QFormLayout;
  form->addRow(label_for("#:atdpgm_cm_msg_no", number_), number_);
  form->addRow(label_for("#:atdpgm_cm_msg_text", text_), text_row);
  set_body(form);
}

CProgrammingDialog::Keys CCustomMessageDialog::compose() {
  const std::string number = take(number_);
  const std::string text = link::upper_ascii(take(text_));
  // Written back before any check, so even a refused text shows in the upper case that would be
  // sent.
  text_->setText(QString::fromStdString(text));
  // Only the number is required; the text may be empty.
  if (number.empty()) return failure("#:msg_no_must_be_entered");
  if (std::string bad = text_set_message(text, translator()); !bad.empty()) return Keys{{}, bad};
  return keys(custom_message_keys(number, text));
}

// ---- system greetings ----

CGreetingDialog::CGreetingDialog(shell::Session& session, QWidget* parent)
    : CProgrammingDialog(session, "#:atdpgm_rg_recordgreetings", parent),
      number_(new CNumberField(1, 31, 2)) {
  number_->set_text(QStringLiteral("1"));
  auto* form = new QFormLayout;
  form->addRow(label_for("#:atdpgm_rg_announce_no", number_), number_);
  set_body(form);
}

CProgrammingDialog::Keys CGreetingDialog::compose() {
  const std::string number = take(number_);
  if (number.empty()) return empty_field();
  return keys(greeting_keys(number));
}

// ---- traffic analysis ----

CTrafficAnalysisDialog::CTrafficAnalysisDialog(shell::Session& session, QWidget* parent)
    : CProgrammingDialog(session, "#:atdpgm_ta_trafficanalysis", parent),
      operations_(new QButtonGroup(this)) {
  auto* box = new QGroupBox(qtr("#:atdpgm_ta_operation"));
  auto* layout = new QVBoxLayout(box);
  int operation = 1;
  for (const char* key : {"#:atdpgm_ta_startta", "#:atdpgm_ta_stopta", "#:atdpgm_ta_printresults",
                          "#:atdpgm_ta_abortprint"}) {
    auto* button = new QRadioButton(qtr(key));
    // Ids 1 to 4 follow the loop order and are the operation numbers of traffic_analysis_keys:
    // start, stop, print, abort.
    operations_->addButton(button, operation++);
    layout->addWidget(button);
  }
  // A QButtonGroup is exclusive by default, so with button 1 checked, one id from 1 to 4 stays
  // checked for compose.
  operations_->button(1)->setChecked(true);
  auto* body = new QVBoxLayout;
  body->addWidget(box);
  set_body(body);
}

// qobject_cast yields null for an id not in the group, such as 0 or 5.
QRadioButton* CTrafficAnalysisDialog::operation_button(int operation) const {
  return qobject_cast<QRadioButton*>(operations_->button(operation));
}

CProgrammingDialog::Keys CTrafficAnalysisDialog::compose() {
  return keys(traffic_analysis_keys(operations_->checkedId()));
}

// ---- SMDR ----

CSmdrDialog::CSmdrDialog(shell::Session& session, SmdrAction action, QWidget* parent)
    : CProgrammingDialog(session, smdr_texts(action).title, parent),
      action_(action),
      box_(new QGroupBox),
      first_(station_field()),
      last_(station_field()) {
  const SmdrTexts& t = smdr_texts(action);
  station_ = new QRadioButton(qtr(t.station_basis));
  group_ = new QRadioButton(qtr(t.group_basis));
  station_->setChecked(true);
  auto* types = new QHBoxLayout;
  types->addWidget(station_);
  types->addWidget(group_);
  first_label_ = label_for(t.first_station, first_);
  last_label_ = label_for(t.last_station, last_);
  auto* form = new QFormLayout(box_);
  form->addRow(first_label_, first_);
  form->addRow(last_label_, last_);
  auto* body = new QVBoxLayout;
  body->addLayout(types);
  body->addWidget(box_);
  // toggled fires on station_ both when it is checked and when group_ takes over, so each switch
  // of basis relabels once.
  connect(station_, &QRadioButton::toggled, this, &CSmdrDialog::relabel);
  // Run once so the box and labels start with the station texts.
  relabel();
  set_body(body);
}

void CSmdrDialog::relabel() {
  const SmdrTexts& t = smdr_texts(action_);
  const bool stations = station_->isChecked();
  box_->setTitle(qtr(stations ? t.station_range : t.group_range));
  first_label_->setText(qtr(stations ? t.first_station : t.first_group));
  last_label_->setText(qtr(stations ? t.last_station : t.last_group));
  // Accessible names follow the new label texts, since the labels change with the basis.
  first_->setAccessibleName(plain(first_label_->text()));
  last_->setAccessibleName(plain(last_label_->text()));
}

CProgrammingDialog::Keys CSmdrDialog::compose() {
  const std::string first = take(first_);
  const std::string last = take(last_);
  if (first.empty() || last.empty()) return empty_field();
  if (station_->isChecked()) {
    if (std::string f = station_range_failure(first, last); !f.empty()) return Keys{{}, f};
    return keys(smdr_station_keys(action_, first, last));
  }
  if (const int bits = group_range_check(first, last); bits != 0) {
    return Keys{{}, group_range_text(bits, translator())};
  }
  // group_range_check has confirmed both are digits only and 1 to 99, so stoi cannot fail here:
  // printing groups "3" to "12" gives "*10312H".
  return keys(smdr_group_keys(action_, std::stoi(first), std::stoi(last)));
}

// ---- station name ----

CStationNameDialog::CStationNameDialog(shell::Session& session, int station, QWidget* parent)
    : CProgrammingDialog(session, "#:atdpgm_sn_stationname", parent), name_(new QLineEdit) {
  // A station with no record leaves number_ and the name empty; compose then refuses with
  // empty_field.
  if (const status::StationStatus* s = session.stations().record(station)) {
    number_ = s->number().text();
    name_->setText(QString::fromStdString(s->name()));
  }
  name_->setMaxLength(7);
  auto* number = new QLineEdit(QString::fromStdString(number_));
  number->setReadOnly(true);
  auto* form = new QFormLayout;
  form->addRow(label_for("#:atdpgm_sn_station", number), number);
  form->addRow(label_for("#:atdpgm_sn_name", name_), name_);
  set_body(form);
}

CProgrammingDialog::Keys CStationNameDialog::compose() {
  const std::string name = link::upper_ascii(take(name_));
  // Upper-cased and written back before the checks, as in the custom message dialog.
  name_->setText(QString::fromStdString(name));
  if (number_.empty()) return empty_field();
  if (std::string bad = text_set_message(name, translator()); !bad.empty()) return Keys{{}, bad};
  return keys(station_name_keys(number_, name));
}

// ---- day and night ----

CDayNightDialog::CDayNightDialog(shell::Session& session, int day_hour, int day_minute,
                                 int night_hour, int night_minute, QWidget* parent)
    : CProgrammingDialog(session, "#:atdpgm_dnm_daynightmode", parent),
      day_(new QCheckBox(qtr("#:atdpgm_dnm_daytime"))),
      night_(new QCheckBox(qtr("#:atdpgm_dnm_nighttime"))),
      day_hour_(new_hour_field()),
      day_minute_(new_minute_field()),
      night_hour_(new_hour_field()),
      night_minute_(new_minute_field()) {
  auto* grid = new QGridLayout;
  auto period = [&](int row, QCheckBox* box, CNumberField* hour, CNumberField* minute, int h,
                    int m) {
    grid->addWidget(box, row, 0);
    grid->addWidget(label_for("#:atdpgm_hour", hour), row, 1);
    grid->addWidget(hour, row, 2);
    grid->addWidget(label_for("#:atdpgm_minute", minute), row, 3);
    grid->addWidget(minute, row, 4);
    // Two periods have an hour and a minute each: say whose.
    hour->setAccessibleName(plain(box->text()) + QLatin1Char(' ') + hour->accessibleName());
    minute->setAccessibleName(plain(box->text()) + QLatin1Char(' ') + minute->accessibleName());
    // An hour of kNotSet from the ZEX means the period is off; its minute is then ignored and both
    // fields stay empty.
    const bool set = h != AttendantFeatureQuery::kNotSet;
    box->setChecked(set);
    if (set) {
      hour->set_text(QString::number(h));
      minute->set_text(QString::number(m));
    }
    // Either box runs enable_fields, which sets all four fields from both boxes at once.
    connect(box, &QCheckBox::toggled, this, &CDayNightDialog::enable_fields);
  };
  period(0, day_, day_hour_, day_minute_, day_hour, day_minute);
  period(1, night_, night_hour_, night_minute_, night_hour, night_minute);
  // Run once after both rows exist so the enabled fields match the initial checkboxes.
  enable_fields();
  set_body(grid);
}

void CDayNightDialog::enable_fields() {
  day_hour_->setEnabled(day_->isChecked());
  day_minute_->setEnabled(day_->isChecked());
  night_hour_->setEnabled(night_->isChecked());
  night_minute_->setEnabled(night_->isChecked());
}

CProgrammingDialog::Keys CDayNightDialog::compose() {
  DayNight d;
  d.day = day_->isChecked();
  // All fields are taken even when their period is off; day_night_check and day_night_keys ignore
  // the fields of a period that is off.
  d.day_hour = take(day_hour_);
  d.day_minute = take(day_minute_);
  d.night = night_->isChecked();
  d.night_hour = take(night_hour_);
  d.night_minute = take(night_minute_);
  if (std::string key = day_night_check(d); !key.empty()) return failure(key);
  return keys(day_night_keys(d));
}

}  // namespace orvel::programming
