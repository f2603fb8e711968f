/*
 * Checks the helpers behind speed-bin and phone-number editing: validate_record and the order of
 * its refusals, to_record's conversion of edited text into a stored record, the rule between shown
 * and stored CO numbers, the CO type text and code mapping, and checked_phone_record. These tests
 * open no file; each builds a SpeedBinFields or plain values and compares the result.
 */
#include "directories/speed_bin.h"

#include <gtest/gtest.h>

#include "directories/phone_number.h"

namespace orvel::directories {
namespace {

// Arguments run bin, number, type, co, name so most cases give only bin and number, while the
// struct order is bin, name, number, type, co, memo; every case carries the same memo with a quote
// and an accented letter, which passes in each accepted case.
SpeedBinFields fields(std::string bin, std::string number, std::string type = "None",
                      std::string co = "", std::string name = "") {
  return SpeedBinFields{std::move(bin),  std::move(name), std::move(number),
                        std::move(type), std::move(co),   "any memo ' é"};
}

TEST(ValidateRecordTest, FirstFailingCheckGivesItsMessage) {
  struct Case {
    SpeedBinFields in;
    std::optional<Refusal> expected;
  };
  const Refusal missing{"#:pbe_bin_phone_must_be_entered", ""};
  const Refusal bad_type{"#:pbe_co_type_invalid", ""};
  const Refusal bad_bin{"#:pbe_bin_no_invalid", ""};
  const Refusal co_needed{"#:pbe_co_no_needed", ""};
  const Refusal bad_co{"#:pbe_co_no_invalid", ""};
  const Case cases[] = {
      {fields("", "123"), missing},
      {fields("200", "   "), missing},
      {fields("", "", "Nonsense"), missing},  // the first check wins
      {fields("200", "1", "line"), bad_type},
      {fields("200", "1", ""), bad_type},
      {fields("199", "1"), bad_bin},
      {fields("1000", "1"), bad_bin},
      {fields("20x", "1"), bad_bin},
      {fields("-200", "1"), bad_bin},
      {fields("99999999999999999999", "1"), bad_bin},
      {fields(" 200 ", "1"), std::nullopt},
      {fields("999", "1"), std::nullopt},
      {fields("200", "1", "Line"), co_needed},
      {fields("200", "1", "Group", "  "), co_needed},
      {fields("200", "1", "Line", "0"), bad_co},
      {fields("200", "1", "Line", "97"), bad_co},
      {fields("200", "1", "Line", "1"), std::nullopt},
      {fields("200", "1", "Line", "96"), std::nullopt},
      {fields("200", "1", "Group", "48"), std::nullopt},
      {fields("200", "1", "Group", "49"), bad_co},
      {fields("200", "1", "Group", "4a"), bad_co},
      {fields("200", "1", "None", "junk"), std::nullopt},  // no CO number for "None"
      // Characters outside the sets, listed after upper-casing.
      {fields("200", "12a-3"), Refusal{"#:pbe_not_in_speed_bin_char_set", "A - "}},
      {fields("200", "1 2"), Refusal{"#:pbe_not_in_speed_bin_char_set", "  "}},
      {fields("200", "12\xC3\xA9"),
       Refusal{"#:pbe_not_in_speed_bin_char_set", "<None ASCII> <None ASCII> "}},
      {fields("200", "1", "None", "", "M\xC3\xBCller"),
       Refusal{"#:not_in_zex_char_set", "<None ASCII> <None ASCII> "}},
      {fields("200", "1", "None", "", "O'Brien"), Refusal{"#:not_in_zex_char_set", "' "}},
      {fields("200", "1", "None", "", "dr. no, ok: 7"), std::nullopt},
      {fields("200", "pSf*#0", "None", "", ""), std::nullopt},
  };
  // A character-set refusal lists each refused character upper-cased and followed by a space, and
  // each byte of a non-ASCII character as "<None ASCII>", so a two-byte "é" gives two entries.
  // Numbers refuse '-', letters and space but pass P, S, F, '*' and '#'; names refuse the
  // apostrophe but pass '.', ',', ':' and digits.
  for (const Case& c : cases) {
    // validate_record may rewrite its argument, so each case works on a copy and the message
    // prints the untouched input.
    SpeedBinFields in = c.in;
    const auto refusal = validate_record(in);
    EXPECT_EQ(refusal, c.expected)
        << "bin '" << c.in.bin << "' number '" << c.in.number << "' type '" << c.in.co_type
        << "' co '" << c.in.co_no << "' name '" << c.in.name << "'";
  }
}

TEST(ValidateRecordTest, SuccessWritesBackTheUpperCaseNumberAndName) {
  SpeedBinFields f = fields("200", " 12p*# ", "None", "", " dr. no ");
  // On success the number and name are written back trimmed and upper-cased, while the memo stays
  // as typed.
  ASSERT_EQ(validate_record(f), std::nullopt);
  EXPECT_EQ(f.number, "12P*#");
  EXPECT_EQ(f.name, "DR. NO");
  EXPECT_EQ(f.memo, "any memo ' é");

  // A refusal, here '-' in the number, leaves every field as it was, the name included.
  SpeedBinFields refused = fields("200", "12-", "None", "", "x");
  ASSERT_TRUE(validate_record(refused));
  EXPECT_EQ(refused.number, "12-");
  EXPECT_EQ(refused.name, "x");
}

TEST(ToRecordTest, StoresTheFieldsAsTheFileKeepsThem) {
  struct Case {
    SpeedBinFields in;
    std::optional<SpeedBinRecord> expected;
  };
  const std::string memo = "any memo ' é";
  // to_record drops characters outside the number set and upper-cases the rest ("0-12 (3) p*#x"
  // gives "0123P*#"), trims bin, type and CO number, stores a Line's CO number one lower and a
  // Group's as entered, and stores 0 for "None" whatever was typed.
  const Case cases[] = {
      {fields("200", "0-12 (3) p*#x", "None", "5", "SHOP"),
       SpeedBinRecord{0, 200, "SHOP", "0123P*#", "None", 0, memo}},
      {fields("201", "1", "Line", "1"), SpeedBinRecord{0, 201, "", "1", "Line", 0, memo}},
      {fields("202", "1", "Line", "96"), SpeedBinRecord{0, 202, "", "1", "Line", 95, memo}},
      {fields("203", "1", "Group", "48"), SpeedBinRecord{0, 203, "", "1", "Group", 48, memo}},
      {fields(" 999 ", "1", " Group ", " 7 "), SpeedBinRecord{0, 999, "", "1", "Group", 7, memo}},
      // What does not fit its field is no record rather than a wrapped one.
      {fields("200", "1", "Line", "0"), std::nullopt},
      {fields("200", "1", "Line", "257"), std::nullopt},
      {fields("200", "1", "Group", "256"), std::nullopt},
      {fields("200", "1", "Line", ""), std::nullopt},
      {fields("32768", "1"), std::nullopt},
      {fields("abc", "1"), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_record(c.in), c.expected)
        << "bin '" << c.in.bin << "' type '" << c.in.co_type << "' co '" << c.in.co_no << "'";
  }
}

TEST(CoNumberTest, LinesShowOneHigherThanStored) {
  struct Case {
    const char* type;
    int stored;
    const char* shown;
  };
  const Case cases[] = {
      {"Line", 0, "1"},    {"Line", 95, "96"}, {"Line", 255, "256"}, {"Group", 1, "1"},
      {"Group", 48, "48"}, {"Group", 0, ""},   {"None", 0, ""},      {"None", 7, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown_co_number(c.type, c.stored), c.shown) << c.type << ' ' << c.stored;
    if (*c.shown) {
      EXPECT_EQ(stored_co_number(c.type, std::stoi(c.shown)), c.stored) << c.type << ' ' << c.shown;
    }
  }
  EXPECT_EQ(stored_co_number("None", 12), 0);
  EXPECT_EQ(stored_co_number("Line", 0), std::nullopt);
  EXPECT_EQ(stored_co_number("Line", 257), std::nullopt);
  EXPECT_EQ(stored_co_number("Group", 256), std::nullopt);
  // A record read back with "Line" and 0 shows line 1 in the editor.
  EXPECT_EQ(to_fields({0, 200, "A", "1", "Line", 0, ""}).co_no, "1");
}

// Unknown or differently cased texts give code 0, and codes outside 0..2 give "None", so a bad
// value falls back to None in either direction.
TEST(TypeCodeTest, TextsAndCodesBothWays) {
  EXPECT_EQ(type_code("None"), 0);
  EXPECT_EQ(type_code("Line"), 1);
  EXPECT_EQ(type_code("Group"), 2);
  EXPECT_EQ(type_code("line"), 0);
  EXPECT_EQ(type_code(""), 0);
  EXPECT_EQ(type_text(0), "None");
  EXPECT_EQ(type_text(1), "Line");
  EXPECT_EQ(type_text(2), "Group");
  EXPECT_EQ(type_text(3), "None");
  EXPECT_EQ(type_text(-1), "None");
}

TEST(PhoneRecordTest, FieldsAreTrimmedAndTheNameIsRequired) {
  // All three fields are trimmed; a name empty after trimming gives no record, while an empty
  // number and memo are allowed and non-ASCII letters pass.
  EXPECT_EQ(checked_phone_record("  O'Brien ", " 089 / 12-3 ", " note "),
            (PhoneNoRecord{0, "O'Brien", "089 / 12-3", "note"}));
  EXPECT_EQ(checked_phone_record("Ünal", "", ""), (PhoneNoRecord{0, "Ünal", "", ""}));
  EXPECT_EQ(checked_phone_record("   ", "123", "memo"), std::nullopt);
  EXPECT_EQ(checked_phone_record("", "", ""), std::nullopt);
}

}  // namespace
}  // namespace orvel::directories
