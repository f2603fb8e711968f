/*
 * Shows the rows of the station or CO database file in an MDI window. CDBDoc reads every record
 * through a sorted recordset into a Qt table model. CDBView displays that model, listens to row
 * writes of the database file and to rebuilds of the live table, and merges bursts of writes into
 * one deferred reload. CDBFrame wraps the model and view, reports fill failures and opens the
 * record editor. DbWindows connects the menu commands, keeps at most one window per kind in the
 * main frame's slot, restores placement and remembers in a mask which windows to reopen after a
 * download.
 */
#include "status/ui/db_window.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "settings/settings.h"
#include "settings/ui/qt_settings_values.h"
#include "settings/window_placement.h"
#include "shell/session.h"
#include "shell/ui/main_frame.h"
#include "status/station_database.h"
#include "status/station_table.h"
#include "status/trunk_database.h"
#include "status/trunk_table.h"
#include "status/ui/record_dialogs.h"
#include "texts/message_box.h"
#include "texts/text_table.h"
#include "texts/ui/translate_qt.h"

namespace orvel::status {
namespace {

namespace sql = platform::sqlite;

constexpr platform::BoxStyle kStopBox{platform::Buttons::kOk, platform::Icon::kStop};

QString qstr(const std::string& s) { return QString::fromStdString(s); }

bool is_station(DbKind kind) { return kind == DbKind::kStation; }

shell::WindowSlot slot_of(DbKind kind) {
  return is_station(kind) ? shell::kSlotStationDb : shell::kSlotTrunkDb;
}

int bit_of(DbKind kind) {
  return is_station(kind) ? settings::kDbStationWindowBit : settings::kDbCoWindowBit;
}

}  // namespace

// ---- CDBDoc ----

CDBDoc::CDBDoc(DbKind kind, shell::Session& session, QObject* parent)
    : QAbstractTableModel(parent), kind_(kind), session_(session) {
  // The titles are loaded at construction so the header has texts before the first fill.
  retranslate();
}

// Looked up in the session on each call. Returns nullptr while the session holds no database
// object of this kind.
TableDatabase* CDBDoc::file() const {
  if (is_station(kind_)) {
    StationDatabase* db = session_.station_database();
    return db ? &db->file() : nullptr;
  }
  TrunkDatabase* db = session_.trunk_database();
  return db ? &db->file() : nullptr;
}

// Display texts and raw fields are kept side by side: the texts are shown, and the fields serve
// key matching and the editor.
CDBDoc::Row CDBDoc::make_row(std::vector<std::string> fields) const {
  Row row;
  for (const std::string& text : db_row_texts(kind_, fields)) row.texts << qstr(text);
  row.fields = std::move(fields);
  return row;
}

// There are two failure kinds, a missing database object and a recordset that fails to open.
// CDBFrame::report maps them to different messages.
CDBDoc::Fill CDBDoc::fill() {
  TableDatabase* f = file();
  if (!f) return Fill::kNoDatabase;
  sql::Database* db = f->database();
  if (!db) return Fill::kNoDatabase;
  sql::Recordset set(*db, f->table());
  set.set_sort(sort_);
  if (!set.open()) return Fill::kCannotOpen;
  std::vector<Row> rows;
  rows.reserve(set.record_count());
  for (set.move_first(); !set.eof(); set.move_next()) rows.push_back(make_row(db_fields(set)));
  // The model is reset only after every record is read, so a failed open leaves the rows already
  // shown.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
  return Fill::kFilled;
}

// Matches on field 0, the key. Every row with that key is replaced. False when none matches, and
// the caller then reloads the whole list.
bool CDBDoc::update_row(const std::vector<std::string>& fields) {
  if (fields.empty()) return false;
  bool found = false;
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    if (rows_[r].fields.at(0) != fields[0]) continue;
    rows_[r] = make_row(fields);
    emit dataChanged(index(int(r), 0), index(int(r), columnCount() - 1));
    found = true;
  }
  return found;
}

