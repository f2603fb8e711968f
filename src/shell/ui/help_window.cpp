#include "shell/ui/help_window.h"

#include <QFileInfo>
#include <QScreen>
#include <QUrl>
#include <algorithm>

namespace orvel::shell {
namespace {

constexpr QSize kPreferred(760, 640);
// Room for the window manager's frame: its title bar and borders are not
// part of the window's size.
constexpr int kFrameAllowanceWidth = 16;
constexpr int kFrameAllowanceHeight = 48;

}  // namespace

CHelpWindow::CHelpWindow(const QString& index, QWidget* parent) : QTextBrowser(parent) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowFlag(Qt::Window);
  setAttribute(Qt::WA_DeleteOnClose);
  setOpenExternalLinks(true);
  setSearchPaths({QFileInfo(index).absolutePath()});
  setSource(QUrl::fromLocalFile(index));
  resize(kPreferred);
}

void CHelpWindow::place_on(QScreen* screen) {
  if (!screen) return;
  const QRect free = screen->availableGeometry();
  const QSize size(
      std::min(kPreferred.width(), std::max(200, free.width() - kFrameAllowanceWidth)),
      std::min(kPreferred.height(), std::max(150, free.height() - kFrameAllowanceHeight)));
  resize(size);
  // Centred in the free area; move() places the frame's corner.
  const int frame_width = size.width() + kFrameAllowanceWidth;
  const int frame_height = size.height() + kFrameAllowanceHeight;
  move(free.left() + std::max(0, (free.width() - frame_width) / 2),
       free.top() + std::max(0, (free.height() - frame_height) / 2));
}

}  // namespace orvel::shell
