// The main window on the offscreen platform, with fake timers, a fake
// poster, recorded message boxes and pseudo-terminals as its ports.

#include "shell/ui/main_frame.h"

#include <QAction>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "link/port_settings.h"
#include "link/serial_port.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_ui_poster.h"
#include "platform/fake/memory_settings_store.h"
#include "platform/fake/recording_notifier.h"
#include "shell/ui/log_status_dialog.h"
#include "support/pty_pair.h"

using namespace orvel;
using shell::CMainFrame;
using shell::Command;

namespace {

const std::vector<std::uint8_t> kLogOnAck{0x00, 0x01};
const std::vector<std::uint8_t> kLogOffAck{0x00, 0x03};
const std::vector<std::uint8_t> kLogOffNak{0x00, 0x04};
std::vector<std::uint8_t> own_state(std::uint8_t state) { return {0x85, state, 0}; }

class SentLines final : public link::TraceSink {
 public:
  void trace_line(int level, const std::string& line) override {
    if (level == link::kTraceSent) lines.push_back(line);
  }
  int count(const std::string& name) const {
    int n = 0;
    for (const auto& l : lines) n += l.find(name) != std::string::npos ? 1 : 0;
    return n;
  }
  std::vector<std::string> lines;
};

// A main window with everything it needs, ports on pseudo-terminals.
struct Console {
  platform::MemorySettingsStore store;
  platform::FakeClock clock;
  platform::FakeUiPoster poster;
  platform::RecordingNotifier notifier;
  texts::Language language{texts::Language::Places{ORVEL_SOURCE_DIR "/lang", "/nonexistent"}};
  QTemporaryDir dir;
  test::PtyPair main_line;
  test::PtyPair sub_line;
  SentLines sent;
  std::unique_ptr<shell::Session> session;
  std::unique_ptr<CMainFrame> frame;

  Console() {
    store.write_string(link::kMainPortSection, link::kKeyPortNumber, main_line.slave_path());
    store.write_string(link::kSubPortSection, link::kKeyPortNumber, sub_line.slave_path());
    shell::SessionOptions options;
    options.database_folder = dir.filePath(QStringLiteral("Database")).toStdString();
    session = std::make_unique<shell::Session>(
        shell::SessionServices{store, clock, poster, notifier, clock, language}, options);
    frame = std::make_unique<CMainFrame>(*session);
    session->initialise();
    session->trace().attach(&sent);
  }
  ~Console() {
    session->trace().detach(&sent);
    frame.reset();
    session.reset();
  }
  void receive(const std::vector<std::uint8_t>& payload) {
    session->on_link_packet(payload);
    poster.drain();
  }
  void advance(int ms) {
    clock.advance(ms);
    poster.drain();
  }
  bool enabled(Command c) const { return frame->action(c)->isEnabled(); }
  bool checked(Command c) const { return frame->action(c)->isChecked(); }
  void log_on() {
    QVERIFY(frame->connect_main());
    receive(kLogOnAck);
    QVERIFY(session->console().is_logged_on());
  }
};

}  // namespace

class MainFrameTest : public QObject {
  Q_OBJECT

