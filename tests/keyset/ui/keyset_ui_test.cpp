// The keyset window, the mini keyset and the paging dialog on the offscreen
// platform, over a session on fake timers with its ports closed: what the
// session sends shows in its trace's dump of the sent messages.

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "keyset/ui/keyset_window.h"
#include "keyset/ui/keyset_window_parts.h"
#include "keyset/ui/mini_keyset_dialog.h"
#include "keyset/ui/paging_dialog.h"
#include "settings/ui/qt_settings_values.h"
#include "status/sent_messages.h"
#include "status/ui/window_rig.h"

using namespace orvel;
using keyset::CDudiFrame;
using keyset::CDudiKey;
using keyset::CMiniKeysetDialog;
using keyset::CPagingDialog;
using keyset::KeyFamily;
using keyset::MiniKey;
using shell::Command;
using Words = std::vector<std::string>;

namespace {

// The messages sent, from the trace's hex dump of each: "KEY 94" for one
// key code, "KEYS 5" for a key string, "FEATURE 1,2" and the others as
// status::testing::describe() words them.
class SentMessages final : public link::TraceSink {
 public:
  // Only lines traced at the sent level are read. The text after the first ']' is taken; with no
  // ']' at all, npos + 1 wraps to 0 and the whole line is used. It must be whole "hh." triples,
  // and one bad triple drops the line, so ordinary trace text never turns into a word. Example:
  // "0a.ff." has size 6, passes the size test and gives the bytes {0x0a, 0xff}.
  void trace_line(int level, const std::string& line) override {
    if (level != link::kTraceSent) return;
    // A dump reads "80.94.": two hex digits and a dot per byte.
    const std::string text = line.substr(line.find(']') + 1);
    // Refusing an empty text here means bytes is never empty when word() reads p[0]; the size test
    // also keeps text[i + 1] and text[i + 2] inside the string.
    if (text.empty() || text.size() % 3 != 0) return;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 3) {
      if (!std::isxdigit(static_cast<unsigned char>(text[i])) ||
          !std::isxdigit(static_cast<unsigned char>(text[i + 1])) || text[i + 2] != '.')
        return;
      bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    words.push_back(word(bytes));
  }
  // Turns one sent message into a word. A two-byte single-key message prints its second byte as
  // two lowercase hex digits, so 0x6c gives "KEY 6c". A multiple-key message skips byte 1 and maps
  // each byte from index 2 back to every character of "0123456789*#RTMH" whose link::key_code
  // equals it; a byte matching none adds nothing. Any other message is worded by
  // status::testing::describe.
  static std::string word(const std::vector<std::uint8_t>& p) {
    namespace out = link::outgoing;
    // Sixteen bytes hold "KEY ", two hex digits and the terminator with room to spare.
    char b[16];
    if (p[0] == out::kMySingleDudiEvent && p.size() == 2) {
      std::snprintf(b, sizeof b, "KEY %02x", p[1]);
      return b;
    }
    if (p[0] == out::kMyMultipleDudiEvent && p.size() >= 2) {
      std::string keys;
      for (std::size_t i = 2; i < p.size(); ++i) {
        for (char c : std::string("0123456789*#RTMH")) {
          if (link::key_code(c) == p[i]) keys += c;
        }
      }
      return "KEYS " + keys;
    }
    return status::testing::describe(p);
  }
  // Filled in arrival order; Console::taken empties it.
  Words words;
};

// A main window over a session, with the keyset's controller on it.
struct Console : status::testing::WindowRig {
  SentMessages sent;
  std::unique_ptr<keyset::KeysetWindowController> controller;

  Console() {
    // dump_sent makes the trace emit the hex lines that SentMessages parses; without it every word
    // list stays empty.
    session->trace().dump_sent = true;
    session->trace().attach(&sent);
    // The controller is made on the frame before the frame is sized to 1000 by 700 and shown.
    controller = std::make_unique<keyset::KeysetWindowController>(*frame);
    frame->resize(1000, 700);
    frame->show();
  }
  // The sink is detached first, and the controller goes before the WindowRig base, so the keyset
  // window is torn down while the frame and session still exist.
  ~Console() override {
    session->trace().detach(&sent);
    controller.reset();
  }
  // {0x00, 0x01} is the log-on acknowledgement (LOG_ON_ACK in the dispatcher test). Whatever the
  // session sends in answer is discarded, so each test starts from an empty word list.
  void log_on() {
    receive({0x00, 0x01});
    QVERIFY(session->is_logged_on());
    taken();
  }
  // The messages sent since the last call.
  Words taken() {
    // Runs what is queued on the poster first, so every message sent so far has reached the sink
    // before the words are swapped for an empty list.
    poster.drain();
    return std::exchange(sent.words, {});
  }
  CDudiFrame* window() const { return qobject_cast<CDudiFrame*>(controller->window()); }
  // kViewKeyset toggles, so calling this while the window is already open closes it and returns
  // null.
  CDudiFrame* open_window() {
    if (!session->is_logged_on()) log_on();
    frame->run_command(Command::kViewKeyset);
    return window();
  }
};

// A pos of (-1, -1) means the widget's centre. The held buttons are the pressed button for press,
// move and double-click, and none for a release, as a real release reports. The global position is
// mapped from the widget.
void send_mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint pos = {-1, -1}) {
  if (pos == QPoint(-1, -1)) pos = w->rect().center();
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
  QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Builds the event by hand so a test can set the auto-repeat flag and a native scan code. The
// Shift case of the mini keyset relies on the scan code to pair a release with its press.
void send_key(QWidget* w, QEvent::Type type, int key, Qt::KeyboardModifiers mods = {},
              bool autorep = false, quint32 scan = 0) {
  QKeyEvent e(type, key, mods, scan, 0, 0, QString(), autorep);
  QApplication::sendEvent(w, &e);
}

// The codes of the keys whose lamp shows anything.
std::set<int> lit_codes(const CDudiFrame* w) {
  // A key counts when its lamp pattern is non-zero; its colour is not looked at. Both panes are
  // searched, flexible first, and the set drops order and duplicates.
  std::set<int> codes;
  for (const auto* pane : {static_cast<const keyset::CDudiPane*>(w->flexible_view()),
                           static_cast<const keyset::CDudiPane*>(w->dialpad_view())}) {
    for (const CDudiKey* k : pane->keys()) {
      if (k->lamp().pattern() != 0) codes.insert(k->code());
    }
  }
  return codes;
}

}  // namespace