std::vector<bool> CDBDoc::empty_flags(int column) const {
  std::vector<bool> empty;
  empty.reserve(rows_.size());
  // One flag per row in the current sort order, used by sort_by to skip rows whose sort column is
  // empty.
  for (const Row& row : rows_) empty.push_back(db_value_empty(kind_, column, row.fields));
  return empty;
}

void CDBDoc::retranslate() {
  const texts::TextTable table(session_.language());
  titles_.clear();
  for (const DbColumn& c : db_columns(kind_)) titles_ << texts::qtr(table, c.header_key);
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int CDBDoc::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CDBDoc::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(db_columns(kind_).size());
}

QVariant CDBDoc::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const Row& row = rows_[std::size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return row.texts.value(index.column());
    case Qt::ToolTipRole: {
      // Texts with line breaks (a memo) show whole in the tip.
      const QString& text = row.texts.value(index.column());
      // Single-line texts get no tooltip.
      return text.contains(QLatin1Char('\n')) ? QVariant(text) : QVariant();
    }
    default:
      return {};
  }
}

QVariant CDBDoc::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= titles_.size()) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return titles_[section];
  return {};
}

Qt::ItemFlags CDBDoc::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- CDBView ----

CDBView::CDBView(CDBDoc* doc, shell::Session& session, QWidget* parent)
    : shell::CListViewBase(parent), doc_(doc), kind_(doc->kind()), session_(session) {
  setObjectName(is_station(doc->kind()) ? QStringLiteral("stationDbView")
                                        : QStringLiteral("coDbView"));
  setModel(doc);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  // Clicking a header re-reads the records in the new order through shared_sort_flags, so the view
  // does no sorting of its own and shows no sort indicator.
  header()->setStretchLastSection(false);
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(false);
  const auto& columns = db_columns(doc->kind());
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    header()->resizeSection(c, columns[std::size_t(c)].width);
    add_column_tip(c);
  }
  connect(header(), &QHeaderView::sectionClicked, this, &CDBView::sort_by);
  // The file pointer is kept so the destructor can detach without asking the document.
  file_ = doc_->file();
  // The file holds one listener. The destructor clears it only while it is still this view.
  if (file_) file_->set_listener(this);
  if (is_station(doc->kind())) {
    // Observing the live table is what delivers kRebuilt after a download.
    session_.stations().add_observer(this);
  } else {
    session_.trunks().add_observer(this);
  }
}

CDBView::~CDBView() {
  // The document may be gone already (a sibling in the frame).
  if (file_ && file_->listener() == this) file_->set_listener(nullptr);
  if (is_station(kind_)) {
    session_.stations().remove_observer(this);
  } else {
    session_.trunks().remove_observer(this);
  }
}

bool CDBView::refill() {
  const CDBDoc::Fill result = doc_->fill();
  if (result != CDBDoc::Fill::kFilled) {
    emit fillFailed(result);
    return false;
  }
  return true;
}

int CDBView::page_rows() const {
  // The height of the list window, its header included, in rows: the
  // rows a sort skips leave the first row with a value at the top.
  const int row_height =
      std::max(1, sizeHintForRow(0) > 0 ? sizeHintForRow(0) : fontMetrics().height() + 4);
  return (viewport()->height() + (header()->isHidden() ? 0 : header()->height())) / row_height;
}

int CDBView::top_row() const {
  const QModelIndex top = indexAt(QPoint(1, 1));
  return top.isValid() ? top.row() : 0;
}

void CDBView::sort_by(int column) {
  const DbKind kind = doc_->kind();
  bool ascending = true;
  // click returns the new sort and sets ascending through its reference argument. The sort state
  // is shared by every window of this kind.
  doc_->set_sort(shared_sort_flags(kind).click(kind, column, ascending));
  if (!refill()) return;
  scrollToTop();
  // Only an ascending sort on a non-key column skips the leading rows with empty values.
  if (!ascending || column == 0 || doc_->rowCount() == 0) return;
  const int skip = skip_count(doc_->empty_flags(column), page_rows());
  // The view scrolls per item, so the scrollbar value counts rows.
  if (skip > 0) verticalScrollBar()->setValue(skip);
}