 private slots:
  void enablingFollowsTheSession_data() {
    QTest::addColumn<bool>("main");
    QTest::addColumn<bool>("sub");
    QTest::addColumn<bool>("loggedOn");
    QTest::addColumn<int>("ownState");  // -1: none reported
    QTest::addColumn<bool>("canProgram");

    QTest::newRow("ports closed") << false << false << false << -1 << false;
    QTest::newRow("main open") << true << false << false << -1 << false;
    QTest::newRow("both open") << true << true << false << -1 << false;
    QTest::newRow("logged on, own station unknown") << true << false << true << -1 << false;
    QTest::newRow("logged on, idle @") << true << false << true << 0x40 << true;
    QTest::newRow("logged on, idle with DND A") << true << false << true << 0x41 << true;
    QTest::newRow("logged on, idle ringing B") << true << false << true << 0x42 << true;
    QTest::newRow("logged on, busy C") << true << false << true << 0x43 << false;
    QTest::newRow("logged off, idle @ reported") << true << false << false << 0x40 << false;
  }
  void enablingFollowsTheSession() {
    QFETCH(bool, main);
    QFETCH(bool, sub);
    QFETCH(bool, loggedOn);
    QFETCH(int, ownState);
    QFETCH(bool, canProgram);
    Console c;
    // Features of later work, present here with a handler.
    c.frame->set_command_handler(Command::kAtdClockSetting, [] {});
    c.frame->set_command_handler(Command::kExcelImport, [] {});
    c.frame->set_command_handler(Command::kDbExport, [] {});
    if (main) QVERIFY(c.frame->connect_main());
    if (sub) QVERIFY(c.frame->connect_sub());
    if (loggedOn) c.receive(kLogOnAck);
    if (ownState >= 0) c.receive(own_state(static_cast<std::uint8_t>(ownState)));

    QCOMPARE(c.enabled(Command::kLogOn), !loggedOn);
    QCOMPARE(c.enabled(Command::kLogOff), loggedOn);
    QCOMPARE(c.enabled(Command::kZexConnect), !main);
    QCOMPARE(c.enabled(Command::kZexDisconnect), main);
    QCOMPARE(c.enabled(Command::kSubConnect), !sub);
    QCOMPARE(c.enabled(Command::kSubDisconnect), sub);
    QCOMPARE(c.enabled(Command::kAtdClockSetting), canProgram);
    QCOMPARE(c.enabled(Command::kDateFormat), canProgram);
    QCOMPARE(c.enabled(Command::kTimeFormat), canProgram);
    QCOMPARE(c.enabled(Command::kExcelImport), !loggedOn);
    QCOMPARE(c.enabled(Command::kDbExport), !loggedOn);
    // Not built yet: present and disabled whatever the state.
    for (Command later : {Command::kAtdWakeUp, Command::kPrint, Command::kMailServer,
                          Command::kViewKeyset, Command::kViewStationDb, Command::kPaging}) {
      QVERIFY(c.frame->action(later) != nullptr);
      QVERIFY(!c.enabled(later));
    }
    QVERIFY(c.enabled(Command::kExit));
    QVERIFY(c.enabled(Command::kLanguage));
  }

  void viewItemsAreCheckedWhileTheirWindowOrBarIsShown() {
    Console c;
    c.frame->show();
    QVERIFY(c.checked(Command::kViewLcdScreen));
    QVERIFY(c.checked(Command::kViewToolbar));
    c.frame->run_command(Command::kViewLcdScreen);
    QVERIFY(!c.checked(Command::kViewLcdScreen));
    c.frame->run_command(Command::kViewLcdScreen);
    QVERIFY(c.checked(Command::kViewLcdScreen));

    // The live status windows open once the download has finished.
    c.frame->set_command_handler(Command::kViewStation, [] {});
    QVERIFY(!c.enabled(Command::kViewStation));
    c.frame->download_completed();
    QVERIFY(c.enabled(Command::kViewStation));
    QVERIFY(!c.checked(Command::kViewStation));
    auto* window = c.frame->mdi_area()->addSubWindow(new QWidget);
    window->setAttribute(Qt::WA_DeleteOnClose);
    c.frame->set_window(shell::kSlotStationStatus, window);
    QVERIFY(c.checked(Command::kViewStation));
    QVERIFY(!c.checked(Command::kViewTrunk));
    window->close();
    QTRY_VERIFY(!c.checked(Command::kViewStation));
  }

  void subConnectOpensTheMainPortFirst() {
    Console c;
    c.frame->run_command(Command::kSubConnect);
    QVERIFY(c.session->packet_link().is_open(link::PacketLink::kMainPort));
    QVERIFY(c.session->packet_link().is_open(link::PacketLink::kSubPort));
    QVERIFY(c.notifier.boxes.empty());
  }

