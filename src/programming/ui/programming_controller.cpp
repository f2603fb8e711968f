/*
 * Connects the main window's attendant commands and the station window's pop-up to the programming
 * dialogs, and stands in as the attendant's dialog callbacks so that the ZEX's answers open their
 * dialogs. Commands that need no answer open their dialog at once; answers go through open_posted,
 * which defers the opening to the event loop. Every dialog goes through open(), which makes it
 * modal and self-deleting, registers it with the main window and remembers it as the latest.
 */
#include "programming/ui/programming_controller.h"

#include <QTimer>

#include "programming/ui/clock_dialog.h"
#include "programming/ui/feature_dialogs.h"
#include "programming/ui/programming_dialog.h"
#include "shell/ui/main_frame.h"
#include "status/station_table.h"
#include "status/ui/status_window.h"

namespace orvel::programming {

using shell::Command;

ProgrammingController::ProgrammingController(shell::CMainFrame& frame,
                                             const platform::WallClock* pc_clock)
    : frame_(frame), pc_clock_(pc_clock) {
  shell::Session& session = frame.session();
  // From here the attendant calls show_day_night, show_music and show_wake_up on this controller;
  // the destructor takes this back so no answer reaches a destroyed controller.
  session.attendant().set_dialogs(this);
  // The feature is captured by value, so each of the five range commands opens its own feature.
  auto range = [this](Command command, RangeFeature feature) {
    frame_.set_command_handler(command, [this, feature] { open_range(feature); });
  };
  range(Command::kAtdWakeUp, RangeFeature::kWakeUp);
  range(Command::kAtdCancelWakeUp, RangeFeature::kCancelWakeUp);
  range(Command::kAtdTempCos, RangeFeature::kTemporaryCos);
  range(Command::kAtdAttendantCancel, RangeFeature::kAttendantCancel);
  range(Command::kAtdEraseAuthoCode, RangeFeature::kEraseAuthorization);
  frame.set_command_handler(Command::kAtdClockSetting, [this] { open_clock(); });
  // These two ask the ZEX first; its answer opens the dialog.
  frame.set_command_handler(Command::kAtdDayNightMode,
                            [&session] { session.attendant().ask_day_night(); });
  frame.set_command_handler(Command::kAtdMusicSelection,
                            [&session] { session.attendant().ask_music(); });
  frame.set_command_handler(Command::kAtdCustomMessage,
                            [this, &session] { open(new CCustomMessageDialog(session, &frame_)); });
  frame.set_command_handler(Command::kAtdSystemGreetings,
                            [this, &session] { open(new CGreetingDialog(session, &frame_)); });
  frame.set_command_handler(Command::kAtdTrafficAnalysis, [this, &session] {
    open(new CTrafficAnalysisDialog(session, &frame_));
  });
  frame.set_command_handler(Command::kAtdPrintSmdr, [this] { open_smdr(SmdrAction::kPrint); });
  frame.set_command_handler(Command::kAtdEraseSmdr, [this] { open_smdr(SmdrAction::kErase); });
}

ProgrammingController::~ProgrammingController() {
  // Must run before the controller is gone, since the attendant keeps only a pointer to it.
  frame_.session().attendant().set_dialogs(nullptr);
}

void ProgrammingController::add_station_hooks(status::StatusWindowHooks& hooks) {
  shell::Session& session = frame_.session();
  // A station with no record in the table gives an empty number; the station index is still passed
  // on with it.
  auto number_of = [&session](int station) {
    const status::StationStatus* s = session.stations().record(station);
    return s ? s->number().text() : std::string();
  };
  // Each hook holds its own copy of number_of, so it stays usable after this method returns.
  hooks.wake_up = [&session, number_of](int station) {
    session.attendant().ask_wake_up(number_of(station), station);
  };
  hooks.temporary_cos = [&session, number_of](int station) {
    session.attendant().ask_temp_cos(number_of(station), station);
  };
  hooks.station_name = [this](int station) { open_station_name(station); };
}

CProgrammingDialog* ProgrammingController::dialog() const {
  // The QPointer turns null once a closed dialog is deleted; the visibility test also leaves out a
  // dialog that is closed but not yet deleted.
  return dialog_ && dialog_->isVisible() ? dialog_.data() : nullptr;
}

void ProgrammingController::open_range(RangeFeature feature) {
  open(new CStationRangeDialog(frame_.session(), feature, &frame_));
}

void ProgrammingController::open_smdr(SmdrAction action) {
  open(new CSmdrDialog(frame_.session(), action, &frame_));
}

void ProgrammingController::open_station_name(int station) {
  open(new CStationNameDialog(frame_.session(), station, &frame_));
}

void ProgrammingController::open_clock() {
  open(new CClockDialog(frame_.session(), pc_clock_, &frame_));
}

template <typename Make>
void ProgrammingController::open_posted(Make make) {
  // A zero timeout runs the lambda after the current packet's dispatch returns; with `this` as
  // context, the call is dropped if the controller is destroyed first.
  QTimer::singleShot(0, this, [this, make] {
    // Checked when the timer fires, not when the answer came, since a log-off may fall in between.
    if (frame_.session().is_logged_on()) open(make());
  });
}

void ProgrammingController::show_day_night(int day_hour, int day_minute, int night_hour,
                                           int night_minute) {
  // The four times are copied into the lambda, so nothing refers to the answer's data once the
  // packet is done.
  open_posted([=, this] {
    return new CDayNightDialog(frame_.session(), day_hour, day_minute, night_hour, night_minute,
                               &frame_);
  });
}

void ProgrammingController::show_music(int channel) {
  open_posted([this, channel] { return new CMusicDialog(frame_.session(), channel, &frame_); });
}

void ProgrammingController::show_wake_up(const std::string& station_number, int type, int hour,
                                         int minute) {
  // The station number is captured by copy, so the deferred dialog does not rely on the caller's
  // string.
  open_posted([=, this] {
    return new CWakeUpDialog(frame_.session(), station_number, type, hour, minute, &frame_);
  });
}

void ProgrammingController::open(CProgrammingDialog* dialog) {
  // Closing the dialog deletes it, which in turn nulls dialog_.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::ApplicationModal);
  frame_.register_dialog(dialog);
  dialog_ = dialog;
  // show() rather than exec(): application modality blocks other windows without a nested event
  // loop, so this returns at once.
  dialog->show();
}

}  // namespace orvel::programming
