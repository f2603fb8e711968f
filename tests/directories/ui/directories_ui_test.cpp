// The speed-bin and phone-number windows in the main window on the
// offscreen platform, over a session on fake timers with real directory
// files in a fresh folder and its ports closed: what the windows send shows
// in the trace's dump of the sent messages. The rules of search, sort,
// paging, editing and synchronisation are the logic's and tested there;
// these tests hold the wiring of the controls to them.

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "directories/ui/directory_windows.h"
#include "directories/ui/phone_number_window.h"
#include "directories/ui/speed_bin_window.h"
#include "link/key_string.h"
#include "link/message_codes.h"
#include "link/port_settings.h"
#include "link/serial_port.h"
#include "settings/ui/qt_settings_values.h"
#include "status/port_status.h"
#include "status/ui/window_rig.h"
#include "support/pty_pair.h"
#include "support/unnamed_controls.h"

using namespace orvel;
using directories::CDirectoryView;
using directories::CPhoneBookFrame;
using directories::CPhoneNoFrame;
using directories::EditOperation;
using directories::SpeedBinRecord;
using shell::Command;
using Bytes = std::vector<std::uint8_t>;

namespace {

using orvel::testing::unnamed_controls;

// The packets the session sent, from the trace's hex dump of each.
class SentPackets final : public link::TraceSink {
 public:
  // Keeps only lines traced at the sent level and reads the text after the first ']' as "hh."
  // triples, one per byte: a rest of "0A.02.FF." becomes {0x0A, 0x02, 0xFF}. If there is no ']',
  // find gives npos and npos + 1 wraps to 0, so the whole line is read. A rest that is empty, not
  // a multiple of three long, or has a non-hex digit or a missing dot is dropped whole, so only
  // complete dumps become packets.
  void trace_line(int level, const std::string& line) override {
    if (level != link::kTraceSent) return;
    const std::string text = line.substr(line.find(']') + 1);
    if (text.empty() || text.size() % 3 != 0) return;
    Bytes bytes;
    for (std::size_t i = 0; i < text.size(); i += 3) {
      if (!std::isxdigit(static_cast<unsigned char>(text[i])) ||
          !std::isxdigit(static_cast<unsigned char>(text[i + 1])) || text[i + 2] != '.')
        return;
      bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    packets.push_back(bytes);
  }
  // Every decoded packet, in the order sent; Console::taken() empties it, and Console::attendant()
  // clears it.
  std::vector<Bytes> packets;
};

// A dialog that closed: hidden, and deleted once the event loop comes round.
template <typename D>
bool closed(const QPointer<D>& dialog) {
  // A null QPointer means the dialog is already deleted; a live one counts only when it is hidden.
  return !dialog || !dialog->isVisible();
}

// How many of `packets` write a speed bin (SPDI_Write).
int writes(const std::vector<Bytes>& packets) {
  // Counts packets longer than two bytes that start 0x0A 0x02; the bool adds 0 or 1.
  int n = 0;
  for (const Bytes& p : packets) n += p.size() > 2 && p[0] == 0x0A && p[1] == 0x02;
  return n;
}

// A key string that key_codes refuses gives {0xFF} rather than an empty vector, so an empty packet
// tail cannot pass the comparison by accident.
Bytes codes_of(const std::string& key_string) {
  const auto codes = link::key_codes(key_string);
  return codes ? *codes : Bytes{0xFF};
}

// A main window over a session with both directory files and its main port
// on a pseudo-terminal, the directory windows' controller on it, and the
// attendant logged on and idle.
struct Console : status::testing::WindowRig {
  // The pseudo-terminal whose slave path is stored as the main port's number before the session
  // connects.
  test::PtyPair line;
  // Attached to the session's trace in the constructor and detached in the destructor.
  SentPackets sent;
  // Built only after the port is open and the trace is attached, so whatever the windows send from
  // the start is caught.
  std::unique_ptr<directories::DirectoryWindows> windows;

