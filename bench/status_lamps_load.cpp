// The status windows of the largest system under their heaviest lamp load:
// 256 station and 200 CO buttons, both windows open and visible, every lamp
// blinking on a 62 ms pattern. It prints how long the station window took to
// open and be painted, then blinks until it is killed (or for --seconds N);
// scripts/bench_lamps.sh measures its CPU share from outside.

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "platform/fake/memory_settings_store.h"
#include "platform/fake/recording_notifier.h"
#include "platform/posix/system_clock.h"
#include "platform/qt/qt_timer_service.h"
#include "platform/qt/qt_ui_poster.h"
#include "shell/session.h"
#include "shell/ui/main_frame.h"
#include "status/ui/status_window.h"

using namespace orvel;

int main(int argc, char** argv) {
  int seconds = 0;  // 0: until killed
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atoi(argv[i + 1]);
  }
  QApplication app(argc, argv);
  platform::MemorySettingsStore store;
  platform::QtTimerService timers;
  platform::QtUiPoster poster;
  platform::RecordingNotifier notifier;
  platform::SystemClock clock;
  texts::Language language;
  shell::SessionOptions options;
  options.keep_databases = false;
  shell::Session session(shell::SessionServices{store, timers, poster, notifier, clock, language},
                         options);
  shell::CMainFrame frame(session);
  status::StatusWindows windows(frame);
  session.initialise();
  session.stations().resize(256);
  session.trunks().resize(200);
  for (int i = 0; i < 256; ++i) session.stations().report_state(i, status::kStExtIdle);
  for (int i = 0; i < 200; ++i) session.trunks().report_state(i, status::kStTrkIdle);
  frame.resize(1280, 1000);
  frame.show();
  app.processEvents();

  // Opening: built, laid out and painted once.
  QElapsedTimer open_timer;
  open_timer.start();
  status::CDLOFrame* stations = windows.open(status::StatusKind::kStation);
  stations->setGeometry(0, 0, 1240, 420);
  stations->repaint();
  app.processEvents();
  const double open_ms = static_cast<double>(open_timer.nsecsElapsed()) / 1e6;

  status::CDLOFrame* lines = windows.open(status::StatusKind::kTrunk);
  lines->setGeometry(0, 425, 1240, 360);
  // Every 62 ms pattern, spread over the buttons.
  const int patterns[] = {7, 8, 13, 14};
  for (status::CDLOView* view : {stations->view(), lines->view()}) {
    for (int i = 0; i < view->button_count(); ++i)
      view->button(i)->set_lamp(
          status::LampLook{status::kLampRed, patterns[i % 4], status::kLampOff});
  }
  app.processEvents();
  std::printf("station window with 256 buttons opened and painted in %.1f ms\n", open_ms);
  std::printf("blinking: 456 buttons on 62 ms patterns, clocks running: %d\n",
              session.blink_clocks().running_clocks());
  std::fflush(stdout);
  if (seconds > 0) QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
  return app.exec();
}
