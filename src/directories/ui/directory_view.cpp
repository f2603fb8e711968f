/*
 * Builds the directory form shared by both directory windows, and the MDI frame that holds it. The
 * form lays out the search controls, six page buttons, and edit and call buttons around a list
 * backed by a QStandardItemModel. Each search control, header click and page button calls into the
 * DirectoryBrowser given by set_list, and then refill copies the browser's current page into the
 * model and sets which page buttons are enabled. The search, sort and page handlers return early
 * while no list is set. The frame holds the form as its widget, retitles both when the main
 * window's language changes, and on close saves its placement and gives up its main-window slot.
 */
#include "directories/ui/directory_view.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "settings/ui/qt_settings_values.h"
#include "settings/window_placement.h"
#include "shell/ui/main_frame.h"
#include "texts/message_box.h"
#include "texts/ui/translate_qt.h"

namespace orvel::directories {
namespace {

// The page buttons: their faces, and the keys of what they do for a screen
// reader and a tool tip.
struct PageFace {
  const char* face;
  const char* name_key;
};
// Indexed by PageButton, so the order must match the enum: entry 0 is kFirstPage and entry 5 is
// kLastPage.
constexpr PageFace kPageFaces[CDirectoryView::kPageButtonCount] = {
    {"|<<", "#:dir_first_page"}, {"<<", "#:dir_page_back"},    {"<", "#:dir_row_back"},
    {">", "#:dir_row_forward"},  {">>", "#:dir_page_forward"}, {">>|", "#:dir_last_page"},
};

// A label's text as a control's name for a screen reader.
QString plain(const QString& label) {
  // Strips mnemonic ampersands and colons, so a label "&Keyword:" becomes "Keyword".
  return QString(label).remove(QLatin1Char('&')).remove(QLatin1Char(':'));
}

}  // namespace

// ---- CDirectoryView ----

CDirectoryView::CDirectoryView(shell::CMainFrame& frame, const DirectoryViewKeys& keys,
                               QWidget* parent)
    : QWidget(parent), frame_(frame), session_(frame.session()), keys_(keys) {
  field_label_ = new QLabel(QString::fromUtf8(keys.search_field));
  field_ = new QComboBox;
  // The buddy lets the label's mnemonic move focus to the combo box.
  field_label_->setBuddy(field_);
  keyword_label_ = new QLabel(QString::fromUtf8(keys.search_keyword));
  keyword_ = new QLineEdit;
  keyword_label_->setBuddy(keyword_);
  from_first_ = new QCheckBox(QString::fromUtf8(keys.from_first_char));
  reset_ = new QPushButton(QString::fromUtf8(keys.reset));
  edit_ = new QPushButton(QString::fromUtf8(keys.edit));
  call_ = new QPushButton(QString::fromUtf8(keys.call));

  view_ = new shell::CListViewBase;
  // The form owns the model through its parent; the view only uses it.
  rows_ = new QStandardItemModel(this);
  view_->setModel(rows_);
  view_->setRootIsDecorated(false);
  view_->setUniformRowHeights(true);
  view_->setAllColumnsShowFocus(true);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Clickable sections feed sort(). Sections cannot be moved, so a section number stays equal to
  // the browser's column index.
  view_->header()->setSectionsClickable(true);
  view_->header()->setSectionsMovable(false);
  view_->header()->setStretchLastSection(false);

  auto* search = new QGridLayout;
  search->addWidget(field_label_, 0, 0);
  search->addWidget(field_, 0, 1);
  search->addWidget(keyword_label_, 0, 2);
  search->addWidget(keyword_, 0, 3);
  search->addWidget(from_first_, 1, 1, 1, 2);
  search->addWidget(reset_, 1, 3, Qt::AlignRight);
  search->setColumnStretch(3, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(2);
  const QFontMetrics metrics(font());
  for (int i = 0; i < kPageButtonCount; ++i) {
    auto* b = new QPushButton(QString::fromUtf8(kPageFaces[i].face));
    b->setFocusPolicy(Qt::TabFocus);
    // Every page button is sized from the widest face, so all six get the same width range in the
    // current font.
    b->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral(">>|")) + 16);
    b->setMaximumWidth(metrics.horizontalAdvance(QStringLiteral(">>|")) + 24);
    pages_[i] = b;
    buttons->addWidget(b);
    // i is captured by value, so each button moves by its own PageButton.
    connect(b, &QPushButton::clicked, this, [this, i] { move(static_cast<PageButton>(i)); });
  }
  buttons->addStretch(1);
  buttons->setSpacing(6);
  buttons->addWidget(edit_);
  buttons->addWidget(call_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(search);
  layout->addWidget(view_, 1);
  layout->addLayout(buttons);

  // activated fires only when the user makes a choice. Its index is the browser's column number
  // because retranslate fills the combo in column order.
  connect(field_, &QComboBox::activated, this, [this](int column) {
    if (!list_) return;
    // Another field starts afresh: no keyword, no selection.
    const QSignalBlocker quiet(keyword_);
    keyword_->clear();
    searched(list_->choose_field(column));
  });
  // textEdited fires only for typing, not for the programmatic clear() calls, so each keystroke
  // runs exactly one search.
  connect(keyword_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (list_) searched(list_->set_keyword(text.toStdString()));
  });
  connect(from_first_, &QCheckBox::toggled, this, [this](bool on) {
    if (list_) searched(list_->set_from_first_char(on));
  });
  connect(reset_, &QPushButton::clicked, this, [this] {
    if (!list_) return;
    // The keyword box's signals are blocked while it is emptied, so the reset runs as one search.
    const QSignalBlocker quiet(keyword_);
    keyword_->clear();
    searched(list_->reset());
  });
  connect(edit_, &QPushButton::clicked, this, [this] { edit(); });
  connect(call_, &QPushButton::clicked, this, [this] { call(); });
  connect(view_->header(), &QHeaderView::sectionClicked, this, &CDirectoryView::sort);
  connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (!index.isValid()) return;
    // Setting the current index to the row's first cell makes that row the single selection, which
    // operate() then reads through selected_row().
    view_->setCurrentIndex(rows_->index(index.row(), 0));
    operate();
  });
  // The filter watches the keyword box for focus; see eventFilter.
  keyword_->installEventFilter(this);
}

