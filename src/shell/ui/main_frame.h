#pragma once

#include <QMainWindow>

#include "platform/settings_store.h"
#include "shell/text_table.h"

namespace orvel::shell {

// The console's main window. It shows its translated title and keeps its
// placement in the settings under "MainFrame".
class CMainFrame final : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr const char* kPlacementSection = "MainFrame";

  CMainFrame(Language& language, platform::SettingsStore& store, QWidget* parent = nullptr);

  // Restores the placement saved at the last exit and shows the window, or
  // shows it maximised when none was saved.
  void show_with_saved_placement();
  // Translates the title (and later the menus and open windows) again.
  void retranslate();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  Language& language_;
  platform::SettingsStore& store_;
};

}  // namespace orvel::shell
