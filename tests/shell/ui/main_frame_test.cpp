// The main window on the offscreen platform, with fake timers, a fake
// poster, recorded message boxes and pseudo-terminals as its ports.

#include "shell/ui/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <memory>

#include "link/message_builder.h"
#include "link/port_settings.h"
#include "link/serial_port.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_ui_poster.h"
#include "platform/fake/memory_settings_store.h"
#include "platform/fake/recording_notifier.h"
#include "shell/logon_supervisor.h"
#include "shell/ui/help_window.h"
#include "shell/ui/language_dialog.h"
#include "shell/ui/log_status_dialog.h"
#include "support/pty_pair.h"
#include "texts/ui/translate_qt.h"

using namespace orvel;
using shell::CMainFrame;
using shell::Command;

namespace {

// The mean opacity of a pixmap's pixels, 0..255.
double opacity(const QPixmap& pixmap) {
  // Converting to ARGB32 first lets qAlpha read each pixel's alpha, whatever format the pixmap
  // had.
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  double sum = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) sum += qAlpha(image.pixel(x, y));
  }
  // A null image has width and height 0, so the check keeps the division from being by zero.
  return image.isNull() ? 0 : sum / (image.width() * image.height());
}

// Payloads handed to Session::on_link_packet as if read from the main line. The names tell which
// answer each one is taken for.
const std::vector<std::uint8_t> kLogOnAck{0x00, 0x01};
const std::vector<std::uint8_t> kLogOffAck{0x00, 0x03};
const std::vector<std::uint8_t> kLogOffNak{0x00, 0x04};
// A three-byte report with the station state in the middle byte. The tests pass the states their
// row names describe, such as 0x40 for idle.
std::vector<std::uint8_t> own_state(std::uint8_t state) { return {0x85, state, 0}; }

// Keeps only trace lines of sent messages and keyset events. Received traffic never reaches the
// counts.
class SentLines final : public link::TraceSink {
 public:
  void trace_line(int level, const std::string& line) override {
    if (level == link::kTraceSent || level == link::kTraceKeysetEvent) lines.push_back(line);
  }
  // Counts lines that contain name anywhere. "SPDI_" matches every speed-bin message, and the
  // trailing comma in "SPDI_Req:200," keeps it from matching a request for bin 2000.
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
  // Texts come from the source tree's lang folder. The second place names a folder that does not
  // exist.
  texts::Language language{texts::Language::Places{ORVEL_SOURCE_DIR "/lang", "/nonexistent"}};
  QTemporaryDir dir;
  test::PtyPair main_line;
  test::PtyPair sub_line;
  SentLines sent;
  std::unique_ptr<shell::Session> session;
  std::unique_ptr<CMainFrame> frame;

  Console() {
    // Both port settings point at the pseudo-terminals' slave ends, so opening a port opens a pty.
    // The main-port failure test rewrites this setting after construction, and the new path is the
    // one used.
    store.write_string(link::kMainPortSection, link::kKeyPortNumber, main_line.slave_path());
    store.write_string(link::kSubPortSection, link::kKeyPortNumber, sub_line.slave_path());
    shell::SessionOptions options;
    // The databases go inside the temporary folder, which is removed together with the Console.
    options.database_folder = dir.filePath(QStringLiteral("Database")).toStdString();
    session = std::make_unique<shell::Session>(
        shell::SessionServices{store, clock, poster, notifier, clock, language}, options);
    // The frame takes a reference to *session, so it is built after the session and must be
    // destroyed before it.
    frame = std::make_unique<CMainFrame>(*session);
    session->initialise();
    // Attached only after initialise, so start-up traffic is not in the counts.
    session->trace().attach(&sent);
  }
  ~Console() {
    // Detaching first keeps the trace from writing into sent while the frame and the session are
    // torn down. The frame is reset before the session because it refers to it.
    session->trace().detach(&sent);
    frame.reset();
    session.reset();
  }
  void receive(const std::vector<std::uint8_t>& payload) {
    // The fake poster holds the work the session posts to the UI, so draining it makes the effects
    // of the packet visible before the caller checks them.
    session->on_link_packet(payload);
    poster.drain();
  }
  void advance(int ms) {
    // Timers on the fake clock fire during advance, and whatever they post runs on the drain.
    clock.advance(ms);
    poster.drain();
  }
  bool enabled(Command c) const { return frame->action(c)->isEnabled(); }
  bool checked(Command c) const { return frame->action(c)->isChecked(); }
  void log_on() {
    // A failing QVERIFY here only returns from log_on. The caller goes on, but the test is already
    // marked failed.
    QVERIFY(frame->connect_main());
    receive(kLogOnAck);
    QVERIFY(session->console().is_logged_on());
  }
};

}  // namespace

