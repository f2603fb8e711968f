// The attendant programming dialogs on the offscreen platform, over a
// session on fake timers with its ports closed: what the dialogs send shows
// in the trace's dump of the sent messages.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/key_string.h"
#include "link/message_codes.h"
#include "programming/ui/clock_dialog.h"
#include "programming/ui/feature_dialogs.h"
#include "programming/ui/programming_controller.h"
#include "status/station_table.h"
#include "status/ui/status_window.h"
#include "status/ui/window_rig.h"

using namespace orvel;
using programming::CClockDialog;
using programming::CCustomMessageDialog;
using programming::CDayNightDialog;
using programming::CGreetingDialog;
using programming::CMusicDialog;
using programming::CProgrammingDialog;
using programming::CSmdrDialog;
using programming::CStationNameDialog;
using programming::CStationRangeDialog;
using programming::CTrafficAnalysisDialog;
using programming::CWakeUpDialog;
using shell::Command;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The packets the session sent, from the trace's hex dump of each ("81.03.").
class SentPackets final : public link::TraceSink {
 public:
  // Keeps only sent-level lines whose text after the first ']' is whole groups of two hex digits
  // and a dot, so "81.03." becomes {0x81, 0x03}.
  void trace_line(int level, const std::string& line) override {
    if (level != link::kTraceSent) return;
    // If there is no ']', find returns npos, and npos + 1 wraps to 0, so the whole line is parsed.
    const std::string text = line.substr(line.find(']') + 1);
    // A length that is a multiple of 3 guarantees that text[i + 1] and text[i + 2] exist inside
    // the loop.
    if (text.empty() || text.size() % 3 != 0) return;
    Bytes bytes;
    for (std::size_t i = 0; i < text.size(); i += 3) {
      // One malformed group drops the whole line, not just that byte.
      if (!std::isxdigit(static_cast<unsigned char>(text[i])) ||
          !std::isxdigit(static_cast<unsigned char>(text[i + 1])) || text[i + 2] != '.')
        return;
      bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    packets.push_back(bytes);
  }
  // Holds the packets in the order they were sent; Console::taken empties it.
  std::vector<Bytes> packets;
};

// "203" as the ZEX packs it: a nibble per digit, "0" as 10.
std::uint16_t packed(const std::string& number) {
  std::uint16_t v = 0;
  // For "203": 2, then 2 << 4 | 10 = 0x2A, then 0x2A << 4 | 3 = 0x2A3; at most four digits fit in
  // 16 bits.
  for (char c : number) v = static_cast<std::uint16_t>(v << 4 | (c == '0' ? 10 : c - '0'));
  return v;
}

// A main window over a session with twelve stations, 201 to 212, and the
// programming commands on it.
struct Console : status::testing::WindowRig {
  SentPackets sent;
  std::unique_ptr<programming::ProgrammingController> controller;
  status::StatusWindowHooks hooks;

