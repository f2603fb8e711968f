/*
 * Edits one station or trunk database record in a dialog. The base dialog builds titled groups of
 * label and editor rows from specs, keeps each editor in fields_ at its record column, and reads
 * and writes the column texts; the two subclasses give the specs, load the record by their keys
 * and save by collecting every column's text. Every save ends in report_save, which shows a
 * too-long or database error, or emits saved and an information box. The station dialog adds a
 * read-only full name, Call buttons for three phone fields and a picture box that follows the
 * picture path field (column 10).
 */
#include "status/ui/record_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/sqlite/field_text.h"
#include "shell/session.h"
#include "status/picture_info.h"
#include "status/station_table.h"
#include "status/ui/picture_chooser.h"
#include "texts/message_box.h"
#include "texts/text_table.h"
#include "texts/ui/translate_qt.h"

namespace orvel::status {
namespace {

// Used for the load and save failures; the refused call uses an exclamation icon instead.
constexpr platform::BoxStyle kStopBox{platform::Buttons::kOk, platform::Icon::kStop};

QString qstr(const std::string& s) { return QString::fromStdString(s); }

// A head and shoulders, for a station without a picture.
QPixmap figure(QSize size) {
  QPixmap pixmap(size);
  pixmap.fill(QColor(236, 236, 236));
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(170, 170, 170));
  // unit is the smaller side, so the figure keeps its proportions in a box that is not square. For
  // a 100 x 120 box: unit is 100, the head is centred at (50, 45.6) with radii 18 and 20, and the
  // body starts at x 18, y 74.4, 64 wide and 50 tall, so its lower part is clipped at the edge.
  const qreal w = size.width(), h = size.height(), unit = std::min(w, h);
  p.drawEllipse(QPointF(w / 2, h * 0.38), unit * 0.18, unit * 0.2);
  QPainterPath body;
  body.addRoundedRect(QRectF(w / 2 - unit * 0.32, h * 0.62, unit * 0.64, unit * 0.5), unit * 0.2,
                      unit * 0.2);
  p.drawPath(body);
  return pixmap;
}

}  // namespace

// ---- CPictureBox ----

CPictureBox::CPictureBox(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("pictureBox"));
  setFixedSize(112, 128);
  setFrameStyle(QFrame::Sunken | QFrame::StyledPanel);
}

// The old picture is dropped first, so a failed read shows the figure and not the previous
// picture. The result is false only for a non-empty path that gives no readable image; an empty
// path counts as success.
bool CPictureBox::set_file(const QString& path) {
  picture_ = QPixmap();
  if (!path.isEmpty()) {
    QImageReader reader(path);
    const QImage image = reader.read();
    if (!image.isNull()) picture_ = QPixmap::fromImage(image);
  }
  update();
  return !picture_.isNull() || path.isEmpty();
}

void CPictureBox::paintEvent(QPaintEvent* event) {
  // The base paint draws the sunken frame first; the picture or figure is then drawn inside
  // contentsRect.
  QLabel::paintEvent(event);
  QPainter p(this);
  const QRect box = contentsRect();
  if (picture_.isNull()) {
    p.drawPixmap(box, figure(box.size()));
    return;
  }
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The rectangle from fit_centred is relative to the contents box, so it is offset by the box's
  // top-left corner.
  const FitRect r = fit_centred(picture_.width(), picture_.height(), box.width(), box.height());
  p.drawPixmap(QRect(box.left() + r.x, box.top() + r.y, r.width, r.height), picture_);
}

// ---- CRecordDialog ----

CRecordDialog::CRecordDialog(shell::Session& session, const Keys& keys, std::size_t field_count,
                             QWidget* parent)
    : QDialog(parent), session_(session), fields_(field_count, nullptr), labels_(field_count) {
  setWindowTitle(tr_key(keys.caption));
  setAccessibleName(windowTitle());
  save_ = new QPushButton(tr_key(keys.save), this);
  clear_ = new QPushButton(tr_key(keys.clear), this);
  quit_ = new QPushButton(tr_key(keys.quit), this);
  save_->setObjectName(QStringLiteral("saveButton"));
  clear_->setObjectName(QStringLiteral("clearButton"));
  quit_->setObjectName(QStringLiteral("quitButton"));
  // With auto-default off, Return in a field does not press any of these buttons.
  for (QPushButton* b : {save_, clear_, quit_}) b->setAutoDefault(false);
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  connect(clear_, &QPushButton::clicked, this, [this] { clear(); });
  // Quit rejects without saving.
  connect(quit_, &QPushButton::clicked, this, &QDialog::reject);
}

