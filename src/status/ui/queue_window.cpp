#include "status/ui/queue_window.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <algorithm>
#include <utility>

#include "settings/ui/qt_settings_values.h"
#include "settings/window_placement.h"
#include "shell/ui/main_frame.h"
#include "status/ui/queue_window_parts.h"
#include "texts/message_box.h"
#include "texts/ui/translate_qt.h"

namespace orvel::status {
namespace {

constexpr int kIconSize = 16;
constexpr int kTypeCount = 6;

QString qstr(const std::string& s) { return QString::fromStdString(s); }

// A straight arrow from `from` to `to` with a filled head.
void draw_arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour) {
  constexpr qreal kHead = 4.5;
  const QLineF line(from, to);
  const QPointF dir = (to - from) / line.length();
  const QPointF side(-dir.y(), dir.x());
  p.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(from, to - dir * kHead * 0.8);
  QPainterPath tip;
  tip.moveTo(to);
  tip.lineTo(to - dir * kHead + side * kHead * 0.7);
  tip.lineTo(to - dir * kHead - side * kHead * 0.7);
  tip.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPath(tip);
}

// A loop of three quarters with its head at the end: a call coming back.
void draw_loop(QPainter& p, const QColor& colour) {
  const QRectF circle(2.5, 2.5, 11, 11);
  p.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  p.drawArc(circle, 90 * 16, 270 * 16);  // from the top, anticlockwise to the right
  QPainterPath tip;                      // at the top of the circle, pointing right
  tip.moveTo(12.0, 2.5);
  tip.lineTo(7.5, -0.5);
  tip.lineTo(7.5, 5.5);
  tip.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPath(tip);
}

// The six pictures, each a shape of its own so that they differ without
// their colours too: an arrow into a line (incoming), two opposed arrows
// (transferred), a loop (recall), a loop with an exclamation mark
// (attendant recall), two bars (hold) and a handset (a station).
void draw_type(QPainter& p, int type) {
  switch (type) {
    case kQltnTrkIncoming:
      draw_arrow(p, {1.5, 8}, {11, 8}, QColor(0, 90, 200));
      p.setPen(QPen(QColor(0, 90, 200), 2.0));
      p.drawLine(QPointF(14, 2), QPointF(14, 14));
      break;
    case kQltnTrkXfer:
      draw_arrow(p, {1.5, 5}, {14.5, 5}, QColor(200, 110, 0));
      draw_arrow(p, {14.5, 11.5}, {1.5, 11.5}, QColor(200, 110, 0));
      break;
    case kQltnTrkRecall:
      draw_loop(p, QColor(0, 140, 60));
      break;
    case kQltnTrkAtdRecall:
      draw_loop(p, QColor(200, 0, 0));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(200, 0, 0));
      p.drawRect(QRectF(7, 5, 2, 4.5));
      p.drawRect(QRectF(7, 10.5, 2, 2));
      break;
    case kQltnTrkHold:
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(90, 90, 90));
      p.drawRoundedRect(QRectF(3, 2, 3.5, 12), 1, 1);
      p.drawRoundedRect(QRectF(9.5, 2, 3.5, 12), 1, 1);
      break;
    case kQltnExtRing: {
      const QColor colour(120, 40, 150);
      QPainterPath handle;
      handle.moveTo(4, 4);
      handle.cubicTo(2, 9, 7, 14, 12, 12);
      p.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      p.drawPath(handle);
      p.setPen(Qt::NoPen);
      p.setBrush(colour);
      p.drawEllipse(QRectF(1, 1, 6, 5));    // ear piece
      p.drawEllipse(QRectF(10, 10, 5, 6));  // mouth piece
      break;
    }
    default:
      break;
  }
}

}  // namespace