  Console() : WindowRig(/*keep_databases=*/false) {
    // Sent packets must be dumped as hex lines for SentPackets to see them at all.
    session->trace().dump_sent = true;
    session->trace().attach(&sent);
    // Record i gets the number 201 + i and is reported idle, so index 2 is station 203 and index 4
    // is station 205.
    session->stations().resize(12);
    for (int i = 0; i < 12; ++i) {
      session->stations().record(i)->mutable_number().set(packed(std::to_string(201 + i)));
      session->stations().report_state(i, status::kStExtIdle);
    }
    // The station name cases expect the dialog to open with this name.
    session->stations().record(2)->set_name("Lobby");
    // The controller is created after the stations exist; add_station_hooks fills the hooks that
    // the tests call instead of the station menu.
    controller = std::make_unique<programming::ProgrammingController>(*frame, &clock);
    controller->add_station_hooks(hooks);
    frame->resize(1000, 700);
    frame->show();
    // The attendant must be logged on and idle before any programming dialog can be opened.
    attendant(status::kStExtIdle);
  }
  ~Console() override {
    // Detaching first means nothing sent while the controller is torn down reaches the sink.
    session->trace().detach(&sent);
    controller.reset();
  }
  // The attendant logged on, with its own station in `state`.
  void attendant(std::uint8_t state) {
    // The log-on packet goes only the first time, or after a log-off; the state packet is sent on
    // every call.
    if (!session->is_logged_on()) session->on_link_packet({0x00, 0x01});
    session->on_link_packet({0x85, state, 0});
    // Draining runs the posted work first, so any packets it causes are cleared along with the
    // setup packets.
    poster.drain();
    sent.packets.clear();
  }
  // The packets sent since the last call.
  std::vector<Bytes> taken() {
    poster.drain();
    // Returns the packets and leaves the list empty for the next call.
    return std::exchange(sent.packets, {});
  }
  // The keys pressed since the last call (each packet must press keys).
  Bytes keys() {
    Bytes codes;
    for (const Bytes& p : taken()) {
      // A packet of any other kind yields {0xEE}, which cannot equal codes_of's failure marker
      // {0xFF}, so a bad packet never matches a bad expected string.
      if (p.size() < 2 || p[0] != link::outgoing::kMyMultipleDudiEvent) return {0xEE};
      // The key codes are everything after the first two bytes, joined across the packets in send
      // order.
      codes.insert(codes.end(), p.begin() + 2, p.end());
    }
    return codes;
  }
  CProgrammingDialog* open(Command command) {
    // Menu commands open their dialog at once; the result is whatever dialog the controller holds,
    // or null.
    frame->run_command(command);
    return controller->dialog();
  }
  // Looks up the text of a key in the rig's language, to compare with what the message boxes show.
  std::string tr(std::string_view key) { return texts::TextTable(language).tr(key); }
};

Bytes codes_of(const std::string& key_string) {
  const auto codes = link::key_codes(key_string);
  // {0xFF} marks a key string that key_codes could not convert.
  return codes ? *codes : Bytes{0xFF};
}

template <typename D>
D* as(CProgrammingDialog* d) {
  D* typed = qobject_cast<D*>(d);
  // qFatal stops the whole run at once, instead of a null dereference later on.
  if (!typed) qFatal("not the dialog expected");
  return typed;
}

void range(CProgrammingDialog* d, const char* first, const char* last) {
  as<CStationRangeDialog>(d)->first_field()->setText(QString::fromLatin1(first));
  as<CStationRangeDialog>(d)->last_field()->setText(QString::fromLatin1(last));
}

void smdr(CProgrammingDialog* d, bool groups, const char* first, const char* last) {
  auto* s = as<CSmdrDialog>(d);
  (groups ? s->group_button() : s->station_button())->setChecked(true);
  s->first_field()->setText(QString::fromLatin1(first));
  s->last_field()->setText(QString::fromLatin1(last));
}

// A dialog of the table: how it opens, what is typed into it, and what OK
// then sends or shows.
struct Case {
  const char* name;
  std::function<CProgrammingDialog*(Console&)> open;
  std::function<void(CProgrammingDialog*)> fill;
  // For OK cases this is the key string expected; for refused cases it is the message box text.
  std::string expected;
};

std::function<CProgrammingDialog*(Console&)> by(Command command) {
  // The command is captured by value, so the opener stays valid after the loop that built it.
  return [command](Console& c) { return c.open(command); };
}

// The station name dialog of station 203 (index 2).
CProgrammingDialog* station_name(Console& c) {
  // Opens through the station hook rather than the menu.
  c.hooks.station_name(2);
  return c.controller->dialog();
}

// Leaves a dialog's defaults as they are.
const auto kNothing = [](CProgrammingDialog*) {};

}  // namespace

class ProgrammingUiTest : public QObject {
  Q_OBJECT