// Each private slot is one test. A slot named with _data fills the rows of the test of the same
// name, and QFETCH reads one row per run.
class MainFrameTest : public QObject {
  Q_OBJECT

 private slots:
  void enablingFollowsTheSession_data() {
    QTest::addColumn<bool>("main");
    QTest::addColumn<bool>("sub");
    QTest::addColumn<bool>("loggedOn");
    QTest::addColumn<int>("ownState");  // -1: none reported
    QTest::addColumn<bool>("canProgram");

    // The date and time items and kAtdClockSetting may only be used when logged on with a known
    // own state of 0x40, 0x41 or 0x42. A busy state, an unknown one, or an idle state reported
    // while logged off all keep them disabled.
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
    // The log-on acknowledgement is received without any log-on being sent. The frame's enabling
    // follows the session's state, not the commands that were run.
    if (loggedOn) c.receive(kLogOnAck);
    if (ownState >= 0) c.receive(own_state(static_cast<std::uint8_t>(ownState)));

    QCOMPARE(c.enabled(Command::kLogOn), !loggedOn);
    QCOMPARE(c.enabled(Command::kLogOff), loggedOn);
    // Connect and disconnect swap per port, whatever the log-on state.
    QCOMPARE(c.enabled(Command::kZexConnect), !main);
    QCOMPARE(c.enabled(Command::kZexDisconnect), main);
    QCOMPARE(c.enabled(Command::kSubConnect), !sub);
    QCOMPARE(c.enabled(Command::kSubDisconnect), sub);
    QCOMPARE(c.enabled(Command::kAtdClockSetting), canProgram);
    QCOMPARE(c.enabled(Command::kDateFormat), canProgram);
    QCOMPARE(c.enabled(Command::kTimeFormat), canProgram);
    // Import and export are offered only while logged off.
    QCOMPARE(c.enabled(Command::kExcelImport), !loggedOn);
    QCOMPARE(c.enabled(Command::kDbExport), !loggedOn);
    // Not built yet: present and disabled whatever the state.
    for (Command later : {Command::kAtdWakeUp, Command::kPrint, Command::kMailServer,
                          Command::kViewKeyset, Command::kViewStationDb, Command::kPaging}) {
      QVERIFY(c.frame->action(later) != nullptr);
      QVERIFY(!c.enabled(later));
    }
    // Exit and Language stay enabled in every row.
    QVERIFY(c.enabled(Command::kExit));
    QVERIFY(c.enabled(Command::kLanguage));
  }

  void viewItemsAreCheckedWhileTheirWindowOrBarIsShown() {
    Console c;
    c.frame->show();
    // A freshly shown frame has the LCD bar and the toolbar visible, so both items start checked.
    // Running the LCD command twice proves it toggles.
    QVERIFY(c.checked(Command::kViewLcdScreen));
    QVERIFY(c.checked(Command::kViewToolbar));
    c.frame->run_command(Command::kViewLcdScreen);
    QVERIFY(!c.checked(Command::kViewLcdScreen));
    c.frame->run_command(Command::kViewLcdScreen);
    QVERIFY(c.checked(Command::kViewLcdScreen));

    // The live status windows open once the download has finished.
    c.frame->set_command_handler(Command::kViewStation, [] {});
    // kViewStation has a handler but stays disabled until download_completed.
    QVERIFY(!c.enabled(Command::kViewStation));
    c.frame->download_completed();
    QVERIFY(c.enabled(Command::kViewStation));
    QVERIFY(!c.checked(Command::kViewStation));
    auto* window = c.frame->mdi_area()->addSubWindow(new QWidget);
    // WA_DeleteOnClose makes close() delete the window. The item unchecks only after that, so
    // QTRY_VERIFY spins the event loop until it does.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A live window in the station-status slot checks kViewStation and no other view item, as
    // kViewTrunk shows.
    c.frame->set_window(shell::kSlotStationStatus, window);
    QVERIFY(c.checked(Command::kViewStation));
    QVERIFY(!c.checked(Command::kViewTrunk));
    window->close();
    QTRY_VERIFY(!c.checked(Command::kViewStation));
  }

