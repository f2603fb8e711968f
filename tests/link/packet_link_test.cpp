/*
 * Tests PacketLink, which decodes frames from the main port's bytes. It posts packets and echo
 * replies to a LinkReceiver through the UI poster, answers echo requests with a beep or popup, and
 * times out cut frames with a timer whose period follows the main port's baud rate. Bytes that are
 * not part of a frame pass between the main port and the sub port. Rig feeds closed ports with a
 * fake clock, LaggingTimers models timer calls that arrive late from another thread, and LineRig
 * runs real pseudo-terminals, once with a Qt event loop in real time.
 */
#include "link/packet_link.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/frame_codec.h"
#include "link/port_settings.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_ui_poster.h"
#include "platform/fake/memory_settings_store.h"
#include "platform/fake/recording_notifier.h"
#include "platform/qt/qt_timer_service.h"
#include "support/frame_bytes.h"
#include "support/pty_pair.h"

namespace orvel::link {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::encode;
using test::hex;
using test::text_bytes;
using test::operator+;

struct Received : LinkReceiver {
  // Both kinds go into one list so the tests can check their order as well as their contents.
  std::vector<std::pair<char, Bytes>> got;  // 'P' packet, 'R' echo reply
  void on_link_packet(std::vector<std::uint8_t> p) override { got.emplace_back('P', std::move(p)); }
  void on_echo_reply(std::vector<std::uint8_t> p) override { got.emplace_back('R', std::move(p)); }
};

// Polls `done` until it holds or `limit` has passed.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Checks once a millisecond, since the link's reader thread moves on its own.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// ---------------------------------------------------------------- timing

TEST(LinkTiming, PacingAndFrameTimeoutFollowTheBaudRate) {
  struct Case {
    int baud;
    LinkTiming expected;
  };
  constexpr auto kNone = LinkTiming::kUnlimited;
  // Rates up to 9990, zero and negative rates all give {0, kNone, 1000}. Faster rates give {2, 3,
  // t}, where t fits 10,000,000 / baud truncated: 14400 gives 694, 38400 gives 260 and 256000
  // gives 39.
  const Case cases[] = {
      {110, {0, kNone, 1000}}, {9600, {0, kNone, 1000}}, {9990, {0, kNone, 1000}},
      {14400, {2, 3, 694}},    {19200, {2, 3, 520}},     {38400, {2, 3, 260}},
      {256000, {2, 3, 39}},    {0, {0, kNone, 1000}},    {-5, {0, kNone, 1000}},
  };
  for (const Case& c : cases) EXPECT_EQ(link_timing_for_baud(c.baud), c.expected) << c.baud;
}

// ---------------------------------------------------------------- with the fake clock

// A link with closed ports, fed by the test as the main port's reader would.
struct Rig {
  platform::MemorySettingsStore store;
  platform::FakeClock clock;
  platform::FakeUiPoster poster;
  platform::RecordingNotifier notifier;
  Received received;
  // Declared last, so the services it takes by reference are constructed before it and outlive it.
  PacketLink link{store, clock, poster, notifier};

