// The clock-setting dialog's request for the ZEX's clock: the answer goes to
// the registered dialog as whole-year, 12-hour fields; without one the
// request goes out again every 500 ms, and after two silent waits the
// operator is asked; the count of silent waits outlives one retrieval.

#include "programming/zex_clock_request.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/trace.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_ui_poster.h"
#include "status/sent_messages.h"

namespace orvel::programming {
namespace {

struct Dialog : ZexClockClient {
  std::vector<ClockFields> clocks;
  int asked = 0;
  void zex_clock(const ClockFields& c) override { clocks.push_back(c); }
  void zex_clock_silent() override { ++asked; }
};

struct Rig {
  platform::FakeUiPoster poster;
  platform::FakeClock clock;
  link::Trace trace{poster};
  status::testing::RecordingSender sender;
  link::MessageBuilder builder{sender, trace};
  ZexClockRequest request{clock, builder};
  Dialog dialog;
  // SYSI_ZexTime requests sent so far.
  int requests() const {
    int n = 0;
    for (const auto& p : sender.packets) n += p.size() >= 2 && p[0] == 0x01 && p[1] == 0x0D;
    return n;
  }
};

TEST(ZexClockRequest, TheAnswerFillsTheDialogOnce) {
  Rig r;
  r.request.start(&r.dialog);
  EXPECT_EQ(r.requests(), 1);
  EXPECT_TRUE(r.request.waiting());
  r.request.answer(link::ZexTime{2026, 12, 13, 0, 0, 30, 15});
  ASSERT_EQ(r.dialog.clocks.size(), 1u);
  EXPECT_EQ(r.dialog.clocks[0], (ClockFields{2026, 12, 13, 12, false, 30}));  // 12:30 a.m.
  EXPECT_FALSE(r.request.waiting());
  // A later answer (another window's request) does not reach it again.
  r.request.answer(link::ZexTime{2026, 12, 13, 0, 12, 0, 0});
  EXPECT_EQ(r.dialog.clocks.size(), 1u);
  r.clock.advance(5000);
  EXPECT_EQ(r.requests(), 1);
}

TEST(ZexClockRequest, SilenceResendsThenAsksAndTheCountOutlivesTheRetrieval) {
  Rig r;
  r.request.start(&r.dialog);
  r.clock.advance(499);
  EXPECT_EQ(r.requests(), 1);
  r.clock.advance(1);  // first silent wait: sent again
  EXPECT_EQ(r.requests(), 2);
  EXPECT_EQ(r.dialog.asked, 0);
  r.clock.advance(500);  // second: the operator is asked, nothing sent
  EXPECT_EQ(r.dialog.asked, 1);
  EXPECT_EQ(r.requests(), 2);
  EXPECT_FALSE(r.request.waiting());
  r.clock.advance(2000);
  EXPECT_EQ(r.requests(), 2);

  // Wait on: sent again; an answer now fills the dialog.
  r.request.resume();
  EXPECT_EQ(r.requests(), 3);
  r.clock.advance(500);  // one silent wait counts on from 0
  EXPECT_EQ(r.requests(), 4);
  r.request.answer(link::ZexTime{2026, 1, 2, 5, 13, 45, 0});
  ASSERT_EQ(r.dialog.clocks.size(), 1u);
  EXPECT_EQ(r.dialog.clocks[0], (ClockFields{2026, 1, 2, 1, true, 45}));

  // The next retrieval asks after its first silent wait: the answer did not
  // reset the count.
  r.request.start(&r.dialog);
  r.clock.advance(500);
  EXPECT_EQ(r.dialog.asked, 2);

  // Giving up: nothing more is sent, and an answer reaches nobody.
  r.request.cancel(&r.dialog);
  r.request.resume();
  const int sent = r.requests();
  r.clock.advance(3000);
  r.request.answer(link::ZexTime{2026, 1, 2, 5, 13, 45, 0});
  EXPECT_EQ(r.requests(), sent);
  EXPECT_EQ(r.dialog.clocks.size(), 1u);
}

}  // namespace
}  // namespace orvel::programming
