#pragma once

// What the two directory windows share: the form over a DirectoryBrowser
// (search field, keyword, from-first-character box, reset, the six page
// buttons, edit and call, the list of fifteen rows) and the MDI frame that
// keeps its placement and its slot of the main window. The speed-bin and
// phone-number windows add their dialogs.

#include <QMdiSubWindow>
#include <QWidget>
#include <array>

#include "directories/directory_browser.h"
#include "platform/user_notifier.h"
#include "shell/frame_commands.h"
#include "shell/ui/list_view_base.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;

namespace orvel::shell {
class CMainFrame;
class Session;
}  // namespace orvel::shell

namespace orvel::directories {

// The message keys of a window's form.
struct DirectoryViewKeys {
  const char* search_field;
  const char* search_keyword;
  const char* from_first_char;
  const char* reset;
  const char* edit;
  const char* call;
  const char* cannot_create;  // the file could not be opened
  const char* cannot_open;    // its records cannot be read
};

// The form of a directory window. Every change of the search field, the
// keyword or the box searches again and shows the first page; a header
// click sorts by its column; the page buttons move through the records and
// are enabled only where a move goes somewhere. A search, a sort or a page
// move leaves no row selected.
class CDirectoryView : public QWidget {
  Q_OBJECT

 public:
  enum PageButton {
    kFirstPage,
    kPageBack,
    kRowBack,
    kRowForward,
    kPageForward,
    kLastPage,
    kPageButtonCount
  };

  ~CDirectoryView() override;

  void retranslate();
  // Reads the records again with the same search and sort, keeping the
  // page where it can (after an edit, or a bin the ZEX reported).
  void reload();
  // The selected row of the page; -1 for none.
  int selected_row() const;
  void clear_selection();

  QComboBox* field_combo() const { return field_; }
  QLineEdit* keyword_edit() const { return keyword_; }
  QCheckBox* from_first_box() const { return from_first_; }
  QPushButton* reset_button() const { return reset_; }
  QPushButton* page_button(PageButton which) const { return pages_[which]; }
  QPushButton* edit_button() const { return edit_; }
  QPushButton* call_button() const { return call_; }
  shell::CListViewBase* list_view() const { return view_; }
  // The rows shown, one text per column.
  QStandardItemModel* rows() const { return rows_; }

 protected:
  CDirectoryView(shell::CMainFrame& frame, const DirectoryViewKeys& keys,
                 QWidget* parent = nullptr);

  // Gives the form its list and shows the first page. Without a list (the
  // file could not be opened) the form stays empty and says why; a list
  // whose records cannot be read says so too.
  void set_list(DirectoryBrowser* list);
  DirectoryBrowser* list() const { return list_; }

  // Shows a dialog modal without a nested event loop, registered with the
  // main window (a log-off ends it); it is deleted when it closes.
  void open_dialog(QDialog* dialog);
  // A box for the operator's own command.
  void box(const char* text_key, const char* caption_key, platform::Icon icon);
  // Whether a call may be dialled now (the attendant logged on and idle);
  // says why not.
  bool may_call();

  // The edit and call buttons, and a double click on a row.
  virtual void edit() = 0;
  virtual void call() = 0;
  virtual void operate() = 0;

  shell::CMainFrame& frame_;
  shell::Session& session_;

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // After a search, a sort or a reload: the page, or the reason why there
  // is none.
  void searched(bool ok);
  // The page into the list, the page buttons' enabling.
  void refill();
  void move(PageButton which);
  void sort(int column);

  DirectoryViewKeys keys_;
  DirectoryBrowser* list_ = nullptr;
  QLabel* field_label_;
  QComboBox* field_;
  QLabel* keyword_label_;
  QLineEdit* keyword_;
  QCheckBox* from_first_;
  QPushButton* reset_;
  std::array<QPushButton*, kPageButtonCount> pages_{};
  QPushButton* edit_;
  QPushButton* call_;
  shell::CListViewBase* view_;
  QStandardItemModel* rows_;
};

// The MDI frame of a directory window: its title, its slot in the main
// window's open-window table while it is open, and its placement saved
// under its section when it closes.
class CDirectoryFrame : public QMdiSubWindow {
  Q_OBJECT

 public:
  ~CDirectoryFrame() override;

  const char* section() const { return section_; }
  CDirectoryView* form() const { return form_; }
  void retranslate();
  // Activates the frame in its MDI area.
  void come_forward();

 protected:
  CDirectoryFrame(shell::CMainFrame& frame, shell::WindowSlot slot, const char* section,
                  const char* title_key);
  // Called once by the derived frame's constructor.
  void set_form(CDirectoryView* form);
  void closeEvent(QCloseEvent* event) override;

  shell::CMainFrame& frame_;

 private:
  shell::WindowSlot slot_;
  const char* section_;
  const char* title_key_;
  CDirectoryView* form_ = nullptr;
};

}  // namespace orvel::directories