class KeysetUiTest : public QObject {
  Q_OBJECT

 private slots:
  // ---- the keyset window ----

  void theViewCommandOpensWhileLoggedOnAndToggles() {
    Console c;
    QAction* view = c.frame->action(Command::kViewKeyset);
    // Before log-on the view action is disabled; toggle() is tried directly as well, and it opens
    // nothing either.
    QVERIFY(!view->isEnabled());
    c.controller->toggle();  // not logged on: nothing
    QVERIFY(!c.window());

    c.log_on();
    QVERIFY(view->isEnabled());
    c.frame->run_command(Command::kViewKeyset);
    CDudiFrame* w = c.window();
    QVERIFY(w);
    QCOMPARE(c.frame->window(shell::kSlotKeyset), w);
    QVERIFY(view->isChecked());
    QCOMPARE(w->windowTitle(), QStringLiteral("Keyset"));
    // The first opening takes the frame's default keyset rectangle.
    QCOMPARE(w->geometry(), settings::to_qrect(c.frame->default_rects().keyset));
    // Two rows, the flexible keys on top at their height; the dial pad has
    // the focus.
    QCOMPARE(w->splitter()->orientation(), Qt::Vertical);
    QCOMPARE(w->splitter()->widget(0), w->flexible_view());
    QCOMPARE(w->splitter()->sizes().front(), CDudiFrame::kFlexiblePaneHeight);
    QCOMPARE(w->flexible_view()->widget()->size(), QSize(265, 127));
    QCOMPARE(w->dialpad_view()->widget()->size(), QSize(265, 144));
    // The dial-pad key with code 0x90 takes the focus first, and Tab moves on to 0x91.
    QCOMPARE(w->focusWidget(), w->key_of_code(0x90));
    QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
    QCOMPARE(w->focusWidget(), w->key_of_code(0x91));
    // A screen reader meets the panes as they are drawn, the flexible keys
    // first.
    QAccessibleInterface* split = QAccessible::queryAccessibleInterface(w->splitter());
    QVERIFY(split && split->childCount() >= 2);
    QCOMPARE(split->child(0)->text(QAccessible::Name), QStringLiteral("Flexible keys"));
    QCOMPARE(split->child(1)->text(QAccessible::Name), QStringLiteral("Dial pad and feature keys"));
    QCOMPARE(w->flexible_view()->accessibleName(), QStringLiteral("Flexible keys"));
    QCOMPARE(w->dialpad_view()->accessibleName(), QStringLiteral("Dial pad and feature keys"));

    // Closed by the same command, its place kept for the next opening.
    QPointer<CDudiFrame> first = w;
    // A geometry set by hand before closing must come back on reopening, in place of the default
    // rectangle.
    w->setGeometry(20, 30, 300, 330);
    c.frame->run_command(Command::kViewKeyset);
    QVERIFY(!c.window());
    QVERIFY(!c.frame->window(shell::kSlotKeyset));
    // The window may be destroyed only once the event loop runs, so QTRY_VERIFY spins the loop
    // until the QPointer clears.
    QTRY_VERIFY(!first);
    QVERIFY(!view->isChecked());
    c.frame->run_command(Command::kViewKeyset);
    QVERIFY(c.window());
    QCOMPARE(c.window()->geometry(), QRect(20, 30, 300, 330));
    // At most one.
    c.controller->open();
    // Counting the CDudiFrame children of the MDI area shows that open() on an open window adds
    // none.
    QCOMPARE(c.frame->mdi_area()->findChildren<CDudiFrame*>().size(), qsizetype{1});
  }