CDirectoryView::~CDirectoryView() = default;

void CDirectoryView::set_list(DirectoryBrowser* list) {
  list_ = list;
  const texts::TextTable table(session_.language());
  if (!list_) {
    // Nothing to search or move through: the form stays empty.
    for (QWidget* w :
         std::initializer_list<QWidget*>{field_, keyword_, from_first_, reset_, edit_, call_}) {
      w->setEnabled(false);
    }
    texts::message_box(session_.notices(), session_.language(), keys_.cannot_create,
                       "#:database_error", {platform::Buttons::kOk, platform::Icon::kStop});
    // With no list, refill empties the rows and disables all six page buttons.
    refill();
    return;
  }
  const auto& columns = list_->columns();
  // The column count must be set before retranslate, which names and sizes each header section.
  rows_->setColumnCount(static_cast<int>(columns.size()));
  retranslate();
  // reset starts from the first page with no keyword. searched reports a failed read and refills
  // in either case.
  searched(list_->reset());
}

void CDirectoryView::retranslate() {
  const texts::TextTable table(session_.language());
  texts::translate_dialog(table, this);
  field_->setAccessibleName(plain(field_label_->text()));
  keyword_->setAccessibleName(plain(keyword_label_->text()));
  for (int i = 0; i < kPageButtonCount; ++i) {
    const QString name = texts::qtr(table, kPageFaces[i].name_key);
    pages_[i]->setAccessibleName(name);
    pages_[i]->setToolTip(name);
  }
  if (!list_) return;
  const auto& columns = list_->columns();
  // currentIndex is -1 on an empty combo, hence the floor of 0. The choice is restored after
  // refilling, clamped to the last column: choosing column 3 when only 2 columns exist leaves
  // column 1.
  const int chosen = std::max(0, field_->currentIndex());
  field_->clear();
  const QFontMetrics metrics(view_->header()->font());
  // This is the margin on both sides plus 16 pixels. With a 4-pixel margin, a 60-pixel title gets
  // a section at least 84 pixels wide.
  const int padding = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 16;
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    const QString title = texts::qtr(table, columns[static_cast<std::size_t>(c)].header_key);
    field_->addItem(title);
    rows_->setHorizontalHeaderItem(c, new QStandardItem(title));
    // The widths suit a small bitmap font; a title is never cut.
    view_->header()->resizeSection(c, std::max(columns[static_cast<std::size_t>(c)].width,
                                               metrics.horizontalAdvance(title) + padding));
    view_->add_column_tip(c);
  }
  field_->setCurrentIndex(std::min(chosen, field_->count() - 1));
}

void CDirectoryView::reload() {
  if (list_) searched(list_->reload());
}

int CDirectoryView::selected_row() const {
  const QModelIndexList selected = view_->selectionModel()->selectedRows();
  // selectedRows lists rows whose every column is selected, which with row selection is the one
  // selected row.
  return selected.isEmpty() ? -1 : selected.first().row();
}

void CDirectoryView::clear_selection() {
  view_->clearSelection();
  // Resetting the current index as well leaves no focused row behind.
  view_->setCurrentIndex({});
}

void CDirectoryView::searched(bool ok) {
  if (!ok) {
    // The search runs on every key: the box waits for the event loop.
    texts::message_box(session_.notices(), session_.language(), keys_.cannot_open,
                       "#:database_error", {platform::Buttons::kOk, platform::Icon::kStop});
  }
  // The page is refilled even after a failure, so the list shows whatever the browser now holds.
  refill();
}

