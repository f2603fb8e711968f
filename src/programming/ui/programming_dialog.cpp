/*
 * A number field and the base of every attendant programming dialog. CNumberField keeps the typed
 * text itself, stepping by wrapping or clamping over its range and refusing non-ASCII digits and
 * values above the maximum. CProgrammingDialog builds OK and Cancel, which set_body places below
 * the feature's layout; press_ok checks that programming is allowed, asks the subclass's compose()
 * for the key string or a failure, and sends the string through the session's builder. The
 * remaining helpers trim fields, compose range messages, translate keys and make labels for screen
 * readers.
 */
#include "programming/ui/programming_dialog.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "programming/feature_strings.h"
#include "shell/session.h"
#include "status/station_table.h"
#include "texts/message_box.h"
#include "texts/ui/translate_qt.h"

namespace orvel::programming {

// ---- CNumberField ----

CNumberField::CNumberField(int minimum, int maximum, int max_length, QWidget* parent)
    : QAbstractSpinBox(parent), minimum_(minimum), maximum_(maximum) {
  // The length caps how many digits can be typed; validate caps the value.
  lineEdit()->setMaxLength(max_length);
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
  // Re-emitted as this field's own signal so dialogs can connect to the field rather than to its
  // line edit.
  connect(lineEdit(), &QLineEdit::textChanged, this, &CNumberField::textChanged);
}

void CNumberField::set_text(const QString& text) { lineEdit()->setText(text); }

QSize CNumberField::sizeHint() const {
  ensurePolished();
  const QFontMetrics metrics(font());
  // Width for 2 to 6 digits: a maximum length of 4 gives "0000", of 1 gives "00", and a line edit
  // left at its default length gives six.
  const int digits = std::max(2, std::min(lineEdit()->maxLength(), 6));
  // The text, the line edit's own margins and a little air.
  const QSize text(metrics.horizontalAdvance(QString(digits, QLatin1Char('0'))) + 10,
                   lineEdit()->sizeHint().height());
  QStyleOptionSpinBox option;
  initStyleOption(&option);
  // The style adds the arrows' room and the frame around the text size.
  return style()->sizeFromContents(QStyle::CT_SpinBox, &option, text, this);
}

void CNumberField::stepBy(int steps) {
  bool number = false;
  int value = text().toInt(&number);
  if (!number) {
    // An empty or non-numeric field starts at an end: step up gives the minimum, step down the
    // maximum.
    value = steps > 0 ? minimum_ : maximum_;
  } else {
    value += steps;
    const int span = maximum_ - minimum_ + 1;
    if (wrapping()) {
      // The second modulo makes C++'s negative remainder positive: for 0 to 23, 23 + 1 gives 24 %
      // 24 = 0, and 0 - 1 gives (-1 % 24 + 24) % 24 = 23.
      value = minimum_ + ((value - minimum_) % span + span) % span;
    } else {
      value = std::clamp(value, minimum_, maximum_);
    }
  }
  set_text(QString::number(value));
  // Selected, so the next typed digit replaces the stepped value.
  selectAll();
}

QValidator::State CNumberField::validate(QString& input, int&) const {
  // Empty is accepted, which lets a period be unset or a field cleared.
  if (input.isEmpty()) return QValidator::Acceptable;
  for (QChar c : input) {
    // isDigit also accepts digits of other scripts; the code point test keeps only ASCII 0 to 9.
    if (!c.isDigit() || c.unicode() > 0x7F) return QValidator::Invalid;
  }
  // Only the maximum is tested, so a value below the minimum can be typed.
  return input.toInt() <= maximum_ ? QValidator::Acceptable : QValidator::Invalid;
}

QAbstractSpinBox::StepEnabled CNumberField::stepEnabled() const {
  bool number = false;
  const int value = text().toInt(&number);
  // Without a number, both arrows stay enabled because stepBy then jumps to an end.
  if (wrapping() || !number) return StepUpEnabled | StepDownEnabled;
  StepEnabled e = StepNone;
  if (value < maximum_) e |= StepUpEnabled;
  if (value > minimum_) e |= StepDownEnabled;
  return e;
}

// ---- CProgrammingDialog ----

CProgrammingDialog::CProgrammingDialog(shell::Session& session, const char* title_key,
                                       QWidget* parent)
    : QDialog(parent), session_(session) {
  setWindowTitle(qtr(title_key));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  ok_ = new QPushButton(qtr("#:ok_btn"));
  // Enter in any field presses OK.
  ok_->setDefault(true);
  cancel_ = new QPushButton(qtr("#:cancel_btn"));
  connect(ok_, &QPushButton::clicked, this, &CProgrammingDialog::press_ok);
  // Cancel only rejects; no key string is sent.
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

CProgrammingDialog::~CProgrammingDialog() = default;

void CProgrammingDialog::set_body(QLayout* body) {
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(ok_, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancel_, QDialogButtonBox::RejectRole);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body);
  layout->addWidget(buttons);
}

void CProgrammingDialog::press_ok() {
  // Checked before compose(), which may therefore assume the attendant can program.
  if (!session_.can_program()) {
    texts::message_box(session_.notifier(), session_.language(), "#:cannot_exe_atd_pgm",
                       "#:warning_title",
                       platform::BoxStyle{platform::Buttons::kOk, platform::Icon::kExclamation});
    return;
  }
  const Keys k = compose();
  // A failure leaves the dialog open so the operator can correct the fields.
  if (!k.failure.empty()) {
    session_.notifier().message_box(
        k.failure, tr_key("#:input_error"),
        platform::BoxStyle{platform::Buttons::kOk, platform::Icon::kStop});
    return;
  }
  // Fire and forget: the ZEX's ordinary events tell what came of it.
  session_.builder().send_key_string(k.keys);
  accept();
}

std::string CProgrammingDialog::take(QLineEdit* field) {
  // The trimmed text is written back, so the field shows exactly what went into the key string.
  const std::string text = trim(field->text().toStdString());
  field->setText(QString::fromStdString(text));
  return text;
}

std::string CProgrammingDialog::take(CNumberField* field) {
  const std::string text = trim(field->text().toStdString());
  field->set_text(QString::fromStdString(text));
  return text;
}

std::string CProgrammingDialog::station_range_failure(const std::string& first,
                                                      const std::string& last) const {
  const int bits = session_.stations().station_range_check(first, last);
  // Zero bits mean the range is good; any set bits are turned into the translated message.
  return bits == 0 ? std::string() : status::StationTable::station_range_text(bits, translator());
}

std::string CProgrammingDialog::tr_key(std::string_view key) const {
  return texts::TextTable(session_.language()).tr(key);
}

QString CProgrammingDialog::qtr(const char* key) const {
  return texts::qtr(texts::TextTable(session_.language()), key);
}

status::Translator CProgrammingDialog::translator() const {
  texts::Language& language = session_.language();
  // Language is captured by reference, so each call uses the session's language at that moment and
  // the translator must not outlive the session.
  return [&language](std::string_view key) { return texts::TextTable(language).tr(key); };
}

QLabel* CProgrammingDialog::label_for(const char* key, QWidget* field) const {
  auto* label = new QLabel(qtr(key));
  label->setBuddy(field);
  // The accessible name follows the label, e.g. "&First:" gives "First".
  field->setAccessibleName(plain(label->text()));
  return label;
}

QString CProgrammingDialog::plain(const QString& label) {
  // Copied first because remove() changes the string it is called on.
  return QString(label).remove(QLatin1Char('&')).remove(QLatin1Char(':'));
}

QLineEdit* CProgrammingDialog::station_field() {
  auto* field = new QLineEdit;
  field->setMaxLength(4);
  return field;
}

}  // namespace orvel::programming