QPixmap queue_type_pixmap(int type) {
  if (type < 0 || type >= kTypeCount) return {};
  QPixmap pixmap(kIconSize, kIconSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  draw_type(p, type);
  return pixmap;
}

// --- CQueueDoc ---

CQueueDoc::CQueueDoc(CallQueue& queue, texts::Language& language, QObject* parent)
    : QAbstractTableModel(parent), queue_(queue), language_(language) {
  for (int type = 0; type < kTypeCount; ++type) icons_[type] = QIcon(queue_type_pixmap(type));
  retranslate();
  // The calls that arrived while no window was open are shown at once.
  rows_ = queue_.entries();
  queue_.add_observer(this);
}

CQueueDoc::~CQueueDoc() { queue_.remove_observer(this); }

void CQueueDoc::retranslate() {
  const texts::TextTable table(language_);
  static constexpr const char* kTitles[kColumnCount] = {
      "#:queue_title_no", "#:queue_title_time", "#:queue_title_type", "#:queue_title_description"};
  for (int c = 0; c < kColumnCount; ++c) titles_[c] = texts::qtr(table, kTitles[c]);
  for (int type = 0; type < kTypeCount; ++type) {
    type_texts_[type] = texts::qtr(table, queue_type_key(type));
  }
  emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

void CQueueDoc::queue_changed() {
  // The queue only removes entries and appends new ones (a renewed entry
  // comes last): walking both lists in step, an entry that is not the next
  // new one went, and what is left of the new list is appended.
  const std::vector<QueueEntry>& now = queue_.entries();
  std::size_t next = 0;
  for (int row = 0; row < static_cast<int>(rows_.size());) {
    if (next < now.size() && rows_[row].key == now[next].key) {
      rows_[row] = now[next];
      ++row;
      ++next;
      continue;
    }
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
  }
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
  if (next < now.size()) {
    beginInsertRows({}, rowCount(), static_cast<int>(now.size()) - 1);
    rows_.insert(rows_.end(), now.begin() + static_cast<std::ptrdiff_t>(next), now.end());
    endInsertRows();
  }
}

int CQueueDoc::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CQueueDoc::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QString CQueueDoc::text(int row, int column) const {
  const QueueEntry& e = rows_[static_cast<std::size_t>(row)];
  switch (column) {
    case kColumnKey:
      return qstr(e.key);
    case kColumnTime:
      return qstr(waiting_text(e.waited));
    case kColumnType:
      return e.type >= 0 && e.type < kTypeCount ? type_texts_[e.type] : QString();
    default:
      return qstr(e.description);
  }
}

QString CQueueDoc::row_text(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  QStringList parts;
  for (int c = 0; c < kColumnCount; ++c) {
    const QString t = text(row, c);
    if (!t.isEmpty()) parts << t;
  }
  return parts.join(QStringLiteral(", "));
}

QVariant CQueueDoc::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount) return {};
  const int row = index.row(), column = index.column();
  const int type = rows_[static_cast<std::size_t>(row)].type;
  switch (role) {
    case Qt::DisplayRole:
      return text(row, column);
    // The icon column reads as its key; any cell describes its whole row,
    // so that the type is never told by the picture alone.
    case Qt::AccessibleTextRole:
      return text(row, column);
    case Qt::AccessibleDescriptionRole:
      return row_text(row);
    case Qt::DecorationRole:
      if (column == kColumnKey && type >= 0 && type < kTypeCount) return icons_[type];
      return {};
    case Qt::ToolTipRole:
      return column == kColumnKey ? text(row, kColumnType) : QVariant();
    case kTypeRole:
      return type;
    default:
      return {};
  }
}

QVariant CQueueDoc::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return titles_[section];
  return {};
}

Qt::ItemFlags CQueueDoc::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// --- CQueueView ---

CQueueView::CQueueView(CallQueue& queue, CQueueDoc* doc, QWidget* parent)
    : shell::CListViewBase(parent), queue_(queue) {
  setObjectName(QStringLiteral("queueView"));
  setModel(doc);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setIconSize(QSize(kIconSize, kIconSize));
  // The columns keep their widths; the rest of the line stays empty (a
  // click there still answers the row).
  header()->setStretchLastSection(false);
  // The widths suit a small bitmap font; with today's fonts the line and
  // the waiting time may need more, and they must never be cut: a station
  // number or an hour would be lost.
  const QFontMetrics metrics(font());
  const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
  const int widths[CQueueDoc::kColumnCount] = {
      std::max(kColumnWidths[0],
               kIconSize + padding + metrics.horizontalAdvance(QStringLiteral("STA 0000"))),
      std::max(kColumnWidths[1], padding + metrics.horizontalAdvance(QStringLiteral("00:00:00"))),
      kColumnWidths[2], kColumnWidths[3]};
  for (int c = 0; c < CQueueDoc::kColumnCount; ++c) {
    header()->resizeSection(c, widths[c]);
    add_column_tip(c);
  }
}

int CQueueView::row_at(const QPoint& pos) const {
  const QModelIndex hit = indexAt(pos);
  if (hit.isValid()) return hit.row();
  // Beside the columns the hit test finds nothing: the row whose line holds
  // the point, across the whole width.
  for (int row = 0; row < model()->rowCount(); ++row) {
    const QRect r = visualRect(model()->index(row, 0));
    if (r.isValid() && pos.y() >= r.top() && pos.y() <= r.bottom()) return row;
  }
  return -1;
}

void CQueueView::answer(int row) {
  if (row < 0) return;
  queue_.answer(row);
}

