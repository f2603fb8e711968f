// The zexsim program on real lines, driven as the console drives it: a full
// log-on and download over a pseudo-terminal with every answer checked
// against the message layouts, each fault seen on the line, the TCP line,
// and the exit codes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "sim_process.h"

namespace zexsim_test {
namespace {

// The process id keeps the files of concurrent test runs apart.
std::string temp_path(const std::string& name) {
  return ::testing::TempDir() + "zexsim_" + std::to_string(getpid()) + "_" + name;
}

std::string write_file(const std::string& name, const std::string& text) {
  const std::string path = temp_path(name);
  std::ofstream(path) << text;
  return path;
}

// Polls every 20 ms for up to 250 tries, about five seconds; lstat finds the link itself, whatever
// it points to.
bool wait_for_path(const std::string& path) {
  for (int i = 0; i < 250; ++i) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) return true;
    usleep(20000);
  }
  return false;
}

// The digits of a 16-bit number value, zero nibbles skipped.
std::string number_text(std::uint16_t v) {
  // Nibbles 1..9 are their digits and 0xA is the digit 0, so 0x03AA reads "300" and 0x0B99 reads
  // "*99"; leading zero nibbles give nothing.
  static const char kChars[] = "?1234567890*#PSF";
  std::string out;
  for (int shift = 12; shift >= 0; shift -= 4)
    if ((v >> shift) & 0xF) out += kChars[(v >> shift) & 0xF];
  return out;
}

std::uint16_t be16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

// Reads frames until `want` messages of `code` have arrived; every other
// message goes to `others`.
std::vector<Msg> collect(LineClient& line, std::uint16_t code, std::size_t want,
                         std::vector<Msg>* others = nullptr) {
  // Answers may be spread over several frames, or share a frame with other messages. A frame that
  // does not come stops the wait with a failure and returns what was gathered so far.
  std::vector<Msg> got;
  while (got.size() < want) {
    const auto f = line.frames(1);
    if (f.empty()) {
      ADD_FAILURE() << "waiting for " << std::hex << code << ": got " << std::dec << got.size()
                    << " of " << want;
      break;
    }
    EXPECT_TRUE(f[0].check_ok);
    // 63 is the most that a frame's length byte can carry.
    EXPECT_LE(f[0].payload.size(), 63u);
    bool ok = false;
    for (auto& m : split(f[0].payload, &ok)) {
      if (m.code == code) {
        got.push_back(std::move(m));
      } else if (others) {
        others->push_back(std::move(m));
      }
    }
    EXPECT_TRUE(ok) << "a frame does not split by the layouts";
  }
  return got;
}

const char kBigSystem[] =
    "stations = 200\n"
    "cos = 64\n"
    "first_number = 300\n"
    "own = 7\n"
    "station.0 = 300, RECEPTION\n"
    "station.199 = *99, NIGHT BELL, 0xFF\n"
    "co_names = CITY, LOCAL, MOBILE, ISDN, SIP\n"
    "co.64 = 0\n"
    "trunk_base = 801 64 901 64\n"
    "sw_long = ZEX MPB TEST\n"
    "bin.250 = 0123*#, STAR HASH, group 3\n";

// The digits that follow the first `prefix` in `text` (empty when none do).
std::string digits_after(const std::string& text, const std::string& prefix) {
  // Reads the port or pseudo-terminal number out of the program's output.
  const std::size_t at = text.find(prefix);
  if (at == std::string::npos) return {};
  std::size_t end = at + prefix.size();
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return text.substr(at + prefix.size(), end - at - prefix.size());
}

