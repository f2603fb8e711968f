// The floor of the console's start-up: a bare Qt main window, shown, with
// the time from the process start (its start time in /proc against the boot
// clock, as the console measures itself) to the first pass of the event loop
// after show(). bench/startup.sh runs it beside the console.

#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

#include "platform/posix/process_age.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.resize(800, 600);
  window.show();
  QTimer::singleShot(0, &app, [&app] {
    std::printf("bare window shown %.1f ms after start\n",
                orvel::platform::ms_since_process_start());
    app.quit();
  });
  return app.exec();
}
