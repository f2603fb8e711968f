// The status windows on the offscreen platform over a session with fake
// timers: the grid, the lamps and their words, the clicks and the menus,
// and the windows that reopen after a download.

#include "status/ui/status_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "status/ui/status_dialogs.h"
#include "window_rig.h"

using namespace orvel;
using status::CDLOFrame;
using status::CDLOView;
using status::StatusKind;
using status::StatusWindows;

namespace {

// The messages the session sent, by their trace lines (key presses too).
class SentLines final : public link::TraceSink {
 public:
  // Only lines at the sent and keyset-event levels are kept, so other trace output never reaches
  // the assertions. The text after the first ']' is kept; a line with no ']' makes find return
  // npos, and npos + 1 wraps to 0, so the whole line is kept.
  void trace_line(int level, const std::string& line) override {
    if (level == link::kTraceSent || level == link::kTraceKeysetEvent)
      lines.push_back(line.substr(line.find(']') + 1));
  }
  // Hands back the collected lines and leaves the list empty, so each check sees only what was
  // sent since the previous take.
  std::vector<std::string> take() { return std::exchange(lines, {}); }
  std::vector<std::string> lines;
};

// Builds the status windows over the rig's frame and a traced session with a fixed number of
// stations and CO lines, each reported idle, so every test starts from buttons in a known state.
struct Console : status::testing::WindowRig {
  SentLines sent;
  StatusWindows* windows = nullptr;

