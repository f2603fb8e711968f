/*
 * Tests the simulator's command parser and its command-line options. parse_command returns a
 * Parsed value that holds either a Command or an error text. Blank and comment lines give neither,
 * and bad lines must name what was expected. The help tests tie command_examples and option_names
 * to help_text, so adding a command or an option without help, or without a working example, fails
 * here. parse_options is checked for how it turns the line kind and the baud rate into pacing and
 * a frame time-out.
 */
#include "command.h"

#include <gtest/gtest.h>

#include "options.h"

namespace orvel::zexsim {
namespace {

TEST(CommandParse, ValidLines) {
  struct Case {
    const char* line;
    Verb verb;
    // Each case checks only the Command fields that its verb fills.
    std::function<void(const Command&)> check;
  };
  const Case cases[] = {
      {"ring co 3 0123456", Verb::kRingCo,
       [](const Command& c) {
         EXPECT_EQ(c.line, 2);
         EXPECT_EQ(c.text, "0123456");
         // Plain digits give kind 1 and are kept as text.
         EXPECT_EQ(c.kind, 1);
       }},
      {"RING CO 1 atdrecall", Verb::kRingCo,
       [](const Command& c) {
         // Verbs and words match in any letter case, and "atdrecall" gives kind 4 with no digits.
         EXPECT_EQ(c.kind, 4);
         EXPECT_EQ(c.text, "");
       }},
      {"state sta 5 busy", Verb::kStateSta,
       [](const Command& c) {
         EXPECT_EQ(c.station, 5);
         // A station state can be given by name and comes out as a number; a CO state in hex, as
         // in the next case, is taken as written.
         EXPECT_EQ(c.state, 0x10);
       }},
      {"state co 2 0x83", Verb::kStateCo, [](const Command& c) { EXPECT_EQ(c.state, 0x83); }},
      {"silence 12s", Verb::kSilence,
       [](const Command& c) {
         // "12s" is kept in milliseconds, and a bare silence is switched on.
         EXPECT_EQ(c.duration, 12000);
         EXPECT_TRUE(c.on);
       }},
      {"silence off", Verb::kSilence, [](const Command& c) { EXPECT_FALSE(c.on); }},
      {"noise 20", Verb::kNoise, [](const Command& c) { EXPECT_EQ(c.value, 20); }},
      {"noise rate 1.5", Verb::kNoiseRate, [](const Command& c) { EXPECT_EQ(c.rate, 1.5); }},
      {"noise rate off", Verb::kNoiseRate, [](const Command& c) { EXPECT_EQ(c.rate, 0); }},
      {"corrupt", Verb::kCorrupt, [](const Command& c) { EXPECT_EQ(c.value, 1); }},
      {"drop off", Verb::kDrop, [](const Command& c) { EXPECT_EQ(c.value, 0); }},
      {"call sta 4 sta 9", Verb::kCallSta, [](const Command& c) { EXPECT_EQ(c.other, 9); }},
      {"call sta 4 co 2", Verb::kCallCo, [](const Command& c) { EXPECT_EQ(c.line, 1); }},
      {"bin 205 0123456 HOTEL BAR line 2", Verb::kBin,
       [](const Command& c) {
         EXPECT_EQ(c.value, 205);
         EXPECT_EQ(c.bin, (SpeedBin{"0123456", "HOTEL BAR", 1, 1}));
       }},
      {"bin 205 #31", Verb::kBin, [](const Command& c) { EXPECT_EQ(c.bin.digits, "#31"); }},
      {"bin 205 clear", Verb::kBinClear, [](const Command& c) { EXPECT_EQ(c.value, 205); }},
      {"number sta 1 #12  # hash number", Verb::kNumber,
       [](const Command& c) { EXPECT_EQ(c.text, "#12"); }},
      {"wait ready 30s", Verb::kWait,
       [](const Command& c) {
         EXPECT_EQ(c.wait, WaitFor::kReady);
         // "30s" gives 30000 ms; without a duration, as in the next case, wait defaults to 60000
         // ms.
         EXPECT_EQ(c.duration, 30000);
       }},
      {"wait logoff", Verb::kWait, [](const Command& c) { EXPECT_EQ(c.duration, 60000); }},
      {"daynight 08:00 none", Verb::kDayNight,
       [](const Command& c) {
         // "none" puts 0xFF into both night fields.
         EXPECT_EQ(c.day_night, (DayNight{8, 0, 0xFF, 0xFF}));
       }},
      {"raw 07 99 0x0102", Verb::kRaw,
       [](const Command& c) {
         // Each token is read as hex, so "99" is 0x99, and "0x0102" gives two bytes in order, 0x01
         // then 0x02.
         EXPECT_EQ(c.bytes, (Bytes{0x07, 0x99, 0x01, 0x02}));
       }},
      {"name sta 5 J  SMITH", Verb::kNameSta,
       [](const Command& c) { EXPECT_EQ(c.text, "J SMITH"); }},
      {"refuse logon on 2", Verb::kRefuseLogOn,
       [](const Command& c) {
         EXPECT_TRUE(c.on);
         // The count after "on" is kept in value.
         EXPECT_EQ(c.value, 2);
       }},
      {"traffic 2.5", Verb::kTraffic, [](const Command& c) { EXPECT_EQ(c.rate, 2.5); }},
      {"show sta 3", Verb::kShow, [](const Command& c) { EXPECT_EQ(c.show, ShowWhat::kStation); }},
      {"quit 7", Verb::kQuit, [](const Command& c) { EXPECT_EQ(c.value, 7); }},
  };
  for (const auto& c : cases) {
    const Parsed p = parse_command(c.line);
    // ASSERT stops at the first line that does not parse and prints the parser's error.
    ASSERT_TRUE(p.command) << c.line << ": " << p.error;
    EXPECT_EQ(p.command->verb, c.verb) << c.line;
    c.check(*p.command);
  }
}

TEST(CommandParse, BlankAndCommentLinesAreNothing) {
  for (const char* line : {"", "   ", "# a comment", "  # indented comment"}) {
    const Parsed p = parse_command(line);
    EXPECT_FALSE(p.command) << line;
    // An empty error is what tells a blank or comment line apart from a refused one.
    EXPECT_EQ(p.error, "") << line;
  }
}

TEST(CommandParse, BadLinesSayWhatWasExpected) {
  struct Case {
    const char* line;
    const char* mentions;
  };
  const Case cases[] = {
      {"ring", "unknown command"},
      {"launch rockets", "unknown command"},
      {"ring co 0", "CO line 1 to 256"},
      {"ring co 3 01A3", "digits"},
      {"state sta 5 sleepy", "station state"},
      {"state co 2 dnd", "CO line state"},
      {"silence soon", "duration"},
      {"noise", "missing"},
      {"noise 1 2", "too many"},
      {"noise rate 0", "percentage"},
      {"noise rate 101", "percentage"},
      {"noise rate 1x", "percentage"},
      {"dnd sta 4 maybe", "on or off"},
      {"raw 0g", "hex"},
      {"bin 205 12 X line 0", "1 to 255"},
      {"time 2024-13-01 10:00", "date and time"},
      {"wait forever", "logon, ready or logoff"},
      {"quit 256", "0 to 255"},
  };
  for (const auto& c : cases) {
    const Parsed p = parse_command(c.line);
    EXPECT_FALSE(p.command) << c.line;
    // The expected phrase only has to appear somewhere in the error text.
    EXPECT_NE(p.error.find(c.mentions), std::string::npos) << c.line << ": " << p.error;
  }
}

// Every command in the help has an example, and every example works.
TEST(CommandHelp, EveryExampleParses) {
  const auto examples = command_examples();
  // Guards against the example list being cut short.
  EXPECT_GT(examples.size(), 40u);
  for (const auto& e : examples) EXPECT_TRUE(parse_command(e).command) << e;
}

TEST(OptionsHelp, NamesEveryOptionSettingCommandAndExitCode) {
  const std::string help = help_text();
  for (const auto& o : option_names()) EXPECT_NE(help.find(o), std::string::npos) << o;
  for (const auto& e : command_examples()) {
    // The verb is the first word of the example, and the help must list it indented by two spaces.
    const std::string verb = e.substr(0, e.find(' '));
    EXPECT_NE(help.find("  " + verb), std::string::npos) << verb;
  }
  for (const char* s : {"Settings", "stations = N", "Exit codes", "  5  a wait"})
    EXPECT_NE(help.find(s), std::string::npos) << s;
}

TEST(OptionsParse, LinesSettingsAndPacing) {
  std::string error;
  auto o = parse_options({"--link", "/tmp/z", "--stations", "200", "--cos", "64", "--baud", "38400",
                          "--set", "music=3", "--traffic", "20", "--quiet"},
                         &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->line, Options::LineKind::kPty);
  EXPECT_EQ(o->link, "/tmp/z");
  // --stations and --cos become settings in command-line order, ahead of the --set one, so there
  // are three settings and "music" is last.
  ASSERT_EQ(o->settings.size(), 3u);
  EXPECT_EQ(o->settings[0].key, "stations");
  EXPECT_EQ(o->settings[2].key, "music");
  EXPECT_EQ(o->run.pace_baud, 38400);
  // At 38400 baud the frame time-out comes out at 260 ms.
  EXPECT_EQ(o->run.frame_timeout, 260);
  EXPECT_EQ(o->run.traffic, 20);
  EXPECT_TRUE(o->run.quiet);

  o = parse_options({"--device", "/dev/ttyUSB0"}, &error);
  ASSERT_TRUE(o) << error;
  // A device gets 9600 baud by default but no pacing, unlike a pty link.
  EXPECT_EQ(o->baud, 9600);        // the device runs at a speed
  EXPECT_EQ(o->run.pace_baud, 0);  // and paces itself
  o = parse_options({}, &error);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->run.pace_baud, 0);
  // With no options there is no pacing and the frame time-out is 1000 ms.
  EXPECT_EQ(o->run.frame_timeout, 1000);
  // A fast line still waits for a whole frame the console paces at three
  // bytes every 2 ms (about 50 ms for the longest).
  o = parse_options({"--baud", "256000"}, &error);
  ASSERT_TRUE(o) << error;
  // At 256000 baud the time-out stays at 100 ms instead of shrinking with the speed.
  EXPECT_EQ(o->run.frame_timeout, 100);
}

TEST(OptionsParse, BadOptions) {
  const std::vector<std::vector<std::string>> cases = {
      {"--link"},
      {"--tcp", "70000"},
      {"--baud", "fast"},
      {"--set", "novalue"},
      {"--link", "a", "--tcp", "1"},
      {"--traffic", "-1"},
      {"--colour"},
  };
  for (const auto& args : cases) {
    std::string error;
    EXPECT_FALSE(parse_options(args, &error)) << args[0];
    // Every refusal must also explain itself.
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace orvel::zexsim
