// The trace windows, the developer test sheet and the list view base, on the
// offscreen platform.

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>
#include <QToolTip>
#include <memory>
#include <vector>

#include "link/message_builder.h"
#include "link/trace.h"
#include "link/ui/trace_window.h"
#include "platform/fake/fake_ui_poster.h"
#include "platform/fake/memory_settings_store.h"
#include "platform/fake/recording_notifier.h"
#include "settings/settings.h"
#include "shell/ui/list_view_base.h"
#include "shell/ui/test_sheet.h"

using namespace orvel;
using link::CTraceFrame;
using link::TraceWindows;
using shell::CListViewBase;
using shell::CTestSheet;

namespace {

// A fixed clock for the Trace, so every traced line carries the same stamp and the tests can
// compare whole lines exactly.
std::int64_t fixed_seconds() { return 1'700'001'234; }  // shows as "1234"

// Keeps every payload passed to it.
class RecordingSender final : public link::PacketSender {
 public:
  // Copies the bytes of each call and reports success every time, so the message builder goes on
  // and the test can read back exactly what was built.
  bool send_packet(const std::uint8_t* bytes, std::size_t count) override {
    packets.emplace_back(bytes, bytes + count);
    return true;
  }
  // One entry per call, in call order; the ring test reads the first one back byte for byte.
  std::vector<std::vector<std::uint8_t>> packets;
};

// The widget's plain text uses "\n" where the kept text has "\r\n", so tests that compare both
// must convert one of them.
QString shown_text(const CTraceFrame* frame) { return frame->view()->toPlainText(); }

}  // namespace

// Each test gets fresh settings, trace, windows, MDI area and builder from init() and loses them
// in cleanup(); the language texts are loaded once for the whole run.
class UiExtrasTest : public QObject {
  Q_OBJECT

 private:
  platform::RecordingNotifier notifier_;
  // Posted trace lines wait here until drain() runs them, so a test sees a line in a view only
  // after draining.
  platform::FakeUiPoster poster_;
  std::unique_ptr<texts::Language> language_;
  std::unique_ptr<platform::MemorySettingsStore> store_;
  std::unique_ptr<link::Trace> trace_;
  std::unique_ptr<TraceWindows> windows_;
  std::unique_ptr<QMdiArea> area_;
  std::unique_ptr<RecordingSender> sender_;
  std::unique_ptr<link::MessageBuilder> builder_;
  // Reset before each test; the sheet's diagnostic switches write into it, which lets a test check
  // what was set.
  status::DiagnosticOptions options_;
  // Each payload the sheet hands to its echo callback, in order.
  std::vector<std::vector<std::uint8_t>> echoes_;

  // Builds a sheet on the fixture's objects, with an echo callback that records the bytes and
  // reports success; showing it lets clicks and key events reach its widgets.
  std::unique_ptr<CTestSheet> make_sheet() {
    auto sheet = std::make_unique<CTestSheet>(
        shell::TestSheetServices{*trace_, *windows_, area_.get(), *builder_,
                                 [this](std::span<const std::uint8_t> b) {
                                   echoes_.emplace_back(b.begin(), b.end());
                                   return true;
                                 },
                                 options_, *language_});
    sheet->show();
    return sheet;
  }

 private slots:
  void initTestCase() {
    language_ = std::make_unique<texts::Language>(
        texts::Language::Places{std::string(ORVEL_SOURCE_DIR) + "/lang", "/nonexistent"});
  }

  // The area is shown and exposed before any window opens, because a trace window's default rect
  // depends on the real viewport height; the builder comes after the sender and trace it is given.
  void init() {
    store_ = std::make_unique<platform::MemorySettingsStore>();
    trace_ = std::make_unique<link::Trace>(poster_, &fixed_seconds);
    windows_ = std::make_unique<TraceWindows>(*trace_, *store_, *language_);
    area_ = std::make_unique<QMdiArea>();
    area_->resize(800, 600);
    area_->show();
    QVERIFY(QTest::qWaitForWindowExposed(area_.get()));
    sender_ = std::make_unique<RecordingSender>();
    builder_ = std::make_unique<link::MessageBuilder>(*sender_, *trace_);
    options_ = {};
    echoes_.clear();
  }

