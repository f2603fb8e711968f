#include "shell/ui/list_view_base.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>

namespace orvel::shell {

CListViewBase::CListViewBase(QWidget* parent) : QTreeView(parent) {
  // Report style: one line per row, no tree decoration, whole rows selected.
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);

  // The selection stays as visible when the view loses focus.
  QPalette p = palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
    p.setColor(QPalette::Inactive, role, p.color(QPalette::Active, role));
  }
  setPalette(p);

  QHeaderView* h = header();
  h->viewport()->installEventFilter(this);
  connect(h, &QHeaderView::sectionResized, this, &CListViewBase::update_tip_rects);
  connect(h, &QHeaderView::sectionMoved, this, &CListViewBase::update_tip_rects);
  connect(h, &QHeaderView::sectionCountChanged, this, &CListViewBase::update_tip_rects);
  connect(h, &QHeaderView::geometriesChanged, this, &CListViewBase::update_tip_rects);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &CListViewBase::update_tip_rects);
}

CListViewBase::~CListViewBase() {
  // The header and scroll bar outlive this part of the object while the
  // view is torn down, and still signal (the model goes away).
  header()->disconnect(this);
  horizontalScrollBar()->disconnect(this);
  header()->viewport()->removeEventFilter(this);
}

bool CListViewBase::add_column_tip(int column, const QString& text) {
  if (!model() || column < 0 || column >= header()->count()) return false;
  QString tip = text;
  if (tip.isEmpty()) {
    tip = model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().left(kMaxTitle);
  }
  tips_.insert(column, tip);
  update_tip_rects();
  return true;
}

void CListViewBase::update_tip_rects() {
  const QHeaderView* h = header();
  const int height = h->viewport()->height();
  rects_.assign(static_cast<std::size_t>(std::max(0, h->count())), QRect());
  for (int c = 0; c < h->count(); ++c) {
    if (h->isSectionHidden(c)) continue;
    // The section's place on screen: its visual position less the scroll
    // offset, so that moved columns and scrolling are taken into account.
    rects_[static_cast<std::size_t>(c)] =
        QRect(h->sectionViewportPosition(c), 0, h->sectionSize(c), height);
  }
}

QRect CListViewBase::column_tip_rect(int column) const {
  if (!tips_.contains(column) || column < 0 || column >= static_cast<int>(rects_.size())) {
    return {};
  }
  return rects_[static_cast<std::size_t>(column)];
}

QString CListViewBase::column_tip_at(const QPoint& pos) const {
  for (auto it = tips_.cbegin(); it != tips_.cend(); ++it) {
    if (column_tip_rect(it.key()).contains(pos)) return it.value();
  }
  return {};
}

bool CListViewBase::eventFilter(QObject* watched, QEvent* event) {
  if (watched == header()->viewport() && event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    for (auto it = tips_.cbegin(); it != tips_.cend(); ++it) {
      const QRect r = column_tip_rect(it.key());
      if (r.contains(help->pos())) {
        // The tip stays while the mouse rests within the column's header.
        QToolTip::showText(help->globalPos(), it.value(), header()->viewport(), r);
        return true;
      }
    }
    // Outside the tips the header shows the model's own tool tip, if any.
    return false;
  }
  return QTreeView::eventFilter(watched, event);
}

}  // namespace orvel::shell
