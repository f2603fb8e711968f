// Printing the databases on the offscreen platform over a session with its
// files: the dialog's preselection from the active window, a graphic job
// into a PDF file off the user-interface thread with its status text, the
// one-job rule, and raw print through a print-queue command that works,
// refuses or is missing, each failure told once with the listing left in
// the folder.

#include "exchange/ui/database_printer.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "status/station_database.h"
#include "support/private_cups.h"
#include "support/unnamed_controls.h"
#include "texts/text_table.h"
#include "window_rig.h"

using namespace orvel;
using exchange::CPrintDbDlg;
using exchange::DatabasePrinter;
using exchange::ListingTable;
using exchange::PrintMode;

// Each slot builds its own WindowRig, so sessions, files and notifier boxes do not carry over
// between slots.
class DatabasePrinterTest : public QObject {
  Q_OBJECT

 private slots:
  // With no database window active, the dialog offers the speed bins. Once a window in the trunk
  // slot is active, it offers the CO lines. In both cases graphic mode is preselected.
  void theDialogPreselectsTheActiveWindowsDatabase() {
    status::testing::WindowRig rig;
    rig.frame->show();
    {
      // Scoped so this dialog is gone before the trunk window is added and activated.
      CPrintDbDlg dialog(*rig.frame);
      QCOMPARE(dialog.table(), ListingTable::kSpeedBins);
      QCOMPARE(dialog.mode(), PrintMode::kGraphic);
      QCOMPARE(orvel::testing::unnamed_controls(&dialog), QStringList{});
    }
    QMdiSubWindow* co = rig.frame->mdi_area()->addSubWindow(new QWidget);
    rig.frame->set_window(shell::kSlotTrunkDb, co);
    co->show();
    rig.frame->mdi_area()->setActiveSubWindow(co);
    CPrintDbDlg dialog(*rig.frame);
    QCOMPARE(dialog.table(), ListingTable::kCoLines);
    QCOMPARE(dialog.mode(), PrintMode::kGraphic);
  }

  void graphicAndRawJobsAndTheirFailures() {
    status::testing::WindowRig rig;
    DatabasePrinter printer(*rig.frame);
    // flush after write_row makes the station file hold the row before the printer reads it from
    // disk.
    status::StationRow row{"3", "103", "DESK", "Anna", "", "Berg"};
    QVERIFY(rig.session->station_database()->write_row(row));
    QVERIFY(rig.session->station_database()->flush());
    const texts::TextTable table(rig.language);
    const QString folder = QString::fromStdString(rig.session->database_folder());

    QTemporaryDir out;
    auto pdf = std::make_unique<QPrinter>(QPrinter::HighResolution);
    pdf->setOutputFormat(QPrinter::PdfFormat);
    pdf->setOutputFileName(out.filePath(QStringLiteral("stations.pdf")));
    QSignalSpy finished(&printer, &DatabasePrinter::finished);
    // start returns at once and the job runs on another thread. While it runs, printing() is true
    // and any second start is refused.
    QVERIFY(printer.start(ListingTable::kStations, PrintMode::kGraphic, std::move(pdf)));
    QVERIFY(printer.printing());
    QVERIFY(!printer.start(ListingTable::kStations, PrintMode::kRawText));  // one at a time
    // finished carries a failure text as its first argument, empty on success. Each job emits it
    // once, so takeFirst keeps the spy in step.
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.takeFirst().at(0).toString(), QString());
    QVERIFY(!printer.printing());
    QVERIFY(QFile::exists(out.filePath(QStringLiteral("stations.pdf"))));
    // The graphic job also leaves the text listing ExtDB.txt in the database folder.
    QVERIFY(QFile::exists(folder + QStringLiteral("/ExtDB.txt")));
    // Lets the status text set for the job be taken down; once the job is over, the status bar
    // must be empty.
    QCoreApplication::processEvents();
    QVERIFY(rig.frame->statusBar()->currentMessage().isEmpty());

