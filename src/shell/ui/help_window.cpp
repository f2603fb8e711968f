#include "shell/ui/help_window.h"

#include <QFileInfo>
#include <QUrl>

namespace orvel::shell {

CHelpWindow::CHelpWindow(const QString& index, QWidget* parent) : QTextBrowser(parent) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowFlag(Qt::Window);
  setAttribute(Qt::WA_DeleteOnClose);
  setOpenExternalLinks(true);
  setSearchPaths({QFileInfo(index).absolutePath()});
  setSource(QUrl::fromLocalFile(index));
  resize(760, 640);
}

}  // namespace orvel::shell
