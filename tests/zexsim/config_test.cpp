/*
 * Tests build_config, which turns a list of settings (key, value, origin) into a SystemConfig or
 * refuses them with an error. Defaults alone must form a working system, and the largest system
 * must keep a numbering plan that fits. Every bad setting must be reported with its key or origin.
 * Counts take effect before the per-entry settings, whatever order they come in.
 * read_settings_file, parse_duration and settings_help are checked at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "system_config.h"

namespace orvel::zexsim {
namespace {

// Lets a test leave out the error pointer when it expects success.
std::optional<SystemConfig> build(std::vector<Setting> settings, std::string* error = nullptr) {
  std::string e;
  auto c = build_config(settings, &e);
  if (error) *error = e;
  return c;
}

TEST(SystemConfigDefaults, StartsWithoutAnySetting) {
  const auto c = build({});
  ASSERT_TRUE(c);
  // The defaults are 24 stations numbered 100 to 123 and 8 CO lines.
  EXPECT_EQ(c->station_count(), 24);
  EXPECT_EQ(c->co_count(), 8);
  EXPECT_EQ(c->stations[0].number, "100");
  EXPECT_EQ(c->stations[23].number, "123");
  EXPECT_EQ(c->own_station, 0);
  EXPECT_EQ(c->bin_first, 200);
  EXPECT_EQ(c->bin_last, 299);
  EXPECT_GT(c->bins.size(), 5u);
  EXPECT_LT(c->bins.size(), 100u);
  EXPECT_EQ(c->access_code(7), "808");
  EXPECT_EQ(c->retrieve_code(0), "901");
  EXPECT_EQ(c->access_code(8), "");
  // CO name numbers count from 1 into co_names.
  for (std::uint8_t k : c->co_name_numbers) {
    EXPECT_GE(k, 1);
    EXPECT_LE(k, c->co_names.size());
  }
}

TEST(SystemConfigDefaults, LargestSystemHasAConsistentNumberingPlan) {
  // Indexes travel in one byte: 256 stations and CO lines at most.
  const auto c = build({{"stations", "256", ""}, {"cos", "256", ""}});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->station_count(), 256);
  EXPECT_EQ(c->access_code(255), "8256");
  EXPECT_EQ(c->retrieve_code(255), "9256");
}

TEST(SystemConfigSettings, ValuesAreApplied) {
  const auto c = build({
      {"cos", "3", ""},
      {"station.5", "205, JOHN, 0xFF", ""},
      {"station.6.wakeup", "once 07:05", ""},
      {"co_names", "A, B", ""},
      {"co.3", "0", ""},
      {"bin.210", "0800*1#, HELP, group 4", ""},
      {"night", "none", ""},
      {"clock", "2023-12-31 23:59", ""},
      {"version", "0x00020102", ""},
      {"trunk_base", "71 3 8 1", ""},
      {"hold_recall", "1.5s", ""},
      {"status_period", "0", ""},
  });
  ASSERT_TRUE(c);
  // A station value lists the number, the name and the attribute, separated by commas.
  EXPECT_EQ(c->stations[5].number, "205");
  EXPECT_EQ(c->stations[5].name, "JOHN");
  EXPECT_EQ(c->stations[5].attribute, 0xFF);
  // "once 07:05" gives WakeUp{1, 7, 5}.
  EXPECT_EQ(c->stations[6].wake_up, (WakeUp{1, 7, 5}));
  // Only the third CO line is set, to 0; the first two keep 1 and 2.
  EXPECT_EQ(c->co_name_numbers, (std::vector<std::uint8_t>{1, 2, 0}));
  // "group 4" gives 2 in the third field and 4 in the last.
  EXPECT_EQ(c->bins.at(210), (SpeedBin{"0800*1#", "HELP", 2, 4}));
  EXPECT_EQ(c->day_night.night_hour, 0xFF);
  ASSERT_TRUE(c->clock);
  // 2023-12-31 is a Sunday, which is day 0.
  EXPECT_EQ(c->clock->day_of_week, 0);  // a Sunday
  EXPECT_EQ(c->version, 0x00020102u);
  EXPECT_EQ(c->access_code(2), "73");
  EXPECT_EQ(c->retrieve_code(0), "8");
  EXPECT_EQ(c->hold_recall, 1500);
  EXPECT_EQ(c->status_period, 0);
  // Without the setting the period is -1, which is not the same as an explicit 0.
  EXPECT_EQ(build({})->status_period, -1);
}

TEST(SystemConfigSettings, BadSettingsAreRefusedWithTheirReason) {
  struct Case {
    const char* name;
    std::vector<Setting> settings;
    const char* mentions;
  };
  const Case cases[] = {
      {"unknown key", {{"colour", "red", "f:1"}}, "f:1"},
      {"count too large", {{"stations", "257", ""}}, "stations"},
      {"station beyond the count", {{"stations", "4", ""}, {"station.4.name", "X", ""}}, "station"},
      {"duplicate number", {{"station.5", "101", ""}}, "equals"},
      {"number that begins another", {{"station.5", "10", ""}}, "begins"},
      {"collision with access codes", {{"first_number", "800", ""}}, "access code"},
      {"letters in a number", {{"station.1.number", "12A", ""}}, "number"},
      {"bin outside the range", {{"bins", "200-209", ""}, {"bin.210", "1", ""}}, "bin"},
      {"own station beyond the count", {{"own", "30", ""}}, "own"},
      {"CO name number beyond the list", {{"co_names", "A", ""}, {"co.1", "2", ""}}, "co.1"},
      {"bad clock", {{"clock", "2024-02-30 10:00", ""}}, "clock"},
      {"bad period", {{"day", "25:00", ""}}, "day"},
      {"bad duration", {{"answer_delay", "soon", ""}}, "answer_delay"},
      {"short version of five", {{"sw_short", "V1.0A", ""}}, "sw_short"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(build(c.settings, &error)) << c.name;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.name << ": " << error;
  }
}

TEST(SystemConfigSettings, CountsApplyBeforeTheEntriesWhateverTheOrder) {
  // Station 30 lies beyond the default 24 stations; it is accepted only because the count of 40 is
  // applied first.
  const auto c = build({{"station.30.name", "LATE", ""}, {"stations", "40", ""}});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->stations[30].name, "LATE");
}

TEST(SystemConfigFile, ReadsKeyValueLinesWithComments) {
  const std::string path = ::testing::TempDir() + "zexsim_config_test.conf";
  {
    std::ofstream out(path);
    out << "# a small system\n\nstations = 5\nstation.1.number = #12   # a number with a hash\n"
           "cos=2\n";
  }
  std::vector<Setting> settings;
  std::string error;
  ASSERT_TRUE(read_settings_file(path, &settings, &error)) << error;
  ASSERT_EQ(settings.size(), 3u);
  EXPECT_EQ(settings[1].value, "#12");
  EXPECT_EQ(settings[1].origin, path + ":4");
  const auto c = build(settings);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->stations[1].number, "#12");
  {
    std::ofstream out(path);
    // Without '=' the file is refused, and the error names line ":1".
    out << "stations 5\n";
  }
  settings.clear();
  EXPECT_FALSE(read_settings_file(path, &settings, &error));
  EXPECT_NE(error.find(":1"), std::string::npos);
  std::remove(path.c_str());
}

TEST(SystemConfigParsing, Durations) {
  // A bare number counts as seconds. Units ms, s and m are accepted, while an empty value, a
  // negative value or hours are refused.
  const std::pair<const char*, std::optional<Millis>> cases[] = {
      {"12s", 12000}, {"500ms", 500},     {"2m", 120000},        {"1.5s", 1500},
      {"3", 3000},    {"", std::nullopt}, {"-1s", std::nullopt}, {"5h", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(parse_duration(text), want) << text;
}

TEST(SystemConfigHelp, NamesEveryKey) {
  const std::string help = settings_help();
  // Keys with a part that varies, such as station.I, and the per-station suffixes are looked for
  // as they are written in the help.
  for (const char* key : {"stations",
                          "cos",
                          "first_number",
                          "station.I",
                          "own",
                          "co_names",
                          "co_name.K",
                          "co.L",
                          "trunk_base",
                          "version",
                          "sw_short",
                          "sw_long",
                          "nation",
                          "zones",
                          "bins",
                          "bin_fill",
                          "bin.N",
                          "day",
                          "night",
                          "music",
                          "clock",
                          "hold_recall",
                          "attendant_recall",
                          "answer_delay",
                          "status_period",
                          "idle_logoff",
                          ".wakeup",
                          ".tempcos",
                          ".attribute"}) {
    EXPECT_NE(help.find(key), std::string::npos) << key;
  }
}

}  // namespace
}  // namespace orvel::zexsim
