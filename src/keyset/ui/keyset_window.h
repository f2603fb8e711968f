#pragma once

#include <QObject>
#include <QPointer>

class QMdiSubWindow;

namespace orvel::shell {
class CMainFrame;
}

namespace orvel::keyset {

// The keyset window, the mini keyset and the paging dialog for the main
// frame. The keyset's View command opens the window while logged on, or
// closes the open one; the window reopens after a download when "Active
// Window" under "DUDI Frame" says it was open, and that value is saved when
// the data windows close (log-off, exit). The mini keyset and paging
// commands open their dialogs.
class KeysetWindowController : public QObject {
  Q_OBJECT

 public:
  explicit KeysetWindowController(shell::CMainFrame& frame);
  ~KeysetWindowController() override;

  // The View menu's command: open, or close.
  void toggle();
  void open();
  QMdiSubWindow* window() const;

 private:
  shell::CMainFrame& frame_;
  QPointer<QMdiSubWindow> window_;
};

}  // namespace orvel::keyset