  // Windows close first and the poster is drained while the trace still exists, so lines posted
  // during closing are handled; then each object is released before the ones it was built on.
  void cleanup() {
    windows_->close_all();
    poster_.drain();
    builder_.reset();
    area_.reset();
    windows_.reset();
    trace_.reset();
  }

  // --- Trace windows ---

  void trace_lines_reach_every_open_window_until_the_last_closes() {
    // More windows than the Trace has sink slots: each still gets every line.
    std::vector<CTraceFrame*> frames;
    for (int i = 0; i < 10; ++i) frames.push_back(windows_->open(area_.get()));
    QCOMPARE(windows_->count(), 10);
    QVERIFY(trace_->active());

    // The kept text ends each line with "\r\n", while the widget shows "\n".
    trace_->trace_general("Log On");
    // Nothing reaches the views until the posted line is run.
    poster_.drain();
    for (CTraceFrame* f : frames) {
      QCOMPARE(f->view()->kept_text(), std::string("1234[..D]Log On\r\n"));
      QCOMPARE(shown_text(f), QStringLiteral("1234[..D]Log On\n"));
    }

    // One closed: the others go on receiving.
    frames[0]->close();
    QCOMPARE(windows_->count(), 9);
    trace_->trace(link::kTraceReceived, "%s", "LOG_ON_ACK");
    poster_.drain();
    QCOMPARE(frames[1]->view()->kept_text(),
             std::string("1234[..D]Log On\r\n1234[.R.]LOG_ON_ACK\r\n"));

    // A line posted just before the last window closes is dropped.
    trace_->trace_general("late");
    windows_->close_all();
    QCOMPARE(windows_->count(), 0);
    QVERIFY(!trace_->active());
    // Exactly one item was still queued: the "late" line, which finds no window left when it is
    // run.
    QCOMPARE(poster_.drain(), std::size_t{1});
    trace_->trace_general("nobody listens");
    // With the trace inactive, a new line is not even posted.
    QCOMPARE(poster_.pending(), std::size_t{0});
  }

  void trace_view_keeps_roughly_the_last_32_kb() {
    CTraceFrame* frame = windows_->open(area_.get());
    const std::string body(90, 'x');
    for (int i = 0; i < 1000; ++i) {
      trace_->trace(link::kTraceSent, "%04d %s", i, body.c_str());
      poster_.drain();
      QVERIFY(frame->view()->kept_text().size() <= link::TraceViewText::kLimit + 120);
    }
    const std::string& kept = frame->view()->kept_text();
    QVERIFY(kept.size() > link::TraceViewText::kLimit - link::TraceViewText::kCut);
    QVERIFY(kept.ends_with("0999 " + body + "\r\n"));
    QVERIFY(kept.find("0000 ") == std::string::npos);
    // The view shows the kept text, with its caret at the end.
    QString expected = QString::fromStdString(kept);
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QCOMPARE(shown_text(frame), expected);
    QVERIFY(frame->view()->textCursor().atEnd());
  }

  void trace_window_opens_at_its_default_rect_then_where_it_was_closed() {
    // The viewport is smaller than the 800 x 600 area, so its height is read rather than assumed.
    const int client_height = area_->viewport()->height();
    CTraceFrame* frame = windows_->open(area_.get());
    // 20 px from the left, and the bottom edge 20 px above the client's bottom: top = height - 240
    // - 20.
    QCOMPARE(frame->geometry(), QRect(20, client_height - 260, 560, 240));

    frame->setGeometry(QRect(50, 60, 300, 150));
    frame->close();
    settings::WindowPlacement saved;
    settings::Settings(*store_, TraceWindows::kSection).get_placement(saved);
    // The placement is stored as left, top, right, bottom: 50 + 300 = 350 and 60 + 150 = 210.
    QCOMPARE(saved.normal_position, (settings::Rect{50, 60, 350, 210}));

    CTraceFrame* again = windows_->open(area_.get());
    QCOMPARE(again->geometry(), QRect(50, 60, 300, 150));
  }

