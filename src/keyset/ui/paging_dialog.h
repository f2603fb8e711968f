#pragma once

#include <QDialog>
#include <QPixmap>
#include <vector>

class QAbstractButton;
class QListWidget;

namespace orvel::shell {
class CMainFrame;
class Session;
}  // namespace orvel::shell

namespace orvel::keyset {

// The picture of a paging button with a picture (0 all call, 1 internal
// all call, 2 external all call), 50 x 40 on a transparent ground; a null
// pixmap for any other.
QPixmap paging_picture(int index);
// The icon of an internal zone row, 16 x 16.
QPixmap zone_pixmap();

// Starts the ZEX's paging: five buttons (all call, internal all call,
// external all call, external zones one and two) and the internal zones
// learnt at log-on. A button, or the first choice of a zone, sends its
// feature and closes the dialog. Every control tells what it pages in a
// tool tip that shows after 200 ms and stays while the mouse rests on it.
class CPagingDialog final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTipDelayMs = 200;

  explicit CPagingDialog(shell::Session& session, QWidget* parent = nullptr);
  ~CPagingDialog() override;

  // The buttons in the order of keyset::paging_buttons().
  const std::vector<QAbstractButton*>& buttons() const { return buttons_; }
  QListWidget* zone_list() const { return zones_; }

 private:
  void page(int feature, int parameter);
  void zone_chosen();

  shell::Session& session_;
  std::vector<QAbstractButton*> buttons_;
  QListWidget* zones_;
  bool started_ = false;
};

// Opens the paging dialog (modal).
void open_paging_dialog(shell::CMainFrame& frame);

}  // namespace orvel::keyset