  void subConnectStopsWhenTheMainPortFails() {
    Console c;
    c.store.write_string(link::kMainPortSection, link::kKeyPortNumber, "/dev/orvel-no-such-tty");
    c.frame->run_command(Command::kSubConnect);
    QVERIFY(!c.session->packet_link().is_open(link::PacketLink::kMainPort));
    QVERIFY(!c.session->packet_link().is_open(link::PacketLink::kSubPort));
    QCOMPARE(c.notifier.boxes.size(), std::size_t{1});
    const auto& box = c.notifier.boxes.front();
    QCOMPARE(box.caption, std::string("Serial port"));
    QVERIFY(box.text.starts_with("The serial port could not be connected."));
    QVERIFY2(box.text.find("/dev/orvel-no-such-tty") != std::string::npos, box.text.c_str());
    QCOMPARE(box.style.icon, platform::Icon::kExclamation);
  }

  void disconnectWhileLoggedOnLogsOffSilently() {
    Console c;
    c.log_on();
    QVERIFY(c.frame->connect_sub());
    QVERIFY(c.frame->progress_dialog() != nullptr);
    c.frame->run_command(Command::kZexDisconnect);
    QVERIFY(!c.session->console().is_logged_on());
    QVERIFY(!c.session->packet_link().is_open(link::PacketLink::kMainPort));
    QVERIFY(!c.session->packet_link().is_open(link::PacketLink::kSubPort));
    c.advance(shell::ZexConsole::kCleanupMs + 1000);
    QVERIFY(c.notifier.boxes.empty());
    QCOMPARE(c.session->console().phase(), shell::Phase::kLoggedOff);
    QVERIFY(c.enabled(Command::kLogOn));
    QCOMPARE(c.sent.count("LOG_OFF_REQ"), 0);
  }