 private slots:
  void aBusyAttendantCannotProgramAndTheDialogStaysOpen() {
    Console c;
    const std::vector<Command> commands = {
        Command::kAtdClockSetting,    Command::kAtdWakeUp,          Command::kAtdCancelWakeUp,
        Command::kAtdCustomMessage,   Command::kAtdSystemGreetings, Command::kAtdTempCos,
        Command::kAtdAttendantCancel, Command::kAtdEraseAuthoCode,  Command::kAtdTrafficAnalysis,
        Command::kAtdPrintSmdr,       Command::kAtdEraseSmdr};
    std::vector<std::function<CProgrammingDialog*(Console&)>> openers;
    for (Command command : commands) openers.push_back(by(command));
    openers.push_back(station_name);
    for (const auto& open : openers) {
      // The previous round left the attendant busy, and the commands are disabled while busy, so
      // each round starts idle again.
      c.attendant(status::kStExtIdle);
      QPointer<CProgrammingDialog> d = open(c);
      QVERIFY(d && d->isVisible());
      // A valid range is filled in so that OK fails only on the busy check.
      if (auto* r = qobject_cast<CStationRangeDialog*>(d)) range(r, "201", "202");
      if (auto* s = qobject_cast<CSmdrDialog*>(d)) smdr(s, false, "201", "202");
      c.attendant(status::kStExtIcm);  // talking
      // Cleared so that only the box from this OK is counted.
      c.notifier.boxes.clear();
      d->ok_button()->click();
      QCOMPARE(int(c.notifier.boxes.size()), 1);
      QCOMPARE(c.notifier.boxes[0].text, c.tr("#:cannot_exe_atd_pgm"));
      QCOMPARE(c.notifier.boxes[0].caption, c.tr("#:warning_title"));
      QVERIFY(c.notifier.boxes[0].style.icon == platform::Icon::kExclamation);
      QVERIFY(d->isVisible());
      // taken also drains posted work, so a deferred send would be caught here too.
      QVERIFY(c.taken().empty());
      // Closing it lets the next opener start with no dialog open.
      d->reject();
    }
    // The menu offers none of them meanwhile.
    QVERIFY(!c.frame->action(Command::kAtdWakeUp)->isEnabled());
  }

  void okSendsTheFeaturesKeyString() {
    const std::vector<Case> cases = {
        {"wake-up range, daily", by(Command::kAtdWakeUp),
         [](CProgrammingDialog* d) {
           range(d, "201", "210");
           as<CStationRangeDialog>(d)->daily_button()->setChecked(true);
         },
         "T412012100630#H"},
        {"wake-up hour typed as 7", by(Command::kAtdWakeUp),
         [](CProgrammingDialog* d) {
           // The spaces around 203 show that station fields are trimmed before the key string is
           // built.
           range(d, " 203 ", "203");
           auto* hour = as<CStationRangeDialog>(d)->hour_field();
           // Selecting all makes the typed 7 replace the default 6; it is padded to 07, and the
           // default minute 30 stays.
           hour->selectAll();
           QTest::keyClicks(hour, QStringLiteral("7"));
         },
         "T412032030730H"},
        {"cancel wake-up", by(Command::kAtdCancelWakeUp), [](auto* d) { range(d, "201", "205"); },
         "T42201205H"},
        {"temporary COS activate", by(Command::kAtdTempCos),
         [](auto* d) { range(d, "201", "202"); }, "T#2201202H"},
        {"temporary COS remove", by(Command::kAtdTempCos),
         [](CProgrammingDialog* d) {
           range(d, "201", "202");
           as<CStationRangeDialog>(d)->remove_button()->setChecked(true);
         },
         "T#3201202H"},
        {"attendant cancel", by(Command::kAtdAttendantCancel),
         [](auto* d) { range(d, "204", "204"); }, "T*9204204H"},
        {"erase authorization code", by(Command::kAtdEraseAuthoCode),
         [](auto* d) { range(d, "201", "212"); }, "T*4201212H"},
        {"custom message in lower case", by(Command::kAtdCustomMessage),
         [](CProgrammingDialog* d) {
           QTest::keyClicks(as<CCustomMessageDialog>(d)->text_field(),
                            QStringLiteral("lunch 12.30"));
         },
         "T*711{LUNCH 12.30}HM"},
        {"custom message cleared", by(Command::kAtdCustomMessage),
         [](CProgrammingDialog* d) {
           auto* m = as<CCustomMessageDialog>(d);
           m->number_field()->set_text(QStringLiteral("20"));
           m->text_field()->setText(QStringLiteral("OUT"));
           // Clear empties the text but keeps number 20, so the string carries empty braces.
           m->clear_button()->click();
         },
         "T*720{}HM"},
        {"system greeting 1", by(Command::kAtdSystemGreetings), kNothing, "T#401"},
        {"system greeting 12", by(Command::kAtdSystemGreetings),
         [](CProgrammingDialog* d) {
           as<CGreetingDialog>(d)->number_field()->set_text(QStringLiteral("12"));
         },
         "T#412"},
        {"traffic analysis print", by(Command::kAtdTrafficAnalysis),
         [](CProgrammingDialog* d) {
           // Operation 3 sends T#73H; the default operation is 1, as the start case shows.
           as<CTrafficAnalysisDialog>(d)->operation_button(3)->setChecked(true);
         },
         "T#73H"},
        {"traffic analysis start", by(Command::kAtdTrafficAnalysis), kNothing, "T#71H"},
        {"print SMDR stations", by(Command::kAtdPrintSmdr),
         [](auto* d) { smdr(d, false, "201", "203"); }, "*0201203H"},
        {"print SMDR groups", by(Command::kAtdPrintSmdr), [](auto* d) { smdr(d, true, "7", "12"); },
         "*10712H"},
        {"erase SMDR groups 07", by(Command::kAtdEraseSmdr),
         [](auto* d) { smdr(d, true, "07", "99"); }, "*30799H"},
        {"erase SMDR stations", by(Command::kAtdEraseSmdr),
         [](auto* d) { smdr(d, false, "205", "206"); }, "*2205206H"},
        {"station name in upper case", station_name,
         [](CProgrammingDialog* d) {
           // The field opens with the stored name from Console; the new name goes out upper-cased.
           QCOMPARE(as<CStationNameDialog>(d)->name_field()->text(), QStringLiteral("Lobby"));
           as<CStationNameDialog>(d)->name_field()->setText(QStringLiteral("desk 2"));
         },
         "T#8203{DESK 2}HM"},
        {"station name emptied", station_name,
         [](CProgrammingDialog* d) { as<CStationNameDialog>(d)->name_field()->clear(); },
         "T#8203{}HM"},
    };
    // One console serves all cases, because each OK closes its dialog and keys() takes only that
    // case's packets.
    Console c;
    for (const Case& k : cases) {
      QPointer<CProgrammingDialog> d = k.open(c);
      QVERIFY2(d, k.name);
      k.fill(d);
      d->ok_button()->click();
      // The comparison is on key codes, the concatenated packet bodies, not on strings.
      QVERIFY2(c.keys() == codes_of(k.expected), k.name);
      QVERIFY2(c.notifier.boxes.empty(), k.name);
      QVERIFY2(!d->isVisible(), k.name);
      QVERIFY2(d->result() == QDialog::Accepted, k.name);
    }
  }

