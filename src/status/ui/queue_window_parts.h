#pragma once

// The parts of the call queue window, for queue_window.cpp and its test:
// the document (the queue's rows as a table model), the list and the MDI
// frame.

#include <QAbstractTableModel>
#include <QIcon>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QString>
#include <array>
#include <vector>

#include "shell/ui/list_view_base.h"
#include "status/call_queue.h"
#include "texts/text_table.h"

namespace orvel::shell {
class CMainFrame;
}

namespace orvel::status {

// The picture of a queue type (0..5), drawn on a transparent 16 x 16
// pixmap; a null pixmap for any other type.
QPixmap queue_type_pixmap(int type);

// The rows of the session's CallQueue as the list shows them: the key with
// the type's icon, the waiting time, the type's text and the description.
// It follows the queue: a change keeps the rows that stay (so that the
// selection and a screen reader's place are kept), removes those that went
// and appends the new ones.
class CQueueDoc final : public QAbstractTableModel, public CallQueueObserver {
  Q_OBJECT

 public:
  enum Column : int { kColumnKey, kColumnTime, kColumnType, kColumnDescription, kColumnCount };
  // The queue type of a row (an int), under Qt::UserRole.
  static constexpr int kTypeRole = Qt::UserRole;

  CQueueDoc(CallQueue& queue, texts::Language& language, QObject* parent = nullptr);
  ~CQueueDoc() override;

  // The column titles and type texts in the current language.
  void retranslate();
  // The row read as one line: every column's text, for a screen reader.
  QString row_text(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // CallQueueObserver.
  void queue_changed() override;
  void queue_wants_attention() override { emit attentionWanted(); }

 signals:
  // A call that wants the attendant arrived: the frame comes forward.
  void attentionWanted();

 private:
  QString text(int row, int column) const;

  CallQueue& queue_;
  texts::Language& language_;
  std::vector<QueueEntry> rows_;  // the queue's entries as last shown
  std::array<QString, kColumnCount> titles_;
  std::array<QString, 6> type_texts_;
  std::array<QIcon, 6> icons_;
};

// The list of the queue window. A left click on a row answers its call;
// Return, Enter or Space answers the current row.
class CQueueView final : public shell::CListViewBase {
  Q_OBJECT

 public:
  static constexpr int kColumnWidths[CQueueDoc::kColumnCount] = {70, 50, 80, 100};

  CQueueView(CallQueue& queue, CQueueDoc* doc, QWidget* parent = nullptr);

  // The row under `pos` (viewport coordinates): the hit test's, else the
  // first row whose line holds the point, beside the columns too; -1 none.
  int row_at(const QPoint& pos) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void answer(int row);

  CallQueue& queue_;
};

// The MDI frame of the queue window. Closing it while logged on asks first
// (not while the main frame closes the data windows itself); a frame that
// closes saves its placement under "Queue Frame" and leaves its slot.
class CQueueFrame final : public QMdiSubWindow {
  Q_OBJECT

 public:
  static constexpr const char* kSection = "Queue Frame";

  CQueueFrame(shell::CMainFrame& frame, CallQueue& queue);
  ~CQueueFrame() override;

  CQueueDoc* doc() const { return doc_; }
  CQueueView* view() const { return view_; }

  void retranslate();
  // Activates the frame in its MDI area (a call arrived).
  void come_forward();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  shell::CMainFrame& frame_;
  CQueueDoc* doc_;
  CQueueView* view_;
};

}  // namespace orvel::status
