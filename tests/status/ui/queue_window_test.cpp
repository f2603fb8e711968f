// The call queue window in the main window on the offscreen platform: a
// session on fake timers with its ports closed (what it sends shows in the
// trace), recorded message boxes and settings in memory.

#include "status/ui/queue_window.h"

#include <QAccessible>
#include <QAction>
#include <QFontMetrics>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "settings/ui/qt_settings_values.h"
#include "status/ui/queue_window_parts.h"
#include "window_rig.h"

using namespace orvel;
using shell::Command;
using status::CQueueDoc;
using status::CQueueFrame;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The names and arguments of the messages sent ("DYNBTN_DLS:2"), without
// their sequence numbers.
class SentLines final : public link::TraceSink {
 public:
  // Only sent lines are kept. The text after the first ']' is split as "NAME:x,ARG,..." and stored
  // as "NAME:ARG", so the sequence number in the first field is dropped.
  void trace_line(int level, const std::string& line) override {
    if (level != link::kTraceSent) return;
    // With no ']', find() returns npos, and npos + 1 wraps to 0, so the whole line is used.
    const std::string text = line.substr(line.find(']') + 1);
    const auto colon = text.find(':'), comma = text.find(',');
    // Lines without a colon and a comma carry no argument and are skipped.
    if (colon == std::string::npos || comma == std::string::npos) return;
    // With no second comma, the length goes past the end, and substr() stops at the end of the
    // string, so the argument runs to the end.
    const std::string argument = text.substr(comma + 1, text.find(',', comma + 1) - comma - 1);
    lines.push_back(text.substr(0, colon) + ":" + argument);
  }
  // Returns the lines with the prefix, but clears all lines, so each call sees only what was sent
  // since the last one.
  std::vector<std::string> take(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : lines) {
      if (l.starts_with(prefix)) out.push_back(l);
    }
    lines.clear();
    return out;
  }
  std::vector<std::string> lines;
};

Bytes co_ring(int line, int kind, Bytes digits = {}) {
  // The third byte is a length: 2 for the line and kind bytes, plus one for each digit byte that
  // follows.
  Bytes m{0x08, 0x03, static_cast<std::uint8_t>(2 + digits.size()), static_cast<std::uint8_t>(line),
          static_cast<std::uint8_t>(kind)};
  m.insert(m.end(), digits.begin(), digits.end());
  return m;
}
Bytes icm_ring(int station, bool start) {
  // The second byte picks whether the intercom ring starts or stops.
  return {0x08, static_cast<std::uint8_t>(start ? 0x01 : 0x02), static_cast<std::uint8_t>(station)};
}
Bytes line_state(int line, std::uint8_t state) {
  return {0x84, 0x02, static_cast<std::uint8_t>(line), state};
}

// A main window over a session with eight CO lines and four stations
// (numbers 201 to 204, named STA1 to STA4), and the queue window's
// controller on it.
struct Console : status::testing::WindowRig {
  SentLines sent;
  std::unique_ptr<status::QueueWindowController> queue_window;