CRecordDialog::~CRecordDialog() = default;

// A TextTable is made for the session's language on each call, so texts follow the language in
// force when the widget is built.
QString CRecordDialog::tr_key(const char* key) const {
  return texts::qtr(texts::TextTable(session_.language()), key);
}

// The form takes the stretch on the left, and the three buttons sit in a column on the right. Each
// spec puts its label in grid column 0 and its editor in column 1, and stores the editor in
// fields_ at spec.index, not at its place in the form. An index at or past the field count given
// to the constructor makes at() throw. A group without a title becomes a flat box.
void CRecordDialog::build(const std::vector<GroupSpec>& groups) {
  auto* outer = new QHBoxLayout(this);
  auto* form = new QVBoxLayout;
  outer->addLayout(form, 1);
  for (const GroupSpec& group : groups) {
    auto* box = new QGroupBox(group.title ? tr_key(group.title) : QString(), this);
    if (!group.title) box->setFlat(true);
    auto* grid = new QGridLayout(box);
    int row = 0;
    for (const FieldSpec& spec : group.fields) {
      auto* label = new QLabel(tr_key(spec.label), box);
      QWidget* editor = nullptr;
      if (spec.multi_line) {
        auto* memo = new QPlainTextEdit(box);
        memo->setTabChangesFocus(true);
        // Four lines plus 12 pixels; with a line spacing of 16 that is 76 pixels.
        memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 4 + 12);
        editor = memo;
      } else {
        auto* line = new QLineEdit(box);
        line->setReadOnly(spec.read_only);
        editor = line;
      }
      editor->setObjectName(QStringLiteral("field%1").arg(spec.index));
      editor->setAccessibleName(label->text());
      label->setBuddy(editor);
      grid->addWidget(label, row, 0);
      grid->addWidget(editor, row, 1);
      // Columns that no spec names keep a null slot.
      fields_.at(std::size_t(spec.index)) = editor;
      labels_.at(std::size_t(spec.index)) = label;
      // Hook for a subclass to add widgets beside this row, or in other rows of the same grid.
      add_after_field(grid, row, spec);
      ++row;
    }
    grid->setColumnStretch(1, 1);
    form->addWidget(box);
  }
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(save_);
  buttons->addWidget(clear_);
  buttons->addWidget(quit_);
  buttons->addStretch(1);
  outer->addLayout(buttons);
}

void CRecordDialog::add_after_field(QGridLayout*, int, const FieldSpec&) {}

// A null slot gives an empty text, so columns without an editor read as empty.
QString CRecordDialog::field_text(int index) const {
  QWidget* w = fields_.at(std::size_t(index));
  if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) return memo->toPlainText();
  return {};
}

void CRecordDialog::set_field_text(int index, const QString& text) {
  QWidget* w = fields_.at(std::size_t(index));
  if (auto* line = qobject_cast<QLineEdit*>(w)) line->setText(text);
  if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) memo->setPlainText(text);
}

std::string CRecordDialog::text_of(int index) const { return field_text(index).toStdString(); }

// Copies up to the shorter of the row and the field list; null slots are skipped.
void CRecordDialog::load_texts(const std::vector<std::string>& row) {
  for (std::size_t i = 0; i < row.size() && i < fields_.size(); ++i) {
    if (fields_[i]) set_field_text(static_cast<int>(i), qstr(row[i]));
  }
}

void CRecordDialog::clear() {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    auto* line = qobject_cast<QLineEdit*>(fields_[i]);
    // Read-only line edits hold the keys and keep their text; memos are always cleared.
    if (line && line->isReadOnly()) continue;  // the keys stay
    if (fields_[i]) set_field_text(static_cast<int>(i), QString());
  }
  focus_first_editable();
}

