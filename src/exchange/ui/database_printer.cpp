/*
 * Lets the user pick a database and a print mode, then prints on a worker thread. CPrintDbDlg's
 * button ids index kTables and equal the PrintMode values, so table() and mode() map checked ids
 * straight back. DatabasePrinter::start sets running_ and then starts a thread that writes the
 * listing and either hands it to the queue command or draws it on the chosen QPrinter. The thread
 * reports progress to the main frame and its result to end_job through queued calls, so widgets
 * and running_ change only on their own threads. end_job clears running_, which lets the next job
 * start; wait joins the thread and delivers those queued calls.
 */
#include "exchange/ui/database_printer.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QThread>
#include <QVBoxLayout>

#include "exchange/ui/listing_printer.h"
#include "shell/session.h"
#include "shell/ui/main_frame.h"
#include "texts/message_box.h"
#include "texts/text_table.h"
#include "texts/ui/translate_qt.h"

namespace orvel::exchange {
namespace {

QString qtr(shell::CMainFrame& frame, const char* key) {
  // Builds a text table on each call, from the session's language at that moment.
  return texts::qtr(texts::TextTable(frame.session().language()), key);
}

constexpr ListingTable kTables[] = {ListingTable::kSpeedBins, ListingTable::kPhoneNumbers,
                                    ListingTable::kStations, ListingTable::kCoLines};

// Whether the default print queue is stopped (it takes jobs and holds
// them). Unknown counts as running.
bool queue_stopped() {
  QProcess lpstat;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // With LC_ALL=C, lpstat's output keeps the untranslated words that the parsing below looks for.
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  lpstat.setProcessEnvironment(env);
  lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-d")});
  // Any failure returns false: lpstat not starting, not finishing within 10 s, or exiting nonzero.
  // A job is therefore reported as held only when lpstat actually says the queue is disabled.
  if (!lpstat.waitForFinished(10000) || lpstat.exitCode() != 0) return false;
  const QString line = QString::fromLocal8Bit(lpstat.readAllStandardOutput()).trimmed();
  // The default queue's name is the text after the last colon of lpstat -d's output. No colon or
  // an empty name means no default is known.
  const qsizetype colon = line.lastIndexOf(QLatin1Char(':'));
  if (colon < 0) return false;
  const QString queue = line.mid(colon + 1).trimmed();
  if (queue.isEmpty()) return false;
  // Reuses the same QProcess, with the same C locale environment, for the second query.
  lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-p"), queue});
  if (!lpstat.waitForFinished(10000) || lpstat.exitCode() != 0) return false;
  // "printer NAME disabled since ..." (the word is the system's, in its
  // C locale below).
  return QString::fromLocal8Bit(lpstat.readAllStandardOutput())
      .contains(QStringLiteral(" disabled"));
}

}  // namespace

// ---- CPrintDbDlg ----

CPrintDbDlg::CPrintDbDlg(shell::CMainFrame& frame, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("printDialog"));
  setWindowTitle(qtr(frame, "#:pd_cap_print_db"));
  setAccessibleName(windowTitle());
  auto* outer = new QHBoxLayout(this);
  auto* groups = new QVBoxLayout;
  outer->addLayout(groups, 1);
  // Buttons get ids 0, 1, and so on in key order, so the first group's ids index kTables and the
  // second's equal PrintMode values. `into` is a reference, so this is how tables_ and modes_ get
  // set.
  const auto radio_group = [&](const char* title, std::initializer_list<const char*> keys,
                               QButtonGroup*& into) {
    auto* box = new QGroupBox(qtr(frame, title), this);
    auto* column = new QVBoxLayout(box);
    into = new QButtonGroup(this);
    int id = 0;
    for (const char* key : keys) {
      auto* button = new QRadioButton(qtr(frame, key), box);
      column->addWidget(button);
      into->addButton(button, id++);
    }
    groups->addWidget(box);
  };
  radio_group("#:pd_db_select", {"#:pd_speed_db", "#:pd_phone_db", "#:pd_ext_db", "#:pd_trk_db"},
              tables_);
  radio_group("#:pd_print_mode", {"#:pd_raw_text_print", "#:pd_graphic_print"}, modes_);
  auto* buttons = new QVBoxLayout;
  ok_ = new QPushButton(qtr(frame, "#:ok_btn"), this);
  auto* cancel = new QPushButton(qtr(frame, "#:cancel_btn"), this);
  ok_->setDefault(true);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  buttons->addStretch(1);
  outer->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // The database of the active window, else the speed bins.
  ListingTable table = ListingTable::kSpeedBins;
  // Without an MDI area or an active subwindow, the default of speed bins stays.
  const QMdiSubWindow* active = frame.mdi_area() ? frame.mdi_area()->activeSubWindow() : nullptr;
  const std::pair<shell::WindowSlot, ListingTable> by_slot[] = {
      {shell::kSlotSpeedBin, ListingTable::kSpeedBins},
      {shell::kSlotPhoneNo, ListingTable::kPhoneNumbers},
      {shell::kSlotStationDb, ListingTable::kStations},
      {shell::kSlotTrunkDb, ListingTable::kCoLines}};
  for (const auto& [slot, kind] : by_slot) {
    // Compares the active subwindow with each slot's window. If none matches, the default stays.
    if (active && frame.window(slot) == active) table = kind;
  }
  set_table(table);
  set_mode(PrintMode::kGraphic);
}

