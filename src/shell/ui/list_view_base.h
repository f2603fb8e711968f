#pragma once

// The common base of the table windows (database windows, call queue): a
// report-style list whose column headers show tool tips with the column's
// full title, useful when a column is narrower than its title. Columns, rows,
// sorting and menus belong to the derived classes.

#include <QMap>
#include <QRect>
#include <QString>
#include <QTreeView>
#include <vector>

namespace orvel::shell {

class CListViewBase : public QTreeView {
  Q_OBJECT

 public:
  // A title read from the header is cut to this many characters.
  static constexpr int kMaxTitle = 80;

  explicit CListViewBase(QWidget* parent = nullptr);
  ~CListViewBase() override;

  // Gives `column` a header tip: `text`, or when empty the column's own
  // header title. False when the column does not exist (no model, or
  // `column` outside 0..count-1). The derived class calls it once per column
  // after setting up its columns.
  bool add_column_tip(int column, const QString& text = {});

  // The header span of `column` in the header viewport's coordinates, as
  // last computed; empty for a column without a tip.
  QRect column_tip_rect(int column) const;
  // The tip over `pos` (header viewport coordinates), or nothing.
  QString column_tip_at(const QPoint& pos) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Lays the tips' rectangles over the header sections as they are now:
  // after a column is resized or moved and after horizontal scrolling.
  void update_tip_rects();

  QMap<int, QString> tips_;   // column -> tip text
  std::vector<QRect> rects_;  // per column, header viewport coordinates
};

}  // namespace orvel::shell
