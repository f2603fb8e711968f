// Attendant programming end to end: the console's session asks zexsim for a
// feature's setting, programs it with the key string its dialog would send,
// and the simulator's next answer has the new value.

#include <gtest/gtest.h>

#include <string>

#include "integration/live_console.h"
#include "programming/feature_strings.h"

namespace orvel {
namespace {

using namespace std::chrono_literals;
using namespace programming;

class ProgrammingLiveTest : public test::LiveConsoleTest {
 protected:
  // Sends `command` and gives the rest of the first line beginning with
  // `answer` that follows.
  std::string ask(const std::string& command, const std::string& answer) {
    monitor_->send(command);
    if (!monitor_->wait_for("]" + answer, 5s)) return "no answer to " + command;
    const std::string& out = monitor_->output();
    const std::size_t at = out.rfind("]" + answer) + 1 + answer.size();
    return out.substr(at, out.find('\n', at) - at);
  }
  // Programs with a key string and waits until the simulator has run it.
  void program(const std::string& keys) {
    monitor_->send("keys " + keys);
    ASSERT_TRUE(zex_->wait_for("programmed ", 5s)) << keys << "\n" << zex_->output();
  }
};

TEST_F(ProgrammingLiveTest, TheSimulatorAnswersWithWhatWasProgrammed) {
  start_zex();
  start_monitor();
  ASSERT_TRUE(monitor_->wait_for("]All system info received", 20s)) << monitor_->output();

  program(day_night_keys(DayNight{true, "9", "15", true, "19", "45"}));
  EXPECT_EQ(ask("ask daynight", "Day/night: "), "day 09:15, night 19:45");
  program(day_night_keys(DayNight{false, "", "", true, "20", "00"}));
  EXPECT_EQ(ask("ask daynight", "Day/night: "), "day not set, night 20:00");

  program(music_keys(7));
  EXPECT_EQ(ask("ask music", "Music: "), "channel 7");

  program(wake_up_keys("201", "203", "6", "30", true));
  EXPECT_EQ(ask("ask wakeup 202", "Wake-up 202: "), "type 2 at 06:30");
  program(cancel_wake_up_keys("202", "202"));
  EXPECT_EQ(ask("ask wakeup 202", "Wake-up 202: "), "type 0 at 00:00");

  // The clock, set at noon and read back: the 12-hour rule both ways and
  // the whole year.
  program(clock_keys(clock_fields(2027, 3, 4, 12, 5)));
  const std::string clock = ask("clock", "ZEX clock: ");
  EXPECT_EQ(clock.rfind("2027/3/4 12:0", 0), 0u) << clock;
  EXPECT_NE(clock.find("p.m."), std::string::npos) << clock;
  program(clock_keys(clock_fields(2027, 3, 4, 0, 30)));
  const std::string midnight = ask("clock", "ZEX clock: ");
  EXPECT_EQ(midnight.rfind("2027/3/4 12:3", 0), 0u) << midnight;
  EXPECT_NE(midnight.find("a.m."), std::string::npos) << midnight;
  stop_monitor();
}

}  // namespace
}  // namespace orvel