ListingTable CPrintDbDlg::table() const {
  const int id = tables_->checkedId();
  // checkedId is -1 when no button is checked. That, and any id outside kTables, falls back to the
  // speed bins.
  return id >= 0 && id < 4 ? kTables[id] : ListingTable::kSpeedBins;
}

PrintMode CPrintDbDlg::mode() const {
  return modes_->checkedId() == 0 ? PrintMode::kRawText : PrintMode::kGraphic;
}

void CPrintDbDlg::set_table(ListingTable table) {
  for (int i = 0; i < 4; ++i) {
    // The button group is exclusive, so checking one button unchecks the one checked before.
    if (kTables[i] == table) tables_->button(i)->setChecked(true);
  }
}

void CPrintDbDlg::set_mode(PrintMode mode) {
  // Id 0 is the raw-text button and id 1 the graphic button, matching the PrintMode values.
  modes_->button(mode == PrintMode::kRawText ? 0 : 1)->setChecked(true);
}

// ---- DatabasePrinter ----

DatabasePrinter::DatabasePrinter(shell::CMainFrame& frame) : frame_(frame) {
  // The handler captures this, so each Print command runs on this object.
  frame_.set_command_handler(shell::Command::kPrint, [this] { print_command(); });
}

// Joins the worker, whose lambda captures this, before the members it uses are destroyed.
DatabasePrinter::~DatabasePrinter() { wait(); }

void DatabasePrinter::print_command() {
  // Only one job runs at a time; a second Print command only shows a message.
  if (running_) {
    texts::message_box(frame_.session().notifier(), frame_.session().language(),
                       "#:pm_printing_in_progress", "#:information",
                       {platform::Buttons::kOk, platform::Icon::kInformation});
    return;
  }
  CPrintDbDlg dialog(frame_, &frame_);
  if (dialog.exec() != QDialog::Accepted) return;
  // Raw mode leaves the printer null; start requires a printer only for graphic mode.
  std::unique_ptr<QPrinter> printer;
  if (dialog.mode() == PrintMode::kGraphic) {
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog choose(printer.get(), &frame_);
    // Cancelling either dialog returns before start, so no job begins and running_ stays false.
    if (choose.exec() != QDialog::Accepted) return;
  }
  start(dialog.table(), dialog.mode(), std::move(printer));
}

void DatabasePrinter::status(const QString& text) {
  // Called from the worker thread. The queued call runs on the frame's thread, the QPointer skips
  // it if the frame has been destroyed since, and empty text clears the message.
  QMetaObject::invokeMethod(
      &frame_,
      [frame = QPointer<shell::CMainFrame>(&frame_), text] {
        if (!frame) return;
        if (text.isEmpty()) {
          frame->statusBar()->clearMessage();
        } else {
          frame->statusBar()->showMessage(text);
        }
      },
      Qt::QueuedConnection);
}

