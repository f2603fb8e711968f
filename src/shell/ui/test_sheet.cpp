/*
 * Builds the developer test sheet as three tab pages and wires each control straight to the
 * services it was given. Checkboxes write the trace and diagnostic flags as they toggle, and the
 * buttons call the message builder or the echo sender. Every send shows its outcome through
 * report_sent in the label under the tabs. Widget texts are set as "#:" keys, and every show runs
 * retranslate (translate_dialog over the whole sheet) and then refresh_states, which copies the
 * current flag values back into the checkboxes. The trace button's text follows the trace windows'
 * count.
 */
#include "shell/ui/test_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <string>

#include "texts/ui/translate_qt.h"

namespace orvel::shell {
namespace {

// The trace button's fixed texts.
const QString kOpenTrace = QStringLiteral("Open Trace");
// Plain texts rather than "#:" keys; only update_trace_button sets them on the trace button.
const QString kCloseTrace = QStringLiteral("Close Trace");

// Both helpers put the key itself on the widget as its text, for the translation pass of
// retranslate to work on.
QCheckBox* switch_box(const char* key, QWidget* parent) {
  return new QCheckBox(QString::fromLatin1(key), parent);
}

QLabel* label(const char* key, QWidget* parent) {
  return new QLabel(QString::fromLatin1(key), parent);
}

}  // namespace

CTestSheet::CTestSheet(TestSheetServices services, QWidget* parent)
    : QDialog(parent), s_(std::move(services)) {
  setObjectName(QStringLiteral("TestSheet"));
  setModal(false);
  setWindowTitle(QStringLiteral("#:testsheet_title"));

  // Each page is built without a parent; addTab makes the tab widget its owner.
  tabs_ = new QTabWidget(this);
  tabs_->addTab(make_trace_page(), QStringLiteral("#:testsheet_trace_tab"));
  tabs_->addTab(make_echo_page(), QStringLiteral("#:testsheet_echo_tab"));
  tabs_->addTab(make_zex_page(), QStringLiteral("#:testsheet_zex_tab"));

  // Holds the "sent" or "not sent" text of the last request; it stays empty until the first one.
  result_ = new QLabel(this);
  auto* buttons = new QDialogButtonBox(this);
  // The only button is a reject, so closing goes through done(), which emits closed().
  buttons->addButton(QStringLiteral("#:close_btn"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(result_);
  layout->addWidget(buttons);

  // Return in a field belongs to that field (the echo text sends); no
  // button of the sheet is pressed by it.
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

  // This is connected only after the pages exist, because update_trace_button writes to
  // trace_button_. The call that follows gives the button its first text.
  connect(&s_.trace_windows, &link::TraceWindows::count_changed, this,
          &CTestSheet::update_trace_button);
  update_trace_button();
}

QWidget* CTestSheet::make_trace_page() {
  auto* page = new QWidget;
  trace_button_ = new QPushButton(page);
  trace_button_->setObjectName(QStringLiteral("traceButton"));
  font_button_ = new QPushButton(QStringLiteral("#:testsheet_font_btn"), page);
  connect(trace_button_, &QPushButton::clicked, this, &CTestSheet::toggle_trace);
  connect(font_button_, &QPushButton::clicked, this,
          [this] { s_.trace_windows.choose_font(this); });

  auto* dumps = new QGroupBox(QStringLiteral("#:testsheet_trace_group"), page);
  dump_sent_ = switch_box("#:testsheet_dump_sent", dumps);
  dump_received_ = switch_box("#:testsheet_dump_received", dumps);
  keyset_commands_ = switch_box("#:testsheet_keyset_commands", dumps);
  keyset_events_ = switch_box("#:testsheet_keyset_events", dumps);
  auto* dumps_layout = new QVBoxLayout(dumps);
  for (QCheckBox* b : {dump_sent_, dump_received_, keyset_commands_, keyset_events_}) {
    dumps_layout->addWidget(b);
  }
  // The lambdas keep references into the services, which must outlive the sheet. refresh_states'
  // setChecked also fires toggled, which only writes the same value back.
  link::Trace& trace = s_.trace;
  connect(dump_sent_, &QCheckBox::toggled, this, [&trace](bool on) { trace.dump_sent = on; });
  connect(dump_received_, &QCheckBox::toggled, this,
          [&trace](bool on) { trace.dump_received = on; });
  connect(keyset_commands_, &QCheckBox::toggled, this,
          [&trace](bool on) { trace.keyset_commands = on; });
  connect(keyset_events_, &QCheckBox::toggled, this,
          [&trace](bool on) { trace.keyset_events = on; });

  auto* views = new QGroupBox(QStringLiteral("#:testsheet_diagnostic_group"), page);
  station_state_view_ = switch_box("#:testsheet_station_state_view", views);
  co_state_view_ = switch_box("#:testsheet_co_state_view", views);
  auto* views_layout = new QVBoxLayout(views);
  views_layout->addWidget(station_state_view_);
  views_layout->addWidget(co_state_view_);
  // The same pattern as the trace flags, for the two diagnostic views.
  status::DiagnosticOptions& options = s_.options;
  connect(station_state_view_, &QCheckBox::toggled, this,
          [&options](bool on) { options.station_state_view = on; });
  connect(co_state_view_, &QCheckBox::toggled, this,
          [&options](bool on) { options.co_state_view = on; });

  auto* row = new QHBoxLayout;
  row->addWidget(trace_button_);
  row->addWidget(font_button_);
  row->addStretch();
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(row);
  layout->addWidget(dumps);
  layout->addWidget(views);
  layout->addStretch();
  return page;
}

QWidget* CTestSheet::make_echo_page() {
  auto* page = new QWidget;
  echo_text_ = new QLineEdit(page);
  echo_text_->setObjectName(QStringLiteral("echoText"));
  echo_send_ = new QPushButton(QStringLiteral("#:testsheet_echo_send_btn"), page);
  echo_replies_ = new QListWidget(page);
  echo_replies_->setObjectName(QStringLiteral("echoReplies"));
  connect(echo_send_, &QPushButton::clicked, this, &CTestSheet::send_echo);
  // Return in the field and the button both send. Because autoDefault is off, Return does not also
  // press a button.
  connect(echo_text_, &QLineEdit::returnPressed, this, &CTestSheet::send_echo);

  auto* row = new QHBoxLayout;
  row->addWidget(label("#:testsheet_echo_text", page));
  row->addWidget(echo_text_, 1);
  row->addWidget(echo_send_);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(row);
  layout->addWidget(label("#:testsheet_echo_replies", page));
  layout->addWidget(echo_replies_, 1);
  return page;
}

QWidget* CTestSheet::make_zex_page() {
  auto* page = new QWidget;
  // The request lambdas capture this reference, which names the same builder held in s_.
  link::MessageBuilder& builder = s_.builder;

  // Requests without parameters.
  auto* requests = new QGroupBox(QStringLiteral("#:testsheet_requests_group"), page);
  auto* requests_layout = new QGridLayout(requests);
  // Requests without parameters as member-function pointers; each returns whether the request was
  // queued, which report_sent shows.
  const struct {
    const char* key;
    bool (link::MessageBuilder::*send)();
  } kRequests[] = {
      {"#:testsheet_life_time_btn", &link::MessageBuilder::log_life_time},
      {"#:testsheet_mpb_ver_btn", &link::MessageBuilder::sysi_mpb_ver_s},
      {"#:testsheet_mpb_nation_btn", &link::MessageBuilder::sysi_mpb_nation},
      {"#:testsheet_zex_time_btn", &link::MessageBuilder::sysi_zex_time},
  };
  int i = 0;
  for (const auto& r : kRequests) {
    auto* b = new QPushButton(QString::fromLatin1(r.key), requests);
    // The pointer is copied into each lambda, so each button keeps its own request after the loop
    // ends.
    connect(b, &QPushButton::clicked, this,
            [this, &builder, send = r.send] { report_sent((builder.*send)()); });
    // Two columns: i = 0..3 gives (0,0), (0,1), (1,0), (1,1).
    requests_layout->addWidget(b, i / 2, i % 2);
    ++i;
  }

  // CO ring test: EVT_Trk with a line index and three event bytes in hex.
  auto* ring = new QGroupBox(QStringLiteral("#:testsheet_co_ring_group"), page);
  ring_line_ = new QSpinBox(ring);
  ring_line_->setRange(0, 255);
  auto* bytes_row = new QHBoxLayout;
  // One validator, owned by the sheet, serves all three byte fields. It admits one or two hex
  // digits, and send_co_ring still rejects an emptied field.
  const auto* hex =
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{1,2}")), this);
  for (QLineEdit*& e : ring_bytes_) {
    e = new QLineEdit(QStringLiteral("00"), ring);
    e->setValidator(hex);
    e->setMaxLength(2);
    bytes_row->addWidget(e);
  }
  ring_send_ = new QPushButton(QStringLiteral("#:testsheet_co_ring_btn"), ring);
  connect(ring_send_, &QPushButton::clicked, this, &CTestSheet::send_co_ring);
  auto* ring_layout = new QFormLayout(ring);
  ring_layout->addRow(label("#:testsheet_co_index", ring), ring_line_);
  ring_layout->addRow(label("#:testsheet_event_bytes", ring), bytes_row);
  ring_layout->addRow(ring_send_);

  // One speed bin, read or written.
  auto* bin = new QGroupBox(QStringLiteral("#:testsheet_speed_bin_group"), page);
  bin_ = new QSpinBox(bin);
  // Any bin number up to 0xFFFF (65535).
  bin_->setRange(0, 0xFFFF);
  // Stays empty until retranslate fills in the three kinds on the first show.
  bin_kind_ = new QComboBox(bin);
  bin_line_ = new QSpinBox(bin);
  bin_line_->setRange(0, 255);
  bin_digits_ = new QLineEdit(bin);
  // Only the digits 0-9 and P, S, F, * and # pass; an empty text is allowed.
  bin_digits_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9PSF*#]*")), this));
  bin_name_ = new QLineEdit(bin);
  bin_read_ = new QPushButton(QStringLiteral("#:testsheet_bin_read_btn"), bin);
  bin_write_ = new QPushButton(QStringLiteral("#:testsheet_bin_write_btn"), bin);
  connect(bin_read_, &QPushButton::clicked, this, &CTestSheet::read_speed_bin);
  connect(bin_write_, &QPushButton::clicked, this, &CTestSheet::write_speed_bin);
  auto* bin_buttons = new QHBoxLayout;
  bin_buttons->addWidget(bin_read_);
  bin_buttons->addWidget(bin_write_);
  auto* bin_layout = new QFormLayout(bin);
  bin_layout->addRow(label("#:testsheet_bin_number", bin), bin_);
  bin_layout->addRow(label("#:testsheet_bin_digits", bin), bin_digits_);
  bin_layout->addRow(label("#:testsheet_bin_name", bin), bin_name_);
  bin_layout->addRow(label("#:testsheet_bin_kind", bin), bin_kind_);
  bin_layout->addRow(label("#:testsheet_bin_line", bin), bin_line_);
  bin_layout->addRow(bin_buttons);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(requests);
  layout->addWidget(ring);
  layout->addWidget(bin);
  layout->addStretch();
  return page;
}

// Texts and switch states are brought up to date before the base class shows the sheet, since
// either may have changed while it was hidden.
void CTestSheet::showEvent(QShowEvent* event) {
  retranslate();
  refresh_states();
  QDialog::showEvent(event);
}

// The base class hides the sheet first; closed() then lets the owner delete it.
void CTestSheet::done(int result) {
  QDialog::done(result);
  emit closed();
}

void CTestSheet::retranslate() {
  texts::TextTable table(s_.language);
  texts::translate_dialog(table, this);
  // The kinds of a speed bin, in the order of their kind byte.
  const int kind = std::max(0, bin_kind_->currentIndex());
  bin_kind_->clear();
  for (const char* key :
       {"#:testsheet_kind_plain", "#:testsheet_kind_co_line", "#:testsheet_kind_co_group"}) {
    bin_kind_->addItem(texts::qtr(table, key));
  }
  bin_kind_->setCurrentIndex(kind);
}

// The flags can change elsewhere while the sheet is hidden, so they are read again on every show.
void CTestSheet::refresh_states() {
  dump_sent_->setChecked(s_.trace.dump_sent);
  dump_received_->setChecked(s_.trace.dump_received);
  keyset_commands_->setChecked(s_.trace.keyset_commands);
  keyset_events_->setChecked(s_.trace.keyset_events);
  station_state_view_->setChecked(s_.options.station_state_view);
  co_state_view_->setChecked(s_.options.co_state_view);
  update_trace_button();
}

void CTestSheet::update_trace_button() {
  trace_button_->setText(s_.trace_windows.count() > 0 ? kCloseTrace : kOpenTrace);
}

// Closes every trace window, or opens one in trace_area when none is open. The text is updated
// here as well as through count_changed.
void CTestSheet::toggle_trace() {
  if (s_.trace_windows.count() > 0) {
    s_.trace_windows.close_all();
  } else {
    s_.trace_windows.open(s_.trace_area);
  }
  update_trace_button();
}

void CTestSheet::report_sent(bool sent) {
  // The table is built on each call, so the result follows the language in use.
  texts::TextTable table(s_.language);
  result_->setText(texts::qtr(table, sent ? "#:testsheet_sent" : "#:testsheet_not_sent"));
}

// The field's text goes out as UTF-8 bytes, and an empty field sends an empty payload. When no
// sender was given, the short-circuit reports "not sent" without calling anything.
void CTestSheet::send_echo() {
  const QByteArray bytes = echo_text_->text().toUtf8();
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  report_sent(s_.send_echo && s_.send_echo(std::span<const std::uint8_t>(
                                  data, static_cast<std::size_t>(bytes.size()))));
}

void CTestSheet::append_echo_reply(const QString& text) {
  echo_replies_->addItem(text);
  echo_replies_->scrollToBottom();
}

void CTestSheet::append_echo_reply(std::span<const std::uint8_t> payload) {
  // The bytes are decoded as UTF-8, so an invalid sequence shows as replacement characters.
  append_echo_reply(QString::fromUtf8(reinterpret_cast<const char*>(payload.data()),
                                      static_cast<qsizetype>(payload.size())));
}

// Each field is read as hex, for example "1F" gives 31. If any field fails, for example an empty
// one, the sheet shows "not sent" and nothing is queued.
void CTestSheet::send_co_ring() {
  std::uint8_t event[3] = {};
  for (int k = 0; k < 3; ++k) {
    bool ok = false;
    const uint value = ring_bytes_[k]->text().toUInt(&ok, 16);
    if (!ok || value > 0xFF) {
      report_sent(false);
      return;
    }
    event[k] = static_cast<std::uint8_t>(value);
  }
  report_sent(s_.builder.evt_trk(ring_line_->value(), event[0], event[1], event[2]));
}

// A read needs only the bin number.
void CTestSheet::read_speed_bin() { report_sent(s_.builder.spdi_req(bin_->value())); }

void CTestSheet::write_speed_bin() {
  // The combo index is taken as the kind byte, in the order that retranslate adds the kinds; an
  // empty combo (-1) becomes 0.
  const auto kind = static_cast<link::SpeedBinTarget>(std::max(0, bin_kind_->currentIndex()));
  const std::string digits = bin_digits_->text().toStdString();
  // Characters that Latin-1 cannot hold become '?' in the name's bytes.
  const QByteArray name = bin_name_->text().toLatin1();
  report_sent(s_.builder.spdi_write(bin_->value(), kind, bin_line_->value(), digits,
                                    std::string_view(name.constData(), name.size())));
}

}  // namespace orvel::shell
