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
#include "support/unnamed_controls.h"
#include "texts/text_table.h"
#include "window_rig.h"

using namespace orvel;
using exchange::CPrintDbDlg;
using exchange::DatabasePrinter;
using exchange::ListingTable;
using exchange::PrintMode;

namespace {

// A CUPS scheduler of the test's own, in a temporary folder, reached over
// its socket (CUPS_SERVER), with one raw queue whose "printer" is a socket
// of the test: the bytes that reach it are what a printer would get.
class PrivateCups {
 public:
  bool start() {
    if (QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")})
            .isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {QStringLiteral("/usr/sbin")})
            .isEmpty()) {
      return false;
    }
    const QString d = dir_.path();
    for (const char* sub : {"spool", "cache", "log", "state", "tmp", "run"}) {
      QDir(d).mkpath(QString::fromLatin1(sub));
    }
    // The scheduler refuses to run as root: its files belong to "lp" then.
    const bool root = ::geteuid() == 0;
    const QString user = root ? QStringLiteral("lp") : qEnvironmentVariable("USER");
    for (const char* sub : {"spool", "cache", "log", "state", "tmp", "run"}) {
      const QString path = d + QLatin1Char('/') + QString::fromLatin1(sub);
      QFile::setPermissions(
          path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    }
    QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                 QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                 QFileDevice::ExeGroup);
    socket_ = d + QStringLiteral("/run/cups.sock");
    write(QStringLiteral("cupsd.conf"),
          QStringLiteral("Listen %1\nLogLevel warn\nWebInterface No\n"
                         "<Location />\n Order allow,deny\n Allow all\n</Location>\n"
                         "<Location /admin>\n Order allow,deny\n Allow all\n</Location>\n"
                         "<Policy default>\n <Limit All>\n  Order deny,allow\n </Limit>\n"
                         "</Policy>\n")
              .arg(socket_));
    write(QStringLiteral("cups-files.conf"),
          QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                         "StateDir %1/state\nTempDir %1/tmp\nErrorLog %1/log/error_log\n"
                         "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                         "User %2\nGroup %2\nSystemGroup root\n")
              .arg(d, user));
    cupsd_.start(QStringLiteral("/usr/sbin/cupsd"),
                 {QStringLiteral("-f"), QStringLiteral("-c"), d + QStringLiteral("/cupsd.conf"),
                  QStringLiteral("-s"), d + QStringLiteral("/cups-files.conf")});
    if (!cupsd_.waitForStarted(5000)) return false;
    for (int i = 0; i < 100 && !QFile::exists(socket_); ++i) QTest::qWait(50);
    if (!QFile::exists(socket_)) return false;
    qputenv("CUPS_SERVER", socket_.toLocal8Bit());
    if (!printer_.listen(QHostAddress::LocalHost)) return false;
    QObject::connect(&printer_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = printer_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, [this, s] { received_ += s->readAll(); });
      }
    });
    return admin({QStringLiteral("-p"), QStringLiteral("rawq"), QStringLiteral("-E"),
                  QStringLiteral("-v"),
                  QStringLiteral("socket://127.0.0.1:%1").arg(printer_.serverPort()),
                  QStringLiteral("-m"), QStringLiteral("raw")}) &&
           admin({QStringLiteral("-d"), QStringLiteral("rawq")});
  }
  ~PrivateCups() {
    cupsd_.kill();
    cupsd_.waitForFinished(5000);
    qunsetenv("CUPS_SERVER");
  }
  bool command(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(10000) && p.exitCode() == 0;
  }
  bool admin(const QStringList& args) { return command(QStringLiteral("/usr/sbin/lpadmin"), args); }
  // Waits until `size` bytes reached the printer.
  QByteArray received(int size) {
    for (int i = 0; i < 200 && received_.size() < size; ++i) QTest::qWait(50);
    return received_;
  }

 private:
  void write(const QString& name, const QString& text) {
    QFile f(dir_.filePath(name));
    if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
  }
  QTemporaryDir dir_{QStringLiteral("/tmp/orvel_cups_XXXXXX")};
  QString socket_;
  QProcess cupsd_;
  QTcpServer printer_;
  QByteArray received_;
};

}  // namespace

class DatabasePrinterTest : public QObject {
  Q_OBJECT

 private slots:
  void theDialogPreselectsTheActiveWindowsDatabase() {
    status::testing::WindowRig rig;
    rig.frame->show();
    {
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
    QVERIFY(printer.start(ListingTable::kStations, PrintMode::kGraphic, std::move(pdf)));
    QVERIFY(printer.printing());
    QVERIFY(!printer.start(ListingTable::kStations, PrintMode::kRawText));  // one at a time
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.takeFirst().at(0).toString(), QString());
    QVERIFY(!printer.printing());
    QVERIFY(QFile::exists(out.filePath(QStringLiteral("stations.pdf"))));
    QVERIFY(QFile::exists(folder + QStringLiteral("/ExtDB.txt")));
    QCoreApplication::processEvents();
    QVERIFY(rig.frame->statusBar()->currentMessage().isEmpty());

    // Raw print: a queue that takes it, one that refuses, none at all.
    struct Case {
      QString command;
      const char* failure;
    };
    const Case cases[] = {{QStringLiteral("/bin/true"), nullptr},
                          {QStringLiteral("/bin/false"), "#:pm_queue_refused"},
                          {QStringLiteral("/nonexistent/lp"), "#:pm_no_print_queue"}};
    for (const Case& c : cases) {
      printer.set_queue_command(c.command);
      const std::size_t boxes = rig.notifier.boxes.size();
      QVERIFY(printer.start(ListingTable::kStations, PrintMode::kRawText));
      QVERIFY(finished.wait(20000));
      const QString failure = finished.takeFirst().at(0).toString();
      if (!c.failure) {
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(rig.notifier.boxes.size(), boxes);
      } else {
        QVERIFY(failure.startsWith(QString::fromStdString(table.tr(c.failure))));
        QCOMPARE(rig.notifier.boxes.size(), boxes + 1);
        QCOMPARE(rig.notifier.boxes.back().caption, table.tr("#:pm_print_title"));
      }
      QVERIFY(QFile::exists(folder + QStringLiteral("/ExtDB.txt")));
    }
  }

  void rawPrintThroughAPrivateCupsQueue() {
    PrivateCups cups;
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
};

QTEST_MAIN(DatabasePrinterTest)
#include "database_printer_test.moc"