  void failedChecksShowTheirMessageAndSendNothing() {
    Console c;
    // Expected texts come from the same text builders and language table, so each case checks
    // which bits are reported, not the wording.
    auto directive = [&](int bits) {
      return status::StationTable::station_range_text(bits,
                                                      [&](std::string_view k) { return c.tr(k); });
    };
    auto groups = [&](int bits) {
      return programming::group_range_text(bits, [&](std::string_view k) { return c.tr(k); });
    };
    const std::string empty = c.tr("#:empty_field_not_allowed");
    // "999" to "201" reports two bits at once, so every failed check is listed; "hi!" reports only
    // "!" and "a-b_c" reports "-_".
    const std::vector<Case> cases = {
        {"range without last", by(Command::kAtdCancelWakeUp), [](auto* d) { range(d, "201", " "); },
         empty},
        {"range backwards", by(Command::kAtdAttendantCancel),
         [](auto* d) { range(d, "205", "201"); }, directive(status::kRangeLastBelowFirst)},
        {"range from an unknown station", by(Command::kAtdTempCos),
         [](auto* d) { range(d, "999", "201"); },
         directive(status::kRangeFirstUnknown | status::kRangeLastBelowFirst)},
        {"wake-up without minute", by(Command::kAtdWakeUp),
         [](CProgrammingDialog* d) {
           range(d, "201", "202");
           as<CStationRangeDialog>(d)->minute_field()->set_text(QString());
         },
         empty},
        {"custom message without number", by(Command::kAtdCustomMessage),
         [](CProgrammingDialog* d) {
           as<CCustomMessageDialog>(d)->number_field()->set_text(QStringLiteral(" "));
         },
         c.tr("#:msg_no_must_be_entered")},
        {"custom message outside the text set", by(Command::kAtdCustomMessage),
         [](CProgrammingDialog* d) {
           as<CCustomMessageDialog>(d)->text_field()->setText(QStringLiteral("hi!"));
         },
         "!" + c.tr("#:not_in_zex_char_set")},
        {"station name outside the text set", station_name,
         [](CProgrammingDialog* d) {
           as<CStationNameDialog>(d)->name_field()->setText(QStringLiteral("a-b_c"));
         },
         "-_" + c.tr("#:not_in_zex_char_set")},
        {"group 0", by(Command::kAtdPrintSmdr), [](auto* d) { smdr(d, true, "0", "5"); },
         groups(programming::kGroupFirstInvalid)},
        {"group 100 and 1a", by(Command::kAtdEraseSmdr),
         [](auto* d) { smdr(d, true, "100", "1a"); },
         groups(programming::kGroupFirstInvalid | programming::kGroupLastInvalid)},
        {"groups backwards", by(Command::kAtdPrintSmdr), [](auto* d) { smdr(d, true, "12", "7"); },
         groups(programming::kGroupFirstAboveLast)},
        {"SMDR stations unknown", by(Command::kAtdPrintSmdr),
         [](auto* d) { smdr(d, false, "201", "300"); }, directive(status::kRangeLastUnknown)},
        {"SMDR without first", by(Command::kAtdPrintSmdr), [](auto* d) { smdr(d, true, "", "5"); },
         empty},
    };
    for (const Case& k : cases) {
      QPointer<CProgrammingDialog> d = k.open(c);
      QVERIFY2(d, k.name);
      k.fill(d);
      c.notifier.boxes.clear();
      d->ok_button()->click();
      // Every refusal shows exactly one input-error box with a stop icon, keeps the dialog open
      // and sends nothing.
      QVERIFY2(c.notifier.boxes.size() == 1, k.name);
      QVERIFY2(c.notifier.boxes[0].text == k.expected, k.name);
      QVERIFY2(c.notifier.boxes[0].caption == c.tr("#:input_error"), k.name);
      QVERIFY2(c.notifier.boxes[0].style.icon == platform::Icon::kStop, k.name);
      QVERIFY2(d->isVisible(), k.name);
      QVERIFY2(c.taken().empty(), k.name);
      d->reject();
    }
  }