  void keysHaveTheirPlacesAndCaptions() {
    Console c;
    CDudiFrame* w = c.open_window();
    CDudiKey* hold = w->key_of_code(0x6C);
    // Geometries are in the coordinates of each pane's widget: Hold spans x 167..263 and y
    // 120..143, the bottom-right corner of the 265 by 144 dial pad.
    QCOMPARE(hold->geometry(), QRect(167, 120, 97, 24));
    QCOMPARE(hold->text(), QStringLiteral("Hold"));
    QVERIFY(hold->style_flags() & status::LedButton::kStyleLamp);
    CDudiKey* star = w->key_of_code(0x9A);
    QCOMPARE(star->geometry(), QRect(0, 108, 37, 36));
    QCOMPARE(star->text(), QStringLiteral("*"));
    QVERIFY(!(star->style_flags() & status::LedButton::kStyleLamp));
    // In these tests flexible key n carries code 0x1F + n: key 6 is 0x25, as key 5 is 0x24, key 3
    // is 0x22, key 2 is 0x21 and key 1 is 0x20.
    CDudiKey* flexible = w->flexible_view()->key(6);
    QCOMPARE(flexible->geometry(), QRect(67, 22, 65, 20));
    QCOMPARE(flexible->code(), std::uint8_t{0x25});
    QCOMPARE(flexible->toolTip(), QStringLiteral("Btn 6"));
    QCOMPARE(flexible->accessibleName(), QStringLiteral("Btn 6"));
    QCOMPARE(w->flexible_view()->key(24)->geometry(), QRect(199, 106, 65, 20));
  }

  void aDialKeySendsWhenReleasedOverIt() {
    Console c;
    CDudiFrame* w = c.open_window();
    CDudiKey* five = w->key_of_code(0x94);
    // Pressing only arms a dial key; nothing is sent until the release.
    send_mouse(five, QEvent::MouseButtonPress, Qt::LeftButton);
    QVERIFY(five->isDown());
    QCOMPARE(c.taken(), Words{});
    send_mouse(five, QEvent::MouseButtonRelease, Qt::LeftButton);
    QVERIFY(!five->isDown());
    QCOMPARE(c.taken(), Words{"KEY 94"});

    // Released elsewhere: nothing.
    send_mouse(five, QEvent::MouseButtonPress, Qt::LeftButton);
    // Moving to (60, 10) leaves the key, which lifts it, so the later release sends nothing.
    send_mouse(five, QEvent::MouseMove, Qt::LeftButton, QPoint(60, 10));
    QVERIFY(!five->isDown());
    send_mouse(five, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(60, 10));
    QCOMPARE(c.taken(), Words{});
  }

