// The station and CO database windows and their record editors on the
// offscreen platform, over a session with real database files: the lists
// and their columns, the header sort with its scroll past empty values,
// the double click, the editors' save, refusal and Call buttons, the
// refresh of the open list and of the status button, the picture chooser's
// preview, and the windows that come back after a download.

#include "status/ui/db_window.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "status/station_database.h"
#include "status/station_table.h"
#include "status/trunk_database.h"
#include "status/ui/picture_chooser.h"
#include "status/ui/record_dialogs.h"
#include "status/ui/status_window.h"
#include "support/unnamed_controls.h"
#include "texts/text_table.h"
#include "window_rig.h"

using namespace orvel;
using status::CDBFrame;
using status::CDBView;
using status::DbKind;
using status::DbWindows;
using status::StationRow;

namespace {

using orvel::testing::unnamed_controls;

// Texts of `column` in list order.
QStringList column_texts(CDBView* view, int column) {
  // Reads the model behind the view row by row, so the result follows the current sort.
  QStringList out;
  for (int r = 0; r < view->doc()->rowCount(); ++r) {
    out << view->doc()->index(r, column).data().toString();
  }
  return out;
}

// A window rig with database and status windows on its frame, a given number of idle stations and
// four trunks; when the databases are kept, the station file commits each write at once, so lists
// see changes without the clock moving.
struct Console : status::testing::WindowRig {
  std::unique_ptr<DbWindows> windows;
  status::StatusWindows* status_windows = nullptr;

  explicit Console(int stations = 12, bool keep_databases = true) : WindowRig(keep_databases) {
    windows = std::make_unique<DbWindows>(*frame);
    status_windows = new status::StatusWindows(*frame);
    session->stations().resize(stations);
    session->trunks().resize(4);
    for (int i = 0; i < stations; ++i) session->stations().report_state(i, status::kStExtIdle);
    if (keep_databases) session->station_database()->file().set_commit_delay(0);
    frame->resize(1000, 700);
    frame->show();
  }
  ~Console() override { windows.reset(); }

