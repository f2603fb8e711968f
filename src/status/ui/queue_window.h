#pragma once

#include <QObject>
#include <QPointer>

#include "status/call_queue.h"

class QMdiSubWindow;

namespace orvel::shell {
class CMainFrame;
}

namespace orvel::status {

class CQueueFrame;

// The call queue window of the main frame: the View command opens it, or
// closes it (asking while logged on); it reopens after a download when
// "Active Window" under "Queue Frame" says it was open, and that value is
// saved when the data windows close (log-off, exit). The window shows the
// session's CallQueue, so calls that arrived while it was closed are listed
// when it opens.
class QueueWindowController : public QObject {
  Q_OBJECT

 public:
  QueueWindowController(shell::CMainFrame& frame, CallQueue& queue);
  ~QueueWindowController() override;

  // The View menu's command: open, or close (with the question).
  void toggle();
  void open();
  QMdiSubWindow* window() const;

 private:
  shell::CMainFrame& frame_;
  CallQueue& queue_;
  QPointer<QMdiSubWindow> window_;
};

}  // namespace orvel::status
