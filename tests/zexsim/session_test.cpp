// The session on a manual clock: frames in, frames out, and every line fault
// as the console's side of the line sees it.

#include "session.h"

#include <gtest/gtest.h>

#include "console_side.h"
#include "control.h"
#include "zex_fixture.h"

namespace zexsim_test {
namespace {

using orvel::zexsim::Command;
using orvel::zexsim::parse_command;
using orvel::zexsim::Session;

// Each test starts from a fresh Session whose time moves only when a test advances clock_, and
// whose log lines gather in log_ for the tests to search.
class SessionFaults : public ::testing::Test {
 protected:
  SessionFaults()
      : session_(build(small_system()), clock_, 3, 1000,
                 [this](const std::string& l) { log_ += l + "\n"; }) {}

  // Runs one console command as text through parse_command and apply_command, and fails the test
  // with the parse error or the refusal message. An ASSERT here leaves only this helper, not the
  // calling test.
  void command(const std::string& line) {
    const auto p = parse_command(line);
    ASSERT_TRUE(p.command) << p.error;
    const auto o = orvel::zexsim::apply_command(*p.command, session_);
    ASSERT_TRUE(o.ok) << o.message;
  }
  // Sends one request in a frame; returns what the console side reads.
  FrameReader exchange(const Bytes& payload) {
    // The reply is already there when receive returns, so take_output right after it holds the
    // reply. The reader decodes it and keeps any bytes outside frames as garbage.
    session_.receive(frame(payload));
    FrameReader r;
    r.feed(session_.take_output());
    return r;
  }
  static int count_frames(FrameReader& r) {
    int n = 0;
    while (r.next()) ++n;
    return n;
  }

  // clock_ and log_ are declared before session_ because members are built in declaration order.
  // The session's constructor is handed the clock and a lambda that writes log_, so both must
  // already exist.
  orvel::zexsim::ManualClock clock_;
  std::string log_;
  Session session_;
};

TEST_F(SessionFaults, CleanLine) {
  auto r = exchange({0x00, 0x0B});
  auto f = r.next();
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->check_ok);
  EXPECT_EQ(f->payload, (Bytes{0x00, 0x01}));
  EXPECT_TRUE(r.garbage().empty());
  EXPECT_NE(log_.find("rx LOG_Command  00 0b"), std::string::npos);
  EXPECT_NE(log_.find("tx LOG_ON_ACK  00 01"), std::string::npos);
}

// With noise 40, exactly 40 bytes arrive ahead of the answer. None of them is 0xBA, which is what
// the cut frame below begins with, and the frame after them still decodes with a good check.
TEST_F(SessionFaults, NoiseArrivesOutsideFramesAndLeavesTheNextFrameIntact) {
  command("noise 40");
  auto r = exchange({0x00, 0x0B});
  EXPECT_EQ(r.garbage().size(), 40u);
  for (auto b : r.garbage()) EXPECT_NE(b, 0xBA);
  auto f = r.next();
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->check_ok);
}

// The first exchange is the log-on. corrupt 2 then spoils only the next two answers: frames 0 and
// 1 fail their check and frame 2 passes.
TEST_F(SessionFaults, CorruptFramesFailTheirCheck) {
  exchange({0x00, 0x0B});
  command("corrupt 2");
  for (int i = 0; i < 3; ++i) {
    auto r = exchange({0x00, 0x05});
    auto f = r.next();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->check_ok, i == 2) << "frame " << i;
  }
}

TEST_F(SessionFaults, CutFrameStopsHalfwayAndTheNextIsWhole) {
  exchange({0x00, 0x0B});
  command("cut");
  session_.receive(frame({0x01, 0x05}));
  const Bytes cut = session_.take_output();
  EXPECT_EQ(cut.size(), 4u);  // half of BA EC 90 C3 01 05 00 check BC
  EXPECT_EQ(cut[0], 0xBA);
  auto r = exchange({0x01, 0x05});
  auto f = r.next();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->payload, (Bytes{0x01, 0x05, 0x01}));
}

// drop 3 loses every third answer. Of 9 requests, answers 3, 6 and 9 are dropped, which leaves 6.
// After drop off, all 3 of the next three requests are answered.
TEST_F(SessionFaults, EveryKthFrameIsDropped) {
  exchange({0x00, 0x0B});
  command("drop 3");
  int answered = 0;
  for (int i = 0; i < 9; ++i) {
    auto r = exchange({0x00, 0x05});
    answered += count_frames(r);
  }
  EXPECT_EQ(answered, 6);
  command("drop off");
  int after = 0;
  for (int i = 0; i < 3; ++i) {
    auto r = exchange({0x00, 0x05});
    after += count_frames(r);
  }
  EXPECT_EQ(after, 3);
}