  void subConnectOpensTheMainPortFirst() {
    Console c;
    // Only kSubConnect is run, and both ports end up open. The main port is opened along the way,
    // without any box.
    c.frame->run_command(Command::kSubConnect);
    QVERIFY(c.session->packet_link().is_open(link::PacketLink::kMainPort));
    QVERIFY(c.session->packet_link().is_open(link::PacketLink::kSubPort));
    QVERIFY(c.notifier.boxes.empty());
  }

  void subConnectStopsWhenTheMainPortFails() {
    Console c;
    // A path with no device behind it makes opening the main port fail.
    c.store.write_string(link::kMainPortSection, link::kKeyPortNumber, "/dev/orvel-no-such-tty");
    c.frame->run_command(Command::kSubConnect);
    QVERIFY(!c.session->packet_link().is_open(link::PacketLink::kMainPort));
    QVERIFY(!c.session->packet_link().is_open(link::PacketLink::kSubPort));
    // Exactly one box is shown. It carries the failing path in its text, and the sub port is never
    // tried.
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
    // The log-on progress dialog is still open when the disconnect comes. The disconnect has to
    // cope with it.
    QVERIFY(c.frame->progress_dialog() != nullptr);
    c.frame->run_command(Command::kZexDisconnect);
    QVERIFY(!c.session->console().is_logged_on());
    QVERIFY(!c.session->packet_link().is_open(link::PacketLink::kMainPort));
    QVERIFY(!c.session->packet_link().is_open(link::PacketLink::kSubPort));
    // One second past the clean-up delay, nothing delayed may still show a box or send a request.
    c.advance(shell::ZexConsole::kCleanupMs + 1000);
    QVERIFY(c.notifier.boxes.empty());
    QCOMPARE(c.session->console().phase(), shell::Phase::kLoggedOff);
    QVERIFY(c.enabled(Command::kLogOn));
    // Dropping the port ends the log-on with no LOG_OFF_REQ on the wire.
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
    // The notifier hands out queued answers in order, so the answer is queued before the question
    // is asked.
    c.notifier.answers.push_back(platform::Answer(answer));
    c.frame->run_command(Command::kLogOff);
    // Trace lines reach SentLines through the poster, so it is drained before counting.
    c.poster.drain();
    QCOMPARE(c.notifier.boxes.size(), std::size_t{1});
    QCOMPARE(c.notifier.boxes[0].text, std::string("Log the attendant off the ZEX?"));
    QCOMPARE(c.notifier.boxes[0].style.buttons, platform::Buttons::kYesNo);
    QCOMPARE(c.sent.count("LOG_OFF_REQ"), requests);
  }

  void logOnOpensTheMainPortAndSendsTheCommand() {
    Console c;
    // Showing the frame at a known size gives the MDI viewport a real width before log-on.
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
    // Guards the comparison below: if the viewport happened to match the built-in default, the
    // check would prove nothing.
    QVERIFY(width != settings::DefaultRects{}.station_status.right);
    QCOMPARE(c.frame->default_rects().station_status.right, width);
  }