    // Raw print: a queue that takes it, one that refuses, none at all.
    struct Case {
      QString command;
      const char* failure;
    };
    // The three queue commands exit 0, exit with failure, and cannot be started at all. The second
    // and third must each produce their own failure text.
    const Case cases[] = {{QStringLiteral("/bin/true"), nullptr},
                          {QStringLiteral("/bin/false"), "#:pm_queue_refused"},
                          {QStringLiteral("/nonexistent/lp"), "#:pm_no_print_queue"}};
    for (const Case& c : cases) {
      printer.set_queue_command(c.command);
      // Counting boxes before the start proves each failure is told in exactly one box, and
      // success in none.
      const std::size_t boxes = rig.notifier.boxes.size();
      QVERIFY(printer.start(ListingTable::kStations, PrintMode::kRawText));
      QVERIFY(finished.wait(20000));
      const QString failure = finished.takeFirst().at(0).toString();
      if (!c.failure) {
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(rig.notifier.boxes.size(), boxes);
      } else {
        // The failure only has to begin with the translated text; detail may follow it.
        QVERIFY(failure.startsWith(QString::fromStdString(table.tr(c.failure))));
        QCOMPARE(rig.notifier.boxes.size(), boxes + 1);
        QCOMPARE(rig.notifier.boxes.back().caption, table.tr("#:pm_print_title"));
      }
      // The listing stays in the folder whether the queue took it, refused it or was missing.
      QVERIFY(QFile::exists(folder + QStringLiteral("/ExtDB.txt")));
    }
  }

  // Runs against a CUPS scheduler started for this test alone, with a queue named rawq. The test
  // is skipped where no scheduler can start.
  void rawPrintThroughAPrivateCupsQueue() {
    orvel::testing::PrivateCups cups;
    if (!cups.start()) QSKIP("no CUPS scheduler could be started here");
    status::testing::WindowRig rig;
    DatabasePrinter printer(*rig.frame);
    status::StationRow row{"3", "103", "DESK", "Zoë", "", "Berg"};
    QVERIFY(rig.session->station_database()->write_row(row));
    QVERIFY(rig.session->station_database()->flush());
    QSignalSpy finished(&printer, &DatabasePrinter::finished);
    QVERIFY(printer.start(ListingTable::kStations, PrintMode::kRawText));
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.takeFirst().at(0).toString(), QString());
    QFile listing(QString::fromStdString(rig.session->database_folder()) +
                  QStringLiteral("/ExtDB.txt"));
    QVERIFY(listing.open(QIODevice::ReadOnly));
    const QByteArray bytes = listing.readAll();
    // The bytes that reach the printer are the listing's.
    QCOMPARE(cups.received(bytes.size()), bytes);

    // A stopped queue holds the job: the operator is told.
    const texts::TextTable table(rig.language);
    // With the queue disabled, the job is held rather than refused. finished then reports exactly
    // the stopped-queue text.
    QVERIFY(cups.command(QStringLiteral("/usr/sbin/cupsdisable"), {QStringLiteral("rawq")}));
    QVERIFY(printer.start(ListingTable::kStations, PrintMode::kRawText));
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.takeFirst().at(0).toString(),
             QString::fromStdString(table.tr("#:pm_queue_stopped")));
    // A queue that takes no jobs refuses it.
    QVERIFY(cups.command(QStringLiteral("/usr/sbin/cupsreject"), {QStringLiteral("rawq")}));
    QVERIFY(printer.start(ListingTable::kStations, PrintMode::kRawText));
    QVERIFY(finished.wait(30000));
    QVERIFY(finished.takeFirst().at(0).toString().startsWith(
        QString::fromStdString(table.tr("#:pm_queue_refused"))));
  }

  // orvel-db print with --printer goes through the graphic print to a named queue. The queue
  // therefore receives PDF or PostScript, not the text listing.
  void orvelDbPrintsOnANamedPrinter() {
    orvel::testing::PrivateCups cups;
    if (!cups.start()) QSKIP("no CUPS scheduler could be started here");
    status::testing::WindowRig rig;
    status::StationRow row{"3", "103", "DESK", "Anna", "", "Berg"};
    QVERIFY(rig.session->station_database()->write_row(row));
    QVERIFY(rig.session->station_database()->flush());
    QProcess db;
    db.start(QStringLiteral(ORVEL_DB_PATH),
             {QStringLiteral("print"), QStringLiteral("--db"),
              QString::fromStdString(rig.session->database_folder()), QStringLiteral("--table"),
              QStringLiteral("station"), QStringLiteral("--printer"), QStringLiteral("rawq")});
    QVERIFY(db.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(db.readAll());
    QVERIFY2(db.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("rawq: 1 pages")), qPrintable(output));
    const QByteArray printed = cups.received(1000);
    QVERIFY2(printed.startsWith("%PDF") || printed.startsWith("%!PS"),
             printed.left(40).constData());
    // A printer that does not exist.
    db.start(QStringLiteral(ORVEL_DB_PATH),
             {QStringLiteral("print"), QStringLiteral("--db"),
              QString::fromStdString(rig.session->database_folder()), QStringLiteral("--table"),
              QStringLiteral("station"), QStringLiteral("--printer"), QStringLiteral("nosuch")});
    QVERIFY(db.waitForFinished(60000));
    QCOMPARE(db.exitCode(), 1);
    // An unknown printer gives exit status 1 and names the printer on standard error.
    QVERIFY(QString::fromLocal8Bit(db.readAllStandardError()).contains(QStringLiteral("nosuch")));
  }
};

QTEST_MAIN(DatabasePrinterTest)
#include "database_printer_test.moc"
