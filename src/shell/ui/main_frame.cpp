#include "shell/ui/main_frame.h"

#include <QCloseEvent>

#include "settings/ui/qt_settings_values.h"
#include "settings/window_placement.h"
#include "shell/ui/translate_qt.h"

namespace orvel::shell {

CMainFrame::CMainFrame(Language& language, platform::SettingsStore& store, QWidget* parent)
    : QMainWindow(parent), language_(language), store_(store) {
  setObjectName(QStringLiteral("MainFrame"));
  resize(1024, 768);
  retranslate();
}

void CMainFrame::retranslate() {
  TextTable table(language_);
  setWindowTitle(qtr(table, "#:main_window_WINTITLE"));
}

void CMainFrame::show_with_saved_placement() {
  settings::WidgetPlacement placement(this);
  const auto result = settings::restore_placement(store_, kPlacementSection, placement, true);
  if (result.outcome == settings::RestoreResult::kApplied) {
    settings::WidgetPlacement::show_with(this, result.show_cmd);
  } else {
    showMaximized();
  }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  settings::WidgetPlacement placement(this);
  settings::save_placement(store_, kPlacementSection, placement);
  event->accept();
}

}  // namespace orvel::shell
