// Programming and feature codes at the attendant keyset: every code of the
// tables parses a good entry and refuses a bad one, both by itself and as
// keys pressed at the keyset.

#include "program_codes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "zex_fixture.h"

namespace zexsim_test {
namespace {

using orvel::zexsim::ProgramCode;

constexpr int kIdle = 0x40, kDnd = 0x41, kPgm = 0x45;

// For each code, the keys after it: a good entry and a bad one, in the small
// system (stations 100, 101, 102); and whether programming stays for the next
// entry after the good one.
struct Example {
  const char* good;
  const char* bad;
  bool stays = false;
};

const std::map<std::string, Example> kProgramExamples = {
    {"#1", {"12407010830", "12413010830"}},  // month 13
    {"*5", {"", "1"}},
    {"*6", {"", "1"}},
    {"#9", {"08301800", "2400*"}},          // hour 24
    {"41", {"1001020630#", "1001022400"}},  // hour 24
    {"42", {"100102", "100"}},              // half a range
    {"*0", {"7", "12"}},                    // one digit only
    {"*7", {"11212223", "212122", true}},   // messages are 11 to 20
    {"#4", {"07", "32"}},                   // greetings are 01 to 31
    {"#2", {"100102", "1001029"}},          // a key too many
    {"#3", {"102102", "103"}},              // no such station
    {"*9", {"100100", ""}},                 // no range
    {"*4", {"100101", "999"}},              // no such station
    {"#7", {"3", "5"}},                     // operations are 1 to 4
    {"#8", {"1022122", "1022", true}},      // half a letter
};

const std::map<std::string, Example> kFeatureExamples = {
    {"*0", {"100102", "100"}},
    {"*1", {"0102", "0201"}},  // groups in order
    {"*2", {"100100", "1001"}},
    {"*3", {"0505", "0005"}},  // groups from 01
};

void walk(std::span<const ProgramCode> codes, const std::map<std::string, Example>& examples,
          const char* table) {
  const auto config = build(small_system());
  ASSERT_EQ(codes.size(), examples.size()) << table << ": a code without examples";
  for (const auto& code : codes) {
    SCOPED_TRACE(std::string(table) + " " + std::string(code.code));
    const auto it = examples.find(std::string(code.code));
    ASSERT_NE(it, examples.end()) << "no examples";
    EXPECT_TRUE(code.parse(it->second.good, config).has_value());
    EXPECT_FALSE(code.parse(it->second.bad, config).has_value());
    // The lookup finds each code and nothing else for it.
    EXPECT_EQ(orvel::zexsim::find_code(codes, std::string(code.code) + it->second.good), &code);
    for (const auto& other : codes) {
      if (&other == &code) continue;
      EXPECT_FALSE(other.code.starts_with(code.code)) << other.code << " hides behind it";
    }
  }
}

TEST(ProgramCodes, EveryCodeParsesAGoodEntryAndRefusesABadOne) {
  walk(orvel::zexsim::program_codes(), kProgramExamples, "program");
  walk(orvel::zexsim::feature_codes(), kFeatureExamples, "feature");
}

// The same entries as keys at the keyset: HOLD ends them, a good entry shows
// its result and a bad one INVALID ENTRY. The keyset is idle after, but for
// a good name or message, after which it waits for the next one.
TEST(ProgramCodes, EveryCodeWorksFromTheKeyset) {
  const auto run = [](const std::string& keys, bool stays) {
    ZexFixture z;
    z.log_on_and_report();
    z.request(ZexFixture::keys(keys));
    EXPECT_EQ(z.own(), stays ? kPgm : kIdle) << keys;
    return z.display().field(0);
  };
  for (const auto& code : orvel::zexsim::program_codes()) {
    const Example& e = kProgramExamples.at(std::string(code.code));
    const std::string entry = "T" + std::string(code.code);
    if (code.ending == ProgramCode::Ending::kAtOnce) {
      EXPECT_NE(run(entry, false), "INVALID ENTRY") << entry;
      continue;
    }
    EXPECT_NE(run(entry + e.good + "H", e.stays), "INVALID ENTRY") << entry << e.good;
    EXPECT_EQ(run(entry + e.bad + "H", false), "INVALID ENTRY") << entry << e.bad;
  }
  for (const auto& code : orvel::zexsim::feature_codes()) {
    const Example& e = kFeatureExamples.at(std::string(code.code));
    const std::string entry(code.code);
    EXPECT_NE(run(entry + e.good + "H", false), "INVALID ENTRY") << entry << e.good;
    EXPECT_EQ(run(entry + e.bad + "H", false), "INVALID ENTRY") << entry << e.bad;
  }
  EXPECT_EQ(run("T99H", false), "INVALID ENTRY");
  EXPECT_EQ(run("*9H", false), "INVALID ENTRY");
}

TEST(ProgramCodes, GreetingNumberIsShownWhileRecording) {
  ZexFixture z;
  z.log_on_and_report();
  z.request(ZexFixture::keys("T#40"));
  EXPECT_EQ(z.display().field(0), "PGM #40");
  z.request(ZexFixture::keys("7"));
  EXPECT_EQ(z.display().field(0), "RECORD GREETING 07");
  z.request(ZexFixture::keys("H"));
  EXPECT_EQ(z.display().field(0), "GREETING 07 DONE");
}

// A range of stations by number covers the stations between its ends: here
// the attendant's own station 101.
TEST(ProgramCodes, AttendantCancelClearsDoNotDisturbOverTheRange) {
  ZexFixture z;
  z.log_on_and_report();
  ASSERT_EQ(z.zex().station_dnd(0, true), "");
  ASSERT_EQ(z.zex().station_dnd(1, true), "");
  z.take();
  EXPECT_EQ(z.station(0), kDnd);
  EXPECT_EQ(z.own(), kDnd);
  z.request(ZexFixture::keys("T*9100102H"));
  EXPECT_EQ(z.display().field(0), "ATD CANCEL DONE");
  EXPECT_EQ(z.station(0), kIdle);
  EXPECT_EQ(z.own(), kIdle);
}

}  // namespace
}  // namespace zexsim_test