  void closingWhileLoggedOn_data() {
    QTest::addColumn<int>("answerAtMs");  // -1: no answer
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("closedAtMs");  // -1: stays open
    // Values are milliseconds after Exit. An answer at 200 closes the window 300 ms later, at 500.
    // With no answer it closes at 1300. A refusal keeps it open.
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
    // Exit while logged on does not close at once. It sends one LOG_OFF_REQ and marks the close as
    // pending.
    c.poster.drain();
    QCOMPARE(c.sent.count("LOG_OFF_REQ"), 1);
    QVERIFY(c.frame->isVisible());
    QVERIFY(c.session->closing_pending());

    // Time already spent, so the remaining wait can be worked out from closedAtMs.
    int now = 0;
    if (answerAtMs >= 0) {
      c.advance(answerAtMs);
      now = answerAtMs;
      c.receive(refused ? kLogOffNak : kLogOffAck);
    }
    if (closedAtMs < 0) {
      // Long after every delay in the rows, the refused close is dropped: the window stays visible
      // and closed is never emitted.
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
    // Stopping 1 ms short and then taking the last millisecond pins the close to exactly
    // closedAtMs. For "answered" that is 299 ms, then 1.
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
    // With no log-on, close() succeeds at once, emits closed once and sends nothing. It writes the
    // placement to the store as it closes.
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
    // Only registered dialogs are ended by the log-off clean-up.
    c.frame->register_dialog(dialog);
    c.receive(kLogOffAck);  // logged off: "#:log_off_ok" after the clean-up
    // After the first clean-up delay the dialog has been ended by accepting it, and no box has
    // appeared yet.
    c.advance(shell::ZexConsole::kCleanupMs);
    QCOMPARE(accepted.count(), 1);
    QVERIFY(c.notifier.boxes.empty());
    // The logged-off box comes one clean-up delay later, after the dialogs. By then the registry
    // holds none.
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
    // The text arrives as a key and is shown translated, with the percentage beside it.
    c.frame->download_progress("#:LogStatusStaInfo", 30);
    QCOMPARE(dialog->text(), QStringLiteral("Station information"));
    QCOMPARE(dialog->percent(), 30);
    // An empty text and a percentage of -1 each mean "leave unchanged".
    c.frame->download_progress("", -1);  // both stay
    QCOMPARE(dialog->text(), QStringLiteral("Station information"));
    QCOMPARE(dialog->percent(), 30);
    // The speed-bin buttons are looked up by object name and stay disabled while the download
    // runs.
    for (const char* name : {"startButton", "skipButton"}) {
      auto* b = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
      QVERIFY(b && !b->isEnabled());
    }
    QPushButton* off = dialog->log_off_button();
    off->click();
    c.poster.drain();
    // The log-off button disables itself after one click, so a second click cannot send a second
    // request.
    QVERIFY(!off->isEnabled());
    QCOMPARE(c.sent.count("LOG_OFF_REQ"), 1);
  }

  void progressDialogStartsTheSpeedBinsOnceTheSystemInformationIsIn() {
    Console c;
    c.log_on();
    QPointer<shell::CLogStatusDialog> dialog = c.frame->progress_dialog();
    QVERIFY(dialog);
    // The system range must be known before the speed bins can start. Even so, start stays
    // disabled until download_completed.
    c.receive({0x01, 0x0C, 0x00, 200, 0x00, 201});  // SPDI_SysRange 200-201
    QVERIFY(!dialog->start_button()->isEnabled());
    c.frame->download_completed();
    QVERIFY(dialog->start_button()->isEnabled());
    QVERIFY(dialog->skip_button()->isEnabled());

    dialog->start_button()->click();
    c.poster.drain();  // the trace lines
    // Both buttons go disabled once the run starts. Bins are then requested one at a time.
    QVERIFY(!dialog->start_button()->isEnabled() && !dialog->skip_button()->isEnabled());
    QCOMPARE(c.sent.count("SPDI_Req:200,"), 1);
    QCOMPARE(c.sent.count("SPDI_Req:201,"), 0);
    // The empty reply for bin 200 moves the run to bin 201 and updates the dialog's position and
    // text.
    c.receive({0x0A, 0x01, 0x00, 200});  // SPDI_Empty 200
    QCOMPARE(c.sent.count("SPDI_Req:201,"), 1);
    QCOMPARE(dialog->speed_position(), 200);
    QCOMPARE(dialog->speed_text(), QStringLiteral("Now processing bin 200"));
    // The reply for the last bin of the range finishes initialisation.
    c.receive({0x0A, 0x01, 0x00, 201});
    QVERIFY(c.session->phone_book().initialised());
    // The dialog deletes itself with deleteLater. Running the deferred deletes nulls the QPointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);  // done: the dialog closes by itself
  }

  void skippingTheSpeedBinsOffersTheirInitialisationLater() {
    Console c;
    c.log_on();
    c.frame->download_completed();
    QPointer<shell::CLogStatusDialog> dialog = c.frame->progress_dialog();
    dialog->skip_button()->click();
    c.poster.drain();
    // Skipping also closes the dialog by deferred deletion, and no SPDI_ message is ever sent.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);
    QCOMPARE(c.sent.count("SPDI_"), 0);
    // A skipped initialisation leaves the phone book in kOfferReinit.
    QVERIFY(c.session->phone_book().opening() == directories::CPhoneBookDB::Opening::kOfferReinit);

    // Asked for again: only the speed-bin group, ready to start.
    c.frame->open_speed_bin_initialisation();
    dialog = c.frame->progress_dialog();
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(dialog->start_button()->isEnabled());
    // Reopened outside a log-on, the dialog shows only the speed-bin part, so its log-off button
    // is hidden.
    QVERIFY(!dialog->log_off_button()->isVisible());
  }

  void languageChangeTranslatesMenusAgain_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("fileMenu");
    QTest::addColumn<QString>("exitItem");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("dateItem");
    QTest::addColumn<QString>("timeItem");
    // Mode 2 gives the German texts, mode 0 the bare keys, and mode 1 the English texts.
    QTest::newRow("local") << 2 << "&Datei"
                           << "&Beenden"
                           << "Orvel für ZEX"
                           << "&Datum und Uhrzeit anzeigen"
                           << "&Zeitformat";
    QTest::newRow("symbol") << 0 << "#:file_MENU(&F)"
                            << "#:exit_MENU(&X)"
                            << "#:main_window_WINTITLE"
                            << "#:dtf_initialize_dt_MENU"
                            << "#:time_format_MENU(&T)";
    QTest::newRow("poor English") << 1 << "&File"
                                  << "E&xit"
                                  << "Orvel for ZEX"
                                  << "Show &date and time"
                                  << "&Time format";
  }
  void languageChangeTranslatesMenusAgain() {
    QFETCH(int, mode);
    QFETCH(QString, fileMenu);
    QFETCH(QString, exitItem);
    QFETCH(QString, title);
    QFETCH(QString, dateItem);
    QFETCH(QString, timeItem);
    Console c;
    // The frame starts in a language other than the target one (1 for target 1, else 2), so every
    // compared text has to change.
    c.language.set_mode(mode == 1 ? 2 : 1);  // start from another language
    c.frame->retranslate();
    // Counts reads of the language file so far, to show apply_language reads it exactly once more.
    const auto reads = c.language.file_reads();
    c.frame->apply_language(mode);
    QCOMPARE(c.language.file_reads(), reads + 1);  // a chosen language reads the file afresh
    QCOMPARE(c.frame->menuBar()->actions().first()->text(), fileMenu);
    QCOMPARE(c.frame->action(Command::kExit)->text(), exitItem);
    QCOMPARE(c.frame->windowTitle(), title);
    // The format items are translated like every other item.
    QCOMPARE(c.frame->action(Command::kDateFormat)->text(), dateItem);
    QCOMPARE(c.frame->action(Command::kTimeFormat)->text(), timeItem);
    // The chosen mode is stored under Language / Mode.
    QCOMPARE(c.store.read_int("Language", "Mode"), std::optional<std::int32_t>(mode));
  }