  // The rows fit width = min(560, w - 40) and height = min(240, h - 40), neither below 200 x 100,
  // with top = h - 20 - height but never below 0. For 800 x 90: height max(50, 100) = 100, top 90
  // - 20 - 100 = -30, kept at 0.
  void default_rect_rule_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QRect>("rect");
    // A usable size where the client has room; smaller, never below
    // 200 x 100, where it has not.
    QTest::newRow("ordinary client") << QSize(800, 600) << QRect(20, 340, 560, 240);
    QTest::newRow("exactly room for it") << QSize(600, 280) << QRect(20, 20, 560, 240);
    QTest::newRow("low client: lower window") << QSize(800, 160) << QRect(20, 20, 560, 120);
    QTest::newRow("narrow client: narrower window") << QSize(400, 600) << QRect(20, 340, 360, 240);
    QTest::newRow("lower than the minimum: kept at the top")
        << QSize(800, 90) << QRect(20, 0, 560, 100);
    QTest::newRow("tiny client: the minimum") << QSize(100, 50) << QRect(20, 0, 200, 100);
  }
  void default_rect_rule() {
    QFETCH(QSize, client);
    QFETCH(QRect, rect);
    QCOMPARE(TraceWindows::default_rect(client), rect);
  }

  void trace_font_is_saved_and_read_as_a_font_value() {
    // A font saved before: the first window reads it.
    settings::FontRecord stored;
    // A negative height is read back as a pixel size: -17 gives 17 px.
    stored.height = -17;
    // 700 reads back as QFont::Bold.
    stored.weight = 700;
    stored.set_face_name("DejaVu Sans Mono");
    settings::Settings(*store_, TraceWindows::kSection).put_font(TraceWindows::kFontName, stored);
    CTraceFrame* first = windows_->open(area_.get());
    QCOMPARE(first->view()->font().pixelSize(), 17);
    QCOMPARE(first->view()->font().weight(), QFont::Bold);

    // A chosen font goes to every open view and into the settings.
    CTraceFrame* second = windows_->open(area_.get());
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPixelSize(21);
    windows_->apply_font(chosen);
    for (CTraceFrame* f : {first, second}) QCOMPARE(f->view()->font().pixelSize(), 21);
    const settings::FontRecord saved =
        settings::Settings(*store_, TraceWindows::kSection).get_font(TraceWindows::kFontName);
    // A 21 px font is saved as height -21, and normal weight as 400.
    QCOMPARE(saved.height, -21);
    QCOMPARE(saved.weight, 400);
    QCOMPARE(saved.face_name, std::string("DejaVu Serif"));

    // After the last window closed the font comes from the settings again.
    windows_->close_all();
    // The record is written again after the last close; the next window shows 17 px, so it reads
    // the settings rather than a font kept from the earlier windows.
    settings::Settings(*store_, TraceWindows::kSection).put_font(TraceWindows::kFontName, stored);
    QCOMPARE(windows_->open(area_.get())->view()->font().pixelSize(), 17);
  }

  // --- Test sheet ---