  Rig() {
    link.initialise();
    link.set_receiver(&received);
  }
  // Calls the link's receive path directly, as the main port's reader would. The ports are never
  // opened here, so anything forwarded or sent goes nowhere.
  void from_zex(const Bytes& b) { link.on_received(link.main_port(), b.data(), b.size()); }
};

TEST(PacketLink, InitialiseTakesTheStoredMainPortRate) {
  Rig rig;
  EXPECT_EQ(rig.link.frame_timeout_ms(), 1000);  // nothing stored: 9600
  // Rates are stored as text: "38.4k" means 38400 baud, which gives a 260 ms frame time-out.
  rig.store.write_string(kMainPortSection, kKeyBaudRate, "38.4k");
  rig.store.write_string(kSubPortSection, kKeyBaudRate, "256k");
  rig.link.initialise();
  EXPECT_EQ(rig.link.frame_timeout_ms(), 260);
  // The sub port's rate has no say.
  rig.link.on_port_settings(rig.link.sub_port(), 256000);
  EXPECT_EQ(rig.link.frame_timeout_ms(), 260);
}

// Frames of kind 16 become packets and kind 15 become echo replies. Kinds 3 and 0x1234 are not
// delivered, and an empty kind-16 payload is still delivered. Everything is delivered in arrival
// order, only when the poster is drained.
TEST(PacketLink, DeliversPacketsAndEchoRepliesInOrderOnTheUiThreadOnly) {
  Rig rig;
  rig.from_zex(encode(16, hex("01 02")) + encode(3, hex("AA")) + encode(15, text_bytes("pong")) +
               encode(0x1234, {}) + encode(16, {}));
  EXPECT_TRUE(rig.received.got.empty());  // nothing before the posts are run
  rig.poster.drain();
  const std::vector<std::pair<char, Bytes>> expected = {
      {'P', hex("01 02")}, {'R', text_bytes("pong")}, {'P', {}}};
  EXPECT_EQ(rig.received.got, expected);
}

// Only the exact texts "beep" and "popup" act: one beep or one raised window. A NUL after the text
// is allowed, and requests never reach the receiver.
TEST(PacketLink, EchoRequestTexts) {
  struct Case {
    std::string payload;
    int beeps;
    int raised;
  };
  const Case cases[] = {
      {"beep", 1, 0},
      {"popup", 0, 1},
      {"beeps", 0, 0},
      {"BEEP", 0, 0},
      {"", 0, 0},
      // The text may come with its terminating NUL.
      {std::string("beep\0", 5), 1, 0},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.from_zex(encode(14, text_bytes(c.payload)));
    EXPECT_EQ(rig.notifier.beeps, 0);  // the user-interface thread does it
    rig.poster.drain();
    EXPECT_EQ(rig.notifier.beeps, c.beeps) << c.payload;
    EXPECT_EQ(rig.notifier.raised, c.raised) << c.payload;
    EXPECT_TRUE(rig.received.got.empty());
  }
}

// The link is destroyed while its two posts are still queued. Both still run when drained, but
// they reach neither the receiver nor the notifier.
TEST(PacketLink, PostsOutliveTheLinkHarmlessly) {
  platform::FakeUiPoster poster;
  platform::MemorySettingsStore store;
  platform::FakeClock clock;
  platform::RecordingNotifier notifier;
  Received received;
  {
    PacketLink link(store, clock, poster, notifier);
    link.set_receiver(&received);
    const Bytes b = encode(16, hex("01")) + encode(14, text_bytes("beep"));
    link.on_received(link.main_port(), b.data(), b.size());
  }
  EXPECT_EQ(poster.drain(), 2u);
  EXPECT_TRUE(received.got.empty());
  EXPECT_EQ(notifier.beeps, 0);
}

// Noise does not start the frame timer, but the first four bytes of a frame start it with the
// 9600-baud period of 1000 ms. Completing the frame at 999 ms stops it, so it never fires.
TEST(PacketLink, FrameTimerRunsFromTheStartMarkAndStopsAtTheEnd) {
  Rig rig;
  rig.from_zex(hex("00 11 22"));  // noise leaves the timer alone
  EXPECT_FALSE(rig.clock.is_running(rig.link.frame_timer().key()));

  const Bytes f = encode(16, hex("01 02 03"));
  rig.from_zex(Bytes(f.begin(), f.begin() + 4));
  EXPECT_TRUE(rig.clock.is_running(rig.link.frame_timer().key()));
  EXPECT_EQ(rig.clock.period(rig.link.frame_timer().key()), 1000);
  rig.clock.advance(999);
  rig.from_zex(Bytes(f.begin() + 4, f.end()));
  EXPECT_FALSE(rig.clock.is_running(rig.link.frame_timer().key()));
  rig.clock.advance(5000);
  EXPECT_EQ(rig.clock.fire_count(rig.link.frame_timer().key()), 0);
  rig.poster.drain();
  EXPECT_EQ(rig.received.got.size(), 1u);
}

// The timer starts at BA EC 90, the bytes that SentFramesReachTheZex shows opening every frame.
// 600 + 399 ms is not enough to fire it, and the 1000th ms fires it once, even though bytes
// arrived at 600.
TEST(PacketLink, TimeOutCountsFromTheStartMarkNotTheLastByte) {
  Rig rig;
  rig.from_zex(hex("BA EC 90"));
  rig.clock.advance(600);
  rig.from_zex(hex("83 01"));  // later bytes do not push the time-out back
  rig.clock.advance(399);
  EXPECT_EQ(rig.clock.fire_count(rig.link.frame_timer().key()), 0);
  rig.clock.advance(1);
  EXPECT_EQ(rig.clock.fire_count(rig.link.frame_timer().key()), 1);
  EXPECT_FALSE(rig.clock.is_running(rig.link.frame_timer().key()));
  // The decoder starts over: the rest of that frame is noise, and a whole
  // frame after it decodes.
  rig.from_zex(hex("02 03") + encode(16, hex("07")));
  rig.poster.drain();
  ASSERT_EQ(rig.received.got.size(), 1u);
  EXPECT_EQ(rig.received.got[0].second, hex("07"));
}

// A single BA is enough to start the timer, and it fires once and then stays stopped.
TEST(PacketLink, LoneStartMarkTimesOutOnce) {
  Rig rig;
  rig.from_zex(hex("BA"));
  rig.clock.advance(10 * 1000);
  EXPECT_EQ(rig.clock.fire_count(rig.link.frame_timer().key()), 1);
  EXPECT_FALSE(rig.clock.is_running(rig.link.frame_timer().key()));
}

// The fake clock refuses the first timer start. The frame must still decode, and the refusal must
// not be treated as an immediate expiry.
TEST(PacketLink, RefusedFrameTimerIsNotRunAtOnce) {
  Rig rig;
  rig.clock.refuse_next_starts(1);
  rig.from_zex(hex("BA EC"));
  rig.from_zex(hex("90 C0 AF BC"));
  rig.poster.drain();
  EXPECT_EQ(rig.received.got.size(), 1u);
}

// Timers as the user-interface thread sees calls made on the reader thread:
// a start or kill takes effect only when the test lets it through, and an
// expiry can come in between.
class LaggingTimers final : public platform::TimerService {
 public:
  // The start is only queued, and it is reported as accepted at once.
  bool start(int id, int, const void*, Handler handler) override {
    pending_.push_back({id, std::move(handler)});
    return true;
  }
  // An empty handler in the queue marks a kill.
  void kill(int id) override { pending_.push_back({id, {}}); }
  void kill_if_owner(int id, const void*) override { kill(id); }
  // Reflects only what catch_up has applied, not the calls still queued.
  bool is_running(int id) const override { return armed_.count(id) != 0; }

