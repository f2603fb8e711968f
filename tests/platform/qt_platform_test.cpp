// The Qt implementations of the platform services: the INI settings file,
// posting to the user-interface thread and the main-window timers.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/qt/qt_settings_store.h"
#include "platform/qt/qt_timer_service.h"
#include "platform/qt/qt_ui_poster.h"

using namespace orvel::platform;

class QtPlatformTest : public QObject {
  Q_OBJECT

 private slots:
  // The first store is destroyed before a second one opens the same path, so the reads come from
  // the file. The raw file then shows one section per group, with spaces in a section name written
  // percent-encoded.
  void settings_round_trip_one_group_per_section() {
    QTemporaryDir dir;
    const QString path = dir.filePath("orvel.ini");
    {
      QtSettingsStore store(path);
      QVERIFY(store.write_int("DB Frame - Station", "rcNormalPosition.left", -12));
      QVERIFY(store.write_string("Mail", "SMTP server", "mail.example.test"));
      QVERIFY(store.write_int("Main Port", "DTR/DSR", 1));
      QVERIFY(store.write_string("Trace Frame", "font.FaceName", "DejaVu Sans \u00e4"));
    }
    QtSettingsStore store(path);
    QCOMPARE(store.read_int("DB Frame - Station", "rcNormalPosition.left").value(), -12);
    QCOMPARE(store.read_string("Mail", "SMTP server").value(), std::string("mail.example.test"));
    QCOMPARE(store.read_int("Main Port", "DTR/DSR").value(), 1);
    QCOMPARE(store.read_string("Trace Frame", "font.FaceName").value(),
             std::string("DejaVu Sans \u00e4"));
    QVERIFY(!store.read_int("Mail", "absent").has_value());
    // A string that is no number reads as absent for an integer.
    QVERIFY(!store.read_int("Mail", "SMTP server").has_value());

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray ini = f.readAll();
    QVERIFY(ini.contains("[Mail]"));
    QVERIFY(ini.contains("[DB%20Frame%20-%20Station]"));
  }

  // The file is made readable by its owner only. If it can still be opened for writing, as with
  // full permissions, the test is skipped.
  void settings_write_to_an_unwritable_file_fails() {
    QTemporaryDir dir;
    const QString path = dir.filePath("ro.ini");
    {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QFile::setPermissions(path, QFile::ReadOwner);
    if (QFile(path).open(QIODevice::WriteOnly)) QSKIP("running with permission to write anything");
    QtSettingsStore store(path);
    QVERIFY(!store.write_int("Language", "Mode", 2));
  }

  // A thousand posts from a worker thread all run, in post order, during a single processEvents on
  // this thread.
  void poster_keeps_order_across_threads_and_frees_unrun_tasks() {
    auto* poster = new QtUiPoster;
    std::vector<int> seen;
    std::thread t([&] {
      for (int i = 0; i < 1000; ++i) poster->post([&seen, i] { seen.push_back(i); });
    });
    t.join();
    QCoreApplication::processEvents();
    QCOMPARE(seen.size(), size_t{1000});
    for (int i = 0; i < 1000; ++i) QCOMPARE(seen[i], i);

    auto token = std::make_shared<int>(1);
    std::weak_ptr<int> watch = token;
    // The task holds the only reference to the shared int, so the int's expiry after delete shows
    // that the unrun task was destroyed.
    poster->post([token = std::move(token)] {});
    delete poster;  // the queued task is freed with its event
    QVERIFY(watch.expired());
  }

  // start is called on a reader thread, but the handler runs on this thread, and killing inside
  // the handler leaves label 1 stopped.
  void timer_started_from_a_reader_thread_fires_on_the_ui_thread() {
    QtTimerService timers;
    std::atomic<QThread*> fired_on{nullptr};
    std::thread reader([&] {
      timers.start(1, 20, this, [&](int id) {
        fired_on = QThread::currentThread();
        timers.kill(id);
      });
    });
    reader.join();
    QTRY_VERIFY_WITH_TIMEOUT(fired_on.load() != nullptr, 2000);
    QCOMPARE(fired_on.load(), QThread::currentThread());
    QVERIFY(!timers.is_running(1));
  }

  // The start made on the reader thread is queued. The kill on this thread comes later, so after
  // 100 ms, ten periods, nothing has fired.
  void the_last_call_made_wins_even_when_an_earlier_one_was_queued() {
    QtTimerService timers;
    int fired = 0;
    std::thread reader([&] { timers.start(1, 10, this, [&](int) { ++fired; }); });
    reader.join();
    timers.kill(1);  // made after the queued start: the start must not revive it
    QTest::qWait(100);
    QCOMPARE(fired, 0);
    QVERIFY(!timers.is_running(1));
  }

  // kill_if_owner with a different owner leaves the queued start alone, so the handler still runs
  // once and then kills its own timer.
  void a_queued_start_survives_a_kill_for_another_owner() {
    QtTimerService timers;
    int fired = 0;
    int reader_owner = 0, other_owner = 0;
    std::thread reader([&] {
      timers.start(1, 10, &reader_owner, [&](int id) {
        ++fired;
        timers.kill(id);
      });
    });
    reader.join();
    timers.kill_if_owner(1, &other_owner);  // not its timer: nothing happens
    QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 2000);
  }

  // Restarting label 4 under owner_b hands the timer to owner_b, so the old owner can no longer
  // stop it and the new one can.
  void timers_are_periodic_and_kill_if_owner_respects_the_new_owner() {
    QtTimerService timers;
    int a = 0, b = 0;
    int owner_a = 0, owner_b = 0;
    timers.start(4, 10, &owner_a, [&](int) { ++a; });
    QTRY_VERIFY_WITH_TIMEOUT(a >= 3, 2000);
    timers.start(4, 10, &owner_b, [&](int) { ++b; });
    timers.kill_if_owner(4, &owner_a);
    QVERIFY(timers.is_running(4));
    QTRY_VERIFY_WITH_TIMEOUT(b >= 1, 2000);
    timers.kill_if_owner(4, &owner_b);
    QVERIFY(!timers.is_running(4));
  }

  // A Timer that ends inside its own expiry: stopped and forgotten, and the
  // service goes on serving the others.
  void a_timer_may_end_inside_its_own_expiry() {
    QtTimerService timers;
    int fired = 0, other = 0;
    // This Timer has no default handler. Its key is read before the Timer is destroyed, so the key
    // can still be checked afterwards.
    auto once = std::make_unique<Timer>(timers, 1, nullptr);
    const int key = once->key();
    // The handler resets the unique_ptr holding its own Timer. The other timer reaching three
    // expiries shows the service kept running, while fired stays 1.
    once->start(5, [&] {
      ++fired;
      once.reset();
    });
    Timer keeps(timers, 2, [&] { ++other; });
    keeps.start(5);
    QTRY_VERIFY_WITH_TIMEOUT(other >= 3, 2000);
    QCOMPARE(fired, 1);
    QVERIFY(!timers.is_running(key));
  }
};

// Uses a core application with no GUI. Its event loop is what runs the posted tasks and the
// timers.
QTEST_GUILESS_MAIN(QtPlatformTest)
#include "qt_platform_test.moc"