  // The date and time items follow what the keyset's display has shown:
  // before a date, the date item asks the ZEX to show date and time; after
  // one, both items offer the other format and press its key string.
  void formatItemsFollowTheKeysetDisplay() {
    Console c;
    c.log_on();
    // The own state is reported while logged on, which enables the format items.
    c.receive(own_state(0x40));  // idle: programming allowed
    // Keyset events are traced only with this flag set, and the key strings pressed are traced as
    // keyset events.
    c.session->trace().keyset_events = true;
    const texts::TextTable table(c.language);
    QCOMPARE(c.frame->action(Command::kDateFormat)->text(),
             texts::qtr(table, "#:dtf_initialize_dt_MENU"));
    // Before any date has been shown, the date item asks the ZEX to display the date and time.
    c.frame->run_command(Command::kDateFormat);
    c.poster.drain();
    QCOMPARE(c.sent.count("SCTL_LcdDaytime"), 1);

    // A day-first date and a 12-hour time, two display bytes a command.
    c.receive({0x82, 0x4F, 0xC1, 0x15, 0x82, 0x4F, 0x06, 0x24, 0x82, 0x4F, 0xCA, 0x00,
               0x82, 0x4F, 0xC2, 0x09, 0x82, 0x4F, 0x05, 'a',  0x82, 0x4F, 'm',  0xCB});
    QCOMPARE(c.frame->lcd_line(1), QStringLiteral(" 15 JUN 24"));
    QCOMPARE(c.frame->lcd_line(2), QStringLiteral("   09:05 am"));
    // Having seen a day-first date and a 12-hour time, each item now offers the other format.
    QCOMPARE(c.frame->action(Command::kDateFormat)->text(),
             texts::qtr(table, "#:dtf_date_mdy_MENU"));
    QCOMPARE(c.frame->action(Command::kTimeFormat)->text(),
             texts::qtr(table, "#:dtf_time_hour24_MENU"));
    c.frame->run_command(Command::kDateFormat);
    c.frame->run_command(Command::kTimeFormat);
    c.poster.drain();
    // The count stays at 1: after the date has been seen, the date item sends a key string instead
    // of asking for the display again.
    QCOMPARE(c.sent.count("SCTL_LcdDaytime"), 1);
    QCOMPARE(c.sent.count("MY_MULTIPLE_DUDI_EVENT:63.9a.94."), 1);  // T*5
    QCOMPARE(c.sent.count("MY_MULTIPLE_DUDI_EVENT:63.9a.95."), 1);  // T*6

    // The log-off blanks the bar; what was learnt of the formats stays.
    c.session->keyset().clear_display();
    // Clearing the display empties the LCD line but leaves the item texts as they were.
    QCOMPARE(c.frame->lcd_line(1), QString());
    QCOMPARE(c.frame->action(Command::kDateFormat)->text(),
             texts::qtr(table, "#:dtf_date_mdy_MENU"));
  }

