// The keyset end to end: the console's session logs on to zexsim, the
// simulator writes the attendant keyset's display and lights its lamps as a
// ZEX does, and the keys the console presses reach it and change both.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "integration/live_console.h"

namespace orvel {
namespace {

using namespace std::chrono_literals;

class KeysetLiveTest : public test::LiveConsoleTest {
 protected:
  // The monitor's keyset line ("Keyset: [..] [..] [..] lamps ...") once it
  // matches `pattern`, asked again every 100 ms for up to 5 s; the last line
  // seen when it never did.
  std::string keyset_line_matching(const std::string& pattern) {
    const std::regex re(pattern);
    std::string line;
    for (int i = 0; i < 50; ++i) {
      monitor_->send("keyset");
      if (!monitor_->wait_for("]Keyset: ", 2s)) return "no answer";
      const std::string& out = monitor_->output();
      const std::size_t at = out.rfind("]Keyset: ") + 1;
      line = out.substr(at, out.find('\n', at) - at);
      if (std::regex_search(line, re)) return line;
      std::this_thread::sleep_for(100ms);
    }
    return line;
  }
};

TEST_F(KeysetLiveTest, TheDisplayAndLampsFollowTheSimulatorAndTheKeysReachIt) {
  start_zex();
  start_monitor();
  ASSERT_TRUE(monitor_->wait_for("]All system info received", 20s)) << monitor_->output();

  // Idle: the station line of the attendant's station (200), the date and
  // the time, no lamp lit.
  std::string line = keyset_line_matching(
      R"(^Keyset: \[    STATION  200  \( \)\] \[ [A-Z]{3} \d\d \d\d\] \[ +\d\d:\d\d.*\] lamps$)");
  EXPECT_TRUE(std::regex_search(line, std::regex(R"(^Keyset: \[    STATION  200)"))) << line;
  EXPECT_TRUE(std::regex_search(line, std::regex(R"(\] lamps$)"))) << line;

  // Flexible key 1 takes CO line 1: its lamp and the monitor lamp light
  // green, the display names the line and runs the call clock.
  monitor_->send("key 20");
  line = keyset_line_matching(R"(\[CO01 LOCAL\].*\[   00:00:\d\d\] lamps 1:g1 32:g1$)");
  EXPECT_TRUE(std::regex_search(line, std::regex(R"(\[CO01 LOCAL\])"))) << line;
  EXPECT_TRUE(std::regex_search(line, std::regex(R"(\[   00:00:\d\d\])"))) << line;
  EXPECT_TRUE(std::regex_search(line, std::regex(R"(lamps 1:g1 32:g1$)"))) << line;

  // Dialled digits show in the second field.
  monitor_->send("key 92");
  monitor_->send("key 99");
  line = keyset_line_matching(R"(\[CO01 LOCAL\] \[30\])");
  EXPECT_TRUE(std::regex_search(line, std::regex(R"(\[CO01 LOCAL\] \[30\])"))) << line;

  // Hold: the line's lamp and the hold key's lamp flash.
  monitor_->send("key 6C");
  line = keyset_line_matching(R"(1:g10 .*33:g10)");
  EXPECT_TRUE(std::regex_search(line, std::regex(R"(1:g10 .*33:g10)"))) << line;
  stop_monitor();
}

}  // namespace
}  // namespace orvel
