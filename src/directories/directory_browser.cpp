/*
 * Keeps a directory window's list state and maps it onto the shared recordset. The search state
 * (field, keyword, from-first) becomes a filter, and a sort click becomes a sort order. After
 * either change, apply reopens the set and places the page top. set_top clamps every top to
 * 0..count-kPageRows, so the paging calls may overshoot and are corrected there. Subclasses supply
 * the current record's texts and may pick where a page starts after a sort.
 */
#include "directories/directory_browser.h"

#include <algorithm>
#include <utility>

namespace orvel::directories {

namespace sql = platform::sqlite;

DirectoryBrowser::DirectoryBrowser(DirectorySet& set, std::vector<BrowserColumn> columns)
    : set_(set), columns_(std::move(columns)), descending_next_(columns_.size(), false) {}

// A column outside the list returns false and leaves field, keyword and filter as they were.
bool DirectoryBrowser::choose_field(int column) {
  if (column < 0 || column >= static_cast<int>(columns_.size())) return false;
  field_ = column;
  keyword_.clear();
  return search();
}

bool DirectoryBrowser::set_keyword(std::string keyword) {
  keyword_ = std::move(keyword);
  return search();
}

bool DirectoryBrowser::set_from_first_char(bool on) {
  from_first_ = on;
  return search();
}

bool DirectoryBrowser::reset() {
  keyword_.clear();
  return search();
}

bool DirectoryBrowser::search() {
  // An empty Filter means no condition, so every record is read.
  set_.set_filter(keyword_.empty() ? sql::Filter{} : filter_for(field_, keyword_, from_first_));
  return apply(0);
}

sql::Filter DirectoryBrowser::filter_for(int column, const std::string& keyword,
                                         bool from_first) const {
  return sql::Filter::where(columns_[static_cast<std::size_t>(column)].field,
                            from_first ? sql::Filter::Op::kStartsWith : sql::Filter::Op::kContains,
                            keyword);
}

sql::Sort DirectoryBrowser::sort_for(int column, bool descending) const {
  return {sql::SortKey{columns_[static_cast<std::size_t>(column)].field, descending}};
}

bool DirectoryBrowser::sort_by(int column) {
  if (column < 0 || column >= static_cast<int>(columns_.size())) return false;
  // Example with next-directions [F,F,T]: a click on column 2 sorts descending and leaves [F,F,F].
  // A click on column 0 instead sorts ascending and leaves [T,F,F].
  const bool descending = descending_next_[static_cast<std::size_t>(column)];
  std::fill(descending_next_.begin(), descending_next_.end(), false);
  descending_next_[static_cast<std::size_t>(column)] = !descending;
  sort_column_ = column;
  sort_descending_ = descending;
  set_.set_sort(sort_for(column, descending));
  if (!apply(0)) return false;
  // Example with count 40: a start of 30 leaves only 10 rows, fewer than 15, so the top stays 0.
  const long start = start_after_sort(column, descending);
  // Only where a whole page remains from there.
  if (start > 0 && count() - start >= kPageRows) set_top(start);
  return true;
}

bool DirectoryBrowser::next_descending(int column) const {
  return column >= 0 && column < static_cast<int>(columns_.size()) &&
         descending_next_[static_cast<std::size_t>(column)];
}

bool DirectoryBrowser::reload() { return apply(top_); }

// A failed open puts the top back to 0.
bool DirectoryBrowser::apply(long top) {
  const bool ok = set_.open();
  set_top(ok ? top : 0);
  return ok;
}

void DirectoryBrowser::set_top(long top) {
  // The max keeps the upper bound at or above 0, as std::clamp needs. Count 40 allows tops 0..25;
  // count 10 allows only 0.
  top_ = std::clamp(top, 0L, std::max(0L, count() - kPageRows));
}

void DirectoryBrowser::first_page() { set_top(0); }
void DirectoryBrowser::page_back() { set_top(top_ - kPageRows); }
void DirectoryBrowser::row_back() { set_top(top_ - 1); }

void DirectoryBrowser::row_forward() {
  if (!at_last_page()) set_top(top_ + 1);
}

void DirectoryBrowser::page_forward() {
  if (!at_last_page()) set_top(top_ + kPageRows);
}

void DirectoryBrowser::last_page() { set_top(count() - kPageRows); }

// Example: count 40 with top 25 gives 15 rows; count 10 with top 0 gives 10.
long DirectoryBrowser::page_size() const { return std::clamp(count() - top_, 0L, kPageRows); }

bool DirectoryBrowser::move_to_row(long page_row) {
  if (page_row < 0 || page_row >= page_size()) return false;
  // Page rows are relative to the top, so row 3 of the page at top 25 is record 28.
  set_.move_to(top_ + page_row);
  return true;
}

std::vector<std::string> DirectoryBrowser::row_texts(long page_row) {
  if (!move_to_row(page_row)) return {};
  return current_texts();
}

}  // namespace orvel::directories