  void languageChangeReachesTheOpenProgressDialog() {
    Console c;
    c.log_on();
    c.frame->apply_language(2);
    // Both the title and the step text of the open dialog are shown in German after the change.
    QCOMPARE(c.frame->progress_dialog()->windowTitle(), QStringLiteral("Anmeldung"));
    QCOMPARE(c.frame->progress_dialog()->text(), QStringLiteral("Systeminformationen"));
  }

  void showsItsTranslatedTitleAndKeepsItsPlacement() {
    Console c;
    c.language.set_mode(texts::kModeLanguage2);
    // The Console's own frame is dropped so that a fresh frame is built in the mode just set.
    c.frame.reset();
    {
      CMainFrame frame(*c.session);
      QCOMPARE(frame.windowTitle(), QString::fromUtf8("Orvel f\xC3\xBCr ZEX"));
      // Nothing is stored for the placement yet, so the first show is maximised.
      frame.show_with_saved_placement();  // first start: maximised
      QVERIFY(frame.isMaximized());
      frame.showNormal();
      frame.setGeometry(40, 50, 640, 480);
      frame.close();
    }
    QCOMPARE(c.store.read_int("MainFrame", "rcNormalPosition.left").value(), 40);
    // The stored bottom is top plus height, 50 + 480 = 530, rather than the last pixel row, 529.
    QCOMPARE(c.store.read_int("MainFrame", "rcNormalPosition.bottom").value(), 530);
    CMainFrame again(*c.session);
    again.show_with_saved_placement();
    // A stored normal placement is shown unmaximised at exactly the saved geometry.
    QVERIFY(!again.isMaximized());
    QCOMPARE(again.geometry(), QRect(40, 50, 640, 480));
  }

  void databasesAreCreatedInTheirFolder() {
    Console c;
    // The database files already exist once the Console's constructor has run, with no box shown.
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
    // Every top-level menu needs a mnemonic.
    for (QAction* top : c.frame->menuBar()->actions()) {
      QVERIFY2(top->text().contains(QLatin1Char('&')), qPrintable(top->text()));
      QSet<QChar> letters;
      for (QAction* item : top->menu()->actions()) {
        if (item->isSeparator()) continue;
        const int amp = item->text().indexOf(QLatin1Char('&'));
        QVERIFY2(amp >= 0, qPrintable(item->text()));
        // The letter after the first '&' is lowered, so "&Datei" and "&datum" would collide.
        // Within one menu, two items may not share a letter.
        const QChar letter = item->text().at(amp + 1).toLower();
        QVERIFY2(!letters.contains(letter), qPrintable(top->text() + " / " + item->text()));
        letters.insert(letter);
      }
    }
  }

