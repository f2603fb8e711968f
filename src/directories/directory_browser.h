#pragma once

// The list of a directory window: the records of its table that match the
// operator's search, in the order of the last column clicked, fifteen rows
// at a time. The windows show what it holds; the rules live here.

#include <cstddef>
#include <string>
#include <vector>

#include "directories/directory_file.h"

namespace orvel::directories {

// One column of a list: its header (a message key), its width in pixels,
// and the field it searches and sorts by.
struct BrowserColumn {
  const char* header_key;
  int width;
  const char* field;
};

class DirectoryBrowser {
 public:
  static constexpr long kPageRows = 15;

  // `set` is the window's own recordset on the directory's file.
  DirectoryBrowser(DirectorySet& set, std::vector<BrowserColumn> columns);
  virtual ~DirectoryBrowser() = default;
  DirectoryBrowser(const DirectoryBrowser&) = delete;
  DirectoryBrowser& operator=(const DirectoryBrowser&) = delete;

  const std::vector<BrowserColumn>& columns() const { return columns_; }

  // ---- search: every change searches again; each returns whether the
  // records could be read (false: "cannot open" for the window) ----
  int search_field() const { return field_; }
  const std::string& keyword() const { return keyword_; }
  bool from_first_char() const { return from_first_; }
  // Another field clears the keyword.
  bool choose_field(int column);
  bool set_keyword(std::string keyword);
  bool set_from_first_char(bool on);
  // No filter, no keyword, the whole table from the first page.
  bool reset();
  // The keyword as a filter: an empty keyword shows every record; texts are
  // matched literally, as values, from the first character or anywhere.
  bool search();

  // ---- sort: each column has its own direction, ascending first; a click
  // sorts by the column's direction, turns it over, and resets the other
  // columns to ascending. The search stays. ----
  bool sort_by(int column);
  // Whether the next click on `column` sorts descending.
  bool next_descending(int column) const;
  // The column of the last sort (-1: stored order) and its direction.
  int sort_column() const { return sort_column_; }
  bool sort_descending() const { return sort_descending_; }

  // Reads the records again with the same search and sort (after an edit
  // or a report from the ZEX), keeping the page where it can.
  bool reload();

  // ---- paging; a move past either end does nothing ----
  void first_page();
  void page_back();
  void row_back();
  void row_forward();
  void page_forward();
  void last_page();
  bool at_first_page() const { return top_ <= 0; }
  bool at_last_page() const { return top_ + kPageRows >= count(); }
  long top() const { return top_; }
  long count() const { return static_cast<long>(set_.record_count()); }
  long page_size() const;

  // The texts of a row of the page, one per column.
  std::vector<std::string> row_texts(long page_row);
  // Positions the recordset on a row of the page (for reading its record);
  // false when the page has no such row.
  bool move_to_row(long page_row);

 protected:
  virtual platform::sqlite::Filter filter_for(int column, const std::string& keyword,
                                              bool from_first) const;
  virtual platform::sqlite::Sort sort_for(int column, bool descending) const;
  // Where the page starts after a sort: the first record worth seeing.
  virtual long start_after_sort(int /*column*/, bool /*descending*/) { return 0; }
  // The current record's texts, one per column.
  virtual std::vector<std::string> current_texts() const = 0;

  DirectorySet& set_;

 private:
  bool apply(long top);
  void set_top(long top);

  std::vector<BrowserColumn> columns_;
  std::vector<bool> descending_next_;
  int field_ = 0;
  std::string keyword_;
  bool from_first_ = false;
  int sort_column_ = -1;
  bool sort_descending_ = false;
  long top_ = 0;
};

}  // namespace orvel::directories