void CDirectoryView::refill() {
  // All rows are removed first, so a shorter page leaves no stale rows behind.
  rows_->removeRows(0, rows_->rowCount());
  if (list_) {
    // page_size is the number of rows on the current page. Row r's texts become one cell per
    // column.
    const long shown = list_->page_size();
    for (long r = 0; r < shown; ++r) {
      QList<QStandardItem*> cells;
      for (const std::string& text : list_->row_texts(r)) {
        auto* cell = new QStandardItem(QString::fromStdString(text));
        cells.append(cell);
      }
      rows_->appendRow(cells);
    }
  }
  // A refill always ends with no row selected; search, sort and page moves all rely on this.
  clear_selection();
  const bool first = !list_ || list_->at_first_page();
  const bool last = !list_ || list_->at_last_page();
  // Without a list both ends count as reached, so all six buttons are disabled. On the first page,
  // only the three backward buttons are disabled.
  for (PageButton b : {kFirstPage, kPageBack, kRowBack}) pages_[b]->setEnabled(!first);
  for (PageButton b : {kRowForward, kPageForward, kLastPage}) pages_[b]->setEnabled(!last);
}

void CDirectoryView::move(PageButton which) {
  if (!list_) return;
  switch (which) {
    case kFirstPage:
      list_->first_page();
      break;
    case kPageBack:
      list_->page_back();
      break;
    case kRowBack:
      list_->row_back();
      break;
    case kRowForward:
      list_->row_forward();
      break;
    case kPageForward:
      list_->page_forward();
      break;
    case kLastPage:
      list_->last_page();
      break;
    // This value is not a button. It only completes the switch, and the refill below still runs.
    case kPageButtonCount:
      break;
  }
  // The list is refilled even if the move went nowhere, which also clears the selection.
  refill();
}

void CDirectoryView::sort(int column) {
  if (!list_) return;
  const bool ok = list_->sort_by(column);
  // The indicator follows what the browser reports after sort_by, not the clicked section, so the
  // browser decides both the column and the direction.
  view_->header()->setSortIndicatorShown(true);
  view_->header()->setSortIndicator(
      list_->sort_column(), list_->sort_descending() ? Qt::DescendingOrder : Qt::AscendingOrder);
  searched(ok);
}

bool CDirectoryView::eventFilter(QObject* watched, QEvent* event) {
  // Typing a keyword starts a new search: no row stays selected.
  if (watched == keyword_ && event->type() == QEvent::FocusIn) clear_selection();
  // The event is passed on, never consumed, so the keyword box still takes focus.
  return QWidget::eventFilter(watched, event);
}

void CDirectoryView::open_dialog(QDialog* dialog) {
  // The dialog is deleted on close, made application-modal and shown without exec, so the caller
  // continues at once.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::ApplicationModal);
  frame_.register_dialog(dialog);
  dialog->show();
}

void CDirectoryView::box(const char* text_key, const char* caption_key, platform::Icon icon) {
  texts::message_box(session_.notifier(), session_.language(), text_key, caption_key,
                     {platform::Buttons::kOk, icon});
}

bool CDirectoryView::may_call() {
  // can_program decides. When it fails, the operator gets a warning box and the call returns
  // false.
  if (session_.can_program()) return true;
  box("#:cannot_exe_call_op", "#:warning_title", platform::Icon::kExclamation);
  return false;
}

// ---- CDirectoryFrame ----

CDirectoryFrame::CDirectoryFrame(shell::CMainFrame& frame, shell::WindowSlot slot,
                                 const char* section, const char* title_key)
    : frame_(frame), slot_(slot), section_(section), title_key_(title_key) {
  // The frame deletes itself on close, and the form goes with it as its widget.
  setAttribute(Qt::WA_DeleteOnClose);
  // Titles follow every language change of the main window.
  connect(&frame_, &shell::CMainFrame::languageChanged, this, &CDirectoryFrame::retranslate);
}

CDirectoryFrame::~CDirectoryFrame() = default;

void CDirectoryFrame::set_form(CDirectoryView* form) {
  form_ = form;
  // setWidget reparents the form into the frame.
  setWidget(form);
  retranslate();
}

void CDirectoryFrame::retranslate() {
  const QString title = texts::qtr(texts::TextTable(frame_.session().language()), title_key_);
  setWindowTitle(title);
  setAccessibleName(title);
  if (form_) {
    form_->retranslate();
    // The list and its header carry the window title as their accessible names.
    form_->list_view()->setAccessibleName(title);
    form_->list_view()->header()->setAccessibleName(title);
  }
}

void CDirectoryFrame::come_forward() {
  // mdiArea is null until the frame is added to an area; in that case only raise applies.
  if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
  raise();
}

void CDirectoryFrame::closeEvent(QCloseEvent* event) {
  settings::WidgetPlacement placement(this);
  // The placement is saved under the frame's section before the base class handles the close.
  settings::save_placement(frame_.session().store(), section_, placement);
  // The slot is released only if it still points at this frame, so a newer window in the same slot
  // is left alone.
  if (frame_.window(slot_) == this) frame_.set_window(slot_, nullptr);
  QMdiSubWindow::closeEvent(event);
}

}  // namespace orvel::directories
