// One console instance as the single-instance test sees it: the first start
// prints "first <pid>" and waits to be asked to come to the front ("raised",
// exit 0); a later start prints "second <scope> <pid of the first>" and
// exits with 3. The scope comes from the environment, as the console's;
// "--scope" prints only the scope ("scope <scope>.").

#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "shell/ui/single_instance.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 2;
  if (QByteArray(argv[1]) == "--scope") {
    std::printf("scope %s.\n", qPrintable(orvel::shell::SingleInstance::session_scope()));
    return 0;
  }
  orvel::shell::SingleInstance instance(QString::fromLocal8Bit(argv[1]));
  if (!instance.acquire()) {
    std::printf("second %s %lld\n", qPrintable(instance.scope()),
                static_cast<long long>(instance.owner_pid()));
    std::fflush(stdout);
    return 3;
  }
  QObject::connect(&instance, &orvel::shell::SingleInstance::raiseRequested, &app, [&app] {
    std::printf("raised\n");
    std::fflush(stdout);
    app.exit(0);
  });
  std::printf("first %lld\n", static_cast<long long>(::getpid()));
  std::fflush(stdout);
  QTimer::singleShot(20000, &app, [&app] { app.exit(1); });
  return app.exec();
}