  // The defaults give 12 stations and 4 CO lines; the grid test counts on 12 stations, of which
  // one hidden leaves 11 buttons.
  explicit Console(int stations = 12, int lines = 4) : WindowRig(/*keep_databases=*/false) {
    windows = new StatusWindows(*frame);
    // Keyset events must be traced for the key strings from clicks and menus to reach SentLines
    // next to the ordinary sent messages.
    session->trace().keyset_events = true;
    session->trace().attach(&sent);
    session->stations().resize(stations);
    session->trunks().resize(lines);
    for (int i = 0; i < stations; ++i) session->stations().report_state(i, status::kStExtIdle);
    for (int i = 0; i < lines; ++i) session->trunks().report_state(i, status::kStTrkIdle);
    // A shown frame of fixed size gives the views real geometry for the grid tests.
    frame->resize(1000, 700);
    frame->show();
  }
  // Runs before the base destructor resets the session, so the sink is detached while the session
  // still exists.
  ~Console() override { session->trace().detach(&sent); }
  std::vector<std::string> sent_lines() {
    // Posted work is drained first, so messages the session sends from posted callbacks are
    // included.
    poster.drain();
    return sent.take();
  }
  // The attendant logged on, with its own station in `state`.
  void attendant(std::uint8_t state) {
    session->on_link_packet({0x00, 0x01});
    session->on_link_packet({0x85, state, 0});
    poster.drain();
    // What the log-on itself sent is taken and dropped, so the test's next sent_lines() holds only
    // what its own actions caused.
    sent_lines();
  }
  CDLOView* open(StatusKind kind) { return windows->open(kind)->view(); }
};

// A mouse move as the window system delivers it to a tracking widget.
void move_to(QWidget* widget, const QPoint& pos) {
  // Sent straight to the widget with no button held, the form a widget with mouse tracking gets
  // when the pointer moves over it; the global position is mapped from the same point.
  QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

void click(CDLOView* view, int index) {
  // Button rects are in grid coordinates, so the click lands on the centre of that button's cell
  // in the grid widget.
  QTest::mouseClick(view->grid(), Qt::LeftButton, {}, view->button(index)->rect().center());
}

// A substring match, since trace lines carry the message name followed by its fields.
bool sent_contains(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

QAction* find_action(QMenu* menu, const QString& name) {
  // findChildren searches recursively, so actions in submenus are found too; a name that is not
  // there gives nullptr.
  for (QAction* a : menu->findChildren<QAction*>()) {
    if (a->objectName() == name) return a;
  }
  return nullptr;
}

}  // namespace

class StatusWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The expected geometry fits cells 76 pixels wide and 24 high from an offset of 1: a 400-pixel
  // viewport holds 400 / 76 = 5 columns, the 11 visible buttons need 3 rows, and 3 × 24 = 72.
  void fiveColumnsAt400PixelsAndNoGapForAHiddenStation() {
    Console c;
    // Setting record 1's attribute to 0xFF is what makes button 1 invisible, as the check below
    // confirms.
    c.session->stations().record(1)->set_attribute(0xFF);
    CDLOView* view = c.open(StatusKind::kStation);
    // The window's width outside its viewport is added, so the viewport itself comes out at
    // exactly 400 pixels.
    view->parentWidget()->resize(400 + (view->parentWidget()->width() - view->viewport()->width()),
                                 300);
    // Resize and layout events are delivered before the grid is read back.
    QCoreApplication::processEvents();
    QCOMPARE(view->viewport()->width(), 400);
    QCOMPARE(view->columns(), 5);
    QVERIFY(!view->button(1)->visible());
    // Station 2 takes the hidden one's cell; 11 shown buttons make 3 rows.
    QCOMPARE(view->button(2)->rect(), QRect(77, 1, 75, 23));
    QCOMPARE(view->widget()->height(), 72);

    // Narrower: the grid follows.
    view->parentWidget()->resize(view->parentWidget()->width() - 200, 300);
    QCoreApplication::processEvents();
    // 200 pixels narrower leaves a 200-pixel viewport, so 2 columns of 76; station 2 stays in slot
    // 1 at x 77, and station 3, the third visible button, wraps to the start of row 2 at y 25.
    QCOMPARE(view->columns(), 2);
    QCOMPARE(view->button(2)->rect(), QRect(77, 1, 75, 23));
    QCOMPARE(view->button(3)->rect(), QRect(1, 25, 75, 23));
  }

  void lampsAndWordsFollowTheTable() {
    Console c;
    CDLOView* view = c.open(StatusKind::kStation);
    status::DLOButton* b = view->button(4);
    QCOMPARE(b->lamp().on(), std::uint8_t(status::kLampGreen));
    QCOMPARE(b->state_words(), QStringLiteral("idle"));

    // Each report_state is followed by its check with no draining or event processing, so the
    // button must follow the session's table at once.
    c.session->stations().report_state(4, status::kStExtIdleWithDnd);
    QCOMPARE(b->lamp().on(), std::uint8_t(status::kLampDark));
    QCOMPARE(b->lamp().off(), std::uint8_t(status::kLampGreen));
    QCOMPARE(b->state_words(), QStringLiteral("do not disturb"));
    c.session->stations().report_state(4, status::kStExtIdleWithRing);
    QCOMPARE(b->lamp().on(), std::uint8_t(status::kLampBlue));
    QCOMPARE(b->lamp().off(), std::uint8_t(status::kLampGreen));
    QCOMPARE(b->state_words(), QStringLiteral("ringing"));

    // A name change shows at once; the caption is the accessible name.
    c.session->stations().set_full_name(4, "Anna Berg");
    QCOMPARE(b->caption(), QStringLiteral("Anna Berg"));

    // The CO window's lamps and words.
    CDLOView* co = c.open(StatusKind::kTrunk);
    c.session->trunks().report_state(1, status::kStTrkHoldAtdRecall);
    QCOMPARE(co->button(1)->lamp().pattern(), 5);
    QCOMPARE(co->button(1)->state_words(), QStringLiteral("recalling"));
    QCOMPARE(co->button(0)->caption(), QStringLiteral("CO 01"));
  }

  void clicksSendTheOperations() {
    Console c;
    c.attendant(status::kStExtIdle);
    CDLOView* view = c.open(StatusKind::kStation);
    click(view, 3);
    auto sent = c.sent_lines();
    QVERIFY(sent_contains(sent, "DYNBTN_DSS:"));
    // An idle station clicked with an idle attendant gives exactly one line, the DSS message.
    QCOMPARE(int(sent.size()), 1);

    // Do not disturb: the station and "*".
    c.session->stations().report_state(5, status::kStExtIdleWithDnd);
    click(view, 5);
    sent = c.sent_lines();
    QCOMPARE(int(sent.size()), 2);
    QVERIFY(sent_contains(sent, "MY_MULTIPLE_DUDI_EVENT:"));

    // A station in no state the table knows: a beep and a box, nothing sent.
    c.session->stations().report_state(6, status::kStTrkIdle);
    click(view, 6);
    QVERIFY(c.sent_lines().empty());
    // The beep count starts at zero for each Console, so 1 means exactly one beep for this click.
    QCOMPARE(c.notifier.beeps, 1);
    // The box text is looked up through the same language file, so the check follows its wording.
    QCOMPARE(c.notifier.boxes.back().text, texts::TextTable(c.language).tr("#:invalid_selection"));
  }

  void aTransferEndsWithTheDoubleClick() {
    Console c;
    c.attendant(status::kStExtIcm);
    CDLOView* view = c.open(StatusKind::kStation);
    // A double click as the window system delivers it: press, release,
    // double-click press, release.
    const QPoint at = view->button(3)->rect().center();
    QTest::mouseClick(view->grid(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->grid(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->grid(), Qt::LeftButton, {}, at);
    const auto sent = c.sent_lines();
    // The click: "T" and the station; the double click: "M". No second click.
    QCOMPARE(int(sent.size()), 3);
    QVERIFY(sent[0].find("MY_MULTIPLE_DUDI_EVENT:") != std::string::npos);
    QVERIFY(sent[1].find("DYNBTN_DSS:") != std::string::npos);
    QVERIFY(sent[2].find("MY_MULTIPLE_DUDI_EVENT:") != std::string::npos);
  }

  void anIdleCoLineOpensTheMiniKeysetABusyOneDoesNot() {
    Console c;
    int opened = -1;
    CDLOView* view = c.open(StatusKind::kTrunk);
    // Only the first of the seven hooks is set; it records the line and checks that a non-empty
    // button rect reaches it, and its third argument is ignored.
    view->set_hooks(status::StatusWindowHooks{[&](int line, const QRect& button, const QRect&) {
                                                opened = line;
                                                QVERIFY(!button.isEmpty());
                                              },
                                              {},
                                              {},
                                              {},
                                              {},
                                              {},
                                              {}});
    click(view, 2);
    QCOMPARE(opened, 2);
    QVERIFY(sent_contains(c.sent_lines(), "DYNBTN_DLS:"));
    opened = -1;
    c.session->trunks().report_state(3, status::kStBusy);
    // A busy line still sends DLS but calls no hook, so opened stays at -1.
    click(view, 3);
    QCOMPARE(opened, -1);
    QVERIFY(sent_contains(c.sent_lines(), "DYNBTN_DLS:"));
  }

  void programmingCommandsNeedAnIdleAttendant() {
    Console c;
    CDLOView* view = c.open(StatusKind::kStation);
    c.session->stations().record(2)->mutable_number().set(0x02A3);  // "203"
    QMenu* menu = view->build_line_menu(2);
    QAction* cancel = find_action(menu, QStringLiteral("cancel_wakeup_MENU"));
    QVERIFY(cancel);
    // Not logged on: the warning, nothing sent.
    cancel->trigger();
    QCOMPARE(c.notifier.boxes.back().text, texts::TextTable(c.language).tr("#:cannot_exe_atd_pgm"));
    QVERIFY(c.sent_lines().empty());
    // Idle attendant: the key string goes out.
    c.attendant(status::kStExtIdle);
    cancel->trigger();
    QVERIFY(sent_contains(c.sent_lines(), "MY_MULTIPLE_DUDI_EVENT:"));
    // Windows that do not exist yet: their items are greyed.
    QVERIFY(!find_action(menu, QStringLiteral("open_database_MENU"))->isEnabled());
    QVERIFY(!find_action(menu, QStringLiteral("wake_up_alarm_MENU"))->isEnabled());
    // build_line_menu hands the menu to the caller, which deletes it.
    delete menu;

    // CO drop restarts the line.
    CDLOView* co = c.open(StatusKind::kTrunk);
    QMenu* co_menu = co->build_line_menu(1);
    find_action(co_menu, QStringLiteral("co_drop_MENU"))->trigger();
    QVERIFY(sent_contains(c.sent_lines(), "SCTL_RestartTrk"));
    delete co_menu;
  }

  void aStationNumberChangeIsSentAndAskedBack() {
    Console c;
    CDLOView* view = c.open(StatusKind::kStation);
    // The dialog is modal: fill it in once it is up.
    QTimer::singleShot(0, [] {
      auto* dialog = qobject_cast<status::StationNumberDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      dialog->number_field()->setText(QStringLiteral("204"));
      dialog->accept();
    });
    view->change_station_number(4);
    auto sent = c.sent_lines();
    // Two lines: the number change for station 4, then a request for the station's number, the
    // asking back of the test's name.
    QCOMPARE(int(sent.size()), 2);
    QVERIFY(sent[0].find("ADM_StaNo:4, 2a4.") != std::string::npos);
    QVERIFY(sent[1].find("EXTI_Number") != std::string::npos);

    // Cleared: the number's value is all ones.
    QTimer::singleShot(0, [] {
      auto* dialog = qobject_cast<status::StationNumberDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      dialog->number_field()->setText(QStringLiteral("55"));
      // Checking the clear box replaces the typed text with "....", and the value sent is ffff
      // whatever was typed before.
      dialog->clear_box()->setChecked(true);
      QCOMPARE(dialog->number_field()->text(), QStringLiteral("...."));
      dialog->accept();
    });
    view->change_station_number(4);
    sent = c.sent_lines();
    // The emptiness check comes first, so sent[0] is valid.
    QVERIFY(!sent.empty());
    QVERIFY(sent[0].find("ADM_StaNo:4,ffff.") != std::string::npos);
  }

  void restingOnAButtonAsksForItsDetails() {
    Console c;
    CDLOView* view = c.open(StatusKind::kStation);
    // Lines sent while opening are dropped, so the later EXTI_ check sees only the hover's
    // request.
    c.sent_lines();
    QSignalSpy wanted(view->grid(), &status::CDLOGrid::detailsWanted);
    const QPoint over = view->button(2)->rect().center();
    // The real cursor is moved to the same point as the synthetic event, so both agree that the
    // pointer is over button 2.
    QCursor::setPos(view->grid()->mapToGlobal(over));
    move_to(view->grid(), over);
    // Waits up to 3 seconds for the hover timer to fire once; the signal's first argument is the
    // button's index.
    QTRY_COMPARE_WITH_TIMEOUT(wanted.count(), 1, 3000);
    QCOMPARE(wanted.at(0).at(0).toInt(), 2);
    QVERIFY(sent_contains(c.sent_lines(), "EXTI_"));

    // Leaving the button before the time is up asks for nothing.
    move_to(view->grid(), view->button(3)->rect().center());
    // A Leave event follows the move to button 3, and twice the hover delay then passes with no
    // second signal.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view->grid(), &leave);
    QTest::qWait(2 * status::CDLOGrid::kHoverMs);
    QCOMPARE(wanted.count(), 1);
  }

  void captionModeIsStoredAndApplied() {
    Console c;
    CDLOView* view = c.open(StatusKind::kStation);
    c.session->stations().record(0)->mutable_number().set(0x01A1);  // "101"
    view->set_caption_mode(status::kCaptionStationNumber);
    QCOMPARE(view->button(0)->caption(), QStringLiteral("101"));
    // value_or(-1) makes a missing key fail the check; station number mode is stored as 1 under
    // "EXTDLO" / "Button Title".
    QCOMPARE(c.store.read_int("EXTDLO", "Button Title").value_or(-1), 1);
    view->set_caption_mode(status::kCaptionPort);
    // Port mode shows the port in three digits, "Port 000" for station 0.
    QCOMPARE(view->button(0)->caption(), QStringLiteral("Port 000"));
  }

  void windowsReopenAsTheyWereLeft() {
    Console c;
    // A first run: both open after the download.
    c.frame->download_completed();
    QVERIFY(c.windows->window(StatusKind::kStation));
    QVERIFY(c.windows->window(StatusKind::kTrunk));
    QVERIFY(c.frame->window(shell::kSlotStationStatus));
    // The operator closes the CO window; the log-off remembers that.
    c.windows->window(StatusKind::kTrunk)->close();
    // Closing goes through the event loop, so events are processed before the frame hears that the
    // data windows are closing.
    QCoreApplication::processEvents();
    c.frame->data_windows_closing();
    // Deferred deletions run now, so windows deleted on close are gone before window() is asked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A missing key reads -1 and fails the check.
    QCOMPARE(c.store.read_int("DLO Frame", "LastActiveWindow").value_or(-1), 2);
    QVERIFY(!c.windows->window(StatusKind::kStation));
    // A second download reopens only the station window, as stored at log-off.
    c.frame->download_completed();
    QVERIFY(c.windows->window(StatusKind::kStation));
    QVERIFY(!c.windows->window(StatusKind::kTrunk));
  }
};

// QTEST_MAIN creates a QApplication, so the tests run with real widgets on the platform Qt is
// given.
QTEST_MAIN(StatusWindowTest)
#include "status_window_test.moc"