  void add_station(int port, const std::string& number, const std::string& name,
                   const std::string& first = {}, const std::string& last = {}) {
    StationRow row{};
    row[status::kColPort] = std::to_string(port);
    row[status::kColStaNumber] = number;
    row[status::kColStaName] = name;
    row[status::kColFirstName] = first;
    row[status::kColLastName] = last;
    // QVERIFY inside a void helper returns only from the helper; the calling test goes on.
    QVERIFY(session->station_database()->write_row(row));
  }
  CDBView* open(DbKind kind) {
    CDBFrame* f = windows->open(kind);
    return f ? f->view() : nullptr;
  }
  // Texts come from the rig's language table, so checks match whatever the table gives.
  std::string tr(const char* key) { return texts::TextTable(language).tr(key); }
  // The last message box's text.
  std::string last_box() { return notifier.boxes.empty() ? "" : notifier.boxes.back().text; }
  // The attendant logged on, idle: operations may be run.
  void log_on() {
    // After the two link packets, draining the poster runs the posted handlers before the test
    // goes on.
    session->on_link_packet({0x00, 0x01});
    session->on_link_packet({0x85, status::kStExtIdle, 0});
    poster.drain();
  }
};

// Makes the list exactly `rows` rows high.
void set_page_rows(CDBView* view, int rows) {
  // Changes the frame height by rows × row height less the viewport and header heights; row 0 must
  // exist to give a height, and every row is taken to be that high.
  QWidget* frame = view->parentWidget();
  const int row_height = view->sizeHintForRow(0);
  QVERIFY(row_height > 0);
  frame->resize(frame->width(), frame->height() + rows * row_height - view->viewport()->height() -
                                    view->header()->height());
  // Lets the layout apply the new size before page_rows is checked.
  QCoreApplication::processEvents();
  QCOMPARE(view->page_rows(), rows);
}

void click_header(CDBView* view, int column) {
  QHeaderView* header = view->header();
  // The middle of the section in the header viewport's coordinates, which allows for horizontal
  // scrolling.
  const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                  header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

void double_click(CDBView* view, const QPoint& at) {
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

class DbWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void listsTheRecordsWithTheirColumnsAndToggles() {
    Console c;
    c.add_station(1, "0", "DESK", "", "O'Neill");
    c.add_station(0, "101", "RECEPT", "Anna", "Berg");
    // The same command opens the window and, run again below, closes it.
    c.frame->run_command(shell::Command::kViewStationDb);
    auto* f = qobject_cast<CDBFrame*>(c.frame->window(shell::kSlotStationDb));
    QVERIFY(f);
    CDBView* view = f->view();
    QCOMPARE(f->windowTitle(), QString::fromStdString(c.tr("#:station_db_window_WINTITLE")));
    QCOMPARE(view->doc()->columnCount(), 13);
    const int widths[13] = {60, 70, 100, 150, 110, 110, 110, 80, 80, 80, 150, 80, 150};
    for (int col = 0; col < 13; ++col) QCOMPARE(view->header()->sectionSize(col), widths[col]);
    QCOMPARE(view->doc()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(),
             QString::fromStdString(c.tr("#:sd_full_name")));
    // The stored order, "...." for number 0, the joined full name.
    QCOMPARE(column_texts(view, 0), (QStringList{"1", "0"}));
    QCOMPARE(column_texts(view, 1), (QStringList{"....", "101"}));
    QCOMPARE(column_texts(view, 3), (QStringList{"O'Neill", "Anna Berg"}));
    QVERIFY(c.frame->action(shell::Command::kViewStationDb)->isChecked());

    // The same command closes it.
    c.frame->run_command(shell::Command::kViewStationDb);
    // Closing deletes the widget later; sending DeferredDelete now empties the slot before the
    // check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!c.frame->window(shell::kSlotStationDb));

    c.session->trunk_database()->write_row({"2", "CITY", "802", "902", "", "", "", ""});
    CDBView* co = c.open(DbKind::kTrunk);
    // The CO list has its own columns: eight, with the name in column 1.
    QCOMPARE(co->doc()->columnCount(), 8);
    QCOMPARE(column_texts(co, 1), (QStringList{"CITY"}));
    QCOMPARE(co->header()->sectionSize(1), 120);
  }

  void anEmptyListSortsWithoutScrolling() {
    Console c;
    CDBView* view = c.open(DbKind::kStation);
    QVERIFY(view);
    // Sorting no rows must not try to scroll past empty values.
    click_header(view, 2);
    QCOMPARE(view->doc()->rowCount(), 0);
    QCOMPARE(view->verticalScrollBar()->value(), 0);
  }

  void headerClicksSortAndScrollPastEmptyValues() {
    struct Case {
      int rows;
      int scrolled;
    };
    // With 40 rows the top row lands on 5, just past the five empty names; the 22-row list stops
    // at 3 instead.
    for (const Case& k : {Case{40, 5}, Case{22, 3}}) {
      Console c(k.rows);
      // Five stations without a name, the others named in reverse order.
      for (int p = 0; p < k.rows; ++p) {
        // Ports 0 to 4 have no name; from port 5 on the names run backwards, so a higher port
        // sorts earlier.
        const std::string name = p < 5 ? "" : "N" + std::to_string(100 - p);
        c.add_station(p, std::to_string(100 + p), name);
      }
      CDBView* view = c.open(DbKind::kStation);
      set_page_rows(view, 20);
      click_header(view, 0);  // any other column starts ascending again
      QCOMPARE(column_texts(view, 0).first(), QStringLiteral("0"));
      click_header(view, 2);
      // Sorted ascending, the five empty names come first, so index 4 is the last empty one and
      // index 5 the smallest name, N(101 − rows): for 40 rows, N61 on port 39.
      QCOMPARE(column_texts(view, 2).mid(4, 2),
               (QStringList{"", "N" + QString::number(101 - k.rows)}));
      QCOMPARE(view->top_row(), k.scrolled);
      click_header(view, 2);  // descending, from the top
      QCOMPARE(column_texts(view, 2).first(), QStringLiteral("N95"));
      QCOMPARE(view->top_row(), 0);
      click_header(view, 2);  // ascending again
      QCOMPARE(column_texts(view, 2).last(), QStringLiteral("N95"));
      QCOMPARE(view->top_row(), k.scrolled);
      // This fourth click leaves column 2 descending before column 1 is clicked.
      click_header(view, 2);
      click_header(view, 1);  // another column starts ascending; no number is empty
      QCOMPARE(column_texts(view, 1).first(), QStringLiteral("100"));
      QCOMPARE(view->top_row(), 0);
      // Column 2 was last sorted descending and column 1 ascending, so each one's next click goes
      // the other way; the flags are read outside the view, for the station kind.
      QVERIFY(status::shared_sort_flags(DbKind::kStation).next_ascending(2));
      QVERIFY(!status::shared_sort_flags(DbKind::kStation).next_ascending(1));
    }
  }

  void doubleClickOpensTheEditorOfItsRowAndBelowTheRowsNothing() {
    Console c;
    c.add_station(0, "101", "RECEPT");
    c.add_station(3, "0", "DESK");
    CDBView* view = c.open(DbKind::kStation);
    view->parentWidget()->resize(600, 400);
    QCoreApplication::processEvents();
    const QRect last = view->visualRect(view->doc()->index(1, 0));
    // 30 pixels below the last row hits no row, so no editor opens.
    double_click(view, QPoint(20, last.bottom() + 30));
    QVERIFY(!c.windows->window(DbKind::kStation)->editor());
    // The second row in stored order is port 3, whose number 0 shows as "....".
    double_click(view, last.center());
    auto* editor =
        qobject_cast<status::CStationRecordDialog*>(c.windows->window(DbKind::kStation)->editor());
    QVERIFY(editor);
    QCOMPARE(editor->field_text(status::kColPort), QStringLiteral("3"));
    QCOMPARE(editor->field_text(status::kColStaNumber), QStringLiteral("...."));
    QCOMPARE(editor->field_text(status::kColStaName), QStringLiteral("DESK"));
    editor->quit_button()->click();
  }

  void aSaveShowsInTheOpenListAndOnTheStatusButton() {
    Console c;
    c.add_station(3, "103", "DESK");
    CDBView* view = c.open(DbKind::kStation);
    status::CDLOView* lamps = c.status_windows->open(status::StatusKind::kStation)->view();
    auto* editor = qobject_cast<status::CStationRecordDialog*>(
        c.windows->window(DbKind::kStation)->open_editor(0));
    QVERIFY(editor);
    // The full name follows the typing.
    editor->set_field_text(status::kColFirstName, QStringLiteral("  Zoë"));
    QCOMPARE(editor->full_name(), QStringLiteral("  Zoë"));
    editor->set_field_text(status::kColLastName, QStringLiteral("D'Arcy "));
    QCOMPARE(editor->full_name(), QStringLiteral("  Zoë D'Arcy "));
    editor->set_field_text(6, QStringLiteral(" 030 1234 "));
    editor->save_button()->click();
    // The box names the saved record's port.
    QCOMPARE(c.last_box(), c.tr("#:edi_record_saved") + " (" + c.tr("#:edi_port_no") + " : 3)");
    // The editor shows what was stored; the list and the button follow at once.
    QCOMPARE(editor->field_text(status::kColFirstName), QStringLiteral("Zoë"));
    QCOMPARE(column_texts(view, 3), (QStringList{"Zoë D'Arcy"}));
    QCOMPARE(column_texts(view, 4), (QStringList{"030 1234"}));
    QVERIFY(lamps->tip_text(3).contains(QStringLiteral("Zoë D'Arcy")));

    // Clear keeps the keys; "...." goes back to 0 on the next save.
    editor->clear_button()->click();
    QCOMPARE(editor->field_text(status::kColPort), QStringLiteral("3"));
    QCOMPARE(editor->field_text(status::kColStaNumber), QStringLiteral("103"));
    QCOMPARE(editor->field_text(status::kColLastName), QString());
    editor->quit_button()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // What the ZEX reports shows without reopening.
    c.session->station_database()->write_station(3, "333", "NEWDESK");
    // A change to a row already shown appears at once; a new row needs processEvents below before
    // the list has read it.
    QCOMPARE(column_texts(view, 1), (QStringList{"333"}));
    QCOMPARE(column_texts(view, 2), (QStringList{"NEWDESK"}));
    // A new record is read in with the list.
    c.add_station(7, "107", "LOBBY");
    QCoreApplication::processEvents();
    QCOMPARE(column_texts(view, 0), (QStringList{"3", "7"}));
  }

  void aTooLongTextIsRefusedNamingItsField() {
    Console c;
    c.add_station(2, "102", "DESK", "Anna");
    auto* editor = c.windows->edit_station(2);
    QVERIFY(editor);
    QCOMPARE(editor->field_text(status::kColFirstName), QStringLiteral("Anna"));
    // 33 characters, one over the limit of 32 named in the box; each é is a single QChar.
    editor->set_field_text(status::kColFirstName, QString(33, QChar(0x00E9)));
    editor->save_button()->click();
    QCOMPARE(c.last_box(), c.tr("#:dir_text_too_long") + " " + c.tr("#:sd_first_name") + " (32)");
    QCOMPARE(c.notifier.boxes.back().caption, c.tr("#:input_error"));
    // Nothing was written.
    auto again =
        status::open_station_record(*c.session->station_database(), StationRow{"2", "102", "DESK"});
    QCOMPARE(QString::fromStdString((*again)[status::kColFirstName]), QStringLiteral("Anna"));
    // The CO editor, from the status window's pop-up, the same way.
    c.session->trunk_database()->write_row({"1", "CITY", "801", "901", "", "", "", ""});
    editor->quit_button()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* co = c.windows->edit_trunk(0);
    QVERIFY(co);
    QCOMPARE(co->field_text(1), QStringLiteral("CITY"));
    // Five digits against a limit of four, so the box names the retrieve code and the record is
    // not saved.
    co->set_field_text(status::kColRetrieveCode, QStringLiteral("90123"));
    co->save_button()->click();
    QCOMPARE(c.last_box(), c.tr("#:dir_text_too_long") + " " + c.tr("#:cd_retrieve_code") + " (4)");
    co->set_field_text(status::kColRetrieveCode, QStringLiteral("903"));
    co->save_button()->click();
    QCOMPARE(c.last_box(), c.tr("#:tdi_record_saved") + " (" + c.tr("#:tdi_line_no") + " : 1)");
  }

  void callButtonsDialTheDigitsOnlyWhenProgrammingIsPossible() {
    Console c;
    c.add_station(4, "104", "DESK");
    auto* editor = qobject_cast<status::CStationRecordDialog*>(c.windows->edit_station(4));
    QVERIFY(editor);
    editor->set_field_text(7, QStringLiteral("+49 (171) 23-45"));
    QVERIFY(!editor->call_button(1)->isEnabled());  // logged off
    // Calling while logged off shows a box and leaves the editor open.
    editor->call(1);
    QCOMPARE(c.last_box(), c.tr("#:cannot_exe_call_op"));
    QVERIFY(editor->isVisible());

    c.log_on();
    // The buttons are checked again only when update_calls runs, not when the log-on alone
    // happens.
    editor->update_calls();
    QVERIFY(editor->call_button(1)->isEnabled());
    std::vector<std::string> sent;
    // Keeps sent packets and keyset events, each cut after its first ']'.
    struct Sink : link::TraceSink {
      std::vector<std::string>* out;
      void trace_line(int level, const std::string& line) override {
        if (level == link::kTraceSent || level == link::kTraceKeysetEvent)
          out->push_back(line.substr(line.find(']') + 1));
      }
    } sink;
    sink.out = &sent;
    c.session->trace().keyset_events = true;
    c.session->trace().attach(&sink);
    editor->call_button(1)->click();
    c.poster.drain();
    c.session->trace().detach(&sink);
    // A call that goes through closes the editor.
    QVERIFY(!editor->isVisible());
    // A line is taken first (the rig's port is closed, so the digits that
    // follow it are not sent here; the key string is the digits alone).
    QVERIFY(!sent.empty());
    QVERIFY(sent[0].find("LOOP") != std::string::npos);
  }

  void thePicturePreviewShowsAPngWithItsLines() {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("wide.png"));
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    QVERIFY(wide.save(png));
    const QString mono = dir.filePath(QStringLiteral("mono.png"));
    QVERIFY(wide.convertToFormat(QImage::Format_Mono).save(mono));
    const QString sixteen = dir.filePath(QStringLiteral("sixteen.bmp"));
    // An 8-bit indexed image with 16 entries in its colour table, which the preview counts as 16
    // colours.
    QImage indexed(8, 8, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (int i = 0; i < 16; ++i) colours << qRgb(i * 16, 0, 0);
    indexed.setColorTable(colours);
    indexed.fill(3);
    QVERIFY(indexed.save(sixteen));
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    {
      QFile f(broken);
      QVERIFY(f.open(QIODevice::WriteOnly));
      // Starts like a PNG file but cannot be decoded.
      f.write("\x89PNG\r\n\x1a\n not really");
    }

    // The translator lambda hands each key back as it is.
    status::CPreviwDialog chooser([](const char* key) { return QString::fromLatin1(key); },
                                  QStringLiteral("Pick"), dir.path());
    chooser.resize(900, 500);
    chooser.show();
    QVERIFY(chooser.preview_box()->isChecked());
    chooser.show_preview_of(png);
    // The size is given in whole kilobytes, cut by integer division.
    const qint64 kb = QFileInfo(png).size() / 1024;
    QCOMPARE(chooser.lines(),
             (QStringList{"Width: 200 pixels", "Height: 100 pixels", "Colors: 16 millions",
                          QStringLiteral("Size: %1 Kb").arg(kb)}));
    const QRect r = chooser.area()->picture_rect();
    QCOMPARE(r.width(), chooser.area()->contentsRect().width());
    // The 2:1 picture fills the area's width and keeps its shape, so its height is half the width.
    QCOMPARE(r.height(), r.width() / 2);
    chooser.show_preview_of(mono);
    QCOMPARE(chooser.lines().at(2), QStringLiteral("Colors: 2 (monocromatic)"));
    chooser.show_preview_of(sixteen);
    QCOMPARE(chooser.lines().at(2), QStringLiteral("Colors: 16"));
    chooser.show_preview_of(broken);
    // A file that cannot be decoded gives four empty lines and no image.
    QCOMPARE(chooser.lines(), (QStringList{"", "", "", ""}));
    QVERIFY(chooser.area()->image().isNull());

    // Unchecked: nothing shown, nothing read; checked again: the selection.
    chooser.show_preview_of(png);
    chooser.preview_box()->setChecked(false);
    QCOMPARE(chooser.lines(), (QStringList{"", "", "", ""}));
    chooser.preview_box()->setChecked(true);
    QCOMPARE(chooser.lines().at(0), QStringLiteral("Width: 200 pixels"));
    // The choice is kept for the next chooser of the run.
    chooser.preview_box()->setChecked(false);
    status::CPreviwDialog next([](const char* key) { return QString::fromLatin1(key); },
                               QStringLiteral("Pick"), dir.path());
    QVERIFY(!next.preview_box()->isChecked());
    next.preview_box()->setChecked(true);
    // The first filter takes both PNG and JPEG files.
    QVERIFY(next.nameFilters().first().contains(QStringLiteral("*.png")));
    QVERIFY(next.nameFilters().first().contains(QStringLiteral("*.jpg")));

    // The editor shows the chosen picture; X brings the figure back.
    Console c;
    c.add_station(1, "101", "DESK");
    auto* editor = qobject_cast<status::CStationRecordDialog*>(c.windows->edit_station(1));
    editor->set_picture(png);
    QCOMPARE(editor->picture_box()->picture().size(), QSize(200, 100));
    editor->remove_picture_button()->click();
    QVERIFY(editor->picture_box()->picture().isNull());
    // Removing the picture also empties field 10.
    QCOMPARE(editor->field_text(10), QString());
  }

  void everyControlHasAName() {
    Console c;
    c.add_station(1, "101", "DESK");
    c.session->trunk_database()->write_row({"1", "CITY", "801", "901", "", "", "", ""});
    CDBView* view = c.open(DbKind::kStation);
    QCOMPARE(unnamed_controls(view), QStringList{});
    auto* editor = qobject_cast<status::CStationRecordDialog*>(c.windows->edit_station(1));
    QCOMPARE(unnamed_controls(editor), QStringList{});
    editor->choose_picture_button()->click();
    QVERIFY(editor->picture_chooser());
    QCOMPARE(unnamed_controls(editor->picture_chooser()->findChild<QWidget*>("previewPanel")),
             QStringList{});
    // Closes the chooser before its editor so the editor can quit.
    editor->picture_chooser()->reject();
    editor->quit_button()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* co = c.windows->edit_trunk(0);
    QCOMPARE(unnamed_controls(co), QStringList{});
  }

  void withoutItsFileAWindowDoesNotOpenAndSaysWhy() {
    // No database files are kept, so every database window and editor must refuse to open.
    Console c(4, /*keep_databases=*/false);
    QVERIFY(!c.frame->action(shell::Command::kViewStationDb)->isEnabled());
    QVERIFY(!c.windows->open(DbKind::kStation));
    QCOMPARE(c.last_box(), c.tr("#:cannot_create_sta_db"));
    QCOMPARE(c.notifier.boxes.back().caption, c.tr("#:database_error"));
    QVERIFY(!c.windows->open(DbKind::kTrunk));
    QCOMPARE(c.last_box(), c.tr("#:cannot_create_co_db"));
    QVERIFY(!c.frame->window(shell::kSlotStationDb));
    QVERIFY(!c.windows->edit_station(1));
    c.frame->download_completed();  // nothing to reopen
    QVERIFY(!c.frame->window(shell::kSlotTrunkDb));
  }

  void windowsComeBackAfterADownloadAsTheyWereLeft() {
    Console c;
    c.frame->download_completed();  // a first run: both
    QVERIFY(c.windows->window(DbKind::kStation));
    QVERIFY(c.windows->window(DbKind::kTrunk));
    QVERIFY(c.frame->window(shell::kSlotTrunkDb));
    const QRect co = c.windows->window(DbKind::kTrunk)->geometry();
    QCOMPARE(co.topLeft(), QPoint(264, 321));
    c.windows->window(DbKind::kStation)->close();
    QCoreApplication::processEvents();
    // Saving the windows' state on closing writes the key checked below.
    c.frame->data_windows_closing();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Only the bits in mask 6 are compared: bit value 4 set and 2 clear, which is why the next
    // download brings back only the CO window.
    QCOMPARE(c.store.read_int("DB Frame", "LastActiveWindow").value_or(-1) & 6, 4);
    QVERIFY(!c.windows->window(DbKind::kTrunk));
    c.frame->download_completed();
    QVERIFY(!c.windows->window(DbKind::kStation));
    QVERIFY(c.windows->window(DbKind::kTrunk));
  }
};

// QTEST_MAIN provides main and the QApplication the widgets need; the .moc include holds the
// meta-object code for the Q_OBJECT class in this file.
QTEST_MAIN(DbWindowTest)
#include "db_window_test.moc"