  void fixedAndFlexibleKeysSendWhenPressedAndOnADoubleClick() {
    Console c;
    CDudiFrame* w = c.open_window();
    CDudiKey* flexible = w->flexible_view()->key(3);
    // A flexible key sends on the press itself, and its release sends nothing.
    send_mouse(flexible, QEvent::MouseButtonPress, Qt::LeftButton);
    QVERIFY(flexible->isDown());
    QCOMPARE(c.taken(), Words{"KEY 22"});
    send_mouse(flexible, QEvent::MouseButtonRelease, Qt::LeftButton);
    QVERIFY(!flexible->isDown());
    QCOMPARE(c.taken(), Words{});
    // Qt delivers the second press of a double click as MouseButtonDblClick. It must send like a
    // press, so the second click also gives one word.
    send_mouse(flexible, QEvent::MouseButtonDblClick, Qt::LeftButton);
    send_mouse(flexible, QEvent::MouseButtonRelease, Qt::LeftButton);
    QCOMPARE(c.taken(), Words{"KEY 22"});

    CDudiKey* hold = w->key_of_code(0x6C);
    QTest::mouseClick(hold, Qt::LeftButton);
    QCOMPARE(c.taken(), Words{"KEY 6c"});
    // The right button sends nothing.
    QTest::mouseClick(hold, Qt::RightButton);
    QCOMPARE(c.taken(), Words{});
    // The right click opened the key's menu; closing it keeps the popup from catching later input.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }

  void spaceAndReturnPressTheFocusedKeyOnce() {
    Console c;
    CDudiFrame* w = c.open_window();
    CDudiKey* five = w->key_of_code(0x94);
    five->setFocus();
    // QTest::keyClick sends both press and release; the single word shows the key acts once for
    // the pair.
    QTest::keyClick(five, Qt::Key_Space);
    QCOMPARE(c.taken(), Words{"KEY 94"});
    CDudiKey* flexible = w->flexible_view()->key(1);
    send_key(flexible, QEvent::KeyPress, Qt::Key_Return);
    QVERIFY(flexible->isDown());
    // An auto-repeated press while the key is already down adds nothing, so "KEY 20" appears only
    // once.
    send_key(flexible, QEvent::KeyPress, Qt::Key_Return, {}, /*autorep=*/true);
    send_key(flexible, QEvent::KeyRelease, Qt::Key_Return);
    QVERIFY(!flexible->isDown());
    QCOMPARE(c.taken(), Words{"KEY 20"});
  }

  void lampCommandsLightTheOpenWindowsKeys() {
    Console c;
    CDudiFrame* w = c.open_window();
    // After this command flexible keys 5 and 6 show green, 5 blinking with pattern 3 and 6 steady
    // with pattern 1. lit_codes then shows that no other key is lit.
    c.session->keyset().command(0x21, 0xFF, 0x13);
    CDudiKey* five = w->flexible_view()->key(5);
    CDudiKey* six = w->flexible_view()->key(6);
    QCOMPARE(five->lamp().on(), std::uint8_t{status::kLampGreen});
    QCOMPARE(five->lamp().off(), std::uint8_t{status::kLampOff});
    QCOMPARE(five->lamp().pattern(), 3);
    QCOMPARE(six->lamp().on(), std::uint8_t{status::kLampGreen});
    QCOMPARE(six->lamp().pattern(), 1);
    QCOMPARE(lit_codes(w), (std::set<int>{0x24, 0x25}));
    // The lamps in words follow.
    QCOMPARE(five->accessibleDescription(), QStringLiteral("lamp green, blinking"));
    QCOMPARE(six->accessibleDescription(), QStringLiteral("lamp green, steady"));
    QCOMPARE(w->flexible_view()->key(7)->accessibleDescription(), QStringLiteral("lamp off"));
    c.session->keyset().command(0x01, 0xFF, 0x00);  // red group: lamps 5 and 6 off
    QCOMPARE(five->accessibleDescription(), QStringLiteral("lamp off"));
    QVERIFY(lit_codes(w).empty());
  }

  void aWindowOpenedLaterShowsTheLampsSetBefore() {
    Console c;
    c.log_on();
    // Redial and monitor lit, the keys between them off; flexible key 2.
    c.session->keyset().command(0x4E, 0x03, 0x81);
    c.session->keyset().command(0x20, 0xFF, 0x20);
    // The lamps were set while no window was open. The new window reads them from the session's
    // keyset when it opens, lighting codes 0x62, 0x6B and 0x21 (flexible key 2).
    CDudiFrame* w = c.open_window();
    QCOMPARE(lit_codes(w), (std::set<int>{0x62, 0x6B, 0x21}));
    CDudiKey* redial = w->key_of_code(0x62);
    QCOMPARE(redial->lamp().on(), std::uint8_t{status::kLampRed});
    QCOMPARE(redial->accessibleName(), QStringLiteral("Redial"));
    QCOMPARE(redial->accessibleDescription(), QStringLiteral("lamp red, steady"));
    QCOMPARE(w->flexible_view()->key(2)->accessibleDescription(),
             QStringLiteral("lamp green, blinking"));
    // A dial key has no lamp to tell of.
    QCOMPARE(w->key_of_code(0x94)->accessibleName(), QStringLiteral("5"));
    QCOMPARE(w->key_of_code(0x94)->accessibleDescription(), QString());

    // Another language: captions and words again.
    c.frame->apply_language(texts::kModeLanguage2);
    QCOMPARE(w->windowTitle(), QStringLiteral("Tastatur"));
    QCOMPARE(redial->accessibleName(), QStringLiteral("Wahlwdh."));
    QCOMPARE(redial->accessibleDescription(), QStringLiteral("Lampe rot, Dauerlicht"));
  }

  void eachFixedLampReachesItsKeyAndNoOther() {
    Console c;
    CDudiFrame* w = c.open_window();
    // Lamps 25 to 33 each belong to one fixed key. Each is lit with pattern 1 and cleared with
    // pattern 0 before the next, so lit_codes must hold exactly its code.
    const std::pair<int, int> table[] = {{25, 0x62}, {26, 0x63}, {27, 0x65}, {28, 0x66}, {29, 0x67},
                                         {30, 0x68}, {31, 0x6A}, {32, 0x6B}, {33, 0x6C}};
    for (const auto& [lamp, code] : table) {
      c.session->keyset().set_lamp(lamp, status::kLampRed, 1);
      QCOMPARE(lit_codes(w), (std::set<int>{code}));
      c.session->keyset().set_lamp(lamp, status::kLampRed, 0);
    }
    // Lamps 34, 36 and 128 light no key even with a non-zero pattern; QVERIFY2 names the lamp that
    // failed.
    for (int lamp : {34, 36, 128}) {
      c.session->keyset().set_lamp(lamp, status::kLampGreen, 5);
      QVERIFY2(lit_codes(w).empty(), qPrintable(QString::number(lamp)));
    }
  }

  // Rows for lamp_words: pattern 0, or kLampOff as the on colour, reads "lamp off" whatever the
  // other value is. Patterns 1 and 17 read steady; patterns 3 and 14 read blinking.
  void lampWords_data() {
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("pattern");
    QTest::addColumn<QString>("words");
    QTest::newRow("pattern 0") << int(status::kLampRed) << 0 << "lamp off";
    QTest::newRow("steady") << int(status::kLampGreen) << 1 << "lamp green, steady";
    QTest::newRow("above 16 is steady") << int(status::kLampBlue) << 17 << "lamp blue, steady";
    QTest::newRow("blinking") << int(status::kLampRed) << 3 << "lamp red, blinking";
    QTest::newRow("last pattern") << int(status::kLampDark) << 14 << "lamp dark, blinking";
    QTest::newRow("off colour") << int(status::kLampOff) << 1 << "lamp off";
  }
  void lampWords() {
    QFETCH(int, colour);
    QFETCH(int, pattern);
    QFETCH(QString, words);
    // Texts come from the lang directory of the source tree. The lamp's off colour is kLampOff, so
    // only the on colour and the pattern vary between rows.
    texts::Language language{texts::Language::Places{ORVEL_SOURCE_DIR "/lang", "/nonexistent"}};
    status::Lamp lamp;
    lamp.set(static_cast<std::uint8_t>(colour), status::kLampOff, pattern);
    QCOMPARE(keyset::lamp_words(texts::TextTable(language), lamp), words);
  }

  void aFamilysFontIsStoredAndRedrawsItsKeys() {
    Console c;
    CDudiFrame* w = c.open_window();
    // The menu of a key, as the right button's release opens it.
    QTest::mouseClick(w->flexible_view()->key(1), Qt::RightButton);
    QMenu* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(popup);
    QCOMPARE(popup->objectName(), QStringLiteral("DUDI_FLEXIBLE"));
    popup->close();
    // build_key_menu gives the fixed family's menu directly. Its object names mark the family and
    // the entries, and the caller owns the menu and deletes it.
    QMenu* menu = w->build_key_menu(KeyFamily::kFixed);
    QCOMPARE(menu->objectName(), QStringLiteral("DUDI_FIXED"));
    auto* properties = menu->findChild<QMenu*>(QStringLiteral("properties_MENU"));
    QVERIFY(properties);
    QCOMPARE(properties->title(), QStringLiteral("P&roperties"));
    QVERIFY(properties->findChild<QAction*>(QStringLiteral("font_MENU")));
    QVERIFY(menu->findChild<QAction*>(QStringLiteral("quit_MENU")));
    delete menu;

    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(19);
    // A 19-pixel font is stored for the fixed family with height -19. Only fixed keys such as
    // Redial (0x62) change; dial key 0x94 and the flexible keys keep their size.
    w->set_family_font(KeyFamily::kFixed, font);
    QCOMPARE(settings::Settings(c.store, "DudiFixedButton").get_font("Font").height, -19);
    QCOMPARE(w->key_of_code(0x62)->font().pixelSize(), 19);
    QVERIFY(w->key_of_code(0x94)->font().pixelSize() != 19);
    QVERIFY(w->flexible_view()->key(1)->font().pixelSize() != 19);
    // The next window takes it from the settings.
    c.frame->run_command(Command::kViewKeyset);
    // Closing and reopening builds a new window, whose Hold key (0x6C, another fixed key) takes
    // the stored size.
    c.frame->run_command(Command::kViewKeyset);
    QCOMPARE(c.window()->key_of_code(0x6C)->font().pixelSize(), 19);
  }

  // stored is the Active Window value written before log-on (-1 writes none); downloadFinished
  // says whether a download completes after log-on; openAtClose whether the window is open at
  // log-off; saved the value expected in the store afterwards.
  void activeWindowDecidesTheReopening_data() {
    QTest::addColumn<int>("stored");  // -1: nothing stored
    QTest::addColumn<bool>("downloadFinished");
    QTest::addColumn<bool>("openAtClose");
    QTest::addColumn<int>("saved");
    QTest::newRow("first log-on, open at log-off") << -1 << true << true << 1;
    QTest::newRow("closed by the operator") << 1 << true << false << 0;
    QTest::newRow("aborted download keeps the value") << 0 << false << false << 0;
    QTest::newRow("opened during an aborted download") << 0 << false << true << 1;
  }
  void activeWindowDecidesTheReopening() {
    QFETCH(int, stored);
    QFETCH(bool, downloadFinished);
    QFETCH(bool, openAtClose);
    QFETCH(int, saved);
    Console c;
    if (stored >= 0) c.store.write_int(CDudiFrame::kSection, "Active Window", stored);
    c.log_on();
    if (downloadFinished) {
      c.frame->download_completed();
      // A completed download opens the window unless 0 is stored; with nothing stored it opens, as
      // the first row shows.
      QCOMPARE(c.window() != nullptr, stored != 0);
    }
    // Toggles the window once when its state differs from what the row wants at log-off.
    if ((c.window() != nullptr) != openAtClose) c.frame->run_command(Command::kViewKeyset);
    QCOMPARE(c.window() != nullptr, openAtClose);

    c.frame->close_data_windows();  // the log-off's
    QVERIFY(!c.window());
    // In every row the saved value matches whether the window was open at log-off, whatever was
    // stored before.
    QCOMPARE(c.store.read_int(CDudiFrame::kSection, "Active Window").value_or(-1), saved);
    c.frame->download_completed();
    // The next completed download reopens the window only when 1 was saved.
    QCOMPARE(c.window() != nullptr, saved == 1);
  }

  // ---- the mini keyset ----

  void theNumberFieldKeepsTheLast27AndEveryDigitIsDialled() {
    Console c;
    c.log_on();
    CMiniKeysetDialog d(*c.session);
    d.show();
    QCOMPARE(d.size(), QSize(214, 195));
    QCOMPARE(d.windowTitle(), QStringLiteral("Mini Keyset"));
    QCOMPARE(d.number_field()->accessibleName(), QStringLiteral("Dialled"));
    QVERIFY(d.number_field()->isReadOnly());
    std::string typed;
    Words expected;
    for (int i = 0; i < 30; ++i) {
      // (i * 7) % 10 runs through every digit in the order 0, 7, 4, 1, 8, 5, 2, 9, 6, 3 and then
      // repeats, so 30 clicks press each digit three times.
      const int digit = (i * 7) % 10;
      QTest::mouseClick(d.button(static_cast<MiniKey>(digit)), Qt::LeftButton);
      typed += static_cast<char>('0' + digit);
      // Each click sends its own one-digit KEYS message, never the field's text.
      expected.push_back("KEYS " + typed.substr(typed.size() - 1));
    }
    // The field keeps only the last 27 of the 30 digits, hence typed.substr(3).
    QCOMPARE(d.number_field()->text().toStdString(), typed.substr(3));
    QCOMPARE(c.taken(), expected);

    const std::pair<MiniKey, const char*> functions[] = {{MiniKey::kTransfer, "KEYS T"},
                                                         {MiniKey::kMonitor, "KEYS M"},
                                                         {MiniKey::kHold, "KEYS H"},
                                                         {MiniKey::kRedial, "KEYS R"}};
    // Each function key clears the field and sends its letter; the # that follows starts the field
    // afresh.
    for (const auto& [key, word] : functions) {
      QTest::mouseClick(d.button(key), Qt::LeftButton);
      QCOMPARE(d.number_field()->text(), QString());
      QTest::mouseClick(d.button(MiniKey::kHash), Qt::LeftButton);
      QCOMPARE(d.number_field()->text(), QStringLiteral("#"));
      QCOMPARE(c.taken(), (Words{word, "KEYS #"}));
    }
    QCOMPARE(d.button(MiniKey::kTransfer)->text(), QStringLiteral("Trans"));
    // Quit accepts the dialog and sends nothing.
    QTest::mouseClick(d.button(MiniKey::kQuit), Qt::LeftButton);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(c.taken(), Words{});
  }

  void keyboardKeysPressTheirKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("shiftHeld");  // Shift pressed before, without its flag on the key
    QTest::addColumn<QString>("sent");
    // shiftHeld wraps a key event that lacks the Shift flag in a separate Shift press and release.
    // Rows with an empty sent value expect nothing: an unshifted *, + or = and a letter send
    // nothing, while the same keys with the pad or Shift flag do send.
    const int pad = Qt::KeypadModifier, shift = Qt::ShiftModifier;
    QTest::newRow("5") << int(Qt::Key_5) << 0 << false << "KEYS 5";
    QTest::newRow("pad 0") << int(Qt::Key_0) << pad << false << "KEYS 0";
    QTest::newRow("Num Lock") << int(Qt::Key_NumLock) << 0 << false << "KEYS *";
    QTest::newRow("/") << int(Qt::Key_Slash) << 0 << false << "KEYS #";
    QTest::newRow("pad /") << int(Qt::Key_Slash) << pad << false << "KEYS #";
    QTest::newRow("pad *") << int(Qt::Key_Asterisk) << pad << false << "KEYS T";
    QTest::newRow("Shift 8 as *") << int(Qt::Key_Asterisk) << shift << false << "KEYS T";
    QTest::newRow("Shift 8 as 8") << int(Qt::Key_8) << 0 << true << "KEYS T";
    QTest::newRow("-") << int(Qt::Key_Minus) << 0 << false << "KEYS M";
    QTest::newRow("pad -") << int(Qt::Key_Minus) << pad << false << "KEYS M";
    QTest::newRow("pad +") << int(Qt::Key_Plus) << pad << false << "KEYS H";
    QTest::newRow("Shift = as +") << int(Qt::Key_Plus) << shift << false << "KEYS H";
    QTest::newRow("Shift = as =") << int(Qt::Key_Equal) << 0 << true << "KEYS H";
    QTest::newRow(".") << int(Qt::Key_Period) << 0 << false << "KEYS R";
    QTest::newRow("pad .") << int(Qt::Key_Period) << pad << false << "KEYS R";
    QTest::newRow("pad , (German)") << int(Qt::Key_Comma) << pad << false << "KEYS R";
    QTest::newRow("* of another layout") << int(Qt::Key_Asterisk) << 0 << false << "";
    QTest::newRow("+ unshifted") << int(Qt::Key_Plus) << 0 << false << "";
    QTest::newRow("=") << int(Qt::Key_Equal) << 0 << false << "";
    QTest::newRow("A") << int(Qt::Key_A) << 0 << false << "";
  }
  void keyboardKeysPressTheirKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, shiftHeld);
    QFETCH(QString, sent);
    Console c;
    c.log_on();
    CMiniKeysetDialog d(*c.session);
    d.show();
    QWidget* focus = d.number_field();
    if (shiftHeld) QTest::keyPress(focus, Qt::Key_Shift);
    QTest::keyClick(focus, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    if (shiftHeld) QTest::keyRelease(focus, Qt::Key_Shift);
    // keyClick sends both press and release, so the dialog must stay open and no button may stay
    // down afterwards.
    QCOMPARE(c.taken(), sent.isEmpty() ? Words{} : Words{sent.toStdString()});
    QVERIFY(d.isVisible());
    for (MiniKey k : {MiniKey::k5, MiniKey::kTransfer, MiniKey::kHold})
      QVERIFY(!d.button(k)->isDown());
  }

  void aHeldOrRepeatedKeyActsOnceAndEnterClosesWhenReleased() {
    Console c;
    c.log_on();
    CMiniKeysetDialog d(*c.session);
    d.show();
    QWidget* focus = d.button(MiniKey::k1);
    // The events go to button 1, yet Key_5 presses key 5: the key typed chooses the button, not
    // the widget that has the focus.
    send_key(focus, QEvent::KeyPress, Qt::Key_5);
    QVERIFY(d.button(MiniKey::k5)->isDown());
    // An auto-repeat and the keypad's 5 arrive while 5 is still down; neither sends again, so only
    // one "KEYS 5" appears.
    send_key(focus, QEvent::KeyPress, Qt::Key_5, {}, /*autorep=*/true);
    send_key(focus, QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier);  // the pad's 5 too
    QCOMPARE(c.taken(), Words{"KEYS 5"});
    send_key(focus, QEvent::KeyRelease, Qt::Key_5);
    QVERIFY(!d.button(MiniKey::k5)->isDown());

    // Shift let go before the key, which then reports "8": the same key
    // (by its scan code) comes up.
    send_key(focus, QEvent::KeyPress, Qt::Key_Shift);
    send_key(focus, QEvent::KeyPress, Qt::Key_Asterisk, Qt::ShiftModifier, false, 17);
    send_key(focus, QEvent::KeyRelease, Qt::Key_Shift);
    // The release reports Key_8, but scan code 17 matches the Shift-* press, so the Transfer
    // button comes up.
    send_key(focus, QEvent::KeyRelease, Qt::Key_8, {}, false, 17);
    QVERIFY(!d.button(MiniKey::kTransfer)->isDown());
    QCOMPARE(c.taken(), Words{"KEYS T"});

    // Keypad Enter only arms Quit on the press; the dialog closes and accepts on the release.
    send_key(focus, QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(d.button(MiniKey::kQuit)->isDown());
    QVERIFY(d.isVisible());
    send_key(focus, QEvent::KeyRelease, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(c.taken(), Words{});
  }

  void theMiniKeysetOpensBesideTheButtonTowardsTheMiddle() {
    Console c;
    c.log_on();
    const QRect main_window(0, 0, 1000, 700);
    {
      CMiniKeysetDialog d(*c.session);
      d.place_beside(QRect(850, 600, 75, 23), main_window);  // lower right
      // From the lower right the dialog opens above the button, right edges aligned: x = 925 - 214
      // = 711 and y = 600 - 195 = 405.
      QCOMPARE(d.pos(), QPoint(850 + 75 - 214, 600 - 195));
    }
    // The status windows' hook: upper left, at the button's bottom-left
    // corner, modal, once the click is over.
    QPoint at;
    bool modal = false;
    // The hook is called like a function; no dialog is open yet when the call returns, as the next
    // line checks.
    keyset::mini_keyset_beside_hook (*c.frame)(2, QRect(100, 120, 75, 23), main_window);
    QVERIFY(!QApplication::activeModalWidget());
    // The timer fires inside the dialog's own modal loop once that loop runs. It records the place
    // and the modality, then rejects, which ends the modal run.
    QTimer::singleShot(50, [&] {
      if (auto* d = qobject_cast<CMiniKeysetDialog*>(QApplication::activeModalWidget())) {
        at = d->pos();
        modal = d->isModal();
        QCOMPARE(d->size(), QSize(214, 195));
        d->reject();
      }
    });
    QTRY_VERIFY(modal);
    // Upper left: the dialog's top-left corner is the button's bottom-left, (100, 120 + 23).
    QCOMPARE(at, QPoint(100, 143));
  }

  // ---- paging ----

  void aZoneRowSendsItsIndexOnceAndCloses() {
    Console c;
    c.log_on();
    c.receive({0x01, 0x0B, 4});  // SYSI_IntPageNum: four internal zones
    c.taken();
    CPagingDialog d(*c.session);
    d.show();
    QCOMPARE(d.windowTitle(), QStringLiteral("Paging"));
    QListWidget* zones = d.zone_list();
    QCOMPARE(zones->accessibleName(), QStringLiteral("Internal zones"));
    QCOMPARE(zones->count(), 4);
    // Zone rows are numbered from 1 while the sent index counts from 0: row 2 reads "Internal Zone
    // 3" and sends "FEATURE 1,2".
    QCOMPARE(zones->item(2)->text(), QStringLiteral("Internal Zone 3"));
    QCOMPARE(zones->item(2)->icon().availableSizes(), (QList<QSize>{QSize(16, 16)}));
    QCOMPARE(c.taken(), Words{});

    zones->item(2)->setSelected(true);
    QCOMPARE(c.taken(), Words{"FEATURE 1,2"});
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    zones->item(0)->setSelected(true);  // only the first choice pages
    QCOMPARE(c.taken(), Words{});
  }

  void eachButtonSendsItsFeatureAndCloses() {
    Console c;
    c.log_on();
    // Rows follow the order of d.buttons(). feature is the number in the sent FEATURE word;
    // picture says whether the button is a tool button with an icon above its text.
    const struct {
      const char* caption;
      const char* tip;
      int feature;
      bool picture;
    } table[] = {
        {"All call", "System all call paging\nLift handset to page", 7, true},
        {"Internal all", "Internal all call paging\nLift handset to page", 2, true},
        {"External all", "External all call paging\nLift handset to page", 6, true},
        {"External zone 1", "External zone one\nLift handset to page", 4, false},
        {"External zone 2", "External zone two\nLift handset to page", 5, false},
    };
    for (std::size_t i = 0; i < std::size(table); ++i) {
      // A fresh dialog is made each time, since each click closes the dialog it was in.
      CPagingDialog d(*c.session);
      d.show();
      // No SYSI_IntPageNum is received in this test, so the zone list is empty but keeps its tip.
      QCOMPARE(d.zone_list()->count(), 0);  // no zones learnt
      QCOMPARE(d.zone_list()->toolTip(),
               QStringLiteral("Internal zone list\nLift handset to page"));
      QAbstractButton* b = d.buttons()[i];
      QCOMPARE(b->text(), QString::fromUtf8(table[i].caption));
      QCOMPARE(b->toolTip(), QString::fromUtf8(table[i].tip));
      auto* tool = qobject_cast<QToolButton*>(b);
      QCOMPARE(tool != nullptr && !tool->icon().isNull() &&
                   tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon,
               table[i].picture);
      QTest::mouseClick(b, Qt::LeftButton);
      QCOMPARE(c.taken(), Words{"FEATURE " + std::to_string(table[i].feature) + ",0"});
      QVERIFY(!d.isVisible());
      QCOMPARE(d.result(), int(QDialog::Accepted));
    }
  }

  void tipsShowAfterTheDelay() {
    Console c;
    CPagingDialog d(*c.session);
    d.show();
    for (QWidget* w : {static_cast<QWidget*>(d.zone_list()->viewport()),
                       static_cast<QWidget*>(d.buttons()[0])}) {
      // Enter reaches the list's viewport and then the first button. The tip appears only after
      // the hover delay, so it is absent at once and polled for up to 2000 ms.
      QEvent enter(QEvent::Enter);
      QApplication::sendEvent(w, &enter);
      QVERIFY(!QToolTip::isVisible());
      QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 2000);
      QCOMPARE(QToolTip::text(), w == d.zone_list()->viewport() ? d.zone_list()->toolTip()
                                                                : d.buttons()[0]->toolTip());
      // Leave hides the tip before the next widget is tried.
      QEvent leave(QEvent::Leave);
      QApplication::sendEvent(w, &leave);
      QTRY_VERIFY(!QToolTip::isVisible());
    }
  }

  void theMenuCommandsOpenTheModalDialogsWhileLoggedOn() {
    Console c;
    // Both commands stay disabled until log-on.
    QVERIFY(!c.frame->action(Command::kPaging)->isEnabled());
    QVERIFY(!c.frame->action(Command::kViewMiniKeyset)->isEnabled());
    c.log_on();
    for (Command command : {Command::kPaging, Command::kViewMiniKeyset}) {
      QVERIFY(c.frame->action(command)->isEnabled());
      QString title;
      // run_command blocks in the dialog's modal loop. A zero-delay timer fires inside that loop,
      // reads the title and rejects, so run_command returns.
      QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
          title = d->windowTitle();
          d->reject();
        }
      });
      c.frame->run_command(command);
      QCOMPARE(title, command == Command::kPaging ? QStringLiteral("Paging")
                                                  : QStringLiteral("Mini Keyset"));
    }
  }

  void thePicturesDiffer() {
    std::vector<QImage> images;
    // Each of pictures 0 to 2 is 50 by 40, has more than 150 pixels with alpha over 128, and
    // differs from every earlier one; picture 3 is null.
    for (int i = 0; i < 3; ++i) {
      const QImage image = keyset::paging_picture(i).toImage();
      QCOMPARE(image.size(), QSize(50, 40));
      int drawn = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) drawn += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
      }
      QVERIFY(drawn > 150);
      for (const QImage& other : images) QVERIFY(other != image);
      images.push_back(image);
    }
    QVERIFY(keyset::paging_picture(3).isNull());
    QCOMPARE(keyset::zone_pixmap().size(), QSize(16, 16));
  }
};

QTEST_MAIN(KeysetUiTest)
#include "keyset_ui_test.moc"
