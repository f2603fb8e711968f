/*
 * Shows modal message boxes over the main window, turning the icon and button styles into
 * QMessageBox settings and the pressed button back into an Answer; it also beeps and raises the
 * main window. main_window_ is a QPointer, so it reads as null once that window is destroyed.
 */
#include "platform/qt/qt_notifier.h"

#include <QApplication>
#include <QMessageBox>

namespace orvel::platform {

Answer QtNotifier::message_box(const std::string& text, const std::string& caption,
                               BoxStyle style) {
  // Any mouse grab is released before the modal box opens, so the box can take mouse input.
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();

  // With no main window the box has no parent.
  QMessageBox box(main_window_);
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  switch (style.icon) {
    case Icon::kNone:
      box.setIcon(QMessageBox::NoIcon);
      break;
    case Icon::kInformation:
      box.setIcon(QMessageBox::Information);
      break;
    case Icon::kQuestion:
      box.setIcon(QMessageBox::Question);
      break;
    case Icon::kExclamation:
      box.setIcon(QMessageBox::Warning);
      break;
    case Icon::kStop:
      box.setIcon(QMessageBox::Critical);
      break;
  }
  switch (style.buttons) {
    case Buttons::kOk:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case Buttons::kOkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case Buttons::kYesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case Buttons::kYesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
    case Buttons::kRetryCancel:
      box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
      break;
  }
  // exec() blocks in a nested event loop until the box is closed; Ok and any result not listed
  // come back as kOk.
  switch (box.exec()) {
    case QMessageBox::Yes:
      return Answer::kYes;
    case QMessageBox::No:
      return Answer::kNo;
    case QMessageBox::Cancel:
      return Answer::kCancel;
    case QMessageBox::Retry:
      return Answer::kRetry;
    default:
      return Answer::kOk;
  }
}

void QtNotifier::beep() { QApplication::beep(); }

void QtNotifier::bring_to_front() {
  if (!main_window_) return;
  // showNormal() restores a minimised window; raise() and activateWindow() then put it above the
  // others and give it the focus.
  if (main_window_->isMinimized()) main_window_->showNormal();
  main_window_->show();
  main_window_->raise();
  main_window_->activateWindow();
}

}  // namespace orvel::platform
