/*
 * Defines the columns of the speed-bin and phone-number lists, and the speed-bin list's own CO
 * number search, sort and starting row; for every other column those fall back to
 * DirectoryBrowser. current_texts turns the set's current record into the row's cell texts, in
 * column order.
 */
#include "directories/directory_lists.h"

#include <cstdlib>

namespace orvel::directories {

namespace sql = platform::sqlite;
using Op = sql::Filter::Op;

SpeedBinList::SpeedBinList(CPhoneBookSet& set)
    : DirectoryBrowser(set, {{"#:pb_bin_no", 54, "SpdNo"},
                             {"#:pb_name", 130, "Name"},
                             {"#:pb_phone_no", 138, "Number"},
                             {"#:pb_co_type", 66, "COType"},
                             {"#:pb_co_no", 54, "CONo"}}) {}

sql::Filter SpeedBinList::filter_for(int column, const std::string& keyword,
                                     bool from_first) const {
  if (column != kCoColumn) return DirectoryBrowser::filter_for(column, keyword, from_first);
  const Op op = from_first ? Op::kStartsWith : Op::kContains;
  // Lines are stored one lower than shown, so keyword "3" matches lines stored as "2"; a keyword
  // without a leading number gives atoi 0, so lines are searched for "-1".
  const std::string line = std::to_string(std::atoi(keyword.c_str()) - 1);
  sql::Filter f = sql::Filter::where("COType", Op::kEq, std::string(kCoTypeGroup));
  f.and_where("CONo", op, keyword);
  sql::Filter lines = sql::Filter::where("COType", Op::kEq, std::string(kCoTypeLine));
  lines.and_where("CONo", op, line);
  // The result is (group and number matches) or (line and number minus one matches); records of
  // kind "None" never match.
  f.or_else(lines);
  return f;
}

sql::Sort SpeedBinList::sort_for(int column, bool descending) const {
  if (column != kCoColumn) return DirectoryBrowser::sort_for(column, descending);
  // The kind always sorts ascending; only the number follows `descending`.
  return {sql::SortKey{"COType", true}, sql::SortKey{"CONo", descending}};
}

long SpeedBinList::start_after_sort(int column, bool descending) {
  // Only an ascending name sort skips rows; a descending one starts at the top.
  const bool by_name = column == kNameColumn && !descending;
  if (!by_name && column != kCoColumn) return 0;
  // Walks the sorted records from the top, moving the set's cursor; when no record qualifies, the
  // page starts at row 0 anyway.
  for (long i = 0; i < count(); ++i) {
    set_.move_to(i);
    const bool worth_seeing =
        by_name ? !set_.text("Name").empty() : type_code(set_.text("COType")) != 0;
    if (worth_seeing) return i;
  }
  return 0;
}

std::vector<std::string> SpeedBinList::current_texts() const {
  const std::string type = set_.text("COType");
  return {std::to_string(set_.integer("SpdNo")), set_.text("Name"), set_.text("Number"), type,
          shown_co_number(type, static_cast<int>(set_.integer("CONo")))};
}

PhoneNoList::PhoneNoList(CPhoneNoSet& set)
    : DirectoryBrowser(set, {{"#:pn_name", 140, "Name"},
                             {"#:pn_phone_no", 140, "PhoneNo"},
                             {"#:pn_memo", 162, "Memo"}}) {}

std::vector<std::string> PhoneNoList::current_texts() const {
  return {set_.text("Name"), set_.text("PhoneNo"), set_.text("Memo")};
}

}  // namespace orvel::directories
