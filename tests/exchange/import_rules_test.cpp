// The rules of an imported row, strict and correcting, as tables: every
// field's pass, failure and correction, the order the fields are checked
// in, and the record a passed row becomes.

#include "exchange/import_rules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvel::exchange {
namespace {

// A row that passes both the strict and the correcting check unchanged; the first case compares it
// with itself field by field.
SpeedRow good() { return SpeedRow{"250", "TAXI", "0301234", "Line", "2", "memo"}; }

// One table entry: the input row, what check_speed_row returns with correction off and on, and the
// row expected after the correcting check. The stored row is compared only when corrected is true,
// so rejected cases leave it empty.
struct SpeedCase {
  const char* what;
  SpeedRow row;
  bool strict;      // passes without correction
  bool corrected;   // passes with correction
  SpeedRow stored;  // the row after a correcting check (when it passes)
};

TEST(ImportRules, SpeedBinRowsFieldByField) {
  // memo300 is over the memo limit, and memo255 is what correction cuts it back to.
  const std::string memo300(300, 'm'), memo255(255, 'm');
  // wide255 holds 255 copies of a two-byte UTF-8 letter, 510 bytes in all. It passes the strict
  // check, so the memo limit counts characters, not bytes, and the 256-character case is cut back
  // to exactly these 255.
  std::string wide255;
  for (int i = 0; i < 255; ++i) wide255 += "é";
  // Reading the table: SpdNo must be three digits from 200 to 999, so "0200" fails though its
  // value is in range, while surrounding blanks are trimmed even strictly. Names are upper-cased
  // and are at most 16 characters; only correction drops other characters, so "Müller" becomes
  // "MLLER". COType must be written exactly unless corrected. A Line takes CONo 60 and 96 but not
  // 0, 97 or empty, a Group 48 but not 60. For None, only "0" or empty passes strictly and
  // correction turns "5" into "0".
  const SpeedCase cases[] = {
      {"a good row", good(), true, true, good()},
      {"SpdNo 199", {"199", "A", "1", "None", "", ""}, false, false, {}},
      {"SpdNo 200",
       {"200", "A", "1", "None", "", ""},
       true,
       true,
       {"200", "A", "1", "None", "", ""}},
      {"SpdNo 999",
       {"999", "A", "1", "None", "", ""},
       true,
       true,
       {"999", "A", "1", "None", "", ""}},
      {"SpdNo 1000", {"1000", "A", "1", "None", "", ""}, false, false, {}},
      {"SpdNo 0200", {"0200", "A", "1", "None", "", ""}, false, false, {}},
      {"SpdNo blank", {" ", "A", "1", "None", "", ""}, false, false, {}},
      {"SpdNo trimmed",
       {" 250 ", "A", "1", "None", "", ""},
       true,
       true,
       {"250", "A", "1", "None", "", ""}},
      {"SpdNo not digits", {"25a", "A", "1", "None", "", ""}, false, false, {}},
      {"name upper-cased",
       {"250", " taxi ", "1", "None", "", ""},
       true,
       true,
       {"250", "TAXI", "1", "None", "", ""}},
      {"name hyphen",
       {"250", "taxi-rank", "1", "None", "", ""},
       false,
       true,
       {"250", "TAXIRANK", "1", "None", "", ""}},
      {"name umlaut",
       {"250", "Müller", "1", "None", "", ""},
       false,
       true,
       {"250", "MLLER", "1", "None", "", ""}},
      {"name 17",
       {"250", "ABCDEFGHIJKLMNOPQ", "1", "None", "", ""},
       false,
       true,
       {"250", "ABCDEFGHIJKLMNOP", "1", "None", "", ""}},
      {"name empty",
       {"250", "", "1", "None", "", ""},
       true,
       true,
       {"250", "", "1", "None", "", ""}},
      {"number p",
       {"250", "A", "p030#*", "None", "", ""},
       true,
       true,
       {"250", "A", "P030#*", "None", "", ""}},
      {"number blank inside",
       {"250", "A", "030 1234", "None", "", ""},
       false,
       true,
       {"250", "A", "0301234", "None", "", ""}},
      {"number nothing left", {"250", "A", "abc", "None", "", ""}, false, false, {}},
      {"number empty", {"250", "A", "", "None", "", ""}, false, false, {}},
      {"number 25", {"250", "A", std::string(25, '1'), "None", "", ""}, false, false, {}},
      {"type l", {"250", "A", "1", "l", "3", ""}, false, true, {"250", "A", "1", "Line", "3", ""}},
      {"type g",
       {"250", "A", "1", " g ", "3", ""},
       false,
       true,
       {"250", "A", "1", "Group", "3", ""}},
      {"type none",
       {"250", "A", "1", "NONE", "", ""},
       false,
       true,
       {"250", "A", "1", "None", "", ""}},
      {"type other", {"250", "A", "1", "Trunk", "3", ""}, false, false, {}},
      {"Line 60",
       {"250", "A", "1", "Line", "60", ""},
       true,
       true,
       {"250", "A", "1", "Line", "60", ""}},
      {"Line 96",
       {"250", "A", "1", "Line", "96", ""},
       true,
       true,
       {"250", "A", "1", "Line", "96", ""}},
      {"Line 97", {"250", "A", "1", "Line", "97", ""}, false, false, {}},
      {"Line 0", {"250", "A", "1", "Line", "0", ""}, false, false, {}},
      {"Line empty", {"250", "A", "1", "Line", "", ""}, false, false, {}},
      {"Group 48",
       {"250", "A", "1", "Group", "48", ""},
       true,
       true,
       {"250", "A", "1", "Group", "48", ""}},
      {"Group 60", {"250", "A", "1", "Group", "60", ""}, false, false, {}},
      {"None 5",
       {"250", "A", "1", "None", "5", ""},
       false,
       true,
       {"250", "A", "1", "None", "0", ""}},
      {"None 0",
       {"250", "A", "1", "None", "0", ""},
       true,
       true,
       {"250", "A", "1", "None", "0", ""}},
      {"memo 300",
       {"250", "A", "1", "None", "", memo300},
       false,
       true,
       {"250", "A", "1", "None", "", memo255}},
      {"memo 255 wide",
       {"250", "A", "1", "None", "", wide255},
       true,
       true,
       {"250", "A", "1", "None", "", wide255}},
      {"memo 256 wide",
       {"250", "A", "1", "None", "", wide255 + "é"},
       false,
       true,
       {"250", "A", "1", "None", "", wide255}},
  };
  // Each check gets its own copy of the input because check_speed_row edits the row it is given.
  // Sharing one copy would feed the strict check's changes, such as trimming, into the correcting
  // check.
  for (const SpeedCase& c : cases) {
    SpeedRow strict = c.row;
    EXPECT_EQ(check_speed_row(strict, false), c.strict) << c.what;
    SpeedRow corrected = c.row;
    EXPECT_EQ(check_speed_row(corrected, true), c.corrected) << c.what;
    // Only a row that passed is compared, since the table says nothing about what a rejected row
    // is left holding.
    if (c.corrected) {
      EXPECT_EQ(corrected.spd_no, c.stored.spd_no) << c.what;
      EXPECT_EQ(corrected.name, c.stored.name) << c.what;
      EXPECT_EQ(corrected.number, c.stored.number) << c.what;
      EXPECT_EQ(corrected.co_type, c.stored.co_type) << c.what;
      EXPECT_EQ(corrected.co_no, c.stored.co_no) << c.what;
      EXPECT_EQ(corrected.memo, c.stored.memo) << c.what;
    }
  }
}

TEST(ImportRules, PhoneRowsAndTheStoredRecords) {
  struct Case {
    const char* what;
    PhoneRow row;
    bool strict, corrected;
    PhoneRow stored;
  };
  // n65 is one character over the 64-character limit of a name and of a number; n64 is what
  // correction cuts it to.
  const std::string n65(65, 'n'), n64(64, 'n');
  // The "good" case shows that the strict check trims blanks around name and number but keeps the
  // apostrophe and the non-ASCII letter. Unlike a speed-bin name, a phone name is not upper-cased
  // or filtered.
  const Case cases[] = {
      {"good", {" Zoë O'Neill ", " +49 30 1 ", ""}, true, true, {"Zoë O'Neill", "+49 30 1", ""}},
      {"no name", {"  ", "1", ""}, false, false, {}},
      {"no number", {"A", "", ""}, false, false, {}},
      {"name 65", {n65, "1", ""}, false, true, {n64, "1", ""}},
      {"number 65", {"A", n65, ""}, false, true, {"A", n64, ""}},
      {"memo 256",
       {"A", "1", std::string(256, 'm')},
       false,
       true,
       {"A", "1", std::string(255, 'm')}},
  };
  for (const Case& c : cases) {
    PhoneRow strict = c.row, corrected = c.row;
    EXPECT_EQ(check_phone_row(strict, false), c.strict) << c.what;
    EXPECT_EQ(check_phone_row(corrected, true), c.corrected) << c.what;
    if (c.corrected) {
      EXPECT_EQ(corrected.name, c.stored.name) << c.what;
      EXPECT_EQ(corrected.phone_no, c.stored.phone_no) << c.what;
      EXPECT_EQ(corrected.memo, c.stored.memo) << c.what;
    }
  }

  // Line 60 is stored as CO number 59; a group as it is; None as 0.
  SpeedRow line{"250", "A", "1", "Line", "60", ""};
  // speed_record is only used on a row that passed. A Line's CO number is stored one below the
  // line number: "60" gives co_no 59.
  ASSERT_TRUE(check_speed_row(line, false));
  EXPECT_EQ(speed_record(line).co_no, 59);
  EXPECT_EQ(speed_record(line).spd_no, 250);
  SpeedRow group{"251", "A", "1", "Group", "7", ""};
  ASSERT_TRUE(check_speed_row(group, false));
  EXPECT_EQ(speed_record(group).co_no, 7);
  SpeedRow none{"252", "A", "1", "None", "5", ""};
  // This None row with CONo "5" passes only under correction, which first rewrites the field to
  // "0", so the record holds 0.
  ASSERT_TRUE(check_speed_row(none, true));
  EXPECT_EQ(speed_record(none).co_no, 0);

  // whole_number_text drops the fraction toward zero: 250.9 gives "250" and -3.7 gives "-3". NaN
  // and a value as large as 1e300 give an empty text.
  EXPECT_EQ(whole_number_text(250.0), "250");
  EXPECT_EQ(whole_number_text(250.9), "250");
  EXPECT_EQ(whole_number_text(-3.7), "-3");
  EXPECT_EQ(whole_number_text(std::nan("")), "");
  EXPECT_EQ(whole_number_text(1e300), "");
}

}  // namespace
}  // namespace orvel::exchange