  Console() {
    // Attached so that every sent message reaches the trace sink; the destructor detaches it
    // before the member is destroyed, so the session's trace is never left pointing at a dead
    // sink.
    session->trace().attach(&sent);
    // The controller is built on the frame and the session's call queue, so calls are collected
    // even while no window is open.
    queue_window = std::make_unique<status::QueueWindowController>(*frame, session->call_queue());
    frame->resize(1000, 700);
    frame->show();
  }
  ~Console() override {
    session->trace().detach(&sent);
    // Reset before the rig's base is destroyed, so the controller never outlives the frame it was
    // built on.
    queue_window.reset();
  }
  // Logged on, with the lines and stations known.
  void log_on() {
    receive({0x00, 0x01});
    // QVERIFY returns from this void helper on failure, so the caller goes on with a session that
    // is not logged on.
    QVERIFY(session->is_logged_on());
    session->trunks().resize(8);
    session->stations().resize(4);
    for (int i = 0; i < 4; ++i) {
      status::StationStatus& s = *session->stations().record(i);
      s.mutable_number().set(static_cast<std::uint16_t>(0x02A1 + i));
      s.set_name("STA" + std::to_string(i + 1));
    }
    // Runs the tasks posted during log-on, then forgets their boxes and sent lines, so each test
    // starts from nothing.
    poster.drain();
    notifier.boxes.clear();
    sent.lines.clear();
  }
  // The download completed: the window reopens unless it was closed.
  void download_completed() { frame->download_completed(); }
  // The answers sent since the last call.
  std::vector<std::string> answers() {
    // Posted work runs first, so answers that were sent from a deferred task are included.
    poster.drain();
    return sent.take("DYNBTN");
  }
  // Null while the queue window is closed.
  CQueueFrame* window() const { return qobject_cast<CQueueFrame*>(queue_window->window()); }
  // Every row as "key|time|type|description".
  QStringList rows() const {
    QStringList out;
    // No window gives an empty list, so rows() is usable after a close.
    if (!window()) return out;
    const CQueueDoc* doc = window()->doc();
    for (int r = 0; r < doc->rowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < CQueueDoc::kColumnCount; ++c) {
        cells << doc->index(r, c).data().toString();
      }
      out << cells.join(QLatin1Char('|'));
    }
    return out;
  }
  QPoint cell_centre(int row, int column) const {
    // A viewport position, which is what the mouse clicks on the viewport need.
    return window()->view()->visualRect(window()->doc()->index(row, column)).center();
  }
};

}  // namespace

class QueueWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void opensWithTheCallsAlreadyWaitingAndPostsItsBox() {
    Console c;
    c.log_on();
    c.receive(line_state(2, 0x12));
    c.receive(co_ring(2, 1, {0x55, 0x51}));
    c.receive(icm_ring(1, true));
    c.receive(line_state(5, 0x11));
    // Calls that arrive before the download ends are kept, but they open no window.
    QVERIFY(!c.window());

    // With no stored "Active Window" value, the end of the download opens the window.
    c.download_completed();  // "Active Window" not stored: open
    QVERIFY(c.window());
    QCOMPARE(c.rows(), (QStringList{"CO 03|00:00|Incoming|5551", "STA 202|00:00|Intercom|STA2",
                                    "CO 06|00:00|On hold|"}));
    QCOMPARE(c.frame->window(shell::kSlotQueue), c.window());
    QVERIFY(c.frame->action(Command::kViewQueue)->isChecked());
    QCOMPARE(c.window()->windowTitle(), QStringLiteral("Call Queue"));
    QCOMPARE(c.window()->geometry(), settings::to_qrect(c.frame->default_rects().queue));
    // The columns keep their widths, made wider where the font needs it:
    // a station's line and an hour's waiting time are never cut.
    auto* view = c.window()->view();
    for (int col = 0; col < CQueueDoc::kColumnCount; ++col) {
      QVERIFY(view->columnWidth(col) >= status::CQueueView::kColumnWidths[col]);
    }
    // Columns 2 and 3 keep their set widths exactly; only the key and time columns may grow.
    QCOMPARE(view->columnWidth(2), status::CQueueView::kColumnWidths[2]);
    QCOMPARE(view->columnWidth(3), status::CQueueView::kColumnWidths[3]);
    const QFontMetrics metrics(view->font());
    // The key column must fit the icon plus the widest station key.
    QVERIFY(view->columnWidth(0) >
            view->iconSize().width() + metrics.horizontalAdvance(QStringLiteral("STA 9999")));
    QVERIFY(view->columnWidth(1) > metrics.horizontalAdvance(QStringLiteral("10:00:00")));