void CDBView::refresh() {
  // Cleared first so that writes during the reload can post another refresh.
  refresh_posted_ = false;
  const int top = verticalScrollBar()->value();
  const QModelIndex current = currentIndex();
  // The current row is remembered by key because the reload may reorder or remove rows.
  const std::string key = current.isValid() ? doc_->fields(current.row()).at(0) : std::string();
  if (!refill()) return;
  if (!key.empty()) {
    for (int r = 0; r < doc_->rowCount(); ++r) {
      if (doc_->fields(r).at(0) == key) {
        setCurrentIndex(doc_->index(r, 0));
        break;
      }
    }
  }
  // The old scroll position is restored as a row count. QScrollBar clamps it when the list has
  // become shorter.
  verticalScrollBar()->setValue(top);
}

void CDBView::schedule_refresh() {
  if (refresh_posted_) return;
  refresh_posted_ = true;
  // A download writes hundreds of records: the list is read once after
  // them.
  QTimer::singleShot(0, this, &CDBView::refresh);
}

void CDBView::row_written(RowOutcome outcome, const std::vector<std::string>& row) {
  // An update is applied in place only when no reload is pending and the key is listed. Added rows
  // and keys not shown lead to a reload.
  if (outcome == RowOutcome::kUpdated && !refresh_posted_ && doc_->update_row(row)) return;
  schedule_refresh();
}

void CDBView::table_changed(const TableChange& change) {
  // A new download removes the records of ports the ZEX no longer has.
  if (change.what == TableChange::What::kRebuilt) schedule_refresh();
}

int CDBView::row_at(const QPoint& pos) const {
  const QModelIndex hit = indexAt(pos);
  if (hit.isValid()) return hit.row();
  // When indexAt misses (for example a point right of the last column), scans the visible rows
  // from the top for one whose vertical span holds the point. Returns -1 when none does.
  const int first = top_row();
  for (int row = first; row < doc_->rowCount(); ++row) {
    const QRect r = visualRect(doc_->index(row, 0));
    // Stops at the first row that starts below the viewport.
    if (!r.isValid() || r.top() > viewport()->height()) break;
    if (pos.y() >= r.top() && pos.y() <= r.bottom()) return row;
  }
  return -1;
}

void CDBView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int row = row_at(event->position().toPoint());
  if (row < 0) return;
  setCurrentIndex(doc_->index(row, 0));
  emit editRequested(row);
}

void CDBView::keyPressEvent(QKeyEvent* event) {
  // Return or Enter opens the editor for the current row. Other keys keep the list's default
  // handling.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      currentIndex().isValid()) {
    emit editRequested(currentIndex().row());
    return;
  }
  CListViewBase::keyPressEvent(event);
}

// ---- CDBFrame ----

CDBFrame::CDBFrame(DbKind kind, shell::CMainFrame& frame)
    : kind_(kind), frame_(frame), doc_(new CDBDoc(kind, frame.session(), this)) {
  setObjectName(is_station(kind) ? QStringLiteral("stationDbFrame") : QStringLiteral("coDbFrame"));
  // Deleting on close also removes the document and the view, which are children of this frame.
  setAttribute(Qt::WA_DeleteOnClose);
  view_ = new CDBView(doc_, frame.session(), this);
  setWidget(view_);
  retranslate();
  connect(view_, &CDBView::editRequested, this, [this](int row) { open_editor(row); });
  // A failed sort or refresh reports the failure and closes the window.
  connect(view_, &CDBView::fillFailed, this, [this](CDBDoc::Fill failure) {
    report(failure);
    close();
  });
  connect(&frame_, &shell::CMainFrame::languageChanged, this, &CDBFrame::retranslate);
}

CDBFrame::~CDBFrame() = default;