  void theSmdrRangeTypeRelabelsTheBoxAndLabels() {
    Console c;
    auto* d = as<CSmdrDialog>(c.open(Command::kAtdEraseSmdr));
    QVERIFY(d->station_button()->isChecked());
    QCOMPARE(d->range_box()->title(), QString::fromStdString(c.tr("#:atdpgm_es_stn_range")));
    // Group mode retitles the box, the first label and the last field's accessible name, which is
    // the label text with & and : removed.
    d->group_button()->setChecked(true);
    QCOMPARE(d->range_box()->title(), QString::fromStdString(c.tr("#:atdpgm_es_acc_grp_range")));
    QCOMPARE(d->first_label()->text(), QString::fromStdString(c.tr("#:atdpgm_es_first_grp_no")));
    QCOMPARE(d->last_field()->accessibleName(),
             QString::fromStdString(c.tr("#:atdpgm_es_last_grp_no"))
                 .remove(QLatin1Char('&'))
                 .remove(QLatin1Char(':')));
    // In group mode the first field takes at most 4 characters.
    QCOMPARE(d->first_field()->maxLength(), 4);
  }

  void numberFieldsKeepToTheirRangeAndLength() {
    Console c;
    auto* d = as<CStationRangeDialog>(c.open(Command::kAtdWakeUp));
    auto* hour = d->hour_field();
    QCOMPARE(hour->text(), QStringLiteral("6"));
    QCOMPARE(d->minute_field()->text(), QStringLiteral("30"));
    hour->selectAll();
    // The letter is refused, and so is the 9, because 29 is past the hour range; "2" is left.
    QTest::keyClicks(hour, QStringLiteral("2x9"));  // a letter and 29 are refused
    QCOMPARE(hour->text(), QStringLiteral("2"));
    hour->set_text(QStringLiteral("23"));
    // At 23, stepping up stays at 23.
    hour->stepBy(1);  // no wrapping here
    QCOMPARE(hour->text(), QStringLiteral("23"));
    hour->set_text(QString());
    // An empty field stepped up takes the minimum, 0.
    hour->stepBy(1);  // an empty field starts at the bottom
    QCOMPARE(hour->text(), QStringLiteral("0"));
    QVERIFY(!hour->accessibleName().isEmpty());
    QVERIFY(!d->first_field()->accessibleName().isEmpty());
  }

