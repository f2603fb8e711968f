// One console per user: a second start raises the first and ends.

#include <QCoreApplication>
#include <QTest>
#include <QUuid>
#include <csignal>

#include "support/child_process.h"

using orvel::test::ChildProcess;

class SingleInstanceTest : public QObject {
  Q_OBJECT

 private slots:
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
