// The edit dialogs' buttons: refusals that change nothing and send nothing,
// local edits when the table is not in step with the ZEX, and, in step,
// the write to the ZEX that changes the local table only when the ZEX
// answers with what was sent.

#include "directories/directory_editors.h"

#include <gtest/gtest.h>

#include "sync_rig.h"

namespace orvel::directories::testing {
namespace {

using Kind = EditOutcome::Kind;
using Strings = std::vector<std::string>;

// Collects the outcomes that arrive later through edit_finished, once the ZEX answers or the
// retries run out, so tests can check that exactly one arrived.
struct Listener : SpeedBinEditListener {
  std::vector<EditOutcome> outcomes;
  void edit_finished(const EditOutcome& o) override { outcomes.push_back(o); }
};

// The helper takes the number before the name because most cases need only a bin and a number. It
// reorders them into SpeedBinFields' order: bin, name, number, type, CO, memo.
SpeedBinFields fields(std::string bin, std::string number, std::string name = "",
                      std::string type = "None", std::string co = "", std::string memo = "") {
  return SpeedBinFields{std::move(bin),  std::move(name), std::move(number),
                        std::move(type), std::move(co),   std::move(memo)};
}

class SpeedBinEditorTest : public SyncRig {
 protected:
  // A one-bin range whose download is answered with the empty bin 200 is enough for the table to
  // count as initialised. forget_sent drops that download traffic, so each test sees only its
  // edit's writes.
  void in_step() {
    db_.set_range(200, 200);
    db_.start_download();
    db_.speed_bin(empty(200));
    ASSERT_TRUE(db_.initialised());
    forget_sent();
  }
  Listener listener_;
  // The editor is declared after listener_ so that the listener exists before the editor is
  // constructed with it. db_, clock_ and language_ belong to the SyncRig base and are built before
  // either.
  SpeedBinEditor editor_{db_, clock_, language_, listener_};
};

TEST_F(SpeedBinEditorTest, RefusalsChangeNothingAndSendNothing) {
  add(250, "1");
  in_step();
  struct Case {
    EditOperation op;
    SpeedBinFields f;
    std::string text;
  };
  // The cases are: a bin that already exists, a bin below the range, a number with a character
  // outside the speed-bin set, and a modify that changes the bin number.
  const Case cases[] = {
      {EditOperation::kAdd, fields("250", "2"), "#:pbi_bin_no 250 : #:pbe_record_already_exists"},
      {EditOperation::kAdd, fields("199", "2"), "#:pbe_bin_no_invalid"},
      {EditOperation::kAdd, fields("260", "12a-3"), "A - #:pbe_not_in_speed_bin_char_set"},
      {EditOperation::kModify, fields("251", "2"),
       "#:pbe_modified_bin_no_not_allowed\n#:pbi_original_bin_no : 250"},
  };
  // The kModify case needs a loaded original to compare the bin against. The add cases are refused
  // regardless.
  editor_.load(records(250).at(0));
  for (const Case& c : cases) {
    // Each request gets its own copy of the case's fields.
    SpeedBinFields f = c.f;
    const EditOutcome o = editor_.request(c.op, f);
    EXPECT_EQ(o.kind, Kind::kRefused) << c.text;
    EXPECT_EQ(o.text, c.text);
    EXPECT_EQ(o.caption, "#:input_error");
    EXPECT_EQ(o.icon, platform::Icon::kStop);
  }
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(count(), 1);
  EXPECT_FALSE(editor_.in_progress());
}

TEST_F(SpeedBinEditorTest, NotInStepEditsChangeTheLocalTableAtOnce) {
  // Without in_step the table is not in step with the ZEX. The edit is then applied at once, after
  // trimming the bin and upper-casing the name and number.
  SpeedBinFields f = fields(" 260 ", "p0123*45", "hotel", "Line", "5", "front desk");
  EditOutcome o = editor_.request(EditOperation::kAdd, f);
  EXPECT_EQ(o.kind, Kind::kDone);
  EXPECT_EQ(o.text, "#:pbi_new_record_added (#:pbi_bin_no : 260)");
  EXPECT_EQ(o.caption, "#:information");
  EXPECT_TRUE(sent().empty());
  SpeedBinRecord r = records(260).at(0);
  EXPECT_EQ((std::vector<std::string>{r.name, r.number, r.co_type, r.memo}),
            (Strings{"HOTEL", "P0123*45", "Line", "front desk"}));
  // A Line's CO is stored one lower than entered: 5 becomes 4. A Group's 48 below stays 48.
  EXPECT_EQ(r.co_no, 4);

  // Modify and delete act on the loaded record, so it is reloaded after each change.
  editor_.load(r);
  f = fields("260", "9", "HOTEL", "Group", "48", "x");
  o = editor_.request(EditOperation::kModify, f);
  EXPECT_EQ(o.text, "#:pbi_record_modified (#:pbi_bin_no : 260)");
  r = records(260).at(0);
  EXPECT_EQ(r.co_no, 48);
  EXPECT_EQ(r.memo, "x");

  editor_.load(r);
  o = editor_.request(EditOperation::kDelete, f);
  EXPECT_EQ(o.text, "#:pbi_record_deleted (#:pbi_bin_no : 260)");
  EXPECT_EQ(count(), 0);
  EXPECT_TRUE(sent().empty());
}

TEST_F(SpeedBinEditorTest, InStepAnAddWaitsForTheZexsConfirmation) {
  in_step();
  SpeedBinFields f = fields("300", "0123", "ab", "Line", "1", "my memo");
  // In step, nothing is stored yet. The write carries the upper-cased name but not the memo, which
  // stays local.
  EXPECT_EQ(editor_.request(EditOperation::kAdd, f).kind, Kind::kWaitingForZex);
  EXPECT_EQ(sent(), Strings{"WRITE 300 k1 n0 '0123' 'AB'"});
  EXPECT_TRUE(records(300).empty());
  EXPECT_TRUE(editor_.in_progress());

  // An answer for another bin is stored like any download, but does not finish the pending edit.
  db_.speed_bin(rep(777, "5"));  // a keyset's change meanwhile: stored, still waiting
  EXPECT_EQ(records(777).size(), 1u);
  EXPECT_TRUE(editor_.in_progress());

  db_.speed_bin(rep(300, "0123", "AB", 1, 0));
  ASSERT_EQ(listener_.outcomes.size(), 1u);
  EXPECT_EQ(listener_.outcomes[0].kind, Kind::kDone);
  EXPECT_EQ(listener_.outcomes[0].text, "#:pbi_new_record_added (#:pbi_bin_no : 300)");
  ASSERT_EQ(records(300).size(), 1u);
  EXPECT_EQ(records(300)[0].memo, "my memo");  // the memo stays local, and is kept
  // After the confirmation, no further write is sent.
  clock_.advance(5000);
  EXPECT_EQ(sent().size(), 1u);
}

TEST_F(SpeedBinEditorTest, InStepASilentZexGetsTheWriteFourTimesThenTheOperatorIsTold) {
  in_step();
  SpeedBinFields f = fields("300", "1");
  editor_.request(EditOperation::kAdd, f);
  // Each pair is the ms advanced and the total writes so far. The first write repeats at 500 ms,
  // then at 1000 ms and 1500 ms after the request.
  const std::pair<int, std::size_t> steps[] = {{499, 1}, {1, 2}, {500, 3}, {500, 4}};
  for (const auto& [ms, writes] : steps) {
    clock_.advance(ms);
    EXPECT_EQ(sent().size(), writes) << clock_.now_ms();
  }
  EXPECT_TRUE(listener_.outcomes.empty());
  // At 2000 ms, the fourth 500 ms wait without an answer ends the edit as failed. No more writes
  // follow.
  clock_.advance(500);  // the fourth silent wait
  ASSERT_EQ(listener_.outcomes.size(), 1u);
  EXPECT_EQ(listener_.outcomes[0].kind, Kind::kFailed);
  EXPECT_EQ(listener_.outcomes[0].text, "#:pbe_pb_db_edit_failed");
  EXPECT_EQ(listener_.outcomes[0].caption, "");
  EXPECT_TRUE(records(300).empty());
  EXPECT_FALSE(editor_.in_progress());
  clock_.advance(5000);
  EXPECT_EQ(sent().size(), 4u);
}

TEST_F(SpeedBinEditorTest, AnAnswerOtherThanTheWriteIsStoredAndTheEditFails) {
  add(300, "1", "old memo");
  in_step();
  editor_.load(records(300).at(0));
  SpeedBinFields f = fields("300", "2", "NEW");
  editor_.request(EditOperation::kModify, f);
  // The ZEX's differing record replaces the local one, and the edit is reported as failed rather
  // than done.
  db_.speed_bin(rep(300, "3", "ZEX"));  // the ZEX holds something else
  ASSERT_EQ(listener_.outcomes.size(), 1u);
  EXPECT_EQ(listener_.outcomes[0].kind, Kind::kFailed);
  EXPECT_EQ(records(300).at(0).number, "3");
  EXPECT_EQ(records(300).at(0).name, "ZEX");

  // A delete is confirmed by the empty bin, and takes every record of it.
  add(300, "3", "", "ZEX");
  editor_.load(records(300).at(0));
  editor_.request(EditOperation::kDelete, f);
  // A delete sends a write with empty fields.
  EXPECT_EQ(sent().back(), "WRITE 300 k0 n0 '' ''");
  db_.speed_bin(empty(300));
  EXPECT_EQ(listener_.outcomes.back().kind, Kind::kDone);
  EXPECT_TRUE(records(300).empty());
}

// The bin must be digits only, after trimming, and lie within 200..999. The number must not be
// blank.
TEST(SpeedBinButtons, AddAndModifyNeedABinInRangeAndANumber) {
  EXPECT_TRUE(bin_and_number_entered(fields("200", "1")));
  EXPECT_TRUE(bin_and_number_entered(fields(" 999 ", "x")));
  EXPECT_FALSE(bin_and_number_entered(fields("1000", "1")));
  EXPECT_FALSE(bin_and_number_entered(fields("20", "1")));
  EXPECT_FALSE(bin_and_number_entered(fields("2a0", "1")));
  EXPECT_FALSE(bin_and_number_entered(fields("200", "  ")));
}

class PhoneNoEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / "orvel_phone_editor";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::string error;
    file_ = open_phone_database(dir_.string(), "en_US", error);
    ASSERT_TRUE(file_) << error;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<PhoneNoRecord> named(const std::string& name) {
    CPhoneNoSet set(file_->database());
    EXPECT_TRUE(set.find_name(name));
    std::vector<PhoneNoRecord> out;
    for (; !set.eof(); set.move_next()) out.push_back(set.record());
    return out;
  }
  fs::path dir_;
  std::unique_ptr<DirectoryFile> file_;
  // Both places point to a missing folder, so no language file is found. Outcome texts therefore
  // stay as keys, which the expectations compare against.
  texts::Language language_{texts::Language::Places{"/nonexistent", "/nonexistent"}};
};

TEST_F(PhoneNoEditorTest, NamesAreStoredAsTypedAndIdentifyTheRecord) {
  PhoneNoEditor editor(file_.get(), language_);
  // The phone name is trimmed but keeps its case, unlike the upper-cased speed-bin names.
  EXPECT_EQ(editor.request(EditOperation::kAdd, "  O'Brien ", "(030) 123-45", "").text,
            "#:pni_new_record_added (#:pni_name : O'Brien)");
  EXPECT_EQ(named("O'Brien").at(0).phone_no, "(030) 123-45");
  const EditOutcome twice = editor.request(EditOperation::kAdd, "O'Brien", "999", "other");
  EXPECT_EQ(twice.kind, Kind::kRefused);
  EXPECT_EQ(twice.text, "#:pni_name O'Brien : #:pne_record_already_exists");
  EXPECT_EQ(editor.request(EditOperation::kAdd, "   ", "1", "").text, "#:pne_name_must_be_entered");
  // A name longer than the 64-character limit is refused.
  EXPECT_EQ(editor.request(EditOperation::kAdd, std::string(65, 'x'), "1", "").text,
            "#:dir_text_too_long Name (64)");

  editor.load(named("O'Brien").at(0));
  // The name identifies the record, so a modify may not change it.
  EXPECT_EQ(editor.request(EditOperation::kModify, "O'Brian", "1", "").text,
            "#:pne_modified_name_not_allowed\n#:pni_original_name : O'Brien");
  EXPECT_EQ(editor.request(EditOperation::kModify, "O'Brien", "0049 30 1", "Müller's").kind,
            Kind::kDone);
  EXPECT_EQ(named("O'Brien").at(0).memo, "Müller's");

  editor.load(named("O'Brien").at(0));
  EXPECT_EQ(editor.request(EditOperation::kDelete, "", "", "").text,
            "#:pni_record_deleted (#:pni_name : O'Brien)");
  EXPECT_TRUE(named("O'Brien").empty());
}

TEST(PhoneDialDigits, OnlyTheDigitsAreDialled) {
  // Only the digits 0 to 9 are kept: "+49 (30) 123-45" becomes "493012345". Letters, "*" and "#"
  // are dropped.
  EXPECT_EQ(phone_dial_digits("+49 (30) 123-45"), "493012345");
  EXPECT_EQ(phone_dial_digits("P1S2F3*4#5"), "12345");
  EXPECT_EQ(phone_dial_digits("none"), "");
}

}  // namespace
}  // namespace orvel::directories::testing