TEST(LineDownload, FullLogOnAndDownloadOf200StationsAnd64Lines) {
  const std::string link = temp_path("big");
  const std::string config = write_file("big.conf", kBigSystem);
  SimProcess sim({"--link", link, "--config", config, "--quiet", "--no-stdin"});
  ASSERT_TRUE(wait_for_path(link)) << sim.output();
  auto line = LineClient::open_path(link);
  ASSERT_TRUE(line);

  // Log-on.
  auto msgs = line->ask({0x00, 0x0B});
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].bytes, (Bytes{0x00, 0x01}));

  // Own station, version and long version, each in its own packet.
  line->send_packet({0x01, 0x05});
  line->send_packet({0x00, 0x08});
  line->send_packet({0x01, 0x08});
  // The three answers come back as three frames, in the order of the requests.
  const auto three = line->frames(3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0].payload, (Bytes{0x01, 0x05, 0x07}));
  EXPECT_EQ(three[1].payload, (Bytes{0x00, 0x08, 0x00, 0x00, 0x01, 0x03}));
  const std::string long_version = "ZEX MPB TEST";
  Bytes want_long{0x01, 0x08, static_cast<std::uint8_t>(long_version.size())};
  want_long.insert(want_long.end(), long_version.begin(), long_version.end());
  EXPECT_EQ(three[2].payload, want_long);

  // Counts, speed-bin range, paging zones, CO names, base numbers.
  EXPECT_EQ(line->ask({0x01, 0x01})[0].bytes, (Bytes{0x01, 0x01, 0x00, 200}));
  EXPECT_EQ(line->ask({0x01, 0x02})[0].bytes, (Bytes{0x01, 0x02, 0x00, 64}));
  // 0x010C gives 200 and 0x012B = 299, the bin range walked below; 0x0104 gives the bases as
  // number digits, 801 as 0x08A1, each with 64 lines.
  EXPECT_EQ(line->ask({0x01, 0x0C})[0].bytes, (Bytes{0x01, 0x0C, 0x00, 200, 0x01, 0x2B}));
  EXPECT_EQ(line->ask({0x01, 0x0B})[0].bytes, (Bytes{0x01, 0x0B, 0x04}));
  EXPECT_EQ(line->ask({0x01, 0x0A})[0].bytes, (Bytes{0x01, 0x0A, 0x05}));
  EXPECT_EQ(line->ask({0x01, 0x04})[0].bytes, (Bytes{0x01, 0x04, 0x08, 0xA1, 64, 0x09, 0xA1, 64}));

  // Stations, ten packed requests at a time.
  std::map<int, Msg> stations;
  // Each request is three bytes, so ten fill a 30-byte payload; the answers are keyed by their
  // index byte.
  for (int first = 0; first < 200; first += 10) {
    Bytes packed;
    for (int i = first; i < first + 10; ++i)
      packed.insert(packed.end(), {0x03, 0x09, static_cast<std::uint8_t>(i)});
    line->send_packet(packed);
    for (auto& m : collect(*line, 0x0309, 10)) stations[m.bytes[3]] = m;
  }
  ASSERT_EQ(stations.size(), 200u);
  for (const auto& [index, m] : stations) {
    const Bytes& b = m.bytes;
    ASSERT_GE(b.size(), 7u);
    EXPECT_EQ(b[2] + 3u, b.size()) << "count byte of station " << index;
    // The answer holds the count at byte 2, the index at 3, the byte set by station.199's third
    // field at 4, the number at 5..6 and the name from 7.
    const std::string number = number_text(be16(b, 5));
    const std::string name(b.begin() + 7, b.end());
    if (index == 0) {
      EXPECT_EQ(number, "300");
      EXPECT_EQ(name, "RECEPTION");
    } else if (index == 199) {
      EXPECT_EQ(be16(b, 5), 0x0B99);
      EXPECT_EQ(b[4], 0xFF);
      EXPECT_EQ(name, "NIGHT BELL");
    } else {
      EXPECT_EQ(number, std::to_string(300 + index));
      EXPECT_EQ(b[4], 0x00);
      EXPECT_FALSE(name.empty());
    }
  }

  // CO names one at a time, then the lines twenty at a time.
  const char* const names[] = {"CITY", "LOCAL", "MOBILE", "ISDN", "SIP"};
  for (std::uint8_t k = 0; k < 5; ++k) {
    const auto m = line->ask({0x04, 0x04, k});
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].bytes[3], k);
    EXPECT_EQ(std::string(m[0].bytes.begin() + 4, m[0].bytes.end()), names[k]);
  }
  std::map<int, int> name_numbers;
  // Twenty three-byte requests fill a 60-byte payload, so the 64 lines take four packets, the last
  // of them holding four requests.
  for (int first = 0; first < 64; first += 20) {
    Bytes packed;
    const int last = std::min(first + 20, 64);
    for (int i = first; i < last; ++i)
      packed.insert(packed.end(), {0x04, 0x05, static_cast<std::uint8_t>(i)});
    line->send_packet(packed);
    for (auto& m : collect(*line, 0x0405, static_cast<std::size_t>(last - first)))
      name_numbers[m.bytes[2]] = m.bytes[3];
  }
  ASSERT_EQ(name_numbers.size(), 64u);
  for (const auto& [i, k] : name_numbers) EXPECT_EQ(k, i == 63 ? 0 : i % 5 + 1) << "CO line " << i;

  // End of the download: the whole picture follows.
  line->send_packet({0x02, 0x01});
  line->send_packet({0x02, 0x02, 0x03, 0x01, 0x14});
  std::vector<Msg> rest;
  std::map<int, int> sta_state, co_state;
  // The states arrive as 0x83 (stations) and 0x84 (lines) messages of index/state pairs from byte
  // 2, and are collected until a 0x85 whose byte 1 is 0x40.
  for (auto& m : collect(*line, 0x85, 1, &rest)) EXPECT_EQ(m.bytes[1], 0x40);
  for (const auto& m : rest) {
    if (m.code != 0x83 && m.code != 0x84) continue;
    EXPECT_LE(m.bytes.size(), 62u);
    for (std::size_t i = 2; i + 1 < m.bytes.size(); i += 2)
      (m.code == 0x83 ? sta_state : co_state)[m.bytes[i]] = m.bytes[i + 1];
  }
  EXPECT_EQ(sta_state.size(), 200u);
  EXPECT_EQ(co_state.size(), 64u);
  for (const auto& [i, s] : sta_state) EXPECT_EQ(s, 0x40) << i;
  for (const auto& [i, s] : co_state) EXPECT_EQ(s, 0x80) << i;

  // The speed bins, one request after the other answer.
  int filled = 0;
  // An empty bin answers 0x0A01 with the bin at byte 2. A filled bin answers 0x0A02 with a count
  // at byte 2, the bin at 3, two bytes at 5 and 6, packed digits from 7 ending in a 0 byte, then
  // the name. Bin 250 checks each of these against the configuration.
  for (int bin = 200; bin <= 299; ++bin) {
    std::vector<Msg> before;
    line->send_packet(
        {0x0A, 0x01, static_cast<std::uint8_t>(bin >> 8), static_cast<std::uint8_t>(bin)});
    // Keyset and state messages may come first.
    std::vector<Msg> answers;
    while (answers.empty()) {
      const auto f = line->frames(1);
      ASSERT_FALSE(f.empty()) << "no answer for bin " << bin;
      bool ok = false;
      for (auto& m : split(f[0].payload, &ok))
        if (m.code == 0x0A01 || m.code == 0x0A02) answers.push_back(m);
      EXPECT_TRUE(ok);
    }
    const Bytes& b = answers[0].bytes;
    EXPECT_EQ(be16(b, answers[0].code == 0x0A01 ? 2 : 3), bin);
    if (answers[0].code == 0x0A01) continue;
    ++filled;
    EXPECT_EQ(b[2] + 3u, b.size());
    // Digits up to a 0 byte, then the name.
    std::size_t i = 7;
    std::string digits;
    while (i < b.size() && b[i] != 0) {
      // Digits are packed two to a byte, high nibble first.
      digits += number_text(b[i] >> 4);
      digits += number_text(b[i] & 0x0F);
      ++i;
    }
    ASSERT_LT(i, b.size()) << "bin " << bin << " has no end of digits";
    EXPECT_FALSE(digits.empty());
    if (bin == 250) {
      EXPECT_EQ(digits, "0123*#");
      EXPECT_EQ(b[5], 2);
      EXPECT_EQ(b[6], 3);
      EXPECT_EQ(std::string(b.begin() + static_cast<long>(i) + 1, b.end()), "STAR HASH");
    }
  }
  EXPECT_GT(filled, 10);

  // The ZEX still answers after the whole download: 0x0003 is echoed back.
  EXPECT_EQ(line->ask({0x00, 0x03})[0].bytes, (Bytes{0x00, 0x03}));
}