  void trace_button_reads_close_trace_while_any_trace_window_is_open() {
    auto sheet = make_sheet();
    auto* button = sheet->findChild<QPushButton*>(QStringLiteral("traceButton"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Open Trace"));

    // With no window open, a click opens exactly one.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(windows_->count(), 1);
    QCOMPARE(button->text(), QStringLiteral("Close Trace"));

    windows_->open(area_.get());
    QTest::mouseClick(button, Qt::LeftButton);  // closes all
    QCOMPARE(windows_->count(), 0);
    QCOMPARE(button->text(), QStringLiteral("Open Trace"));

    // Closing the window itself turns the button back as well.
    windows_->open(area_.get())->close();
    QCOMPARE(button->text(), QStringLiteral("Open Trace"));
  }

  void switches_set_the_trace_and_diagnostic_options() {
    auto sheet = make_sheet();
    // Each switch is paired with a getter for the value it should change, so one loop can check
    // them all.
    const struct {
      const char* key;
      std::function<bool()> value;
    } cases[] = {
        {"#:testsheet_dump_sent", [this] { return trace_->dump_sent.load(); }},
        {"#:testsheet_dump_received", [this] { return trace_->dump_received.load(); }},
        {"#:testsheet_keyset_commands", [this] { return trace_->keyset_commands.load(); }},
        {"#:testsheet_keyset_events", [this] { return trace_->keyset_events.load(); }},
        {"#:testsheet_station_state_view", [this] { return options_.station_state_view; }},
        {"#:testsheet_co_state_view", [this] { return options_.co_state_view; }},
    };
    const auto boxes = sheet->findChildren<QCheckBox*>();
    for (const auto& c : cases) {
      QCheckBox* box = nullptr;
      for (QCheckBox* b : boxes) {
        // Boxes are found by their "orvelKey" property; if two matched, the last would win.
        if (b->property("orvelKey").toString() == QLatin1String(c.key)) box = b;
      }
      QVERIFY2(box, c.key);
      // Each value starts false; one click sets it and a second click clears it.
      QVERIFY2(!c.value(), c.key);
      box->click();
      QVERIFY2(c.value(), c.key);
      box->click();
      QVERIFY2(!c.value(), c.key);
    }
  }

  void echo_page_sends_the_typed_text_and_lists_replies() {
    auto sheet = make_sheet();
    auto* text = sheet->findChild<QLineEdit*>(QStringLiteral("echoText"));
    QVERIFY(text);
    QTest::keyClicks(text, QStringLiteral("HELLO ZEX"));
    // Return sends the typed text through the echo callback as raw bytes, with no terminator
    // added.
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(echoes_.size(), std::size_t{1});
    const std::string sent(echoes_[0].begin(), echoes_[0].end());
    QCOMPARE(sent, std::string("HELLO ZEX"));

    const std::vector<std::uint8_t> reply{'H', 'E', 'L', 'L', 'O', ' ', 'Z', 'E', 'X'};
    // Replies can be appended from bytes or from a QString; both show as list rows in the order
    // appended.
    sheet->append_echo_reply(reply);
    sheet->append_echo_reply(QStringLiteral("second"));
    auto* list = sheet->findChild<QListWidget*>(QStringLiteral("echoReplies"));
    QVERIFY(list);
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("HELLO ZEX"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("second"));
  }

  void co_ring_test_sends_evt_trk_with_the_hex_event_bytes() {
    auto sheet = make_sheet();
    // The ring group holds the line index and the three event bytes.
    QSpinBox* line = nullptr;
    std::vector<QLineEdit*> bytes;
    QPushButton* send = nullptr;
    // The fields are identified by their parent being the group whose "orvelKey" names the ring
    // test, not by object names.
    for (QWidget* w : sheet->findChildren<QWidget*>()) {
      if (w->parentWidget() && w->parentWidget()->property("orvelKey").toString() ==
                                   QLatin1String("#:testsheet_co_ring_group")) {
        if (auto* s = qobject_cast<QSpinBox*>(w)) line = s;
        if (auto* e = qobject_cast<QLineEdit*>(w);
            e && !qobject_cast<QSpinBox*>(w->parentWidget())) {
          bytes.push_back(e);
        }
        if (auto* b = qobject_cast<QPushButton*>(w)) send = b;
      }
    }
    QVERIFY(line && send);
    QCOMPARE(bytes.size(), std::size_t{3});
    line->setValue(3);
    bytes[0]->setText(QStringLiteral("1"));
    bytes[1]->setText(QStringLiteral("a2"));
    bytes[2]->setText(QStringLiteral("FF"));
    send->click();
    QCOMPARE(sender_->packets.size(), std::size_t{1});
    // After the two leading bytes come the line index 3 and the three fields read as hex: "1"
    // gives 0x01, "a2" gives 0xA2 (lower case accepted) and "FF" gives 0xFF.
    QCOMPARE(sender_->packets[0], (std::vector<std::uint8_t>{0x07, 0x02, 3, 0x01, 0xA2, 0xFF}));

    // An empty byte field sends nothing.
    bytes[1]->clear();
    send->click();
    QCOMPARE(sender_->packets.size(), std::size_t{1});
  }

  void closing_the_sheet_signals_closed() {
    auto sheet = make_sheet();
    int closed = 0;
    connect(sheet.get(), &CTestSheet::closed, this, [&closed] { ++closed; });
    sheet->close();
    // The signal fires once per close.
    QCOMPARE(closed, 1);
  }

  // --- List view base ---

  void column_tips_follow_resizing_and_scrolling() {
    QStandardItemModel model(2, 3);
    // 100 characters, longer than a tip shows; the tip for column 2 ends after the first 80.
    const QString long_title = QString(100, QLatin1Char('T'));
    model.setHorizontalHeaderLabels({QStringLiteral("Port"), QStringLiteral("Name"), long_title});
    CListViewBase view;
    view.setModel(&model);
    view.resize(400, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QHeaderView* header = view.header();
    header->setStretchLastSection(false);
    // Three sections of 100 px each: column 0 covers 0-99, column 1 covers 100-199 and column 2
    // covers 200-299.
    for (int c = 0; c < 3; ++c) header->resizeSection(c, 100);

    QVERIFY(view.add_column_tip(0));
    QVERIFY(view.add_column_tip(1, QStringLiteral("Station name")));
    QVERIFY(view.add_column_tip(2));
    // Indexes outside 0 to count - 1 are refused.
    QVERIFY(!view.add_column_tip(3));  // the column count
    QVERIFY(!view.add_column_tip(-1));
    // x = 250 falls in column 2, whose tip has no text of its own and shows the title cut to 80
    // characters.
    QCOMPARE(view.column_tip_at(QPoint(250, 5)), QString(80, QLatin1Char('T')));

    // Widen the first column: the second column's tip moves with it.
    header->resizeSection(0, 250);
    // Column 1 now starts where the 250 px column 0 ends, so x = 300 hits it and x = 150 hits
    // column 0.
    QCOMPARE(view.column_tip_rect(1).left(), 250);
    QCOMPARE(tip_shown_at(header, QPoint(300, 5)), QStringLiteral("Station name"));
    QCOMPARE(tip_shown_at(header, QPoint(150, 5)), QStringLiteral("Port"));

    // Scrolled to the right, the tips stay over their columns.
    header->resizeSection(2, 600);
    QScrollBar* bar = view.horizontalScrollBar();
    QTRY_VERIFY(bar->maximum() > 100);  // the scroll range follows at the next layout
    bar->setValue(100);
    // Scrolled by 100, column 1 moves from 250 to 150 in viewport coordinates, and x = 160 still
    // hits it.
    QCOMPARE(view.column_tip_rect(1).left(), 150);
    QCOMPARE(tip_shown_at(header, QPoint(160, 5)), QStringLiteral("Station name"));
  }

 private:
  // Sends a tool-tip event to the header viewport at `pos` and returns the
  // tip shown.
  static QString tip_shown_at(QHeaderView* header, const QPoint& pos) {
    // Hiding first keeps a tip left over from an earlier call from being read as this one's.
    QToolTip::hideText();
    QHelpEvent event(QEvent::ToolTip, pos, header->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(header->viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  }
};

// QTEST_MAIN, not the GUI-less variant, because the windows, sheet and list view need a
// QApplication.
QTEST_MAIN(UiExtrasTest)
#include "ui_extras_test.moc"