TEST_F(SessionFaults, SilenceNeitherAnswersNorHearsUntilItEnds) {
  exchange({0x00, 0x0B});
  command("silence 12s");
  auto during = exchange({0x00, 0x03});
  EXPECT_EQ(count_frames(during), 0);
  EXPECT_TRUE(session_.zex().logged_on());  // the log-off request was not heard
  EXPECT_NE(log_.find("LOG_OFF_REQ  00 03  (silent: ignored)"), std::string::npos);
  // While silent, the session still reports a deadline: the end of the silence, given as 12000.
  // Advancing the clock by 12000 ms reaches it, and tick then lifts the silence.
  ASSERT_TRUE(session_.next_deadline());
  EXPECT_EQ(*session_.next_deadline(), 12000);
  clock_.advance(12000);
  session_.tick();
  EXPECT_NE(log_.find("silence over"), std::string::npos);
  auto after = exchange({0x00, 0x05});
  EXPECT_EQ(count_frames(after), 1);
}

TEST_F(SessionFaults, LogOnFaults) {
  struct Case {
    const char* command;
    Bytes request;  // empty: the command itself sends
    Bytes answer;
  };
  const Case cases[] = {
      {"logoff", {}, {0x00, 0x07}},
      {"packetmiss", {}, {0x00, 0x09}},
      {"refuse logon on 4", {0x00, 0x0B}, {0x00, 0x02, 0x04}},
      {"refuse logon off", {0x00, 0x0B}, {0x00, 0x01}},
      {"zero-stations on", {0x01, 0x01}, {0x01, 0x01, 0x00, 0x00}},
      {"refuse logoff on", {0x00, 0x03}, {0x00, 0x04}},
      {"admin off", {0x06, 0x01, 0x02, 0x02, 0x11}, {0x06, 0x02}},
  };
  // The cases run in order on one logged-on session, so each acts on the state the previous one
  // left. For example, refuse logon off follows refuse logon on 4, and log-on is acknowledged
  // again.
  exchange({0x00, 0x0B});
  for (const auto& c : cases) {
    command(c.command);
    FrameReader r;
    if (c.request.empty()) {
      r.feed(session_.take_output());
    } else {
      r = exchange(c.request);
    }
    auto f = r.next();
    ASSERT_TRUE(f) << c.command;
    EXPECT_EQ(f->payload, c.answer) << c.command;
  }
}

TEST_F(SessionFaults, EchoBothWaysAndRawBytes) {
  session_.receive(frame({'b', 'e', 'e', 'p'}, 14));
  FrameReader r;
  r.feed(session_.take_output());
  auto f = r.next();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->type, 15);
  EXPECT_EQ(f->payload, (Bytes{'b', 'e', 'e', 'p'}));
  // The three outputs queue up and are read together below, in command order. echo gives a type 14
  // frame and raw gives a frame of the given bytes. line gives bytes outside any frame, so they
  // end up in garbage.
  command("echo hello");
  command("raw 07 99");
  command("line 01 02");
  r = FrameReader();
  r.feed(session_.take_output());
  f = r.next();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->type, 14);
  EXPECT_EQ(f->payload, (Bytes{'h', 'e', 'l', 'l', 'o'}));
  f = r.next();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->payload, (Bytes{0x07, 0x99}));
  EXPECT_EQ(r.garbage(), (Bytes{0x01, 0x02}));
}

TEST_F(SessionFaults, AFrameFromTheConsoleThatStopsIsGivenUp) {
  exchange({0x00, 0x0B});
  const Bytes f = frame({0x01, 0x05});
  // Only the first 4 bytes of the frame arrive, and the session sets a deadline for the rest. 1000
  // ms of manual clock later, tick gives the bytes up and logs them, so the next whole frame is
  // read afresh.
  session_.receive(Bytes(f.begin(), f.begin() + 4));
  ASSERT_TRUE(session_.next_deadline());
  clock_.advance(1000);
  session_.tick();
  EXPECT_NE(log_.find("rx not a frame: ba ec 90 c2"), std::string::npos);
  auto r = exchange({0x01, 0x05});
  EXPECT_EQ(count_frames(r), 1);
}

}  // namespace
}  // namespace zexsim_test