  // A toolbar button is its command's action: it is disabled exactly when
  // the command is, and then its icon is faint, even for the grey icons of
  // the windows that do not exist yet.
  void toolbarButtonsLookDisabledExactlyWhenTheirCommandIs() {
    Console c;
    c.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(c.frame.get()));
    int disabled = 0;
    auto check = [&](const char* when) {
      disabled = 0;
      // Toolbar buttons are checked against their actions in both states.
      for (QAction* a : c.frame->tool_bar()->actions()) {
        if (a->isSeparator()) continue;
        QWidget* button = c.frame->tool_bar()->widgetForAction(a);
        QVERIFY2(button, qPrintable(a->objectName()));
        QVERIFY2(button->isEnabled() == a->isEnabled(),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(when), a->objectName())));
        if (a->isEnabled()) continue;
        ++disabled;
        // Half or less of the normal icon's opacity.
        QCOMPARE(opacity(a->icon().pixmap(24, QIcon::Disabled)) * 2 <=
                     opacity(a->icon().pixmap(24, QIcon::Normal)),
                 true);
      }
    };
    check("logged off");
    QCOMPARE(disabled, 6);  // log off, disconnect, and the four windows
    c.log_on();
    // The handler and download_completed together are what enable the station window's button.
    c.frame->set_command_handler(Command::kViewStation, [] {});
    c.frame->download_completed();
    check("logged on");
    QCOMPARE(disabled, 5);  // log on, connect, keyset, CO lines, queue
    QVERIFY(
        c.frame->tool_bar()->widgetForAction(c.frame->action(Command::kViewStation))->isEnabled());
  }

  // Every item of the View menu that shows a window or a bar shows whether
  // it is open by its check box: none shows an icon in its place.
  void viewMenuShowsCheckBoxesAndNoIcons() {
    Console c;
    int checkable = 0;
    for (QAction* a : c.frame->menu(shell::FrameMenu::kView)->actions()) {
      if (a->isSeparator()) continue;
      // An action may have an icon as long as the menu does not show it.
      QVERIFY2(!a->isIconVisibleInMenu() || a->icon().isNull(), qPrintable(a->objectName()));
      checkable += a->isCheckable() ? 1 : 0;
    }
    // There are 11 checkable items: the windows and bars of the View menu.
    QCOMPARE(checkable, 11);
    // The toolbar keeps its icons.
    QVERIFY(!c.frame->action(Command::kViewStation)->icon().isNull());
  }

  // The LCD lines are displays: the keyboard starts elsewhere and Tab never
  // stops on them.
  void lcdLinesDoNotTakeTheKeyboard() {
    Console c;
    // The frame is shown through its normal start path, so the initial focus is what a user would
    // get.
    c.frame->show_with_saved_placement();
    QVERIFY(QTest::qWaitForWindowActive(c.frame.get()));
    // Null is treated as outside the LCD bar, so a missing focus widget does not crash the check.
    auto in_lcd = [&](QWidget* w) { return w && c.frame->lcd_bar()->isAncestorOf(w); };
    QVERIFY(QApplication::focusWidget());
    QVERIFY2(!in_lcd(QApplication::focusWidget()),
             qPrintable(QApplication::focusWidget()->objectName()));
    // Twelve Tab presses, and none of them may land on a widget inside the LCD bar.
    for (int i = 0; i < 12; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QVERIFY(!in_lcd(QApplication::focusWidget()));
    }
  }

  // Texts with places in symbol mode show the key and then the values,
  // without QString::arg's warnings; translated, the values fill the places.
  void textsWithPlacesShowTheirValuesInEveryMode_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("shown");
    const QStringList port{QStringLiteral("007")};
    // In symbol mode the key is followed by each value, separated by spaces.
    QTest::newRow("symbol, one place") << 0 << "#:sb_own_station" << port << "#:sb_own_station 007";
    QTest::newRow("English, one place") << 1 << "#:sb_own_station" << port << "Attendant port 007";
    QTest::newRow("German, one place") << 2 << "#:sb_own_station" << port << "Vermittlungsport 007";
    QTest::newRow("symbol, two places")
        << 0 << "#:comport_err_permission" << QStringList{"/dev/ttyS0", "dialout"}
        << "#:comport_err_permission /dev/ttyS0 dialout";
    // The value "%1" is inserted literally and never filled a second time.
    QTest::newRow("a value that looks like a place is not filled again")
        << 1 << "#:sb_own_station" << QStringList{"%1"} << "Attendant port %1";
    // A key the file lacks is shown as in symbol mode, key then values.
    QTest::newRow("key without text") << 1 << "#:no_such_key" << port << "#:no_such_key 007";
  }
  void textsWithPlacesShowTheirValuesInEveryMode() {
    QFETCH(int, mode);
    QFETCH(QString, key);
    QFETCH(QStringList, values);
    QFETCH(QString, shown);
    texts::Language language{texts::Language::Places{ORVEL_SOURCE_DIR "/lang", "/nonexistent"}};
    language.set_mode(mode);
    const texts::TextTable table(language);
    const QByteArray k = key.toLatin1();
    QString got;
    // The rows carry one or two values only, so the branch covers both calls.
    if (values.size() == 1) {
      got = texts::qtr_args(table, k.constData(), {values[0]});
    } else {
      got = texts::qtr_args(table, k.constData(), {values[0], values[1]});
    }
    QCOMPARE(got, shown);
  }

  void symbolModeWritesNoArgWarnings() {
    // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture. The
    // list is static for the lambda to reach it.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    QString about;
    {
      // The handler stays installed until after the Console is destroyed, so messages from tearing
      // down the frame are caught as well.
      Console c;
      c.frame->apply_language(texts::kModeSymbol);
      c.log_on();
      c.frame->update_commands();
      // The zero timer fires inside show_about's modal loop. It reads the box's text and closes
      // the box, so show_about returns.
      QTimer::singleShot(0, [&about] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          about = box->text();
          box->close();
        }
      });
      c.frame->show_about();
    }
    qInstallMessageHandler(previous);
    QVERIFY2(warnings.filter(QStringLiteral("arg")).isEmpty(), qPrintable(warnings.join('\n')));
    // In symbol mode the about text is its key followed by a space and the values.
    QVERIFY2(about.startsWith(QLatin1String("#:about_orvel_text ")), qPrintable(about));
  }

  // The keep-alive sent after a silence on the console's side has a line of
  // its own in the trace, as every other message sent has.
  void keepAliveHasATraceLine() {
    struct Sender : link::PacketSender {
      int packets = 0;
      // Counts each packet and reports success every time.
      bool send_packet(const std::uint8_t*, std::size_t) override { return ++packets > 0; }
    } sender;
    struct Listener : shell::LogListener {
      void logged_on() override {}
      void logged_off(const std::string&) override {}
    } listener;
    platform::FakeClock clock;
    platform::FakeUiPoster poster;
    platform::RecordingNotifier notifier;
    link::Trace trace(poster);
    SentLines sent;
    trace.attach(&sent);
    link::MessageBuilder builder(sender, trace);
    texts::Language language{texts::Language::Places{ORVEL_SOURCE_DIR "/lang", "/nonexistent"}};
    shell::LogonSupervisor supervisor(clock, builder, trace, language, notifier, listener);
    // The log-on command is sent before the acknowledgement arrives.
    builder.log_command();
    supervisor.log_on_ack();
    // log_on_ack starts the keep-alive timing. One millisecond short of kKeepAliveMs, nothing is
    // sent yet.
    clock.advance(shell::LogonSupervisor::kKeepAliveMs - 1);
    poster.drain();
    QCOMPARE(sent.count("Keep alive"), 0);
    const int before = sender.packets;
    clock.advance(1);
    poster.drain();
    // At exactly kKeepAliveMs one packet goes out, and it has one "Keep alive" trace line.
    QCOMPARE(sender.packets, before + 1);
    QCOMPARE(sent.count("Keep alive"), 1);
    trace.detach(&sent);
  }

  // The language dialog is as large as its choices need, cannot grow and
  // offers no maximise button.
  void languageDialogIsSizedToItsContent() {
    shell::CLanguageDialog dialog(texts::kModeLanguage1);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.size(), dialog.sizeHint());
    // Equal minimum and maximum sizes are what keep the dialog from being resized.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
  }

  // The help window fits the free area of a small screen.
  void helpWindowFitsTheScreen() {
    QTemporaryDir help;
    QFile index(help.filePath(QStringLiteral("index.html")));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("<html><body>Help</body></html>");
    index.close();
    shell::CHelpWindow window(index.fileName());
    // The window lives on the stack, so deleting it on close is switched off.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    QScreen* screen = QGuiApplication::primaryScreen();
    window.place_on(screen);
    const QRect free = screen->availableGeometry();
    // Even on a larger screen the window is at most 760 by 640.
    QVERIFY(window.width() <= 760 && window.height() <= 640);
    // The window's rectangle, grown by 16 by 48 pixels, must still lie inside the screen's
    // available geometry.
    QVERIFY2(free.contains(QRect(window.pos(), window.size() + QSize(16, 48))),
             qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                            .arg(window.x())
                            .arg(window.y())
                            .arg(window.width())
                            .arg(window.height())
                            .arg(free.width())
                            .arg(free.height())));
  }
};

// Builds main() with the QApplication the widgets need and runs each private slot as a test.
QTEST_MAIN(MainFrameTest)
#include "main_frame_test.moc"