  void catch_up() {
    // Queued calls are applied in the order they were made, so a kill followed by a start leaves
    // the timer armed.
    for (auto& [id, handler] : pending_) {
      if (handler) {
        armed_[id] = std::move(handler);
      } else {
        armed_.erase(id);
      }
    }
    pending_.clear();
  }
  // The timer armed last fires now.
  void fire(int id) {
    auto it = armed_.find(id);
    ASSERT_NE(it, armed_.end());
    // The handler is copied out so it stays valid even if running it changes armed_.
    Handler h = it->second;
    h(id);
  }

 private:
  std::deque<std::pair<int, Handler>> pending_;
  std::map<int, Handler> armed_;
};

// The first frame's timer fires after that frame has ended and the second has begun, while the
// kill and restart are still queued. The link must treat that expiry as stale, so the second frame
// decodes whole. The second half shows that an expiry for the frame actually in progress still
// cuts it.
TEST(PacketLink, LateExpiryOfAFinishedFrameSparesTheNextOne) {
  platform::MemorySettingsStore store;
  LaggingTimers timers;
  platform::FakeUiPoster poster;
  platform::RecordingNotifier notifier;
  Received received;
  PacketLink link(store, timers, poster, notifier);
  link.set_receiver(&received);
  auto from_zex = [&](const Bytes& b) { link.on_received(link.main_port(), b.data(), b.size()); };

  const Bytes first = encode(16, hex("01"));
  const Bytes second = encode(16, hex("02"));
  from_zex(Bytes(first.begin(), first.begin() + 3));
  timers.catch_up();
  // The first frame ends and the second begins; the kill and restart are
  // still on their way when the first frame's timer expires.
  from_zex(Bytes(first.begin() + 3, first.end()) + Bytes(second.begin(), second.begin() + 3));
  timers.fire(link.frame_timer().key());
  timers.catch_up();
  from_zex(Bytes(second.begin() + 3, second.end()));
  poster.drain();
  const std::vector<std::pair<char, Bytes>> expected = {{'P', hex("01")}, {'P', hex("02")}};
  EXPECT_EQ(received.got, expected);

  // An expiry that is current does cut the frame.
  from_zex(Bytes(first.begin(), first.begin() + 3));
  timers.catch_up();
  timers.fire(link.frame_timer().key());
  timers.catch_up();
  EXPECT_FALSE(timers.is_running(link.frame_timer().key()));
  from_zex(Bytes(first.begin() + 3, first.end()));
  poster.drain();
  EXPECT_EQ(received.got.size(), 2u);
}

// With closed ports every send is refused. Port numbers other than kMainPort and kSubPort are
// invalid: open and is_open return false and port returns nullptr.
TEST(PacketLink, SendingNeedsAnOpenPortAndAFrameThatFits) {
  Rig rig;
  const Bytes big(64, 0x41);
  EXPECT_FALSE(rig.link.send_packet(big.data(), 2));  // port closed
  EXPECT_FALSE(rig.link.send_echo_request(big.data(), 4));
  EXPECT_FALSE(rig.link.send_frame(16, big.data(), 64));
  EXPECT_FALSE(rig.link.open(2));
  EXPECT_FALSE(rig.link.is_open(-1));
  EXPECT_EQ(rig.link.port(2), nullptr);
  EXPECT_EQ(rig.link.port(PacketLink::kSubPort), &rig.link.sub_port());
}

// ---------------------------------------------------------------- on pseudo-terminals

// The ZEX on one pty, the second device on another; the link opens both
// slaves as its ports.
struct LineRig {
  // The test writes and reads the master side of each pair, and the link opens the slave paths
  // stored below as its two ports.
  test::PtyPair zex;
  test::PtyPair dev;
  platform::MemorySettingsStore store;
  platform::FakeClock clock;
  platform::FakeUiPoster poster;
  platform::RecordingNotifier notifier;
  Received received;
  std::unique_ptr<PacketLink> link;

