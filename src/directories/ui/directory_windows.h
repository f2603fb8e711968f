#pragma once

#include <QObject>
#include <QPointer>

class QMdiSubWindow;

namespace orvel::shell {
class CMainFrame;
}

namespace orvel::directories {

class CPhoneBookFrame;
class CPhoneNoFrame;
class CSpeedBinReinitDialog;

// The two directory windows of the main frame. The View commands open them,
// or bring forward the one already open. The speed-bin window opens only
// after the synchronisation's word: not while it runs, with a warning while
// the table is not in step with the ZEX, and after a failed or skipped
// initialisation only once the operator chose to skip it again. Both reopen
// after a download when "Active Window" of their section says they were
// open, and that value is saved when the data windows close.
class DirectoryWindows final : public QObject {
  Q_OBJECT

 public:
  explicit DirectoryWindows(shell::CMainFrame& frame);
  ~DirectoryWindows() override;

  // The View menu's commands.
  void open_speed_bins();
  void open_phone_numbers();

  CPhoneBookFrame* speed_bin_window() const;
  CPhoneNoFrame* phone_number_window() const;
  // The re-initialisation dialog, while it is open.
  CSpeedBinReinitDialog* reinit_dialog() const;

 private:
  void offer_reinitialisation();
  // The windows themselves, at their saved place or their default one.
  void show_speed_bins();
  void show_phone_numbers();
  void place(QMdiSubWindow* window, const char* section, bool speed_bins);

  // The windows are those of the main window's slots: a window leaves its
  // slot as it closes, before it is deleted.
  shell::CMainFrame& frame_;
  QPointer<CSpeedBinReinitDialog> reinit_;
};

}  // namespace orvel::directories
