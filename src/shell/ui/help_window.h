#pragma once

#include <QTextBrowser>

class QScreen;

namespace orvel::shell {

// The user guide: the HTML pages of the help folder in a browser window,
// opened at their contents page. Links between the pages work; links to
// other sites open in the desktop's browser.
class CHelpWindow final : public QTextBrowser {
  Q_OBJECT

 public:
  // `index` is the absolute path of the contents page.
  explicit CHelpWindow(const QString& index, QWidget* parent = nullptr);

  // Sizes the window to 760 x 640, or less where the screen's free area
  // (without panels and a frame's allowance) is smaller, and centres it
  // there. Call before the first show.
  void place_on(QScreen* screen);
};

}  // namespace orvel::shell