  // Without a timer service the fake clock is used, so the test controls time.
  explicit LineRig(platform::TimerService* timers = nullptr, const char* baud = "9600") {
    store.write_string(kMainPortSection, kKeyPortNumber, zex.slave_path());
    store.write_string(kMainPortSection, kKeyBaudRate, baud);
    store.write_string(kSubPortSection, kKeyPortNumber, dev.slave_path());
    link = std::make_unique<PacketLink>(store, timers ? *timers : clock, poster, notifier);
    link->initialise();
    link->set_receiver(&received);
    EXPECT_TRUE(link->open(PacketLink::kMainPort)) << link->main_port().last_error();
    EXPECT_TRUE(link->open(PacketLink::kSubPort)) << link->sub_port().last_error();
  }
  // The link is closed and destroyed first, before the pty pairs and the services it uses.
  ~LineRig() { link.reset(); }

  void zex_sends(const Bytes& b) { ASSERT_TRUE(zex.write_master(b.data(), b.size())); }
  void dev_sends(const Bytes& b) { ASSERT_TRUE(dev.write_master(b.data(), b.size())); }
  // Runs posted deliveries until `n` have run.
  void deliver(std::size_t n) {
    std::size_t ran = 0;
    // Deliveries are posted from the reader thread over time, so drain counts are added up until
    // `n` have run.
    EXPECT_TRUE(wait_until([&] { return (ran += poster.drain()) >= n; }));
  }
};

// Everything the device sends reaches the ZEX unchanged, framed or not. Non-frame bytes from the
// ZEX, including stray frame-like bytes, reach the device.
TEST(PacketLinkOnPty, SubPortPassesThroughBothWays) {
  LineRig rig;
  Bytes to_zex(300);
  for (std::size_t i = 0; i < to_zex.size(); ++i) to_zex[i] = static_cast<std::uint8_t>(i * 7);
  rig.dev_sends(to_zex);  // frames or not, it is not the console's business
  EXPECT_EQ(rig.zex.read_master(to_zex.size()), to_zex);

  const Bytes to_dev = hex("01 02 03 EC BC 90 7F 00 FF");
  rig.zex_sends(to_dev);
  EXPECT_EQ(rig.dev.read_master(to_dev.size()), to_dev);
}

// Noise before the frame is forwarded to the device, and the frame itself goes only to the
// receiver.
TEST(PacketLinkOnPty, NoiseBeforeAFrameGoesToTheDeviceAndTheFrameToTheConsole) {
  LineRig rig;
  const Bytes noise = hex("55 AA BA 00 17");
  rig.zex_sends(noise + encode(16, hex("84 03 40")));
  EXPECT_EQ(rig.dev.read_master(noise.size()), noise);
  rig.deliver(1);
  ASSERT_EQ(rig.received.got.size(), 1u);
  EXPECT_EQ(rig.received.got[0].second, hex("84 03 40"));
  EXPECT_TRUE(rig.dev.read_master(1, 100ms).empty());  // nothing of the frame leaked
}

TEST(PacketLinkOnPty, SentFramesReachTheZex) {
  LineRig rig;
  const Bytes log_state_req = hex("00 05");
  EXPECT_TRUE(rig.link->send_packet(log_state_req.data(), log_state_req.size()));
  // send_packet wraps the two payload bytes in the eight-byte frame shown, on the main port only.
  EXPECT_EQ(rig.zex.read_master(8), hex("BA EC 90 C2 00 05 A8 BC"));
  EXPECT_TRUE(rig.dev.read_master(1, 100ms).empty());
}

// The beep happens on the UI thread, and the ZEX gets a kind-15 reply carrying the same text.
TEST(PacketLinkOnPty, EchoRequestIsAnsweredWithABeep) {
  LineRig rig;
  rig.zex_sends(encode(14, text_bytes("beep")));
  rig.deliver(1);
  EXPECT_EQ(rig.notifier.beeps, 1);
  const Bytes reply = encode(15, text_bytes("beep"));
  EXPECT_EQ(rig.zex.read_master(reply.size()), reply);
}

// A cut frame is held back until the time-out and then forwarded whole to the device. wait_until
// is needed because the reader thread starts the timer.
TEST(PacketLinkOnPty, CutFrameGoesToTheDeviceAfterTheTimeOut) {
  LineRig rig;
  const Bytes cut = hex("BA EC 90 85 01 02");
  rig.zex_sends(cut);
  ASSERT_TRUE(wait_until([&] { return rig.clock.is_running(rig.link->frame_timer().key()); }));
  rig.clock.advance(999);
  EXPECT_TRUE(rig.dev.read_master(1, 50ms).empty());
  rig.clock.advance(1);
  EXPECT_EQ(rig.dev.read_master(cut.size()), cut);
}

// The same in real time: the timer is armed on the reader thread and fires on
// this thread, which plays the user-interface thread under a Qt event loop.
QCoreApplication& qt_app() {
  static int argc = 1;
  static char name[] = "packet_link_test";
  static char* argv[] = {name, nullptr};
  // A single application object is created on the first call. Events posted to QtTimerService's
  // timers are handled by the processEvents calls below.
  static QCoreApplication app(argc, argv);
  return app;
}

// The cut frame must arrive between 80% and 300% of the time-out that the baud rate sets.
TEST(PacketLinkOnPty, CutFrameTimesOutInRealTime) {
  qt_app();
  struct Case {
    const char* baud;
    int timeout_ms;
  };
  for (const Case& c : {Case{"9600", 1000}, Case{"38.4k", 260}}) {
    platform::QtTimerService timers;
    LineRig rig(&timers, c.baud);
    ASSERT_EQ(rig.link->frame_timeout_ms(), c.timeout_ms);
    const Bytes cut = hex("BA EC 90 85 01 02");
    const auto sent = std::chrono::steady_clock::now();
    rig.zex_sends(cut);
    Bytes got;
    while (got.size() < cut.size() &&
           std::chrono::steady_clock::now() - sent < std::chrono::milliseconds(4 * c.timeout_ms)) {
      QCoreApplication::processEvents();
      const Bytes more = rig.dev.read_master(cut.size() - got.size(), 5ms);
      got.insert(got.end(), more.begin(), more.end());
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - sent);
    EXPECT_EQ(got, cut) << c.baud;
    EXPECT_GE(elapsed.count(), c.timeout_ms * 8 / 10) << c.baud;
    EXPECT_LE(elapsed.count(), c.timeout_ms * 3) << c.baud;
  }
}

}  // namespace
}  // namespace orvel::link