  void dialogsAreRegisteredAndALogOffEndsThemWithoutSending() {
    Console c;
    QPointer<CProgrammingDialog> d = c.open(Command::kAtdCustomMessage);
    as<CCustomMessageDialog>(d)->text_field()->setText(QStringLiteral("ABC"));
    QCOMPARE(int(c.frame->dialogs().open_count()), 1);
    QVERIFY(d->isModal());
    // Log-off packet; advancing the fake timers by 300 ms lets the dialogs close.
    c.receive({0x00, 0x07});  // the ZEX logs the console off
    c.advance(300);
    // d may already be deleted; QPointer then reads null.
    QVERIFY(!d || !d->isVisible());
    QCOMPARE(int(c.frame->dialogs().open_count()), 0);
    QVERIFY(c.keys().empty());
    // Deletion is deferred, so QTRY_VERIFY spins the event loop until the dialog is gone.
    QTRY_VERIFY(!d);
    // Cancel sends nothing either and frees the slot.
    c.attendant(status::kStExtIdle);
    d = c.open(Command::kAtdSystemGreetings);
    QCOMPARE(int(c.frame->dialogs().open_count()), 1);
    d->cancel_button()->click();
    QCOMPARE(int(c.frame->dialogs().open_count()), 0);
    QVERIFY(c.taken().empty());
  }

  // ---- the dialogs opened by the ZEX's answer ----

  void answerDialogsOpenFromTheEventLoopNotInsideTheDispatch() {
    Console c;
    c.frame->run_command(Command::kAtdMusicSelection);
    // The command only sends a question; its dialog waits for the answer.
    QCOMPARE(int(c.taken().size()), 1);  // the question; no dialog yet
    QVERIFY(!c.controller->dialog());
    // Dispatching the answer must not open the modal dialog inside on_link_packet; it opens only
    // once the event loop runs, which QTRY_VERIFY provides.
    c.session->on_link_packet({0x09, 0x02, 9});
    QVERIFY(!c.controller->dialog());
    QVERIFY(!QApplication::activeModalWidget());
    QTRY_VERIFY(c.controller->dialog());
    auto* m = as<CMusicDialog>(c.controller->dialog());
    QCOMPARE(int(c.frame->dialogs().open_count()), 1);
    QCOMPARE(m->channel_field()->text(), QStringLiteral("9"));
    QCOMPARE(m->channel_text()->text(), QString::fromStdString(c.tr("#:atdpgm_ms_channel9")));
    // The channel wraps both ways: 9 steps up to 0, and 0 steps down twice, through 9, to 8.
    m->channel_field()->stepBy(1);
    QCOMPARE(m->channel_field()->text(), QStringLiteral("0"));
    QCOMPARE(m->channel_text()->text(), QString::fromStdString(c.tr("#:atdpgm_ms_channel0")));
    m->channel_field()->stepBy(-1);
    m->channel_field()->stepBy(-1);
    QCOMPARE(m->channel_field()->text(), QStringLiteral("8"));
    m->ok_button()->click();
    // Channel 8 goes out padded, as 08.
    QVERIFY(c.keys() == codes_of("T*08H"));

    // An answer nobody waits for opens nothing.
    c.session->on_link_packet({0x09, 0x02, 3});
    QTest::qWait(10);
    QVERIFY(!c.controller->dialog());
  }