void CDBFrame::retranslate() {
  const QString title =
      texts::qtr(texts::TextTable(frame_.session().language()),
                 is_station(kind_) ? "#:station_db_window_WINTITLE" : "#:co_db_window_WINTITLE");
  setWindowTitle(title);
  setAccessibleName(title);
  view_->setAccessibleName(title);
  view_->header()->setAccessibleName(title);
  doc_->retranslate();
}

void CDBFrame::report(CDBDoc::Fill failure) {
  // kNoDatabase shows the cannot-create text, and any other failure shows the recordset text for
  // that kind.
  const char* key = failure == CDBDoc::Fill::kNoDatabase
                        ? (is_station(kind_) ? "#:cannot_create_sta_db" : "#:cannot_create_co_db")
                        : (is_station(kind_) ? "#:cannot_open_sta_db_recordset"
                                             : "#:cannot_open_co_db_recordset");
  shell::Session& session = frame_.session();
  texts::message_box(session.notifier(), session.language(), key, "#:database_error", kStopBox);
}

bool CDBFrame::populate() {
  const CDBDoc::Fill result = doc_->fill();
  if (result == CDBDoc::Fill::kFilled) return true;
  report(result);
  return false;
}

CRecordDialog* CDBFrame::open_editor(int row) {
  // Refused for a row outside the list or while editor_ still holds a dialog.
  if (row < 0 || row >= doc_->rowCount() || editor_) return nullptr;
  shell::Session& session = frame_.session();
  const std::vector<std::string>& f = doc_->fields(row);
  CRecordDialog* dialog = nullptr;
  if (is_station(kind_)) {
    // Only the port, number and name are passed as keys, and the other fields stay empty.
    StationRow keys{};
    keys[kColPort] = f.at(kColPort);
    keys[kColStaNumber] = f.at(kColStaNumber);
    keys[kColStaName] = f.at(kColStaName);
    dialog = new CStationRecordDialog(session, keys, &frame_);
  } else {
    TrunkRow keys{};
    // The four leading CO columns are copied.
    for (int i : {kColLineNo, kColTrkName, kColAccessCode, kColRetrieveCode}) {
      keys[std::size_t(i)] = f.at(std::size_t(i));
    }
    dialog = new CTrunkRecordDialog(session, keys, &frame_);
  }
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // A dialog that fails to load is deleted at once and never shown.
  if (!dialog->load()) {
    delete dialog;
    return nullptr;
  }
  // The list reads its records again when the editor closes.
  connect(dialog, &QDialog::finished, view_, &CDBView::refresh);
  dialog->setWindowModality(Qt::ApplicationModal);
  frame_.register_dialog(dialog);
  editor_ = dialog;
  dialog->show();
  return dialog;
}

void CDBFrame::closeEvent(QCloseEvent* event) {
  // Placement is saved on every close, under the section for this kind.
  settings::WidgetPlacement placement(this);
  settings::save_placement(frame_.session().store(),
                           settings::placement_section(kClassKey, frame_key(kind_)), placement);
  // The slot is cleared only while it still points at this frame.
  if (frame_.window(slot_of(kind_)) == this) frame_.set_window(slot_of(kind_), nullptr);
  emit closing();
  QMdiSubWindow::closeEvent(event);
}

// ---- DbWindows ----

DbWindows::DbWindows(shell::CMainFrame& frame) : frame_(frame) {
  // The commands exist only while the database files do.
  if (frame_.session().databases_available()) {
    frame_.set_command_handler(shell::Command::kViewStationDb,
                               [this] { toggle(DbKind::kStation); });
    frame_.set_command_handler(shell::Command::kViewTrunkDb, [this] { toggle(DbKind::kTrunk); });
  }
  // After a download the windows the user wanted come back. When the data windows close, the wish
  // is saved.
  connect(&frame_, &shell::CMainFrame::downloadCompleted, this, &DbWindows::reopen);
  connect(&frame_, &shell::CMainFrame::dataWindowsClosing, this, &DbWindows::save);
}

DbWindows::~DbWindows() = default;