// Each fault, commanded on standard input, as the console sees it on the line.
class LineFaults : public ::testing::Test {
 protected:
  // Every fault test starts from a fresh simulator with 6 stations and 2 lines, already logged on.
  void SetUp() override {
    link_ = temp_path("faults");
    sim_ = std::make_unique<SimProcess>(
        std::vector<std::string>{"--link", link_, "--stations", "6", "--cos", "2"});
    ASSERT_TRUE(wait_for_path(link_)) << sim_->output();
    auto l = LineClient::open_path(link_);
    ASSERT_TRUE(l);
    line_ = std::make_unique<LineClient>(std::move(*l));
    ASSERT_EQ(line_->ask({0x00, 0x0B})[0].bytes, (Bytes{0x00, 0x01}));
  }
  // Commands the simulator and waits until it has carried the command out.
  void command(const std::string& text) {
    sim_->command(text);
    // Without this wait, the next request could reach the simulator before the fault is set.
    ASSERT_TRUE(sim_->wait_for("> " + text)) << sim_->output();
  }

  std::string link_;
  std::unique_ptr<SimProcess> sim_;
  std::unique_ptr<LineClient> line_;
};

// The 20 noise bytes reach the reader as garbage, and the answer to 0x0005, which is 0x0006, still
// frames cleanly.
TEST_F(LineFaults, NoiseBytesArriveBetweenFrames) {
  command("noise 20");
  line_->send_packet({0x00, 0x05});
  const auto f = line_->frames(1);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].payload, (Bytes{0x00, 0x06}));
  EXPECT_EQ(line_->reader().garbage().size(), 20u);
}