  void dayNightShowsTheAnswerAndChecksOnlyThePeriodsThatAreOn() {
    Console c;
    c.frame->run_command(Command::kAtdDayNightMode);
    c.taken();
    // As the checks below read this answer, the day period is off with empty fields and the night
    // period is on at 18 and 0.
    c.session->on_link_packet({0x09, 0x01, 0xFF, 0, 18, 0});
    QVERIFY(!c.controller->dialog());
    QTRY_VERIFY(c.controller->dialog());
    auto* d = as<CDayNightDialog>(c.controller->dialog());
    QVERIFY(!d->day_box()->isChecked());
    QVERIFY(!d->day_hour_field()->isEnabled());
    QCOMPARE(d->day_hour_field()->text(), QString());
    QVERIFY(d->night_box()->isChecked());
    QVERIFY(d->night_minute_field()->isEnabled());
    QCOMPARE(d->night_hour_field()->text(), QStringLiteral("18"));
    // The minute shows unpadded as "0", yet the key string below pads it to 00.
    QCOMPARE(d->night_minute_field()->text(), QStringLiteral("0"));

    // Day on without its time: refused.
    d->day_box()->setChecked(true);
    QVERIFY(d->day_hour_field()->isEnabled());
    d->ok_button()->click();
    QCOMPARE(c.notifier.boxes.back().text, c.tr("#:empty_field_not_allowed"));
    // Both off: refused.
    d->day_box()->setChecked(false);
    d->night_box()->setChecked(false);
    d->ok_button()->click();
    QCOMPARE(c.notifier.boxes.back().text, c.tr("#:daynight_check_one_or_both"));
    // Neither refusal sent anything.
    QVERIFY(c.taken().empty());
    d->day_box()->setChecked(true);
    d->night_box()->setChecked(true);
    d->day_hour_field()->set_text(QStringLiteral("8"));
    d->day_minute_field()->set_text(QStringLiteral("30"));
    d->ok_button()->click();
    QVERIFY(c.keys() == codes_of("T#908301800H"));

    // Night only: the greyed, empty day fields are not required.
    c.frame->run_command(Command::kAtdDayNightMode);
    c.session->on_link_packet({0x09, 0x01, 0xFF, 0, 18, 0});
    QTRY_VERIFY(c.controller->dialog());
    // Drains the question packet, so keys() below sees only the OK.
    c.taken();
    c.controller->dialog()->ok_button()->click();
    QVERIFY(c.keys() == codes_of("T#9*1800H"));
  }

  void wakeUpOfOneStationShowsItsAlarm() {
    struct Row {
      int type;
      bool daily;
      const char* hour;
      const char* minute;
    };
    // Type 0 leaves the times empty and selects one-time; 1 is one-time at 7:05; 2 is daily at
    // 7:05.
    const Row rows[] = {{0, false, "", ""}, {1, false, "7", "5"}, {2, true, "7", "5"}};
    Console c;
    for (const Row& row : rows) {
      // The wake-up hook on index 2 asks about station 203; the answer that follows names the same
      // index.
      c.hooks.wake_up(2);
      c.taken();
      c.session->on_link_packet({0x09, 0x03, 2, static_cast<std::uint8_t>(row.type), 7, 5});
      QVERIFY(!c.controller->dialog());
      QTRY_VERIFY(c.controller->dialog());
      auto* d = as<CWakeUpDialog>(c.controller->dialog());
      QCOMPARE(d->daily_button()->isChecked(), row.daily);
      QCOMPARE(d->one_time_button()->isChecked(), !row.daily);
      QCOMPARE(d->hour_field()->text(), QString::fromLatin1(row.hour));
      QCOMPARE(d->minute_field()->text(), QString::fromLatin1(row.minute));
      if (row.type == 0) {
        d->ok_button()->click();
        QCOMPARE(c.notifier.boxes.back().text, c.tr("#:empty_field_not_allowed"));
        d->hour_field()->set_text(QStringLiteral("6"));
        d->minute_field()->set_text(QStringLiteral("30"));
        d->ok_button()->click();
        // The alarm the operator set, 06:30 one-time, for station 203.
        QVERIFY(c.keys() == codes_of("T412032030630H"));
      } else {
        d->ok_button()->click();
        QVERIFY(c.keys() == codes_of(row.daily ? "T412032030705#H" : "T412032030705H"));
      }
      // The dialog closes after OK, possibly deferred, before the next row opens another.
      QTRY_VERIFY(!c.controller->dialog());
    }
    // The class of service of one station toggles from the answer alone.
    c.hooks.temporary_cos(4);
    c.taken();
    c.session->on_link_packet({0x09, 0x04, 4, 1});
    QVERIFY(c.keys() == codes_of("T#3205205H"));
    QTest::qWait(10);
    QVERIFY(!c.controller->dialog());
  }

  // ---- the clock ----

