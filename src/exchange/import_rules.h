#pragma once

// The rules a worksheet row passes before the import stores it, strict or
// correcting, and the record a passed speed-bin row becomes. Lengths count
// characters, as the database's fields do, and a cut never splits one; the
// character sets of the ZEX are ASCII, so any other character is outside
// them.

#include <string>

#include "directories/phone_number.h"
#include "directories/speed_bin.h"

namespace orvel::exchange {

struct SpeedRow {
  std::string spd_no, name, number, co_type, co_no, memo;
};
struct PhoneRow {
  std::string name, phone_no, memo;
};

inline constexpr std::size_t kSpeedNameMax = 16;
inline constexpr std::size_t kSpeedNumberMax = 24;
inline constexpr std::size_t kPhoneTextMax = 64;
inline constexpr std::size_t kMemoMax = 255;

// Checks the fields in order and stops at the first that fails. With
// `correct`, a field that fails is corrected where a rule exists (in place,
// so CONo is checked against the corrected COType). True when the row may
// be stored; the row then holds what is stored.
bool check_speed_row(SpeedRow& row, bool correct);
bool check_phone_row(PhoneRow& row, bool correct);

// The record of a passed row: SpdNo and the CO number as numbers (0 for
// None, a line one lower, a group as it is).
directories::SpeedBinRecord speed_record(const SpeedRow& row);
directories::PhoneNoRecord phone_record(const PhoneRow& row);

// A cell's number as its whole-number text: the fraction cut off.
std::string whole_number_text(double value);

}  // namespace orvel::exchange
