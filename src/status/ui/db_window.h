#pragma once

// The station and CO database windows: a list of every record of ExtDB.mdb
// or TrkDB.mdb with a column per field, sorted by a header click (the
// direction flags shared by every window of the kind), scrolled past the
// rows without a value after an ascending sort, kept up to date with what
// the ZEX reports and what the record editors save; a double click opens
// the record editor of its row.

#include <QAbstractTableModel>
#include <QMdiSubWindow>
#include <QPointer>
#include <string>
#include <vector>

#include "platform/sqlite/recordset.h"
#include "shell/ui/list_view_base.h"
#include "status/db_list.h"
#include "status/table_events.h"
#include "status/ui/record_dialogs.h"

namespace orvel::shell {
class CMainFrame;
class Session;
}  // namespace orvel::shell

namespace orvel::status {

class TableDatabase;

// The records a database window shows: each row's fields (after
// InternalIndex, in table order) and its column texts, in the window's sort.
class CDBDoc final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum class Fill { kFilled, kNoDatabase, kCannotOpen };

  CDBDoc(DbKind kind, shell::Session& session, QObject* parent = nullptr);

  DbKind kind() const { return kind_; }
  // The file of this kind, or none when the session keeps no databases.
  TableDatabase* file() const;
  void set_sort(platform::sqlite::Sort sort) { sort_ = std::move(sort); }
  // Reads every record again in the current sort.
  Fill fill();
  // Replaces the row whose key is the first of `fields`; false when no row
  // has that key.
  bool update_row(const std::vector<std::string>& fields);
  const std::vector<std::string>& fields(int row) const {
    return rows_.at(std::size_t(row)).fields;
  }
  // Per row, whether it has no value in `column`.
  std::vector<bool> empty_flags(int column) const;
  void retranslate();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct Row {
    std::vector<std::string> fields;
    QStringList texts;
  };
  Row make_row(std::vector<std::string> fields) const;

  DbKind kind_;
  shell::Session& session_;
  platform::sqlite::Sort sort_;  // empty: the stored order
  std::vector<Row> rows_;
  QStringList titles_;
};

// The list. It follows its file: a record written (by the ZEX's reports or
// an editor's save) replaces its row, a new record or a new download reads
// the list again, keeping the place in it.
class CDBView final : public shell::CListViewBase,
                      private DatabaseRowListener,
                      private TableObserver {
  Q_OBJECT

 public:
  CDBView(CDBDoc* doc, shell::Session& session, QWidget* parent = nullptr);
  ~CDBView() override;

  CDBDoc* doc() const { return doc_; }
  // A header click: sorts by `column`, and after an ascending sort of any
  // column but the first scrolls past the leading rows without a value.
  void sort_by(int column);
  // Reads the list again in its sort, keeping the scroll position.
  void refresh();
  // The row at `pos` (viewport coordinates), or -1 below the last row.
  int row_at(const QPoint& pos) const;
  // The first row shown at the top.
  int top_row() const;
  // The rows of a page: the list's height (header included) over a row's.
  int page_rows() const;

 signals:
  void editRequested(int row);
  // The list cannot be read: the window closes.
  void fillFailed(CDBDoc::Fill failure);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void row_written(RowOutcome outcome, const std::vector<std::string>& row) override;
  void table_changed(const TableChange& change) override;
  void schedule_refresh();
  bool refill();

  CDBDoc* doc_;
  DbKind kind_;
  shell::Session& session_;
  TableDatabase* file_ = nullptr;  // the file it listens to
  bool refresh_posted_ = false;
};

// The MDI child of a database window: its kind, its placement under
// "DB Frame - Station" or "DB Frame - CO", and the open-window slot.
class CDBFrame final : public QMdiSubWindow {
  Q_OBJECT

 public:
  static constexpr const char* kClassKey = "DB Frame";

  CDBFrame(DbKind kind, shell::CMainFrame& frame);
  ~CDBFrame() override;

  DbKind kind() const { return kind_; }
  static const char* frame_key(DbKind kind) { return kind == DbKind::kStation ? "Station" : "CO"; }
  CDBView* view() const { return view_; }
  // Fills the list; on failure tells the operator (the window is then not
  // to be shown).
  bool populate();
  // The editor of a row (a double click), opened modal; the list reads its
  // records again when it closes.
  CRecordDialog* open_editor(int row);
  CRecordDialog* editor() const { return editor_; }
  void retranslate();

 signals:
  void closing();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void report(CDBDoc::Fill failure);

  DbKind kind_;
  shell::CMainFrame& frame_;
  CDBDoc* doc_;
  CDBView* view_;
  QPointer<CRecordDialog> editor_;
};

// Opens and closes the database windows for the main window: the View
// commands toggle them, they come back after a download from
// "LastActiveWindow" of "DB Frame", and the record editors open from the
// status windows' pop-up menus.
class DbWindows final : public QObject {
  Q_OBJECT

 public:
  explicit DbWindows(shell::CMainFrame& frame);
  ~DbWindows() override;

  // The View command: opens the window of `kind`, or closes it when open.
  void toggle(DbKind kind);
  CDBFrame* open(DbKind kind);
  CDBFrame* window(DbKind kind) const;
  // The record editor of a station (its index) or a CO line (its index).
  CRecordDialog* edit_station(int index);
  CRecordDialog* edit_trunk(int index);
  CRecordDialog* editor() const { return editor_; }

 private:
  void reopen();
  void save(bool download_finished);
  CRecordDialog* show_editor(CRecordDialog* dialog);

  shell::CMainFrame& frame_;
  QPointer<CRecordDialog> editor_;
};

}  // namespace orvel::status
