#pragma once

#include <QTextBrowser>

namespace orvel::shell {

// The user guide: the HTML pages of the help folder in a browser window,
// opened at their contents page. Links between the pages work; links to
// other sites open in the desktop's browser.
class CHelpWindow final : public QTextBrowser {
  Q_OBJECT

 public:
  // `index` is the absolute path of the contents page.
  explicit CHelpWindow(const QString& index, QWidget* parent = nullptr);
};

}  // namespace orvel::shell
