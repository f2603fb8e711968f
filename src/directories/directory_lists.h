#pragma once

// The lists of the two directory windows: the speed bins and the phone
// numbers, with their columns, the speed bins' CO number search and sort,
// and where a sorted page starts.

#include <string>
#include <vector>

#include "directories/directory_browser.h"
#include "directories/phone_number.h"
#include "directories/speed_bin.h"

namespace orvel::directories {

// Bin number, name, phone number, CO type, CO number (shown one higher for
// a line, empty for "None").
class SpeedBinList final : public DirectoryBrowser {
 public:
  enum Column { kBinColumn = 0, kNameColumn, kNumberColumn, kTypeColumn, kCoColumn };
  explicit SpeedBinList(CPhoneBookSet& set);

  CPhoneBookSet& records() { return static_cast<CPhoneBookSet&>(set_); }

 protected:
  // The CO number column matches groups by the number typed and lines by
  // the number one lower, as stored.
  platform::sqlite::Filter filter_for(int column, const std::string& keyword,
                                      bool from_first) const override;
  // The CO number column sorts the kinds first ("None" before "Line" before
  // "Group"), then the number.
  platform::sqlite::Sort sort_for(int column, bool descending) const override;
  // Names ascending start at the first record with a name; CO numbers at
  // the first record with a CO type.
  long start_after_sort(int column, bool descending) override;
  std::vector<std::string> current_texts() const override;
};

// Name, phone number, memo.
class PhoneNoList final : public DirectoryBrowser {
 public:
  enum Column { kNameColumn = 0, kPhoneColumn, kMemoColumn };
  explicit PhoneNoList(CPhoneNoSet& set);

  CPhoneNoSet& records() { return static_cast<CPhoneNoSet&>(set_); }

 protected:
  std::vector<std::string> current_texts() const override;
};

}  // namespace orvel::directories