// Only line edits that are editable and listed in fields_ qualify, so a memo never takes the focus
// here. If none qualifies, the focus stays where it is.
void CRecordDialog::focus_first_editable() {
  // In the order of the form, not of the row.
  for (QWidget* w : findChildren<QWidget*>()) {
    auto* line = qobject_cast<QLineEdit*>(w);
    if (line && !line->isReadOnly() &&
        std::find(fields_.begin(), fields_.end(), w) != fields_.end()) {
      line->setFocus();
      return;
    }
  }
}

// The cases are checked in order: a too-long text, then a failed save, then success. For a
// too-long text, the field whose label key matches the one reported gets the focus. The label list
// is indexed like the record columns; if several labels match, the last one gets the focus.
bool CRecordDialog::report_save(bool saved, const std::optional<TextTooLong>& too_long,
                                bool station, const std::string& number,
                                const char* recordset_key) {
  const texts::TextTable table(session_.language());
  // Captures table by reference, so it is valid only during this call.
  const Translator translate = [&table](std::string_view key) { return table.tr(key); };
  if (too_long) {
    session_.notifier().message_box(too_long_text(translate, *too_long), table.tr("#:input_error"),
                                    kStopBox);
    const auto labels = station ? station_field_labels() : trunk_field_labels();
    for (std::size_t i = 0; i < labels.size(); ++i) {
      if (labels[i] == too_long->label_key && fields_[i]) fields_[i]->setFocus();
    }
    return false;
  }
  if (!saved) {
    texts::message_box(session_.notifier(), session_.language(), recordset_key, "#:database_error",
                       kStopBox);
    return false;
  }
  // Listeners hear of the save before the information box is shown.
  emit this->saved();
  session_.notifier().message_box(record_saved_text(translate, station, number),
                                  table.tr("#:information"),
                                  {platform::Buttons::kOk, platform::Icon::kInformation});
  return true;
}

// ---- CStationRecordDialog ----

CStationRecordDialog::CStationRecordDialog(shell::Session& session, StationRow keys,
                                           QWidget* parent)
    : CRecordDialog(session, {"#:sd_cap_sta_db", "#:sd_save", "#:sd_clear", "#:sd_quit"},
                    std::tuple_size_v<StationRow>, parent),
      keys_(std::move(keys)) {
  setObjectName(QStringLiteral("stationRecordDialog"));
  build({
      {"#:sd_zex_info",
       {{kColStaNumber, "#:sd_number", true, false},
        {kColStaName, "#:sd_sta_name", false, false},
        {kColPort, "#:sd_port", true, false}}},
      {"#:sd_name",
       {{kColLastName, "#:sd_last_name", false, false},
        {kColFirstName, "#:sd_first_name", false, false},
        {kColMiddleName, "#:sd_middle_name", false, false}}},
      {"#:sd_tel_no",
       {{6, "#:sd_home", false, false},
        {7, "#:sd_cellular", false, false},
        {8, "#:sd_pager", false, false},
        {9, "#:sd_email", false, false}}},
      {"#:sd_information",
       {{11, "#:sd_inform1", false, false},
        {12, "#:sd_inform2", false, false},
        {13, "#:sd_inform3", false, false}}},
      {nullptr, {{10, "#:sd_picture", false, false}, {14, "#:sd_memo", false, true}}},
  });
  // These connections come after build, because full_name_ is created during build. A change to
  // any of the three name parts refreshes the full name.
  for (int i : {kColFirstName, kColMiddleName, kColLastName}) {
    connect(qobject_cast<QLineEdit*>(field(i)), &QLineEdit::textChanged, this,
            [this] { full_name_->setText(full_name()); });
  }
  // The picture box follows every change to the path, whether it comes from load, the chooser, the
  // X button or Clear.
  connect(qobject_cast<QLineEdit*>(field(10)), &QLineEdit::textChanged, this,
          [this](const QString& path) { picture_->set_file(path); });
  // The enabled state reflects the logon state now; it changes only when update_calls runs again.
  update_calls();
}

