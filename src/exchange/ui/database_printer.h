#pragma once

// Printing the databases from the File menu: the print dialog (which
// database, raw text or graphic), then one job at a time off the
// user-interface thread: the listing written to the Database folder, then
// handed to the print queue as text (the `lp` command) or drawn on the
// printer chosen in Qt's print dialog (any installed printer, or a PDF
// file). The status bar shows the job's progress; a failure is told in one
// message and the listing stays in the folder.

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <memory>

#include "exchange/listing.h"

class QButtonGroup;
class QPrinter;
class QPushButton;

namespace orvel::shell {
class CMainFrame;
}

namespace orvel::exchange {

enum class PrintMode { kRawText = 0, kGraphic = 1 };

class CPrintDbDlg final : public QDialog {
  Q_OBJECT

 public:
  // Preselects the database of the active window (speed bins otherwise)
  // and the graphic mode.
  CPrintDbDlg(shell::CMainFrame& frame, QWidget* parent = nullptr);
  ListingTable table() const;
  PrintMode mode() const;
  void set_table(ListingTable table);
  void set_mode(PrintMode mode);
  QPushButton* ok_button() const { return ok_; }

 private:
  QButtonGroup* tables_;
  QButtonGroup* modes_;
  QPushButton* ok_;
};

class DatabasePrinter final : public QObject {
  Q_OBJECT

 public:
  explicit DatabasePrinter(shell::CMainFrame& frame);
  ~DatabasePrinter() override;

  // The File > Print command: the dialog, then the job.
  void print_command();
  // Starts a job without the dialogs: graphic print goes to `printer`
  // (set up by the caller); raw print to the print queue. False when a
  // job is running already.
  bool start(ListingTable table, PrintMode mode, std::unique_ptr<QPrinter> printer = {});
  bool printing() const { return running_; }
  // Waits for the running job (tests, the program's end).
  void wait();
  // The command that hands a listing to the print queue (`lp`; tests put
  // their own).
  void set_queue_command(QString program) { queue_command_ = std::move(program); }

 signals:
  // A job ended: `failure` is empty when it printed.
  void finished(const QString& failure);

 private:
  void status(const QString& text);
  void end_job(const QString& failure);

  shell::CMainFrame& frame_;
  bool running_ = false;
  QPointer<QThread> thread_;
  QString queue_command_ = QStringLiteral("lp");
};

}  // namespace orvel::exchange
