#pragma once

// The attendant programming commands of the main window and of the station
// window's pop-up menu: opens each feature's dialog, registered with the
// main window while it is open, and opens the dialogs that wait for the
// ZEX's answer once that answer has been dispatched.

#include <QObject>
#include <QPointer>
#include <string>

#include "platform/wall_clock.h"
#include "programming/attendant_query.h"
#include "programming/feature_strings.h"

namespace orvel::shell {
class CMainFrame;
}  // namespace orvel::shell

namespace orvel::status {
struct StatusWindowHooks;
}  // namespace orvel::status

namespace orvel::programming {

class CProgrammingDialog;
enum class RangeFeature;

class ProgrammingController final : public QObject, private AttendantDialogs {
  Q_OBJECT

 public:
  // `pc_clock`: the PC's local time for the clock setting; none: the
  // system's.
  explicit ProgrammingController(shell::CMainFrame& frame,
                                 const platform::WallClock* pc_clock = nullptr);
  ~ProgrammingController() override;

  // Gives the station window's pop-up its wake-up, class-of-service and
  // station name commands.
  void add_station_hooks(status::StatusWindowHooks& hooks);

  // The programming dialog opened last, while it is open.
  CProgrammingDialog* dialog() const;

  void open_range(RangeFeature feature);
  void open_smdr(SmdrAction action);
  void open_station_name(int station);
  void open_clock();

 private:
  // Answers of the ZEX, called while its packet is dispatched: the dialog
  // opens from the event loop, after the packet is done.
  void show_day_night(int day_hour, int day_minute, int night_hour, int night_minute) override;
  void show_music(int channel) override;
  void show_wake_up(const std::string& station_number, int type, int hour, int minute) override;

  // Shows `dialog` modal without a nested event loop, registered with the
  // main window until it closes; it deletes itself when closed.
  void open(CProgrammingDialog* dialog);
  // Opens the dialog that an answer asked for, unless the console logged
  // off before the event loop came to it.
  template <typename Make>
  void open_posted(Make make);

  shell::CMainFrame& frame_;
  const platform::WallClock* pc_clock_;
  QPointer<CProgrammingDialog> dialog_;
};

}  // namespace orvel::programming