// The reader still delivers the bad frame, with check_ok false, and the next answer is intact.
TEST_F(LineFaults, CorruptedFrameFailsItsCheck) {
  command("corrupt");
  line_->send_packet({0x00, 0x05});
  const auto f = line_->frames(1);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_FALSE(f[0].check_ok);
  EXPECT_TRUE(line_->ask({0x00, 0x05}).size() == 1);
}

// Read raw: the 4 bytes of the cut answer (marks, type and length) are followed by the whole next
// answer.
TEST_F(LineFaults, FrameCutHalfway) {
  command("cut");
  line_->send_packet({0x00, 0x05});
  ASSERT_TRUE(sim_->wait_for("frame cut after 4 bytes")) << sim_->output();
  line_->send_packet({0x00, 0x05});
  const Bytes whole = frame({0x00, 0x06});
  Bytes want(whole.begin(), whole.begin() + 4);
  want.insert(want.end(), whole.begin(), whole.end());
  EXPECT_EQ(line_->read(want.size()), want);
}

// With every second answer dropped, the two surviving answers to 0x0005 are read before the
// version answer and land in states.
TEST_F(LineFaults, EveryKthAnswerIsDropped) {
  command("drop 2");
  for (int i = 0; i < 4; ++i) line_->send_packet({0x00, 0x05});
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(sim_->wait_for("frame dropped")) << sim_->output();
  command("drop off");
  line_->send_packet({0x00, 0x08});
  std::vector<Msg> states;
  const auto version = collect(*line_, 0x0008, 1, &states);
  EXPECT_EQ(version.size(), 1u);
  EXPECT_EQ(states.size(), 2u);
}

TEST_F(LineFaults, SilenceAnswersNothingUntilItEnds) {
  command("silence on");
  line_->send_packet({0x00, 0x05});
  ASSERT_TRUE(sim_->wait_for("(silent: ignored)")) << sim_->output();
  command("silence off");
  // The first frame after the silence answers the request made after it.
  EXPECT_EQ(line_->ask({0x00, 0x08})[0].bytes, (Bytes{0x00, 0x08, 0x00, 0x00, 0x01, 0x03}));
}

// The cases share one line and run in order, each after the effects of the one before.
TEST_F(LineFaults, LogOnFaults) {
  struct Case {
    const char* command;
    Bytes request;  // empty: the command alone makes the ZEX speak
    Bytes answer;
  };
  const Case cases[] = {
      {"packetmiss", {}, {0x00, 0x09}},
      {"zero-stations on", {0x01, 0x01}, {0x01, 0x01, 0x00, 0x00}},
      {"logoff", {}, {0x00, 0x07}},
      {"refuse logon on", {0x00, 0x0B}, {0x00, 0x02, 0x01}},
  };
  for (const auto& c : cases) {
    command(c.command);
    if (!c.request.empty()) line_->send_packet(c.request);
    const auto f = line_->frames(1);
    ASSERT_EQ(f.size(), 1u) << c.command;
    EXPECT_EQ(f[0].payload, c.answer) << c.command;
  }
}