void CQueueView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    CListViewBase::mousePressEvent(event);
    return;
  }
  const int row = row_at(event->position().toPoint());
  if (row < 0) return;
  setFocus(Qt::MouseFocusReason);
  setCurrentIndex(model()->index(row, 0));
  answer(row);
}

void CQueueView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (currentIndex().isValid()) {
        answer(currentIndex().row());
        return;
      }
      break;
    default:
      break;
  }
  CListViewBase::keyPressEvent(event);
}

// --- CQueueFrame ---

CQueueFrame::CQueueFrame(shell::CMainFrame& frame, CallQueue& queue)
    : frame_(frame), doc_(new CQueueDoc(queue, frame.session().language(), this)) {
  setObjectName(QStringLiteral("queueFrame"));
  setAttribute(Qt::WA_DeleteOnClose);
  view_ = new CQueueView(queue, doc_, this);
  setWidget(view_);
  retranslate();
  connect(doc_, &CQueueDoc::attentionWanted, this, &CQueueFrame::come_forward);
  connect(&frame_, &shell::CMainFrame::languageChanged, this, &CQueueFrame::retranslate);
}

CQueueFrame::~CQueueFrame() = default;

void CQueueFrame::retranslate() {
  const QString title =
      texts::qtr(texts::TextTable(frame_.session().language()), "#:queue_window_WINTITLE");
  setWindowTitle(title);
  setAccessibleName(title);
  view_->setAccessibleName(title);
  doc_->retranslate();
}

void CQueueFrame::come_forward() {
  if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
  raise();
}

void CQueueFrame::closeEvent(QCloseEvent* event) {
  shell::Session& session = frame_.session();
  // The operator's own close: a modal question is fine here.
  if (!frame_.closing_data_windows() && session.is_logged_on() &&
      texts::message_box(
          session.notifier(), session.language(), "#:warning_close_queueW", "#:info_title_queueW",
          {platform::Buttons::kYesNo, platform::Icon::kExclamation}) != platform::Answer::kYes) {
    event->ignore();
    return;
  }
  settings::WidgetPlacement placement(this);
  settings::save_placement(session.store(), kSection, placement);
  if (frame_.window(shell::kSlotQueue) == this) frame_.set_window(shell::kSlotQueue, nullptr);
  QMdiSubWindow::closeEvent(event);
}

// --- QueueWindowController ---

QueueWindowController::QueueWindowController(shell::CMainFrame& frame, CallQueue& queue)
    : frame_(frame), queue_(queue) {
  frame_.set_command_handler(shell::Command::kViewQueue,
                             [self = QPointer<QueueWindowController>(this)] {
                               if (self) self->toggle();
                             });
  connect(&frame_, &shell::CMainFrame::downloadCompleted, this, [this] {
    if (!window_ && settings::should_reopen(frame_.session().store(), CQueueFrame::kSection)) {
      open();
    }
  });
  // Saved only where the window could be open: an aborted download keeps
  // it wanted for the next log-on.
  connect(&frame_, &shell::CMainFrame::dataWindowsClosing, this, [this](bool download_finished) {
    settings::save_open_count(frame_.session().store(), CQueueFrame::kSection,
                              !download_finished || window_ ? 1 : 0);
  });
}

QueueWindowController::~QueueWindowController() = default;

void QueueWindowController::toggle() {
  if (window_) {
    window_->close();
    return;
  }
  // The queue shows the calls of the system once its information is in.
  if (frame_.download_finished()) open();
}

void QueueWindowController::open() {
  if (window_) {
    static_cast<CQueueFrame*>(window_.data())->come_forward();
    return;
  }
  QMdiArea* area = frame_.mdi_area();
  if (!area) return;
  shell::Session& session = frame_.session();
  auto* window = new CQueueFrame(frame_, queue_);
  area->addSubWindow(window);
  settings::WidgetPlacement placement(window);
  const auto restored =
      settings::restore_placement(session.store(), CQueueFrame::kSection, placement, false);
  if (restored.outcome != settings::RestoreResult::kApplied) {
    window->setGeometry(settings::to_qrect(frame_.default_rects().queue));
  }
  window->show();
  window_ = window;
  frame_.set_window(shell::kSlotQueue, window);
  // Opening may follow the download's last packet: the box waits its turn.
  texts::message_box(session.notices(), session.language(), "#:info_start_queueW",
                     "#:info_title_queueW", {platform::Buttons::kOk, platform::Icon::kInformation});
}

QMdiSubWindow* QueueWindowController::window() const { return window_.data(); }

}  // namespace orvel::status

// The parts' own signals and slots.
#include "moc_queue_window_parts.cpp"
