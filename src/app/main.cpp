// The Orvel attendant console: builds the objects and wires them.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/qt/qt_notifier.h"
#include "platform/qt/qt_settings_store.h"
#include "platform/qt/qt_ui_poster.h"
#include "shell/text_table.h"
#include "shell/ui/main_frame.h"

namespace {

bool have_display() {
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* v = std::getenv(var);
    if (v && *v) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (!have_display()) {
    std::fprintf(stderr,
                 "orvel: no display is available (DISPLAY is not set).\n"
                 "Run it on a desktop session, or under a virtual display:\n"
                 "  xvfb-run -a -s \"-screen 0 1280x1024x24\" %s\n",
                 argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setOrganizationName(orvel::platform::QtSettingsStore::kOrganisation);
  QApplication::setApplicationName(orvel::platform::QtSettingsStore::kApplication);

  // ORVEL_SETTINGS_FILE keeps a demonstration's settings apart from the user's.
  std::unique_ptr<orvel::platform::QtSettingsStore> store;
  if (const char* path = std::getenv("ORVEL_SETTINGS_FILE"); path && *path) {
    store = std::make_unique<orvel::platform::QtSettingsStore>(QString::fromLocal8Bit(path));
  } else {
    store = std::make_unique<orvel::platform::QtSettingsStore>();
  }

  orvel::platform::QtUiPoster poster;
  orvel::platform::QtNotifier notifier;
  orvel::shell::Language language(notifier, poster);
  language.set_mode(orvel::shell::load_language_mode(*store));

  orvel::shell::CMainFrame frame(language, *store);
  notifier.set_main_window(&frame);
  frame.show_with_saved_placement();
  return app.exec();
}