  void logOffAsksFirst_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("requests");
    QTest::newRow("yes") << int(platform::Answer::kYes) << 1;
    QTest::newRow("no") << int(platform::Answer::kNo) << 0;
  }
  void logOffAsksFirst() {
    QFETCH(int, answer);
    QFETCH(int, requests);
    Console c;
    c.log_on();
    c.notifier.answers.push_back(platform::Answer(answer));
    c.frame->run_command(Command::kLogOff);
    c.poster.drain();
    QCOMPARE(c.notifier.boxes.size(), std::size_t{1});
    QCOMPARE(c.notifier.boxes[0].text, std::string("Log the attendant off the ZEX?"));
    QCOMPARE(c.notifier.boxes[0].style.buttons, platform::Buttons::kYesNo);
    QCOMPARE(c.sent.count("LOG_OFF_REQ"), requests);
  }

  void logOnOpensTheMainPortAndSendsTheCommand() {
    Console c;
    c.frame->resize(1100, 800);
    c.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(c.frame.get()));
    c.frame->run_command(Command::kLogOn);
    c.poster.drain();
    QVERIFY(c.session->packet_link().is_open(link::PacketLink::kMainPort));
    QCOMPARE(c.sent.count("LOG_Command"), 1);
    // The default places now follow the area of the child windows: the
    // status window reaches its right edge.
    const int width = c.frame->mdi_area()->viewport()->width();
    QVERIFY(width != settings::DefaultRects{}.station_status.right);
    QCOMPARE(c.frame->default_rects().station_status.right, width);
  }

  void closingWhileLoggedOn_data() {
    QTest::addColumn<int>("answerAtMs");  // -1: no answer
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("closedAtMs");  // -1: stays open
    QTest::newRow("answered") << 200 << false << 200 + 300;
    QTest::newRow("no answer") << -1 << false << 1000 + 300;
    QTest::newRow("refused") << 200 << true << -1;
  }
  void closingWhileLoggedOn() {
    QFETCH(int, answerAtMs);
    QFETCH(bool, refused);
    QFETCH(int, closedAtMs);
    Console c;
    c.frame->show();
    c.log_on();
    QSignalSpy closed(c.frame.get(), &CMainFrame::closed);
    c.frame->run_command(Command::kExit);
    c.poster.drain();
    QCOMPARE(c.sent.count("LOG_OFF_REQ"), 1);
    QVERIFY(c.frame->isVisible());
    QVERIFY(c.session->closing_pending());

    int now = 0;
    if (answerAtMs >= 0) {
      c.advance(answerAtMs);
      now = answerAtMs;
      c.receive(refused ? kLogOffNak : kLogOffAck);
    }
    if (closedAtMs < 0) {
      c.advance(5000);
      QVERIFY(c.frame->isVisible());
      QVERIFY(!c.session->closing_pending());
      QCOMPARE(closed.count(), 0);
      // A later log-off of any kind leaves the window open.
      c.frame->disconnect_main();
      c.advance(1000);
      QVERIFY(c.frame->isVisible());
      return;
    }
    c.advance(closedAtMs - now - 1);
    QVERIFY(c.frame->isVisible());
    QCOMPARE(closed.count(), 0);
    c.advance(1);
    QCOMPARE(closed.count(), 1);
    QVERIFY(!c.frame->isVisible());
    QVERIFY(!c.session->packet_link().is_open(link::PacketLink::kMainPort));
    QVERIFY(c.notifier.boxes.empty());
  }

  void closingWhileLoggedOffClosesAtOnceAndSavesThePlacement() {
    Console c;
    c.frame->show();
    QSignalSpy closed(c.frame.get(), &CMainFrame::closed);
    QVERIFY(c.frame->close());
    QCOMPARE(closed.count(), 1);
    QCOMPARE(c.sent.count("LOG_OFF_REQ"), 0);
    QVERIFY(c.store.read_int(CMainFrame::kPlacementSection, "rcNormalPosition.right").has_value());
  }

  void logOffCleanupEndsOpenDialogsFirst() {
    Console c;
    c.log_on();
    auto* dialog = new QDialog(c.frame.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QSignalSpy accepted(dialog, &QDialog::accepted);
    dialog->show();
    c.frame->register_dialog(dialog);
    c.receive(kLogOffAck);  // logged off: "#:log_off_ok" after the clean-up
    c.advance(shell::ZexConsole::kCleanupMs);
    QCOMPARE(accepted.count(), 1);
    QVERIFY(c.notifier.boxes.empty());
    c.advance(shell::ZexConsole::kCleanupMs);
    QCOMPARE(c.notifier.boxes.size(), std::size_t{1});
    QCOMPARE(c.notifier.boxes[0].text, std::string("The console is logged off."));
    QCOMPARE(c.frame->dialogs().open_count(), std::size_t{0});
  }

  void progressDialogShowsTheDownload() {
    Console c;
    c.log_on();
    shell::CLogStatusDialog* dialog = c.frame->progress_dialog();
    QVERIFY(dialog);
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Log-on"));
    c.frame->download_progress("#:LogStatusStaInfo", 30);
    QCOMPARE(dialog->text(), QStringLiteral("Station information"));
    QCOMPARE(dialog->percent(), 30);
    c.frame->download_progress("", -1);  // both stay
    QCOMPARE(dialog->text(), QStringLiteral("Station information"));
    QCOMPARE(dialog->percent(), 30);
    for (const char* name : {"startButton", "skipButton"}) {
      auto* b = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
      QVERIFY(b && !b->isEnabled());
    }
    QPushButton* off = dialog->log_off_button();
    off->click();
    c.poster.drain();
    QVERIFY(!off->isEnabled());
    QCOMPARE(c.sent.count("LOG_OFF_REQ"), 1);
  }

  void languageChangeTranslatesMenusAgain_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("fileMenu");
    QTest::addColumn<QString>("exitItem");
    QTest::addColumn<QString>("title");
    QTest::newRow("local") << 2 << "&Datei"
                           << "&Beenden"
                           << "Orvel für ZEX";
    QTest::newRow("symbol") << 0 << "#:file_MENU(&F)"
                            << "#:exit_MENU(&X)"
                            << "#:main_window_WINTITLE";
    QTest::newRow("poor English") << 1 << "&File"
                                  << "E&xit"
                                  << "Orvel for ZEX";
  }
  void languageChangeTranslatesMenusAgain() {
    QFETCH(int, mode);
    QFETCH(QString, fileMenu);
    QFETCH(QString, exitItem);
    QFETCH(QString, title);
    Console c;
    c.language.set_mode(mode == 1 ? 2 : 1);  // start from another language
    c.frame->retranslate();
    const auto reads = c.language.file_reads();
    c.frame->apply_language(mode);
    QCOMPARE(c.language.file_reads(), reads + 1);  // a chosen language reads the file afresh
    QCOMPARE(c.frame->menuBar()->actions().first()->text(), fileMenu);
    QCOMPARE(c.frame->action(Command::kExit)->text(), exitItem);
    QCOMPARE(c.frame->windowTitle(), title);
    QCOMPARE(c.frame->action(Command::kDateFormat)->text(), QStringLiteral("DATE FORMAT"));
    QCOMPARE(c.store.read_int("Language", "Mode"), std::optional<std::int32_t>(mode));
  }

  void languageChangeReachesTheOpenProgressDialog() {
    Console c;
    c.log_on();
    c.frame->apply_language(2);
    QCOMPARE(c.frame->progress_dialog()->windowTitle(), QStringLiteral("Anmeldung"));
    QCOMPARE(c.frame->progress_dialog()->text(), QStringLiteral("Systeminformationen"));
  }

  void showsItsTranslatedTitleAndKeepsItsPlacement() {
    Console c;
    c.language.set_mode(texts::kModeLanguage2);
    c.frame.reset();
    {
      CMainFrame frame(*c.session);
      QCOMPARE(frame.windowTitle(), QString::fromUtf8("Orvel f\xC3\xBCr ZEX"));
      frame.show_with_saved_placement();  // first start: maximised
      QVERIFY(frame.isMaximized());
      frame.showNormal();
      frame.setGeometry(40, 50, 640, 480);
      frame.close();
    }
    QCOMPARE(c.store.read_int("MainFrame", "rcNormalPosition.left").value(), 40);
    QCOMPARE(c.store.read_int("MainFrame", "rcNormalPosition.bottom").value(), 530);
    CMainFrame again(*c.session);
    again.show_with_saved_placement();
    QVERIFY(!again.isMaximized());
    QCOMPARE(again.geometry(), QRect(40, 50, 640, 480));
  }

  void databasesAreCreatedInTheirFolder() {
    Console c;
    QVERIFY(c.session->databases_available());
    QVERIFY(QFile::exists(c.dir.filePath(QStringLiteral("Database/ExtDB.mdb"))));
    QVERIFY(QFile::exists(c.dir.filePath(QStringLiteral("Database/TrkDB.mdb"))));
    QVERIFY(c.notifier.boxes.empty());
  }

  void everyMenuItemIsReachableByKeyboard_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("poor English") << 1;
    QTest::newRow("local") << 2;
  }
  void everyMenuItemIsReachableByKeyboard() {
    QFETCH(int, mode);
    Console c;
    c.frame->apply_language(mode);
    for (QAction* top : c.frame->menuBar()->actions()) {
      QVERIFY2(top->text().contains(QLatin1Char('&')), qPrintable(top->text()));
      QSet<QChar> letters;
      for (QAction* item : top->menu()->actions()) {
        if (item->isSeparator() || item->text() == QStringLiteral("DATE FORMAT") ||
            item->text() == QStringLiteral("TIME FORMAT")) {
          continue;
        }
        const int amp = item->text().indexOf(QLatin1Char('&'));
        QVERIFY2(amp >= 0, qPrintable(item->text()));
        const QChar letter = item->text().at(amp + 1).toLower();
        QVERIFY2(!letters.contains(letter), qPrintable(top->text() + " / " + item->text()));
        letters.insert(letter);
      }
    }
  }
};

QTEST_MAIN(MainFrameTest)
#include "main_frame_test.moc"