    // The box waits for the next turn of the event loop, never inside the
    // dispatch or the download's end.
    QVERIFY(c.notifier.boxes.empty());
    c.poster.drain();
    QCOMPARE(c.notifier.boxes.size(), std::size_t{1});
    QCOMPARE(c.notifier.boxes[0].caption, std::string("Call Queue"));
    QVERIFY(c.notifier.boxes[0].text.starts_with("The call queue lists the calls"));
    QCOMPARE(c.notifier.boxes[0].style,
             (platform::BoxStyle{platform::Buttons::kOk, platform::Icon::kInformation}));
  }

  void noticesAndSecondsUpdateTheRowsAndKeepTheSelection() {
    Console c;
    c.log_on();
    c.download_completed();
    c.receive(line_state(0, 0x12));
    c.receive(co_ring(0, 1, {0x12}));
    c.receive(line_state(4, 0x10));
    c.receive(co_ring(4, 2, {0x34}));
    QCOMPARE(c.rows(), (QStringList{"CO 01|00:00|Incoming|12", "CO 05|00:00|Transferred|34"}));
    // Selecting row 1 (CO 05) lets the test check that the selection follows its call when rows
    // move.
    c.window()->view()->setCurrentIndex(c.window()->doc()->index(1, 0));

    // Three seconds on the fake timers make every waiting time 00:03.
    c.advance(3000);
    QCOMPARE(c.rows(), (QStringList{"CO 01|00:03|Incoming|12", "CO 05|00:03|Transferred|34"}));
    // Kind 0 ends the ringing, so the first call leaves the list.
    c.receive(co_ring(0, 0));  // the first call stops ringing
    c.receive(icm_ring(3, true));
    c.advance(1000);
    // CO 05 moves to row 0, and the intercom call from station index 3 is added as STA 204 after
    // one second.
    QCOMPARE(c.rows(), (QStringList{"CO 05|00:04|Transferred|34", "STA 204|00:01|Intercom|STA4"}));
    // The selected call is still the selected one.
    QCOMPARE(c.window()->view()->currentIndex().row(), 0);

    // Once the line is idle, the row goes at the next one-second check, not at once.
    c.receive(line_state(4, 0x80));  // the line went idle: gone at the next check
    c.advance(1000);
    QCOMPARE(c.rows(), (QStringList{"STA 204|00:02|Intercom|STA4"}));
  }

  void aClickAnswersTheCallOrDropsADeadOne() {
    Console c;
    c.log_on();
    c.download_completed();
    c.receive(line_state(2, 0x12));
    c.receive(co_ring(2, 1, {0x55}));
    c.receive(co_ring(4, 1, {0x66}));  // line 5 never reported
    c.receive(icm_ring(1, true));
    c.session->stations().report_state(1, 0x42);
    QCOMPARE(c.rows().size(), 3);
    QWidget* viewport = c.window()->view()->viewport();

    // Clicking row 0 answers line index 2, sent as DYNBTN_DLS with argument 2; a live call's row
    // stays.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, c.cell_centre(0, 2));
    QCOMPARE(c.answers(), (std::vector<std::string>{"DYNBTN_DLS:2"}));
    QCOMPARE(c.rows().size(), 3);

    // Beside the last column the row is still found.
    const QPoint beside(c.window()->view()->columnViewportPosition(3) + 150,
                        c.cell_centre(2, 0).y());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, beside);
    // Row 2 is station index 1, answered with DYNBTN_DSS, and the click also makes that row
    // current.
    QCOMPARE(c.answers(), (std::vector<std::string>{"DYNBTN_DSS:1"}));
    QCOMPARE(c.window()->view()->currentIndex().row(), 2);

    // Clicking the dead call sends nothing and removes its row.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, c.cell_centre(1, 0));
    QVERIFY(c.answers().empty());
    QCOMPARE(c.rows(), (QStringList{"CO 03|00:00|Incoming|55", "STA 202|00:00|Intercom|STA2"}));

    // Below the rows, and the right button: nothing.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(10, viewport->height() - 5));
    QTest::mouseClick(viewport, Qt::RightButton, {}, c.cell_centre(0, 0));
    QVERIFY(c.answers().empty());
    QCOMPARE(c.rows().size(), 2);

    // From the keyboard: the current row.
    c.window()->view()->setCurrentIndex(c.window()->doc()->index(0, 0));
    // Return answers the current row the same way a click does.
    QTest::keyClick(c.window()->view(), Qt::Key_Return);
    QCOMPARE(c.answers(), (std::vector<std::string>{"DYNBTN_DLS:2"}));
  }

  void closingWhileLoggedOnAsksAndSavesThePlacement() {
    Console c;
    c.log_on();
    c.download_completed();
    c.poster.drain();
    c.notifier.boxes.clear();
    // The QPointer becomes null once the window object is deleted.
    QPointer<CQueueFrame> first = c.window();
    first->setGeometry(30, 40, 400, 200);

    // Each command's box takes the next answer in the queue: No keeps the window open, and Yes
    // below closes it.
    c.notifier.answers.push_back(platform::Answer::kNo);
    c.frame->run_command(Command::kViewQueue);
    QCOMPARE(c.notifier.boxes.size(), std::size_t{1});
    QVERIFY(c.notifier.boxes[0].text.starts_with("While the queue is closed"));
    QCOMPARE(c.notifier.boxes[0].caption, std::string("Call Queue"));
    QCOMPARE(c.notifier.boxes[0].style.buttons, platform::Buttons::kYesNo);
    QVERIFY(c.window());

    c.notifier.answers.push_back(platform::Answer::kYes);
    c.frame->run_command(Command::kViewQueue);
    // QTRY_VERIFY keeps the event loop turning until the window is gone, which may be a later turn
    // than the command.
    QTRY_VERIFY(!first);
    QVERIFY(!c.window());
    QVERIFY(!c.frame->window(shell::kSlotQueue));
    QTRY_VERIFY(!c.frame->action(Command::kViewQueue)->isChecked());

    // Open again: where it was; the calls are still kept without a window.
    c.receive(line_state(3, 0x12));
    c.receive(co_ring(3, 1, {0x77}));
    c.frame->run_command(Command::kViewQueue);
    QVERIFY(c.window());
    // Reopening uses the geometry the window had when it was closed.
    QCOMPARE(c.window()->geometry(), QRect(30, 40, 400, 200));
    QCOMPARE(c.rows(), (QStringList{"CO 04|00:00|Incoming|77"}));

    // The log-off closes it without asking, and remembers it was open.
    const std::size_t boxes = c.notifier.boxes.size();
    // Closing the data windows asks nothing, since no box is added, and stores 1 under "Active
    // Window".
    c.frame->close_data_windows();
    QTRY_VERIFY(!c.window());
    QCOMPARE(c.notifier.boxes.size(), boxes);
    QCOMPARE(c.store.read_int(CQueueFrame::kSection, "Active Window").value_or(-1), 1);
  }

  void closesWithoutAskingWhenLoggedOff() {
    Console c;
    // Not logged on: the end of the download opens the window, and toggling then closes it with no
    // question.
    c.download_completed();
    c.poster.drain();
    c.notifier.boxes.clear();
    QVERIFY(c.window());
    c.queue_window->toggle();
    QTRY_VERIFY(!c.window());
    QVERIFY(c.notifier.boxes.empty());
  }

  void activeWindowDecidesTheReopening_data() {
    QTest::addColumn<bool>("openAtClose");
    QTest::addColumn<bool>("downloadFinished");
    QTest::addColumn<int>("saved");
    // Each row gives whether the window is open at the close, whether the download finished, and
    // the "Active Window" value expected afterwards.
    QTest::newRow("open after a finished download") << true << true << 1;
    QTest::newRow("closed after a finished download") << false << true << 0;
    QTest::newRow("download aborted") << false << false << 1;
  }
  void activeWindowDecidesTheReopening() {
    QFETCH(bool, openAtClose);
    QFETCH(bool, downloadFinished);
    QFETCH(int, saved);
    Console c;
    // A stored 0 keeps the download's end from opening the window, so only the command decides
    // whether it is open.
    c.store.write_int(CQueueFrame::kSection, "Active Window", 0);
    if (downloadFinished) c.download_completed();
    if (openAtClose) c.frame->run_command(Command::kViewQueue);
    QCOMPARE(c.window() != nullptr, openAtClose);

    c.frame->close_data_windows();
    QTRY_VERIFY(!c.window());
    // An aborted download stores 1 even though the window was closed; a finished download stores
    // whether the window was open.
    QCOMPARE(c.store.read_int(CQueueFrame::kSection, "Active Window").value_or(-1), saved);
    c.download_completed();
    // The next end of the download reopens the window exactly when 1 was stored.
    QCOMPARE(c.window() != nullptr, saved == 1);
  }

  void theViewCommandOpensOnlyAfterTheDownload() {
    Console c;
    c.log_on();
    // Before the download has ended, the view command leaves the window closed.
    c.queue_window->toggle();
    QVERIFY(!c.window());
  }

  void onlyCallsForTheAttendantBringTheWindowForward() {
    Console c;
    c.log_on();
    c.download_completed();
    QMdiArea* area = c.frame->mdi_area();
    // A second subwindow is made active, so the test can see whether the queue window takes its
    // place.
    QMdiSubWindow* other = area->addSubWindow(new QWidget);
    other->show();
    area->setActiveSubWindow(other);
    QCOMPARE(area->currentSubWindow(), other);

    // A held line adds a row but leaves the other subwindow active.
    c.receive(line_state(6, 0x11));  // a line on hold
    QCOMPARE(c.rows(), (QStringList{"CO 07|00:00|On hold|"}));
    QCOMPARE(area->currentSubWindow(), other);

    c.receive(line_state(1, 0x12));
    c.receive(co_ring(1, 1, {0x99}));
    // A ringing call activates the queue window.
    QCOMPARE(area->currentSubWindow(), c.window());
  }

  void rowsReadWithoutColour() {
    Console c;
    c.log_on();
    c.receive(line_state(2, 0x12));
    // Kind 4 is listed as an attendant recall, as the descriptions below show.
    c.receive(co_ring(2, 4, {0x55, 0x51}));
    c.download_completed();
    status::CQueueView* view = c.window()->view();
    QCOMPARE(view->accessibleName(), QStringLiteral("Call Queue"));
    QCOMPARE(c.window()->accessibleName(), QStringLiteral("Call Queue"));

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    QVERIFY(list && list->tableInterface());
    QAccessibleInterface* key = list->tableInterface()->cellAt(0, 0);
    QVERIFY(key);
    QCOMPARE(key->text(QAccessible::Name), QStringLiteral("CO 03"));
    for (int col = 0; col < CQueueDoc::kColumnCount; ++col) {
      // Each cell's description joins all four columns with commas, so a screen reader gets the
      // whole row from any cell.
      QCOMPARE(list->tableInterface()->cellAt(0, col)->text(QAccessible::Description),
               QStringLiteral("CO 03, 00:00, Attendant recall, 5551"));
    }
    QCOMPARE(c.window()->doc()->index(0, 0).data(CQueueDoc::kTypeRole).toInt(),
             status::kQltnTrkAtdRecall);
  }

  void theSixTypePicturesDiffer() {
    std::vector<QImage> images;
    for (int type = 0; type < 6; ++type) {
      const QPixmap p = status::queue_type_pixmap(type);
      QCOMPARE(p.size(), QSize(16, 16));
      const QImage image = p.toImage();
      int drawn = 0;
      // Pixels with an alpha above 128 count as drawn, and each picture needs at least 20 of them.
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) drawn += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
      }
      QVERIFY2(drawn >= 20, qPrintable(QString::number(type)));
      // Apart from their colours too: compare the shapes.
      QImage shape(16, 16, QImage::Format_Mono);
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) shape.setPixel(x, y, qAlpha(image.pixel(x, y)) > 128 ? 1 : 0);
      }
      for (std::size_t other = 0; other < images.size(); ++other) {
        QVERIFY2(images[other] != shape,
                 qPrintable(QStringLiteral("%1 and %2").arg(other).arg(type)));
      }
      images.push_back(shape);
    }
    // Types outside 0 to 5 give a null pixmap.
    QVERIFY(status::queue_type_pixmap(6).isNull());
    QVERIFY(status::queue_type_pixmap(-1).isNull());
  }
};

QTEST_MAIN(QueueWindowTest)
#include "queue_window_test.moc"