bool DatabasePrinter::start(ListingTable table, PrintMode mode, std::unique_ptr<QPrinter> printer) {
  if (running_) return false;
  if (mode == PrintMode::kGraphic && !printer) return false;
  // Set on the calling thread before the worker exists, so a start or Print command in between is
  // refused.
  running_ = true;
  const std::string folder = frame_.session().database_folder();
  texts::Language& language = frame_.session().language();
  // folder and queue are copied into the worker, so set_queue_command during a job does not affect
  // it. The language is captured by reference and must outlive the job.
  const QString queue = queue_command_;
  // Captured by value, the shared_ptr keeps the printer alive inside the worker's lambda for the
  // whole job.
  std::shared_ptr<QPrinter> device(std::move(printer));
  QThread* thread = QThread::create([this, table, mode, folder, &language, queue, device] {
    const texts::TextTable texts(language);
    const auto tr = [&texts](const char* key) { return QString::fromStdString(texts.tr(key)); };
    status(tr("#:pm_create_db_text_file"));
    const ListingOutcome listing =
        write_listing(folder, table, [&texts](std::string_view key) { return texts.tr(key); });
    QString failure;
    // A database that can't be read or a listing that can't be written ends the job before any
    // printing, with the error appended to the message.
    if (listing.status != ListingOutcome::Status::kWritten) {
      failure = tr("#:pm_listing_failed") + QStringLiteral("\n\n") +
                QString::fromStdString(listing.error);
    } else if (mode == PrintMode::kRawText) {
      status(tr("#:pm_print_db_file"));
      QProcess lp;
      // lp gets -t with the job name, then the listing's path.
      lp.start(queue, {QStringLiteral("-t"), QString::fromStdString(listing_job_name(table)),
                       QString::fromStdString(listing.path)});
      // A command that doesn't start within 10 s, for example one that isn't installed, is
      // reported together with the command's name.
      if (!lp.waitForStarted(10000)) {
        failure = tr("#:pm_no_print_queue") + QStringLiteral("\n\n") + queue;
      } else if (!lp.waitForFinished(60000) || lp.exitStatus() != QProcess::NormalExit ||
                 lp.exitCode() != 0) {
        // A crash, more than 60 s, or a nonzero exit counts as refused, and lp's trimmed standard
        // error is shown.
        failure = tr("#:pm_queue_refused") + QStringLiteral("\n\n") +
                  QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
      } else if (queue_stopped()) {
        // Taken, but held until someone starts the queue again.
        failure = tr("#:pm_queue_stopped");
      }
    } else {
      QFile file(QString::fromStdString(listing.path));
      QString error;
      if (!file.open(QIODevice::ReadOnly)) {
        // The listing was written but can't be opened for reading.
        failure = tr("#:pm_listing_failed");
      } else {
        device->setDocName(QString::fromStdString(listing_job_name(table)));
        const bool printed = print_listing(
            *device, file.readAll().toStdString(), table,
            [&](int page) {
              // Shows the callback's page plus one, so page 0 appears as ": 1".
              status(tr("#:pm_print_db_file") + QStringLiteral(" : %1").arg(page + 1));
            },
            error);
        if (!printed) failure = tr("#:pm_page_failed") + QStringLiteral("\n\n") + error;
      }
    }
    // Queued so that end_job runs on this object's thread, not on the worker.
    QMetaObject::invokeMethod(
        this, [this, failure] { end_job(failure); }, Qt::QueuedConnection);
  });
  // The thread deletes itself once finished. thread_ is a QPointer, so it becomes null then and
  // wait() skips it.
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread_ = thread;
  thread->start();
  return true;
}

void DatabasePrinter::end_job(const QString& failure) {
  // Cleared before the message box and the signal, so a handler of finished can start another job.
  running_ = false;
  status({});
  if (!failure.isEmpty()) {
    const texts::TextTable texts(frame_.session().language());
    frame_.session().notifier().message_box(failure.toStdString(), texts.tr("#:pm_print_title"),
                                            {platform::Buttons::kOk, platform::Icon::kExclamation});
  }
  emit finished(failure);
}

void DatabasePrinter::wait() {
  // Blocks until the worker returns. The posted events are then delivered, so the queued status
  // and end_job calls have run: running_ is false and finished has been emitted.
  if (thread_) thread_->wait();
  QCoreApplication::sendPostedEvents(this);
  QCoreApplication::sendPostedEvents(&frame_);
}

}  // namespace orvel::exchange