  // The order matters: the store must name the pty before connect_main, dumps must be on and the
  // sink attached before anything is sent, and the windows need the frame. The closing packet and
  // the idle attendant bring the session to the logged-on state the tests assume.
  Console() {
    store.write_string(link::kMainPortSection, link::kKeyPortNumber, line.slave_path());
    // qFatal ends the whole test run: without the port, no test here can see what is sent.
    if (!session->connect_main()) qFatal("the main port did not open");
    session->trace().dump_sent = true;
    session->trace().attach(&sent);
    windows = std::make_unique<directories::DirectoryWindows>(*frame);
    // Sized and shown so the list and header have real geometry for the click helpers, which aim
    // at visualRect and section positions.
    frame->resize(1100, 800);
    frame->show();
    session->on_link_packet({0x00, 0x01});
    attendant(status::kStExtIdle);
  }
  // The session lives in the WindowRig base, which outlives this struct's members, so the sink
  // must be detached before `sent` is destroyed; the windows go before the base's frame.
  ~Console() override {
    session->trace().detach(&sent);
    windows.reset();
  }
  // Feeds the attendant-state packet, runs the posted work, then forgets the packets and boxes, so
  // a test sees only what its own steps cause.
  void attendant(std::uint8_t state) {
    session->on_link_packet({0x85, state, 0});
    poster.drain();
    sent.packets.clear();
    notifier.boxes.clear();
  }
  // The table counted as in step with the ZEX: edits go to the ZEX first.
  void in_step() {
    // Skip alone leaves the table counted as skipped at log-on, which opens the re-initialisation
    // dialog (the fourth case in the first test); clearing the failed flags as well makes it in
    // step, so the window opens with no box.
    session->phone_book().skip();
    session->phone_book().clear_failed_flags();
  }
  void add_bin(int bin, const std::string& name, const std::string& number,
               const std::string& type = "None", int co = 0) {
    directories::CPhoneBookSet set(session->phone_book().file()->database());
    QVERIFY(set.add(SpeedBinRecord{0, bin, name, number, type, static_cast<std::uint8_t>(co), ""}));
  }
  void add_number(const std::string& name, const std::string& number,
                  const std::string& memo = "") {
    // Writes straight into the phone-number database; nothing is sent.
    directories::CPhoneNoSet set(session->phone_numbers()->database());
    QVERIFY(set.add(directories::PhoneNoRecord{0, name, number, memo}));
  }
  CPhoneBookFrame* speed_bins() {
    // Put in step first so the window opens at once, with neither the not-connected box nor the
    // re-initialisation dialog.
    in_step();
    windows->open_speed_bins();
    return windows->speed_bin_window();
  }
  CPhoneNoFrame* phone_numbers() {
    // Opened without any synchronisation step; the phone-number window does not wait on one.
    windows->open_phone_numbers();
    return windows->phone_number_window();
  }
  std::vector<Bytes> taken() {
    // Drains the poster first, so packets sent by posted work are included, then hands back the
    // list and leaves it empty.
    poster.drain();
    return std::exchange(sent.packets, {});
  }
  // The translated text for a key in the rig's language; box captions and texts are compared
  // against it.
  std::string tr(std::string_view key) { return texts::TextTable(language).tr(key); }
  // The one box shown since the last call, as "caption|text".
  std::string box() {
    // Anything but exactly one box yields "boxes: N", so a failing QCOMPARE shows the count; in
    // that case the boxes are left in place. With one box it is taken and the list emptied, so the
    // next call starts fresh.
    poster.drain();
    if (notifier.boxes.size() != 1) return "boxes: " + std::to_string(notifier.boxes.size());
    const auto b = std::exchange(notifier.boxes, {});
    return b[0].caption + "|" + b[0].text;
  }
};

// Every row of the form as "cell|cell|...".
QStringList rows(const CDirectoryView* view) {
  // Reads the view's model cell by cell; an empty last cell still leaves its separator, as in
  // "250|ANNA|1|None|".
  QStringList out;
  const QStandardItemModel* m = view->rows();
  for (int r = 0; r < m->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
    out << cells.join(QLatin1Char('|'));
  }
  return out;
}

// The first cell of every row.
QStringList keys(const CDirectoryView* view) {
  QStringList out;
  // section(…, 0, 0) is the text before the first '|', so a row with no separator gives all its
  // text.
  for (const QString& row : rows(view)) out << row.section(QLatin1Char('|'), 0, 0);
  return out;
}

// Clicks the centre of the row's first cell in the list's viewport, where mouse events are
// delivered.
void click_row(CDirectoryView* view, int row) {
  auto* list = view->list_view();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(view->rows()->index(row, 0)).center());
}

// A click at the point first selects the row; the double click then lands on the same point.
void double_click_row(CDirectoryView* view, int row) {
  auto* list = view->list_view();
  const QPoint at = list->visualRect(view->rows()->index(row, 0)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Aims at the middle of the section as it sits in the header's viewport, so a scrolled header is
// still hit.
void click_header(CDirectoryView* view, int column) {
  QHeaderView* h = view->list_view()->header();
  QTest::mouseClick(
      h->viewport(), Qt::LeftButton, {},
      QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
}

}  // namespace

class DirectoriesUiTest : public QObject {
  Q_OBJECT

 private slots:
  // Each case sets up the phone book's state, runs the menu command, and checks the box, whether
  // the window opened, the command's check mark and the re-initialisation dialog together.
  void theSpeedBinWindowOpensOnTheSynchronisationsWord() {
    struct Case {
      const char* name;
      // Applied to the phone book of a fresh Console; the "not in step" case leaves the
      // constructor's state untouched.
      std::function<void(directories::CPhoneBookDB&)> state;
      std::string box_key;  // the box shown first ("" none)
      bool opens;
      // Non-empty means the dialog must exist and show exactly this status text.
      const char* status;  // the re-initialisation dialog's status ("" no dialog)
    };
    const std::vector<Case> cases = {
        {"not in step", [](auto&) {}, "#:pbw_speed_db_not_connected", true, ""},
        {"still initialising", [](auto& db) { db.start_download(); }, "#:pbi_still_init_speed_db",
         false, ""},
        {"in step", [](auto& db) { db.skip(), db.clear_failed_flags(); }, "", true, ""},
        {"skipped at log-on", [](auto& db) { db.skip(); }, "", false, "Cancel Initialization"},
    };
    // A fresh Console per case, so no window, dialog or flag carries from one case to the next.
    for (const Case& k : cases) {
      Console c;
      k.state(c.session->phone_book());
      c.frame->run_command(Command::kViewSpeedBinDb);
      // Boxes may be posted, so the poster is drained before they are counted.
      c.poster.drain();
      if (k.box_key.empty()) {
        QVERIFY2(c.notifier.boxes.empty(), k.name);
      } else {
        QCOMPARE(c.notifier.boxes.size(), std::size_t{1});
        // starts_with, because the shown text may carry more after the translated one.
        QVERIFY2(c.notifier.boxes[0].text.starts_with(c.tr(k.box_key)), k.name);
      }
      QCOMPARE(c.windows->speed_bin_window() != nullptr, k.opens);
      // The phone book's window flag must follow the window itself, as must the menu action's
      // check mark below.
      QCOMPARE(c.session->phone_book().window_open(), k.opens);
      QCOMPARE(c.frame->action(Command::kViewSpeedBinDb)->isChecked(), k.opens);
      QCOMPARE(c.windows->reinit_dialog() != nullptr, *k.status != 0);
      if (*k.status) {
        QCOMPARE(c.windows->reinit_dialog()->status_label()->text(), QString::fromLatin1(k.status));
      }
    }
  }

  // Two fresh sessions, one per button of the re-initialisation dialog.
  void theReinitialisationDialogSkipsOrInitialisesAgain() {
    {
      // Skip, not to be asked again: the window opens, and next time too.
      Console c;
      // Skipped without clearing the failed flags: opening brings the dialog, not the window.
      c.session->phone_book().skip();
      c.windows->open_speed_bins();
      auto* d = c.windows->reinit_dialog();
      // Ticked before Skip, so the choice is remembered when the dialog acts.
      d->do_not_show_box()->setChecked(true);
      d->skip_button()->click();
      QVERIFY(c.windows->speed_bin_window());
      c.windows->speed_bin_window()->close();
      // Closing the window clears both the phone book's flag and the frame's speed-bin slot.
      QVERIFY(!c.session->phone_book().window_open());
      QVERIFY(!c.frame->window(shell::kSlotSpeedBin));
      // The state is the same as before, yet the remembered choice opens the window without
      // asking.
      c.windows->open_speed_bins();
      QVERIFY(!c.windows->reinit_dialog());
      QVERIFY(c.windows->speed_bin_window());
    }
    {
      // Initialise: the progress dialog's speed-bin group, no window.
      Console c;
      c.session->phone_book().skip();
      c.windows->open_speed_bins();
      c.windows->reinit_dialog()->initialise_button()->click();
      QVERIFY(!c.windows->speed_bin_window());
      QVERIFY(c.frame->progress_dialog() && c.frame->progress_dialog()->isVisible());
      // Initialising leaves the download counted as failed, which is what brings the dialog back
      // on the next open.
      QVERIFY(c.session->phone_book().download_failed());  // asked again next time
    }
  }

  // The name filter: "o'b" keeps only O'Brien, as Obrist has no apostrophe; after two backspaces
  // "o" keeps both, but not Miller.
  void aKeywordWithAnApostropheFiltersAndAFieldStartsAfresh() {
    Console c;
    c.add_number("O'Brien", "030 1234", "desk");
    c.add_number("Obrist", "040 5678", "o'clock caller");
    c.add_number("Miller", "050 9999", "");
    auto* view = c.phone_numbers()->view();
    QCOMPARE(keys(view), (QStringList{"O'Brien", "Obrist", "Miller"}));

    QTest::keyClicks(view->keyword_edit(), QStringLiteral("o'b"));
    QCOMPARE(keys(view), (QStringList{"O'Brien"}));
    QTest::keyClick(view->keyword_edit(), Qt::Key_Backspace);
    QTest::keyClick(view->keyword_edit(), Qt::Key_Backspace);
    QCOMPARE(keys(view), (QStringList{"O'Brien", "Obrist"}));

    // The memo, anywhere in it, then only from its first character.
    view->field_combo()->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt emits only for user choices, so the signal
    // is sent by hand; changing the field must clear the keyword and show all three.
    emit view->field_combo()->activated(2);
    QVERIFY(view->keyword_edit()->text().isEmpty());
    QCOMPARE(keys(view).size(), 3);
    // "'cl" is found inside Obrist's memo "o'clock caller" only.
    QTest::keyClicks(view->keyword_edit(), QStringLiteral("'cl"));
    QCOMPARE(keys(view), (QStringList{"Obrist"}));
    view->keyword_edit()->setText(QString());
    // "es" is inside O'Brien's memo "desk"; with from-first checked the memo must begin with it,
    // so nothing is left.
    QTest::keyClicks(view->keyword_edit(), QStringLiteral("es"));
    QCOMPARE(keys(view), (QStringList{"O'Brien"}));
    // Ticking the box alone re-runs the filter; no new keystroke is needed.
    view->from_first_box()->setChecked(true);
    QCOMPARE(keys(view), QStringList{});

    // Reset: the whole table, the keyword gone; no box at any step.
    view->reset_button()->click();
    QVERIFY(view->keyword_edit()->text().isEmpty());
    QCOMPARE(keys(view).size(), 3);
    QCOMPARE(c.box(), std::string("boxes: 0"));
  }

  // Column 1 is the name: ANNA, BEN, CAROL gives bins 202, 203, 201, and the second click reverses
  // that.
  void aHeaderClickSortsAndASecondClickReversesIt() {
    Console c;
    c.add_bin(201, "CAROL", "1");
    c.add_bin(202, "ANNA", "2");
    c.add_bin(203, "BEN", "3");
    auto* view = c.speed_bins()->view();
    click_header(view, 1);
    QCOMPARE(keys(view), (QStringList{"202", "203", "201"}));
    click_header(view, 1);
    QCOMPARE(keys(view), (QStringList{"201", "203", "202"}));
    QCOMPARE(view->list_view()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Another column, then back: ascending again.
    click_header(view, 0);
    QCOMPARE(keys(view), (QStringList{"201", "202", "203"}));
    click_header(view, 1);
    QCOMPARE(keys(view), (QStringList{"202", "203", "201"}));
  }

  void thePageButtonsFollowTheRecords() {
    using B = CDirectoryView::PageButton;
    // One character per page button in enum order: 'x' enabled, '-' disabled.
    const auto enabled = [](CDirectoryView* v) {
      QString out;
      for (int b = 0; b < CDirectoryView::kPageButtonCount; ++b) {
        out += v->page_button(static_cast<B>(b))->isEnabled() ? QLatin1Char('x') : QLatin1Char('-');
      }
      return out;
    };
    {
      Console c;
      // Fourteen records fit on one page, so every page button stays off.
      for (int i = 0; i < 14; ++i) c.add_bin(200 + i, "", "1");
      auto* view = c.speed_bins()->view();
      QCOMPARE(rows(view).size(), 14);
      QCOMPARE(enabled(view), QStringLiteral("------"));
    }
    Console c;
    // Forty bins, 200 to 239: fifteen rows a page, at the top only the last three buttons are on.
    for (int i = 0; i < 40; ++i) c.add_bin(200 + i, "", "1");
    auto* view = c.speed_bins()->view();
    QCOMPARE(rows(view).size(), 15);
    QCOMPARE(enabled(view), QStringLiteral("---xxx"));
    // Traced from top 200: page forward to 215, one row to 216, the last page starts at 239 − 14 =
    // 225, one row back to 224, a page back to 224 − 15 = 209, the first page at 200.
    const std::vector<std::pair<B, QString>> steps = {
        {B::kPageForward, "215"}, {B::kRowForward, "216"}, {B::kLastPage, "225"},
        {B::kRowBack, "224"},     {B::kPageBack, "209"},   {B::kFirstPage, "200"},
    };
    for (const auto& [button, top] : steps) {
      view->page_button(button)->click();
      QCOMPARE(keys(view).first(), top);
      QCOMPARE(rows(view).size(), 15);
    }
    // At the last page the pattern turns over: the first three on, the last three off.
    view->page_button(B::kLastPage)->click();
    QCOMPARE(enabled(view), QStringLiteral("xxx---"));
    // A new search shows its first page and leaves nothing selected.
    click_row(view, 3);
    QCOMPARE(view->selected_row(), 3);
    // Every key holds a "2", so the search keeps all forty rows but returns to the first page and
    // drops the row-3 selection.
    QTest::keyClicks(view->keyword_edit(), QStringLiteral("2"));
    QCOMPARE(keys(view).first(), QStringLiteral("200"));
    QCOMPARE(view->selected_row(), -1);
  }

  // Opened on a selected row the dialog holds that record: only Delete is on until a field
  // changes, then Add and Modify replace it.
  void theEditDialogsButtonsFollowTheFields() {
    Console c;
    c.add_bin(250, "ANNA", "0301234", "Line", 4);
    auto* view = c.speed_bins()->view();
    click_row(view, 0);
    view->edit_button()->click();
    auto* d = view->edit_dialog();
    QVERIFY(d && d->isVisible());
    // Stored 4 for a Line shows as 5: the dialog shows line numbers one higher than stored.
    QCOMPARE(d->co_field()->text(), QStringLiteral("5"));  // line 5, stored as 4
    const auto buttons = [&d] {
      return QString(d->add_button()->isEnabled() ? 'A' : '-') +
             (d->modify_button()->isEnabled() ? 'M' : '-') +
             (d->delete_button()->isEnabled() ? 'D' : '-');
    };
    QCOMPARE(buttons(), QStringLiteral("--D"));
    QTest::keyClicks(d->name_field(), QStringLiteral("X"));
    QCOMPARE(buttons(), QStringLiteral("AM-"));
    // Bin 199 turns every button off and 999 turns Add and Modify back on; an empty number turns
    // them all off again.
    d->bin_field()->setText(QStringLiteral("199"));
    QCOMPARE(buttons(), QStringLiteral("---"));
    d->bin_field()->setText(QStringLiteral("999"));
    QCOMPARE(buttons(), QStringLiteral("AM-"));
    d->number_field()->clear();
    QCOMPARE(buttons(), QStringLiteral("---"));
    d->number_field()->setText(QStringLiteral("1"));

    // The CO field follows the type: None empties and disables it, Group enables it.
    d->type_box()->setCurrentText(QStringLiteral("None"));
    QVERIFY(d->co_field()->text().isEmpty());
    QVERIFY(!d->co_field()->isEnabled());
    d->type_box()->setCurrentText(QStringLiteral("Group"));
    QVERIFY(d->co_field()->isEnabled());

    // After Clear the dialog holds no record: Modify stays off.
    d->clear_button()->click();
    QCOMPARE(buttons(), QStringLiteral("---"));
    QCOMPARE(d->type_box()->currentText(), QStringLiteral("None"));
    QVERIFY(!d->co_field()->isEnabled());
    QTest::keyClicks(d->bin_field(), QStringLiteral("260"));
    QTest::keyClicks(d->number_field(), QStringLiteral("12"));
    QCOMPARE(buttons(), QStringLiteral("A--"));

    // Opened with no row selected: empty, and nothing to delete.
    d->quit_button()->click();
    // With the selection cleared, the dialog reopens empty and there is nothing to delete.
    view->clear_selection();
    view->edit_button()->click();
    d = view->edit_dialog();
    QVERIFY(d->bin_field()->text().isEmpty());
    QCOMPARE(buttons(), QStringLiteral("---"));
  }

  // Not in step, an add goes straight into the local table: the list refreshes and nothing is
  // sent.
  void anAddNotInStepStoresAndRefreshesTheList() {
    Console c;
    c.add_bin(250, "ANNA", "1");
    // Opened without in_step, so the not-connected warning shows first and is cleared before the
    // edits.
    c.windows->open_speed_bins();  // not in step: the warning first
    c.notifier.boxes.clear();
    auto* view = c.windows->speed_bin_window()->view();
    view->edit_button()->click();
    auto* d = view->edit_dialog();

    // A bin that exists is refused, and nothing is sent.
    QTest::keyClicks(d->bin_field(), QStringLiteral("250"));
    QTest::keyClicks(d->number_field(), QStringLiteral("12"));
    d->add_button()->click();
    QCOMPARE(c.box(), c.tr("#:input_error") + "|" + c.tr("#:pbi_bin_no") +
                          " 250 : " + c.tr("#:pbe_record_already_exists"));

    // The number "12" typed before is still in its field; the name " bob " is stored as "BOB".
    d->bin_field()->setText(QStringLiteral("251"));
    d->name_field()->setText(QStringLiteral(" bob "));
    d->add_button()->click();
    QCOMPARE(c.box(), c.tr("#:information") + "|" + c.tr("#:pbi_new_record_added") + " (" +
                          c.tr("#:pbi_bin_no") + " : 251)");
    // A successful add empties the fields, which turns Add off again.
    QVERIFY(d->bin_field()->text().isEmpty());
    QVERIFY(!d->add_button()->isEnabled());
    QCOMPARE(rows(view), (QStringList{"250|ANNA|1|None|", "251|BOB|12|None|"}));
    QVERIFY(c.taken().empty());
  }

  // In step, an add is written to the ZEX first, and the table changes only when the ZEX reports
  // the bin back.
  void anAddInStepWaitsForTheZex() {
    Console c;
    auto* view = c.speed_bins()->view();
    view->edit_button()->click();
    auto* d = view->edit_dialog();
    d->bin_field()->setText(QStringLiteral("300"));
    d->name_field()->setText(QStringLiteral("ab"));
    d->number_field()->setText(QStringLiteral("0123"));
    d->type_box()->setCurrentText(QStringLiteral("Line"));
    d->co_field()->setText(QStringLiteral("1"));
    d->add_button()->click();
    // Written to the ZEX (line 1 as 0), the local table unchanged.
    QCOMPARE(writes(c.taken()), 1);
    QVERIFY(d->waiting_for_zex());
    QVERIFY(!d->modify_button()->isEnabled() && !d->delete_button()->isEnabled());
    QVERIFY(rows(view).isEmpty());
    QVERIFY(c.notifier.boxes.empty());

    // The ZEX's answer, dispatched: the list follows at once, the box after.
    c.session->phone_book().speed_bin(link::SpeedBinReport{300, 1, 0, "0123", "AB"});
    QCOMPARE(rows(view), (QStringList{"300|AB|0123|Line|1"}));
    QVERIFY(d->bin_field()->text().isEmpty());
    QVERIFY(c.notifier.boxes.empty());
    QCOMPARE(c.box(), c.tr("#:information") + "|" + c.tr("#:pbi_new_record_added") + " (" +
                          c.tr("#:pbi_bin_no") + " : 300)");

    // A modify waits too: no second Modify before the ZEX has answered.
    d->quit_button()->click();
    click_row(view, 0);
    view->edit_button()->click();
    d = view->edit_dialog();
    d->name_field()->setText(QStringLiteral("cd"));
    d->modify_button()->click();
    // While the dialog waits, typing turns Add back on but not Modify, so one modify cannot be
    // sent twice; only one write goes out.
    QVERIFY(d->waiting_for_zex());
    QTest::keyClicks(d->memo_field(), QStringLiteral("x"));
    QVERIFY(d->add_button()->isEnabled() && !d->modify_button()->isEnabled());
    QCOMPARE(writes(c.taken()), 1);
    c.session->phone_book().speed_bin(link::SpeedBinReport{300, 1, 0, "0123", "CD"});
    QCOMPARE(rows(view), (QStringList{"300|CD|0123|Line|1"}));
    QCOMPARE(c.box(), c.tr("#:information") + "|" + c.tr("#:pbi_record_modified") + " (" +
                          c.tr("#:pbi_bin_no") + " : 300)");

    // A silent ZEX: the write four times, then the posted failure; the
    // fields stay for another try.
    d->bin_field()->setText(QStringLiteral("301"));
    d->number_field()->setText(QStringLiteral("9"));
    d->add_button()->click();
    for (int i = 0; i < 4; ++i) c.advance(500);
    QCOMPARE(writes(c.taken()), 4);
    QCOMPARE(c.box(), "|" + c.tr("#:pbe_pb_db_edit_failed"));
    QCOMPARE(d->bin_field()->text(), QStringLiteral("301"));
    QVERIFY(d->add_button()->isEnabled());
    QCOMPARE(rows(view).size(), 1);
  }

  // A report for a bin the dialog did not edit still reloads the open list, and the box says it
  // came in at a keyset.
  void aBinChangedAtAKeysetReloadsTheOpenList() {
    Console c;
    auto* view = c.speed_bins()->view();
    c.session->phone_book().speed_bin(link::SpeedBinReport{420, 2, 7, "555", "DESK"});
    QCOMPARE(rows(view), (QStringList{"420|DESK|555|Group|7"}));
    QVERIFY(c.box().starts_with("|" + c.tr("#:speed_bin_input_by_keyset")));
  }

  // Each refusal shows its box and sends nothing. The busy cases select a row first and then set
  // the attendant busy; attendant() clears packets and boxes, so box() sees only the refusal.
  void callWithoutASelectionOrWhileBusyIsRefused() {
    struct Case {
      const char* name;
      bool speed_bins;
      bool select;
      std::string caption_key, text_key;
    };
    const std::vector<Case> cases = {
        {"speed bin, no row", true, false, "#:warning_title", "#:pbe_bin_must_be_selected_b4_call"},
        {"phone number, no row", false, false, "#:information",
         "#:pne_name_must_be_selected_b4_call"},
        {"speed bin, attendant busy", true, true, "#:warning_title", "#:cannot_exe_call_op"},
        {"phone number, attendant busy", false, true, "#:warning_title", "#:cannot_exe_call_op"},
    };
    for (const Case& k : cases) {
      Console c;
      c.add_bin(250, "ANNA", "1");
      c.add_number("Anna", "1");
      // The cast picks the common base, so the same view pointer serves both kinds of window.
      CDirectoryView* view = k.speed_bins ? static_cast<CDirectoryView*>(c.speed_bins()->view())
                                          : c.phone_numbers()->view();
      if (k.select) {
        click_row(view, 0);
        c.attendant(status::kStExtIcm);
      }
      view->call_button()->click();
      QCOMPARE(c.box(), c.tr(k.caption_key) + "|" + c.tr(k.text_key));
      QVERIFY2(c.taken().empty(), k.name);
    }
  }

  // Calling bin 250 sends one packet whose bytes after the first two are the key codes for "S250".
  void aSpeedBinCallPressesTheSpeedKeyAndTheBin() {
    Console c;
    c.add_bin(250, "ANNA", "0301234");
    auto* view = c.speed_bins()->view();
    click_row(view, 0);
    view->call_button()->click();
    auto* d = view->call_dialog();
    QVERIFY(d && d->isVisible());
    QCOMPARE(d->field(2)->text(), QStringLiteral("0301234"));
    d->ok_button()->click();
    const auto packets = c.taken();
    QCOMPARE(packets.size(), std::size_t{1});
    QCOMPARE(Bytes(packets[0].begin() + 2, packets[0].end()), codes_of("S250"));
    QVERIFY(closed(QPointer(view->call_dialog())));

    // The operation dialog's Call dials at once and clears the selection.
    double_click_row(view, 0);
    auto* op = view->operation_dialog();
    QVERIFY(op && op->isVisible());
    QCOMPARE(op->field(0)->text(), QStringLiteral("250"));
    // Its Call sends without a confirming dialog, and the selection is gone afterwards.
    op->call_button()->click();
    QCOMPARE(c.taken().size(), std::size_t{1});
    QCOMPARE(view->selected_row(), -1);
  }

  // From the cases: "(030) 12-34 5" dials 03012345 and "P*#9S1F" dials 91, while "ext. none"
  // leaves nothing to dial and sends nothing; the dialog closes either way.
  void aPhoneCallDialsOnlyTheDigitsAfterALine() {
    struct Case {
      const char* number;
      const char* digits;  // "" nothing sent
    };
    const std::vector<Case> cases = {
        {"(030) 12-34 5", "03012345"},
        {"P*#9S1F", "91"},
        {"ext. none", ""},
    };
    for (const Case& k : cases) {
      Console c;
      c.add_number("Anna", k.number);
      auto* view = c.phone_numbers()->view();
      click_row(view, 0);
      view->call_button()->click();
      auto* d = view->call_dialog();
      QVERIFY(d);
      QCOMPARE(d->field(1)->text(), QString::fromLatin1(k.number));
      d->ok_button()->click();
      QVERIFY2(closed(QPointer(view->call_dialog())), k.number);
      const auto packets = c.taken();
      if (!*k.digits) {
        QVERIFY2(packets.empty(), k.number);
        continue;
      }
      // Two packets when there are digits: the first starts 0x05 0x05 and has kDynbtnLoop in its
      // fourth byte; the second starts with kMyMultipleDudiEvent and carries the digits' key codes
      // after two bytes.
      QCOMPARE(packets.size(), std::size_t{2});
      QCOMPARE(Bytes(packets[0].begin(), packets[0].begin() + 2), (Bytes{0x05, 0x05}));
      QCOMPARE(packets[0][3], std::uint8_t{link::outgoing::kDynbtnLoop});
      QCOMPARE(packets[1][0], link::outgoing::kMyMultipleDudiEvent);
      QCOMPARE(Bytes(packets[1].begin() + 2, packets[1].end()), codes_of(k.digits));
    }
  }

  // Edit from the operation dialog closes that dialog and opens the edit dialog on the row; a
  // changed number turns Modify on and Delete off.
  void thePhoneEditDialogAddsModifiesAndDeletes() {
    Console c;
    c.add_number("Anna", "1");
    auto* view = c.phone_numbers()->view();
    double_click_row(view, 0);
    view->operation_dialog()->edit_button()->click();
    auto* d = view->edit_dialog();
    QVERIFY(d && d->isVisible());
    QVERIFY(closed(QPointer(view->operation_dialog())));
    QCOMPARE(d->name_field()->text(), QStringLiteral("Anna"));
    QVERIFY(d->delete_button()->isEnabled() && !d->modify_button()->isEnabled());
    d->number_field()->setText(QStringLiteral("2"));
    QVERIFY(d->modify_button()->isEnabled() && !d->delete_button()->isEnabled());
    d->modify_button()->click();
    // Modify writes the local table at once: a box, the row updated, the fields emptied.
    QCOMPARE(c.box(), c.tr("#:information") + "|" + c.tr("#:pni_record_modified") + " (" +
                          c.tr("#:pni_name") + " : Anna)");
    QCOMPARE(rows(view), (QStringList{"Anna|2|"}));
    QVERIFY(d->name_field()->text().isEmpty());

    // For a phone number a name alone is enough to turn Add on.
    QTest::keyClicks(d->name_field(), QStringLiteral("Ben"));
    QVERIFY(d->add_button()->isEnabled() && !d->modify_button()->isEnabled());
    d->add_button()->click();
    // The add's box is taken only to empty the list before the delete below.
    c.box();
    QCOMPARE(keys(view), (QStringList{"Anna", "Ben"}));
    d->quit_button()->click();

    // Deleting Ben from a fresh edit dialog on row 1 leaves only Anna.
    click_row(view, 1);
    view->edit_button()->click();
    view->edit_dialog()->delete_button()->click();
    QCOMPARE(c.box(), c.tr("#:information") + "|" + c.tr("#:pni_record_deleted") + " (" +
                          c.tr("#:pni_name") + " : Ben)");
    QCOMPARE(keys(view), (QStringList{"Anna"}));
  }

  // Checks the windows, the edit, operation and call dialogs and the re-initialisation dialog for
  // controls a screen reader would find unnamed; the first and last page buttons must also be told
  // apart.
  void everyControlHasANameForAScreenReader() {
    Console c;
    c.add_bin(250, "ANNA", "1");
    c.add_number("Anna", "1");
    auto* speed = c.speed_bins()->view();
    auto* phone = c.phone_numbers()->view();
    QCOMPARE(unnamed_controls(speed), QStringList{});
    QCOMPARE(unnamed_controls(phone), QStringList{});
    QVERIFY(speed->page_button(CDirectoryView::kFirstPage)->accessibleName() !=
            speed->page_button(CDirectoryView::kLastPage)->accessibleName());
    click_row(speed, 0);
    speed->edit_button()->click();
    QCOMPARE(unnamed_controls(speed->edit_dialog()), QStringList{});
    speed->edit_dialog()->quit_button()->click();
    double_click_row(phone, 0);
    QCOMPARE(unnamed_controls(phone->operation_dialog()), QStringList{});
    phone->operation_dialog()->reject();
    click_row(phone, 0);
    phone->call_button()->click();
    QCOMPARE(unnamed_controls(phone->call_dialog()), QStringList{});
    phone->call_dialog()->reject();
    c.windows->speed_bin_window()->close();
    // The window is closed first and the table skipped, so the next open shows the
    // re-initialisation dialog.
    c.session->phone_book().skip();
    c.windows->open_speed_bins();
    QCOMPARE(unnamed_controls(c.windows->reinit_dialog()), QStringList{});
  }

  void withoutItsFileTheSpeedBinWindowStaysEmptyAndSaysWhy() {
    Console c;
    // With no file attached the window opens empty with a database-error box, and search, edit and
    // call are disabled.
    c.session->phone_book().attach(nullptr);
    auto* view = c.speed_bins()->view();
    QCOMPARE(c.box(), c.tr("#:database_error") + "|" + c.tr("#:pbe_cannot_create_speed_db"));
    QVERIFY(rows(view).isEmpty());
    for (QWidget* w : std::initializer_list<QWidget*>{view->keyword_edit(), view->edit_button(),
                                                      view->call_button()}) {
      QVERIFY(!w->isEnabled());
    }
    // A header click on an empty, file-less view must leave it empty.
    click_header(view, 1);  // nothing to sort, nothing to fail
    QVERIFY(rows(view).isEmpty());
  }

  // The first download opens both windows at their default places; afterwards only a window still
  // open at log-off comes back.
  void theWindowsComeBackAfterTheNextDownload() {
    Console c;
    // Nothing saved yet: both open after the first download.
    c.frame->download_completed();
    QVERIFY(c.windows->speed_bin_window() && c.windows->phone_number_window());
    QCOMPARE(c.windows->phone_number_window()->geometry(),
             settings::to_qrect(c.frame->default_rects().phone_number));
    // The operator closes the speed bins; the log-off closes the other.
    c.windows->speed_bin_window()->close();
    // Closing the data windows at log-off keeps the phone-number window counted as open for the
    // next download, unlike the speed bins closed by hand.
    c.frame->close_data_windows();
    QVERIFY(!c.windows->phone_number_window());
    QVERIFY(!c.session->phone_book().window_open());
    c.frame->download_completed();
    QVERIFY(c.windows->phone_number_window());
    QVERIFY(!c.windows->speed_bin_window());
  }
};

// Builds the application and runs every private slot of the test object as a test.
QTEST_MAIN(DirectoriesUiTest)
#include "directories_ui_test.moc"
