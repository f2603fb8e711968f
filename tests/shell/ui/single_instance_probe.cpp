// One console instance as the single-instance test sees it: the first start
// prints "first" and waits to be asked to come to the front ("raised", exit
// 0); a later start prints "second" and exits with 3.

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "shell/ui/single_instance.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 2;
  orvel::shell::SingleInstance instance(QString::fromLocal8Bit(argv[1]));
  if (!instance.acquire()) {
    std::printf("second\n");
    std::fflush(stdout);
    return 3;
  }
  QObject::connect(&instance, &orvel::shell::SingleInstance::raiseRequested, &app, [&app] {
    std::printf("raised\n");
    std::fflush(stdout);
    app.exit(0);
  });
  std::printf("first\n");
  std::fflush(stdout);
  QTimer::singleShot(20000, &app, [&app] { app.exit(1); });
  return app.exec();
}