CDBFrame* DbWindows::window(DbKind kind) const {
  return qobject_cast<CDBFrame*>(frame_.window(slot_of(kind)));
}

void DbWindows::toggle(DbKind kind) {
  if (CDBFrame* open = window(kind)) {
    open->close();
    // Refreshes the commands so the menu follows the closed window.
    frame_.update_commands();
    return;
  }
  open(kind);
}

CDBFrame* DbWindows::open(DbKind kind) {
  if (CDBFrame* open = window(kind)) {
    frame_.mdi_area()->setActiveSubWindow(open);
    return open;
  }
  if (!frame_.mdi_area()) return nullptr;
  auto* f = new CDBFrame(kind, frame_);
  // The frame is filled before it joins the MDI area. On failure, populate has already reported
  // and the frame is deleted unseen.
  if (!f->populate()) {
    delete f;
    return nullptr;
  }
  frame_.mdi_area()->addSubWindow(f);
  settings::WidgetPlacement placement(f);
  const auto restored = settings::restore_placement(
      frame_.session().store(),
      settings::placement_section(CDBFrame::kClassKey, CDBFrame::frame_key(kind)), placement,
      false);
  // Without an applied saved placement, the kind's default rectangle is used.
  if (restored.outcome != settings::RestoreResult::kApplied) {
    const settings::DefaultRects& rects = frame_.default_rects();
    f->setGeometry(settings::to_qrect(is_station(kind) ? rects.station_db : rects.co_db));
  }
  frame_.set_window(slot_of(kind), f);
  f->show();
  return f;
}

void DbWindows::reopen() {
  // Does nothing while either window is open or while the database files are not available.
  if (window(DbKind::kStation) || window(DbKind::kTrunk)) return;
  if (!frame_.session().databases_available()) return;
  const int mask = settings::load_db_window_mask(frame_.session().store());
  for (DbKind kind : {DbKind::kStation, DbKind::kTrunk}) {
    if (mask & bit_of(kind)) open(kind);
  }
}

void DbWindows::save(bool download_finished) {
  // An open window is wanted again; one closed after a completed download
  // is not; otherwise the wish stays as it was.
  int mask = settings::load_db_window_mask(frame_.session().store());
  for (DbKind kind : {DbKind::kStation, DbKind::kTrunk}) {
    if (window(kind)) {
      mask |= bit_of(kind);
    } else if (download_finished) {
      // For example, with both bits set, the station window open and the CO window closed after a
      // completed download, the station bit stays and the CO bit is cleared.
      mask &= ~bit_of(kind);
    }
  }
  settings::save_db_window_mask(frame_.session().store(), mask);
}

CRecordDialog* DbWindows::show_editor(CRecordDialog* dialog) {
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  if (!dialog->load()) {
    delete dialog;
    return nullptr;
  }
  dialog->setWindowModality(Qt::ApplicationModal);
  frame_.register_dialog(dialog);
  editor_ = dialog;
  dialog->show();
  return dialog;
}

CRecordDialog* DbWindows::edit_station(int index) {
  shell::Session& session = frame_.session();
  const StationStatus* station = session.stations().record(index);
  // Needs an existing station record, no open editor and a station database.
  if (!station || editor_ || !session.station_database()) return nullptr;
  StationRow keys{};
  // The port is the station's table index, and the number and name come from the live record.
  keys[kColPort] = std::to_string(index);
  keys[kColStaNumber] = station->number().text();
  keys[kColStaName] = station->name();
  return show_editor(new CStationRecordDialog(session, keys, &frame_));
}

CRecordDialog* DbWindows::edit_trunk(int index) {
  shell::Session& session = frame_.session();
  if (!session.trunks().record(index) || editor_ || !session.trunk_database()) return nullptr;
  TrunkRow keys{};
  // Only LineNo is filled, 1-based from the line index.
  keys[kColLineNo] = std::to_string(index + 1);
  return show_editor(new CTrunkRecordDialog(session, keys, &frame_));
}

}  // namespace orvel::status
