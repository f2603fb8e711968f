// One console per user and display: a second start on the same display
// raises the first and ends, saying where the first runs; a start on another
// display or with another runtime folder is a console of its own.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <regex>

#include "support/child_process.h"

using orvel::test::ChildProcess;

namespace {

// The environment a probe starts with: the display and the runtime folder.
void set_session(const QString& display, const QString& runtime_dir) {
  qunsetenv("WAYLAND_DISPLAY");
  qputenv("DISPLAY", display.toLocal8Bit());
  qputenv("XDG_RUNTIME_DIR", runtime_dir.toLocal8Bit());
}

// The pid a probe printed after `word` ("first 123"), or nothing.
std::optional<long long> printed_pid(const std::string& output, const std::string& pattern) {
  std::smatch m;
  if (!std::regex_search(output, m, std::regex(pattern + " ([0-9]+)"))) return std::nullopt;
  return std::stoll(m[1].str());
}

}  // namespace

class SingleInstanceTest : public QObject {
  Q_OBJECT

  QTemporaryDir runtime_a_;
  QTemporaryDir runtime_b_;

 private slots:
  void initTestCase() {
    // Runtime folders as a login session has them: the user's alone.
    for (QTemporaryDir* dir : {&runtime_a_, &runtime_b_}) {
      QVERIFY(dir->isValid());
      QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    set_session(QStringLiteral(":90"), runtime_a_.path());
  }

  void scopeIsTheDisplayWithoutItsScreen_data() {
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("scope");
    QTest::newRow("local X display") << ""
                                     << ":0"
                                     << ":0";
    QTest::newRow("screen of a local display") << ""
                                               << ":0.1"
                                               << ":0";
    QTest::newRow("forwarded display") << ""
                                       << "localhost:10.0"
                                       << "localhost:10";
    QTest::newRow("Wayland first") << "wayland-1"
                                   << ":0"
                                   << "wayland-1";
  }
  void scopeIsTheDisplayWithoutItsScreen() {
    QFETCH(QString, wayland);
    QFETCH(QString, display);
    QFETCH(QString, scope);
    qputenv("WAYLAND_DISPLAY", wayland.toLocal8Bit());
    qputenv("DISPLAY", display.toLocal8Bit());
    ChildProcess probe({PROBE_PATH, "--scope"});
    const std::optional<int> exit = probe.wait_exit();
    set_session(QStringLiteral(":90"), runtime_a_.path());
    QCOMPARE(exit, std::optional<int>(0));
    QVERIFY2(probe.output().find("scope " + scope.toStdString() + ".\n") != std::string::npos,
             probe.output().c_str());
  }

  // Two starts in the sessions of a row: the second is refused (and names
  // the first's display and pid) exactly when both share display and
  // runtime folder.
  void oneConsolePerDisplayAndRuntimeFolder_data() {
    QTest::addColumn<QString>("firstDisplay");
    QTest::addColumn<QString>("secondDisplay");
    QTest::addColumn<bool>("otherRuntimeDir");
    QTest::addColumn<bool>("refused");
    QTest::newRow("same display") << ":91"
                                  << ":91" << false << true;
    QTest::newRow("same display, screen named") << ":91"
                                                << ":91.0" << false << true;
    QTest::newRow("another display") << ":91"
                                     << ":92" << false << false;
    QTest::newRow("another runtime folder") << ":91"
                                            << ":91" << true << false;
  }
  void oneConsolePerDisplayAndRuntimeFolder() {
    QFETCH(QString, firstDisplay);
    QFETCH(QString, secondDisplay);
    QFETCH(bool, otherRuntimeDir);
    QFETCH(bool, refused);
    const std::string key = "orvel test " + QUuid::createUuid().toString().toStdString();
    set_session(firstDisplay, runtime_a_.path());
    ChildProcess first({PROBE_PATH, key});
    QVERIFY(first.wait_for("first"));
    const auto first_pid = printed_pid(first.output(), "first");
    QVERIFY(first_pid.has_value());

    set_session(secondDisplay, (otherRuntimeDir ? runtime_b_ : runtime_a_).path());
    ChildProcess second({PROBE_PATH, key});
    if (refused) {
      QVERIFY2(second.wait_for("second"), second.output().c_str());
      QCOMPARE(second.wait_exit(), std::optional<int>(3));
      QCOMPARE(printed_pid(second.output(), "second " + firstDisplay.toStdString()), first_pid);
      QVERIFY2(first.wait_for("raised"), first.output().c_str());
      QCOMPARE(first.wait_exit(), std::optional<int>(0));
    } else {
      QVERIFY2(second.wait_for("first"), second.output().c_str());
      second.signal(SIGTERM);
      second.wait_exit();
      first.signal(SIGTERM);
      first.wait_exit();
    }
    set_session(QStringLiteral(":90"), runtime_a_.path());
  }

  void secondStartRaisesTheFirstAndEnds() {
    const std::string key = "orvel test " + QUuid::createUuid().toString().toStdString();
    ChildProcess first({PROBE_PATH, key});
    QVERIFY(first.wait_for("first"));
    ChildProcess second({PROBE_PATH, key});
    QVERIFY(second.wait_for("second"));
    QCOMPARE(second.wait_exit(), std::optional<int>(3));
    QVERIFY2(first.wait_for("raised"), first.output().c_str());
    QCOMPARE(first.wait_exit(), std::optional<int>(0));
  }

  // A lock left behind by a console that was killed does not keep the next
  // one from starting.
  void lockOfAKilledInstanceIsTakenOver() {
    const std::string key = "orvel test " + QUuid::createUuid().toString().toStdString();
    {
      ChildProcess crashed({PROBE_PATH, key});
      QVERIFY(crashed.wait_for("first"));
      crashed.signal(SIGKILL);
      QVERIFY(crashed.wait_exit().has_value());
    }
    ChildProcess next({PROBE_PATH, key});
    QVERIFY2(next.wait_for("first"), next.output().c_str());
    next.signal(SIGTERM);
    next.wait_exit();
  }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