// Port 0 lets the simulator pick a port, which is read from its output once that line has ended.
TEST(LineTcp, OneConsoleAtATime) {
  SimProcess sim({"--tcp", "0", "--no-stdin"});
  ASSERT_TRUE(sim.wait_for("TCP 127.0.0.1:")) << sim.output();
  ASSERT_TRUE(sim.wait_for("\n")) << sim.output();
  const std::string port_text = digits_after(sim.output(), "127.0.0.1:");
  ASSERT_FALSE(port_text.empty()) << sim.output();
  const int port = std::stoi(port_text);
  {
    auto first = LineClient::connect_tcp(port);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->ask({0x00, 0x0B})[0].bytes, (Bytes{0x00, 0x01}));
    auto second = LineClient::connect_tcp(port);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->read(1, 2000ms).empty());  // closed at once
    ASSERT_TRUE(sim.wait_for("refused a second console")) << sim.output();
  }
  // Leaving the block closes the first console; the simulator then reports an empty line and
  // accepts a new console, which finds the ZEX logged off.
  ASSERT_TRUE(sim.wait_for("no console on the line")) << sim.output();
  auto again = LineClient::connect_tcp(port);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->ask({0x00, 0x05})[0].bytes, (Bytes{0x00, 0x07}));  // logged off with the line
}

TEST(LineProgram, ExitCodes) {
  const std::string bad_script = write_file("bad.txt", "ring co 1\nlaunch rockets\n");
  const std::string wait_script = write_file("wait.txt", "wait logon 200ms\n");
  const std::string quit_script = write_file("quit.txt", "# ends at once\nsleep 10ms\nquit 7\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    const char* says;
  };
  const Case cases[] = {
      {"unknown option", {"--colour"}, 2, "unknown option"},
      {"bad setting", {"--set", "stations=300"}, 2, "stations"},
      {"missing configuration file", {"--config", "/nonexistent/zex.conf"}, 2, "cannot read"},
      {"device that cannot be opened",
       {"--device", "/nonexistent/tty"},
       3,
       "open /nonexistent/tty"},
      {"bad script command", {"--script", bad_script, "--no-stdin"}, 4, "bad.txt:2"},
      {"wait that times out", {"--script", wait_script, "--no-stdin"}, 5, "wait timed out"},
      {"quit with a code", {"--script", quit_script, "--no-stdin"}, 7, "> quit 7"},
      {"help", {"--help"}, 0, "Exit codes"},
  };
  for (const auto& c : cases) {
    SimProcess sim(c.args);
    EXPECT_EQ(sim.wait_exit(), c.code) << c.name << "\n" << sim.output();
    EXPECT_NE(sim.output().find(c.says), std::string::npos) << c.name << "\n" << sim.output();
  }
}

// Without arguments the program opens a pseudo-terminal, prints its path and serves a default
// system of 24 stations and 8 lines.
TEST(LineProgram, StartsWithoutArgumentsOnAPseudoTerminal) {
  SimProcess sim({});
  ASSERT_TRUE(sim.wait_for("pseudo-terminal /dev/pts/")) << sim.output();
  ASSERT_TRUE(sim.wait_for("\n"));
  const std::string pts = digits_after(sim.output(), "/dev/pts/");
  ASSERT_FALSE(pts.empty()) << sim.output();
  {
    auto line = LineClient::open_path("/dev/pts/" + pts);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->ask({0x00, 0x0B})[0].bytes, (Bytes{0x00, 0x01}));
    EXPECT_EQ(line->ask({0x01, 0x01})[0].bytes, (Bytes{0x01, 0x01, 0x00, 24}));
    EXPECT_EQ(line->ask({0x01, 0x02})[0].bytes, (Bytes{0x01, 0x02, 0x00, 8}));
  }
  sim.command("quit");
  EXPECT_EQ(sim.wait_exit(), 0);
}

// After quit, lstat must fail on the link path.
TEST(LineProgram, LinkIsRemovedAtTheEnd) {
  const std::string link = temp_path("gone");
  SimProcess sim({"--link", link});
  ASSERT_TRUE(wait_for_path(link));
  sim.command("quit");
  EXPECT_EQ(sim.wait_exit(), 0);
  struct stat st {};
  EXPECT_NE(lstat(link.c_str(), &st), 0);
}

}  // namespace
}  // namespace zexsim_test