  void theClockStartsFromThePcAndSendsTheWholeTimeIn24Hours() {
    Console c;  // the fake clock: 2023-11-14 22:13
    auto* d = as<CClockDialog>(c.open(Command::kAtdClockSetting));
    QVERIFY(d->pc_button()->isChecked());
    // The fake time 22:13 shows as 10 p.m., the second entry of the half field.
    QCOMPARE(d->fields(), programming::clock_fields(2023, 11, 14, 22, 13));
    QCOMPARE(d->year_field()->value(), 2023);
    QCOMPARE(d->hour_field()->value(), 10);
    QCOMPARE(d->half_field()->currentIndex(), 1);
    QCOMPARE(d->current_text()->text(), QStringLiteral("2023/11/14 10:13 p.m."));

    // A day beyond the month is lowered as soon as the month changes, and
    // the day's range follows.
    d->day_field()->setValue(31);
    // 31 is lowered to November's 30 as it is set, then to 28 when the month becomes February of
    // 2023.
    QCOMPARE(d->day_field()->value(), 30);  // November
    d->month_field()->setValue(2);
    QCOMPARE(d->day_field()->value(), 28);
    d->year_field()->setValue(2024);
    // The day's maximum follows the year: 29 for 2024, 28 for 1900.
    QCOMPARE(d->day_field()->maximum(), 29);
    d->year_field()->setValue(1900);  // divisible by 100: no leap year
    QCOMPARE(d->day_field()->maximum(), 28);

    struct Row {
      programming::ClockFields fields;
      const char* keys;
    };
    const Row rows[] = {
        {{2026, 12, 13, 12, false, 5}, "T#12612130005H"},  // 12 a.m. is 00
        {{2026, 12, 13, 12, true, 5}, "T#12612131205H"},   // 12 p.m. is 12
        {{2009, 1, 2, 3, true, 4}, "T#10901021504H"},
    };
    for (const Row& row : rows) {
      d = as<CClockDialog>(c.open(Command::kAtdClockSetting));
      d->set_fields(row.fields);
      d->adapt_button()->click();
      // After adapt, the current-time text matches clock_text of the fields that were set.
      QCOMPARE(d->current_text()->text(),
               QString::fromStdString(programming::clock_text(row.fields)));
      d->ok_button()->click();
      // 3 p.m. on 2009-01-02 goes out as 09, 01, 02, 15, 04.
      QVERIFY2(c.keys() == codes_of(row.keys), row.keys);
    }
    // Nothing in this test was refused with a beep.
    QCOMPARE(c.notifier.beeps, 0);
  }

  void theZexTimeFillsTheFieldsOrTheOperatorGoesBackToThePc() {
    Console c;
    auto* d = as<CClockDialog>(c.open(Command::kAtdClockSetting));
    d->zex_button()->setChecked(true);
    // Choosing the ZEX sends one question and registers the dialog as the ZEX clock's client.
    QCOMPARE(int(c.taken().size()), 1);  // SYSI_ZexTime asked
    QVERIFY(c.session->zex_clock().client());
    // year - 1900, month, day, weekday, hour, minute, second
    c.receive({0x01, 0x0D, 126, 3, 7, 6, 0, 30, 0});
    // 126 is 2026, and hour 0 is held as 12 a.m.
    QCOMPARE(d->fields(), (programming::ClockFields{2026, 3, 7, 12, false, 30}));
    QVERIFY(!c.session->zex_clock().waiting());

    // Asked again, no answer: two waits, then the question, posted.
    d->pc_button()->setChecked(true);
    d->zex_button()->setChecked(true);
    c.advance(500);
    c.advance(500);
    QVERIFY(c.notifier.boxes.empty());
    // Queues the operator's No for the question box before it opens.
    c.notifier.answers.push_back(platform::Answer::kNo);
    QTRY_COMPARE(int(c.notifier.boxes.size()), 1);
    QCOMPARE(c.notifier.boxes[0].text, c.tr("#:atdpgm_no_response_msg"));
    QCOMPARE(c.notifier.boxes[0].caption, c.tr("#:warning_title"));
    QVERIFY(c.notifier.boxes[0].style.buttons == platform::Buttons::kYesNo);
    // No returns to the PC button and the PC time and drops the registration.
    QVERIFY(d->pc_button()->isChecked());
    QCOMPARE(d->fields(), programming::clock_fields(2023, 11, 14, 22, 13));
    QVERIFY(!c.session->zex_clock().client());

    // Yes waits on; closing the dialog gives the registration up.
    d->zex_button()->setChecked(true);
    c.advance(500);
    c.advance(500);
    QTRY_COMPARE(int(c.notifier.boxes.size()), 2);
    // Yes keeps the registration waiting, until reject gives it up.
    QVERIFY(c.session->zex_clock().waiting());
    d->reject();
    QVERIFY(!c.session->zex_clock().client());
    QVERIFY(!c.session->zex_clock().waiting());
  }
};

QTEST_MAIN(ProgrammingUiTest)
#include "programming_ui_test.moc"