void CStationRecordDialog::add_after_field(QGridLayout* grid, int row, const FieldSpec& spec) {
  QWidget* box = grid->parentWidget();
  // Middle name is row 2 of its group, so the full name goes in grid row 12; the empty rows in
  // between take no space, and the full name appears under the three parts.
  if (spec.index == kColMiddleName) {
    // The full name as the lists show it, under the three parts.
    auto* label = new QLabel(tr_key("#:sd_full_name"), box);
    full_name_ = new QLineEdit(box);
    full_name_->setObjectName(QStringLiteral("fullName"));
    full_name_->setReadOnly(true);
    full_name_->setAccessibleName(label->text());
    label->setBuddy(full_name_);
    grid->addWidget(label, row + 10, 0);
    grid->addWidget(full_name_, row + 10, 1);
  }
  // Home, cellular and pager (columns 6 to 8) get a Call button in grid column 2. i runs from 0 to
  // 2, indexes calls_, and call(i) dials column 6 + i. E-mail (column 9) has no button.
  if (spec.index >= 6 && spec.index <= 8) {
    auto* call = new QPushButton(QStringLiteral("Call"), box);
    const int i = spec.index - 6;
    call->setObjectName(QStringLiteral("callButton%1").arg(i));
    call->setAccessibleName(QStringLiteral("Call ") + tr_key(spec.label));
    call->setAutoDefault(false);
    connect(call, &QPushButton::clicked, this, [this, i] { this->call(i); });
    grid->addWidget(call, row, 2);
    calls_[std::size_t(i)] = call;
  }
  if (spec.index == 10) {
    choose_ = new QPushButton(QStringLiteral("..."), box);
    remove_ = new QPushButton(QStringLiteral("X"), box);
    choose_->setObjectName(QStringLiteral("choosePicture"));
    remove_->setObjectName(QStringLiteral("removePicture"));
    choose_->setAccessibleName(tr_key("#:sd_choose_picture"));
    remove_->setAccessibleName(tr_key("#:sd_remove_picture"));
    choose_->setToolTip(choose_->accessibleName());
    remove_->setToolTip(remove_->accessibleName());
    for (QPushButton* b : {choose_, remove_}) {
      b->setAutoDefault(false);
      // Both buttons get the width of "..." plus 24 pixels, so they match.
      b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    }
    connect(choose_, &QPushButton::clicked, this, &CStationRecordDialog::choose_picture);
    connect(remove_, &QPushButton::clicked, this, [this] { set_picture({}); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(choose_);
    buttons->addWidget(remove_);
    grid->addLayout(buttons, row, 2);
    picture_ = new CPictureBox(box);
    picture_->setAccessibleName(tr_key("#:sd_picture"));
    // The untitled group has the picture path in row 0 and the memo in row 1; the box spans rows 0
    // to 2 in column 3.
    grid->addWidget(picture_, 0, 3, 3, 1, Qt::AlignTop);
  }
}

QString CStationRecordDialog::full_name() const {
  return qstr(
      join_full_name(text_of(kColFirstName), text_of(kColMiddleName), text_of(kColLastName)));
}

// Without a database, or when the record cannot be opened, this shows the error and returns false,
// leaving the fields untouched.
bool CStationRecordDialog::load() {
  StationDatabase* db = session_.station_database();
  const auto row = db ? open_station_record(*db, keys_) : std::nullopt;
  if (!row) {
    texts::message_box(session_.notifier(), session_.language(), "#:cannot_open_sta_db_recordset",
                       "#:database_error", kStopBox);
    return false;
  }
  load_texts(std::vector<std::string>(row->begin(), row->end()));
  full_name_->setText(full_name());
  focus_first_editable();
  return true;
}

bool CStationRecordDialog::save() {
  StationRow row;
  // Every column is collected, including those with no editor, which give an empty text.
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = text_of(static_cast<int>(i));
  StationDatabase* db = session_.station_database();
  const SaveOutcome outcome =
      db ? save_station_record(*db, &session_.stations(), row) : SaveOutcome{};
  if (outcome.saved) {
    // The fields show what was stored.
    for (std::size_t i = 0; i < row.size(); ++i) {
      // The station number keeps its shown text; each other field shows the text trim_spaces gives
      // for what was stored.
      if (i != kColStaNumber)
        set_field_text(static_cast<int>(i), qstr(platform::sqlite::trim_spaces(row[i])));
    }
  }
  // The port column is the number the saved message names.
  return report_save(outcome.saved, outcome.too_long, true, row[kColPort],
                     "#:cannot_open_sta_db_recordset");
}

void CStationRecordDialog::clear() {
  CRecordDialog::clear();
  // Emptying the path field also resets the picture box to the figure, through textChanged.
  set_picture({});
}

void CStationRecordDialog::set_picture(const QString& path) { set_field_text(10, path); }

void CStationRecordDialog::choose_picture() {
  const QString current = field_text(10);
  // The chooser starts in the home folder when there is no picture, and otherwise in the folder of
  // the current file.
  const QString folder = current.isEmpty() ? QDir::homePath() : QFileInfo(current).absolutePath();
  auto* chooser = new CPreviwDialog([this](const char* key) { return tr_key(key); },
                                    tr_key("#:sd_choose_picture"), folder, this);
  // The chooser deletes itself when it closes.
  chooser->setAttribute(Qt::WA_DeleteOnClose);
  chooser->resize(860, 480);
  if (!current.isEmpty()) {
    // The selection made here is not a change the dialog reports.
    chooser->selectFile(current);
    chooser->show_preview_of(current);
  }
  connect(chooser, &QFileDialog::fileSelected, this,
          [this](const QString& path) { set_picture(path); });
  chooser_ = chooser;
  // open() returns at once; the chosen path reaches field 10 later, through fileSelected.
  chooser->open();
}

void CStationRecordDialog::update_calls() {
  const bool logged_on = session_.is_logged_on();
  for (QPushButton* b : calls_) {
    if (b) b->setEnabled(logged_on);
  }
}

void CStationRecordDialog::call(int i) {
  // When the session cannot program, only a warning is shown and the dialog stays open.
  if (!session_.can_program()) {
    texts::message_box(session_.notifier(), session_.language(), "#:cannot_exe_call_op",
                       "#:warning_title", {platform::Buttons::kOk, platform::Icon::kExclamation});
    return;
  }
  // Dials the digits call_digits gives for that phone field, then closes the dialog as accepted.
  session_.builder().dial_key_string(call_digits(text_of(6 + i)));
  accept();
}

// ---- CTrunkRecordDialog ----

CTrunkRecordDialog::CTrunkRecordDialog(shell::Session& session, TrunkRow keys, QWidget* parent)
    : CRecordDialog(session, {"#:cd_cap_co_db", "#:cd_save", "#:cd_clear", "#:cd_quit"},
                    std::tuple_size_v<TrunkRow>, parent),
      keys_(std::move(keys)) {
  setObjectName(QStringLiteral("trunkRecordDialog"));
  // Only the line number is a read-only key; columns 4 to 7 are the information fields and the
  // memo.
  build({
      {"#:cd_zex_info",
       {{kColLineNo, "#:cd_line_no", true, false},
        {kColTrkName, "#:cd_co_name", false, false},
        {kColAccessCode, "#:cd_access_code", false, false},
        {kColRetrieveCode, "#:cd_retrieve_code", false, false}}},
      {"#:cd_information",
       {{4, "#:cd_tel_no", false, false},
        {5, "#:cd_inform1", false, false},
        {6, "#:cd_inform2", false, false}}},
      {nullptr, {{7, "#:cd_memo", false, true}}},
  });
}

bool CTrunkRecordDialog::load() {
  TrunkDatabase* db = session_.trunk_database();
  const auto row = db ? open_trunk_record(*db, keys_) : std::nullopt;
  if (!row) {
    texts::message_box(session_.notifier(), session_.language(), "#:cannot_open_co_db_recordset",
                       "#:database_error", kStopBox);
    return false;
  }
  load_texts(std::vector<std::string>(row->begin(), row->end()));
  focus_first_editable();
  return true;
}

bool CTrunkRecordDialog::save() {
  TrunkRow row;
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = text_of(static_cast<int>(i));
  TrunkDatabase* db = session_.trunk_database();
  const SaveOutcome outcome = db ? save_trunk_record(*db, row) : SaveOutcome{};
  if (outcome.saved) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      // Unlike the station dialog, this writes back every column, the key included.
      set_field_text(static_cast<int>(i), qstr(platform::sqlite::trim_spaces(row[i])));
    }
  }
  // The line number is the number the saved message names.
  return report_save(outcome.saved, outcome.too_long, false, row[kColLineNo],
                     "#:cannot_open_co_db_recordset");
}

}  // namespace orvel::status
