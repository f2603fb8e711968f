// The record editors' rules over real ExtDB.mdb and TrkDB.mdb files: the
// record a port opens (added when missing), the save with trimmed texts and
// "...." stored as 0, the refusal of every field's too-long text with
// nothing written, the full name handed to the live table, the messages.

#include "status/record_editor.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "status/picture_info.h"
#include "status/status_rig.h"

namespace orvel::status {
namespace {

using testing::bracket_key;
using testing::Rig;
using testing::TempFolder;

// Keeps each row the database file reports, with whether it was added or updated and its texts as
// stored, so a test can compare the stored form with the edited one.
struct Listener : DatabaseRowListener {
  std::vector<std::pair<RowOutcome, std::vector<std::string>>> rows;
  void row_written(RowOutcome outcome, const std::vector<std::string>& row) override {
    rows.emplace_back(outcome, row);
  }
};

// Builds a row with only the three key columns set; every other column keeps its default.
StationRow keys(std::string port, std::string number, std::string name) {
  StationRow row{};
  row[kColPort] = std::move(port);
  row[kColStaNumber] = std::move(number);
  row[kColStaName] = std::move(name);
  return row;
}

// Joins n copies of piece; zero or a negative n gives an empty string.
std::string repeat(std::string_view piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

TEST(StationRecordEditor, OpensAddsSavesTrimmedAndTellsTheListAndTheStatusButton) {
  TempFolder folder;
  Rig rig;
  // Eight stations, so port 5 has a live record whose full name the save can set.
  rig.stations.resize(8);
  StationDatabase db(folder.str(), rig.clock, rig.notifier, &bracket_key);
  db.file().set_commit_delay(0);
  Listener list;
  db.file().set_listener(&list);

  // A port the file does not know yet: the record is made of the keys.
  auto row = open_station_record(db, keys("5", "....", "RECEPT"));
  ASSERT_TRUE(row);
  EXPECT_EQ((*row)[kColPort], "5");
  EXPECT_EQ((*row)[kColStaNumber], "....");
  EXPECT_EQ((*row)[kColStaName], "RECEPT");
  // Opening a missing port writes it at once: the listener sees one added row whose number is
  // already stored as 0, while the returned row still shows "....".
  ASSERT_EQ(list.rows.size(), 1u);
  EXPECT_EQ(list.rows[0].first, RowOutcome::kAdded);
  EXPECT_EQ(list.rows[0].second[kColStaNumber], "0");

  (*row)[kColFirstName] = "  Zoë ";
  (*row)[kColLastName] = "O'Neill  ";
  (*row)[6] = " 030 12 34 ";  // HomeNo keeps its inner blanks
  (*row)[14] = "Büro 3\nzweiter Stock";
  // Counted before the save, so the check below finds exactly the one hint the save adds.
  const std::size_t hints = rig.station_hints.hints.size();
  const SaveOutcome saved = save_station_record(db, &rig.stations, *row);
  EXPECT_TRUE(saved.saved);
  EXPECT_FALSE(saved.too_long);
  ASSERT_EQ(list.rows.size(), 2u);
  EXPECT_EQ(list.rows[1].first, RowOutcome::kUpdated);
  EXPECT_EQ(list.rows[1].second[kColStaNumber], "0");  // "...." is stored as 0
  EXPECT_EQ(list.rows[1].second[kColFirstName], "Zoë");
  EXPECT_EQ(list.rows[1].second[kColLastName], "O'Neill");
  EXPECT_EQ(list.rows[1].second[6], "030 12 34");
  // The live record gets the first and last name joined by one blank, taken from the trimmed
  // texts.
  EXPECT_EQ(rig.stations.record(5)->full_name(), "Zoë O'Neill");
  ASSERT_EQ(rig.station_hints.hints.size(), hints + 1);
  // 5 << 16 | 0x8001 is 0x00058001, a number-or-name change of station 5.
  EXPECT_EQ(rig.station_hints.hints.back(), 5u << 16 | 0x8001u);

  // Opened again, the stored record comes back as saved, one record only.
  auto again = open_station_record(db, keys("5", "....", "RECEPT"));
  ASSERT_TRUE(again);
  // The stored 0 is shown again as "....", and the two-line text keeps its line break.
  EXPECT_EQ((*again)[kColStaNumber], "....");
  EXPECT_EQ((*again)[kColFirstName], "Zoë");
  EXPECT_EQ((*again)[14], "Büro 3\nzweiter Stock");
  // Reopening an existing port writes nothing, so the listener gets no third row.
  EXPECT_EQ(list.rows.size(), 2u);
  // Counted over the file's table directly, to show that the reopen added no second record.
  CExtSet all(*db.database());
  ASSERT_TRUE(all.open());
  EXPECT_EQ(all.record_count(), 1u);

  // A real number is kept as the number.
  (*again)[kColStaNumber] = "105";
  // With no live table, the save still writes the file.
  ASSERT_TRUE(save_station_record(db, nullptr, *again).saved);
  // The number and name keys are empty here, yet the stored record comes back with its saved
  // number.
  EXPECT_EQ((*open_station_record(db, keys("5", "", "")))[kColStaNumber], "105");
}

TEST(StationRecordEditor, EveryTextFieldRefusesOneCharacterTooManyAndWritesNothing) {
  TempFolder folder;
  Rig rig;
  StationDatabase db(folder.str(), rig.clock, rig.notifier, &bracket_key);
  db.file().set_commit_delay(0);
  const StationRow stored = *open_station_record(db, keys("2", "102", "DESK"));
  // Row column j matches table field j + 1, which gives that column's name and size.
  const auto& fields = db.file().table().fields;
  for (std::size_t j = kColStaName; j < stored.size(); ++j) {
    SCOPED_TRACE(fields[j + 1].name);
    StationRow row = stored;
    // Characters, not bytes: "é" is two bytes and one character.
    row[j] = repeat("é", fields[j + 1].size);
    const SaveOutcome fits = save_station_record(db, nullptr, row);
    EXPECT_TRUE(fits.saved);
    // One character over the size, so this save must be refused.
    row[j] += "x";
    const SaveOutcome refused = save_station_record(db, nullptr, row);
    EXPECT_FALSE(refused.saved);
    ASSERT_TRUE(refused.too_long);
    // The refusal names the field by its label key and gives the field's size in characters.
    EXPECT_STREQ(refused.too_long->label_key, station_field_labels()[j]);
    EXPECT_EQ(refused.too_long->size, fields[j + 1].size);
    // Read back from the file: the refused save left the text that fitted.
    EXPECT_EQ((*open_station_record(db, stored))[j], repeat("é", fields[j + 1].size));
  }
  // The message is the too-long key, then the field's label and its size in brackets, with each
  // key passed through the key function.
  EXPECT_EQ(too_long_text(&bracket_key, {"#:sd_first_name", 32}),
            "[dir_text_too_long] [sd_first_name] (32)");
}

TEST(StationRecordEditor, AFileThatCannotBeUsedOpensNothing) {
  TempFolder folder;
  Rig rig;
  // A folder sits at the file's own path, so the database cannot be opened.
  std::filesystem::create_directories(folder.path / kStationDatabaseFile);  // not a file
  StationDatabase db(folder.str(), rig.clock, rig.notifier, &bracket_key);
  EXPECT_FALSE(open_station_record(db, keys("1", "101", "A")));
}

TEST(TrunkRecordEditor, OpensAddsSavesAndRefusesATooLongCode) {
  TempFolder folder;
  Rig rig;
  TrunkDatabase db(folder.str(), rig.clock, rig.notifier, &bracket_key);
  db.file().set_commit_delay(0);
  // The last four texts are not taken from the keys: a new trunk record starts with them empty.
  auto row = open_trunk_record(db, TrunkRow{"3", "CITY", "803", "903", "x", "x", "x", "x"});
  ASSERT_TRUE(row);
  EXPECT_EQ(*row, (TrunkRow{"3", "CITY", "803", "903", "", "", "", ""}));
  (*row)[4] = " +49 30 1234 ";
  (*row)[5] = "Information one";
  ASSERT_TRUE(save_trunk_record(db, *row).saved);
  // Opened by the line number alone, the saved phone text comes back trimmed.
  EXPECT_EQ((*open_trunk_record(db, TrunkRow{"3"}))[4], "+49 30 1234");

  (*row)[kColAccessCode] = "80123";
  const SaveOutcome refused = save_trunk_record(db, *row);
  EXPECT_FALSE(refused.saved);
  ASSERT_TRUE(refused.too_long);
  EXPECT_STREQ(refused.too_long->label_key, "#:cd_access_code");
  EXPECT_EQ((*open_trunk_record(db, TrunkRow{"3"}))[kColAccessCode], "803");
  // One label for each of the eight trunk columns.
  EXPECT_EQ(trunk_field_labels().size(), 8u);
}

TEST(RecordEditorTexts, SavedMessagesAndCallDigits) {
  // The flag picks the station texts (true) or the trunk texts (false).
  EXPECT_EQ(record_saved_text(&bracket_key, true, "12"), "[edi_record_saved] ([edi_port_no] : 12)");
  EXPECT_EQ(record_saved_text(&bracket_key, false, "3"), "[tdi_record_saved] ([tdi_line_no] : 3)");
  // Every character but an ASCII digit is dropped, so blanks, separators, signs, letters, "#" and
  // "*" all vanish.
  const std::pair<const char*, const char*> cases[] = {
      {"030 / 123-45", "03012345"},
      {"+49 (30) 1234", "49301234"},
      {"", ""},
      {"P#*ab", ""},
      {"０１2", "2"},  // only ASCII digits are dialled
  };
  for (const auto& [number, digits] : cases) EXPECT_EQ(call_digits(number), digits) << number;
}

}  // namespace
}  // namespace orvel::status

namespace orvel::status {
namespace {

TEST(PicturePreview, LinesForEveryDepthAndTheFitInTheBox) {
  const std::pair<int, const char*> depths[] = {
      {1, "Colors: 2 (monocromatic)"},
      {4, "Colors: 16"},
      {8, "Colors: 256"},
      {16, "Colors: 65,536"},
      {24, "Colors: 16 millions"},
      {32, ""},
      {2, ""},
      {0, ""},
  };
  // Depths other than the five listed give an empty line.
  for (const auto& [bits, line] : depths) EXPECT_EQ(colour_line(bits), line) << bits;
  // 2047 bytes divided by 1024 is 1.999, shown as 1 Kb.
  const PictureLines lines = picture_lines(640, 480, 24, 2047);
  EXPECT_EQ(lines.width, "Width: 640 pixels");
  EXPECT_EQ(lines.height, "Height: 480 pixels");
  EXPECT_EQ(lines.colours, "Colors: 16 millions");
  EXPECT_EQ(lines.size, "Size: 1 Kb");  // whole kilobytes, cut

  struct Fit {
    int pw, ph, bw, bh;
    FitRect want;
  };
  // Each rectangle is x, y, width, height. For 640 x 480 in 100 x 100 the scale is 100/640, giving
  // a height of 75 and a top of (100 - 75) / 2 = 12 with the half pixel cut. A 1000 x 1 picture
  // would be 0.1 high, so it is raised to 1 and placed at top 49.
  const Fit fits[] = {
      {640, 480, 100, 100, {0, 12, 100, 75}},  // wide: full width, centred down
      {480, 640, 100, 100, {12, 0, 75, 100}},  // tall: full height, centred across
      {10, 10, 100, 50, {25, 0, 50, 50}},      // small pictures grow to the box
      {1000, 1, 100, 100, {0, 49, 100, 1}},    // never thinner than a pixel
      {0, 10, 100, 100, {}},
      {10, 10, 0, 100, {}},
  };
  // A zero side on the picture or on the box yields an empty FitRect, as the last two cases show.
  for (const Fit& f : fits) {
    EXPECT_EQ(fit_centred(f.pw, f.ph, f.bw, f.bh), f.want) << f.pw << "x" << f.ph;
  }
}

}  // namespace
}  // namespace orvel::status
