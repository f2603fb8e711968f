// The console's session end to end on a fake clock: the ZEX's answers go
// through the real dispatcher into the console and the real tables.

#include "shell/zex_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/dispatcher.h"
#include "link/key_string.h"
#include "link/message_builder.h"
#include "platform/deferred_notifier.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_ui_poster.h"
#include "platform/fake/recording_notifier.h"
#include "programming/attendant_query.h"
#include "status/station_table.h"
#include "status/trunk_table.h"

namespace orvel::shell {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Stands in for the link's packet sender: it keeps a copy of every packet and always returns true,
// so the console never sees a failed send.
struct Sender : link::PacketSender {
  std::vector<Bytes> sent;
  bool send_packet(const std::uint8_t* b, std::size_t n) override {
    sent.emplace_back(b, b + n);
    return true;
  }
  // Reads a packet's first two bytes as a big-endian code, so a packet starting 0x02, 0x02 gives
  // 0x0202. The packet must hold at least two bytes.
  int code(std::size_t i) const { return (sent[i][0] << 8) | sent[i][1]; }
  // Returns the codes of the packets from index from to the end. A from at or past the size gives
  // an empty list.
  std::vector<int> codes_since(std::size_t from) const {
    std::vector<int> c;
    for (std::size_t i = from; i < sent.size(); ++i) c.push_back(code(i));
    return c;
  }
};

// Records the console's calls on its view as text events in call order, so tests can compare whole
// sequences.
struct View : ConsoleView {
  std::vector<std::string> events;
  std::string key;
  // Stays -1 until a progress call carries a percentage of 0 or more.
  int percent = -1;
  bool closing = false;
  void open_progress() override { events.push_back("open progress"); }
  void close_progress() override { events.push_back("close progress"); }
  // An empty key or a negative percent keeps the last value, so a call that updates only one of
  // them leaves the other as it was.
  void progress(const std::string& k, int p) override {
    if (!k.empty()) key = k;
    if (p >= 0) percent = p;
  }
  void clear_status_display() override { events.push_back("clear status"); }
  void close_data_windows() override { events.push_back("close windows"); }
  void reopen_data_windows() override { events.push_back("reopen windows"); }
  void bring_to_front() override { events.push_back("front"); }
  void own_station_changed() override {}
  void ring(const link::RingEvent& e) override {
    events.push_back("ring " + std::to_string(e.index));
  }
  // Tests set closing to make the console see a pending close.
  bool closing_pending() const override { return closing; }
  void finish_closing() override { events.push_back("finish closing"); }
};

class ZexConsoleTest : public ::testing::Test {
 protected:
  // Members are built in their declaration order, not in the order of this list. Each object
  // passed here is declared above the member that receives it.
  ZexConsoleTest()
      : trace_(poster_),
        builder_(sender_, trace_),
        language_(texts::Language::Places{std::string(ORVEL_SOURCE_DIR) + "/lang", "/nonexistent"}),
        stations_(status::TableServices{builder_, trace_, clock_, notifier_}),
        trunks_(status::TableServices{builder_, trace_, clock_, notifier_}, stations_),
        attendant_(builder_, trace_),
        console_(clock_, builder_, trace_, language_, notices_, stations_, trunks_, attendant_,
                 view_),
        dispatcher_(console_, trace_) {
    // The expectations below compare texts in the form "#:" followed by their key.
    language_.set_mode(texts::kModeSymbol);
    // The dispatcher is declared after the console, so attaching has to wait until both exist.
    console_.attach(dispatcher_);
  }

  // Feeds one ZEX message through the real dispatcher. The tests check state right after each
  // call.
  void zex(Bytes payload) { dispatcher_.dispatch(payload); }

  // Plays the ZEX's side of a whole download: `stations` stations named
  // "S<index>" with numbers from 200, `trunks` CO lines and two CO names.
  void answer_download(int stations, int trunks) {
    // seen counts the sent packets already answered, so each request is answered once.
    std::size_t seen = 0;
    // A round that sends nothing new moves the clock 400 ms. After at most 400 rounds, or 160 s of
    // fake time, a stuck download ends the loop instead of spinning.
    for (int round = 0; round < 400 && console_.phase() != Phase::kRunning; ++round) {
      const std::size_t end = sender_.sent.size();
      // Answers can make the console send more requests. Those land past end and are answered in
      // the next round.
      for (std::size_t i = seen; i < end; ++i) answer(sender_.sent[i], stations, trunks);
      seen = end;
      // Only an idle round moves the clock, which lets the console's timers fire and send their
      // next request.
      if (sender_.sent.size() == end) clock_.advance(400);
    }
  }
  void answer(const Bytes& req, int stations, int trunks) {
    const int code = (req[0] << 8) | req[1];
    // Requests not listed get no reply here, and the console has to go on by its own timers.
    switch (code) {
      case 0x0105:
        zex({0x01, 0x05, 3});
        break;
      case 0x0008:
        zex({0x00, 0x08, 0, 0, 0x01, 0x03});
        break;
      case 0x0108:
        zex({0x01, 0x08, 4, 'V', '2', '.', '1'});
        break;
      case 0x0101:
        zex({0x01, 0x01, 0, static_cast<std::uint8_t>(stations)});
        break;
      case 0x0102:
        zex({0x01, 0x02, 0, static_cast<std::uint8_t>(trunks)});
        break;
      case 0x010C:
        zex({0x01, 0x0C, 0, 200, 1, 43});
        break;
      case 0x010B:
        zex({0x01, 0x0B, 4});
        break;
      case 0x010A:
        zex({0x01, 0x0A, 2});
        break;
      case 0x0104:
        zex({0x01, 0x04, 0x08, 0xAA, 8, 0x09, 0xAA, 8});
        break;
      case 0x0404:
        // Echoes the requested index and names it "CO" plus a letter counted from 'A', so index 1
        // gives "COB". The first test reads that name back for line number 2.
        zex({0x04, 0x04, 4, req[2], 'C', 'O', static_cast<std::uint8_t>('A' + req[2])});
        break;
      default:
        break;
    }
    if (code == 0x0309 || code == 0x0405) {  // packed: three bytes each
      Bytes reply;
      // Takes an index from every third byte starting at offset 2 and stops before a group that is
      // cut short. A two-byte request gives no reply.
      for (std::size_t i = 0; i + 2 < req.size(); i += 3) {
        const std::uint8_t index = req[i + 2];
        if (code == 0x0309) {
          const int number = 0x0200 + index;  // digit codes; fine for a test
          // Each station record is nine bytes. Its name is 'S' plus the index's last digit, so
          // index 24 becomes "S4".
          reply.insert(reply.end(),
                       {0x03, 0x09, 6, index, 0x00, static_cast<std::uint8_t>(number >> 8),
                        static_cast<std::uint8_t>(number & 0xFF), 'S',
                        static_cast<std::uint8_t>('0' + index % 10)});
        } else {
          reply.insert(reply.end(), {0x04, 0x05, index, static_cast<std::uint8_t>(1 + index % 2)});
        }
        // A batch goes out once it passes 50 bytes: after six station records (54 bytes) or
        // thirteen line records (52 bytes). Long downloads therefore arrive in several messages.
        if (reply.size() > 50) {
          zex(reply);
          reply.clear();
        }
      }
      if (!reply.empty()) zex(reply);
    }
  }

  // Later members hold references to earlier ones, so moving a field up could hand out an object
  // that is not built yet.
  platform::FakeClock clock_;
  platform::FakeUiPoster poster_;
  platform::RecordingNotifier notifier_;
  // notices_ posts its message boxes through poster_, so they show only after the test drains the
  // poster.
  platform::DeferredNotifier notices_{notifier_, poster_};
  link::Trace trace_;
  Sender sender_;
  link::MessageBuilder builder_;
  texts::Language language_;
  View view_;
  status::StationTable stations_;
  status::TrunkTable trunks_;
  programming::AttendantFeatureQuery attendant_;
  ZexConsole console_;
  link::Dispatcher dispatcher_;
};

// The log command followed by LOG_ON_ACK starts the download. answer_download then plays the ZEX's
// side until the console reaches kRunning.
TEST_F(ZexConsoleTest, LogOnDownloadsEverythingAndEndsRunning) {
  builder_.log_command();
  zex({0x00, 0x01});  // LOG_ON_ACK
  EXPECT_EQ(console_.phase(), Phase::kDownloading);
  EXPECT_EQ(view_.events.front(), "open progress");
  answer_download(25, 5);
  ASSERT_EQ(console_.phase(), Phase::kRunning);
  EXPECT_EQ(view_.key, "#:LogStatusAllDone");
  EXPECT_EQ(view_.percent, 100);
  EXPECT_EQ(view_.events.back(), "reopen windows");

  EXPECT_EQ(console_.own_station(), 3);
  EXPECT_EQ(console_.long_version(), "V2.1");
  EXPECT_EQ(console_.paging_zones(), 4);
  EXPECT_EQ(console_.last_speed_bin(), 299);
  // Twenty-five stations were answered, so index 24 is the last one and is named "S4".
  ASSERT_EQ(stations_.count(), 25);
  EXPECT_TRUE(stations_.all_information_received());
  EXPECT_EQ(stations_.record(24)->name(), "S4");
  ASSERT_EQ(trunks_.count(), 5);
  EXPECT_TRUE(trunks_.all_information_received());
  EXPECT_EQ(trunks_.co_name_of_number(2), "COB");
  // The end of the download switches the ZEX's status reports on.
  const auto tail = sender_.codes_since(sender_.sent.size() - 2);
  // The last two packets are the two status-report switches, 0x0201 and then 0x0202.
  EXPECT_EQ(tail, (std::vector<int>{0x0201, 0x0202}));
  EXPECT_EQ(sender_.sent.back(), (Bytes{0x02, 0x02, 3, 1, 20}));
  // The own station was restarted once it was known.
  bool restarted = false;
  // Scans every packet sent, not only the tail.
  for (const auto& p : sender_.sent) restarted |= p == Bytes{0x0B, 0x01, 3};
  EXPECT_TRUE(restarted);
}

TEST_F(ZexConsoleTest, NoStationsMeansLogOff) {
  builder_.log_command();
  zex({0x00, 0x01});
  const std::size_t before = sender_.sent.size();
  zex({0x01, 0x01, 0x00, 0x00});
  // A station count of zero makes the console send the log-off code 0x0003 and nothing else.
  EXPECT_EQ(sender_.codes_since(before), (std::vector<int>{0x0003}));
}

TEST_F(ZexConsoleTest, LogOffCleansUpAfter300MsAndShowsWhy) {
  builder_.log_command();
  zex({0x00, 0x01});
  zex({0x00, 0x07});  // LOG_OFF_STATE
  EXPECT_EQ(view_.events.back(), "close progress");
  // 299 ms after LOG_OFF_STATE nothing has happened yet, because the cleanup needs the full 300
  // ms.
  clock_.advance(299);
  EXPECT_TRUE(notifier_.boxes.empty());
  clock_.advance(1);
  EXPECT_EQ(console_.phase(), Phase::kLoggedOff);
  EXPECT_TRUE(notifier_.boxes.empty());  // posted, not shown inside the timer
  poster_.drain();
  ASSERT_EQ(notifier_.boxes.size(), 1u);
  EXPECT_EQ(notifier_.boxes[0].text, "#:log_off_by_zex");
  EXPECT_EQ(notifier_.boxes[0].caption, "#:log_off_title");
  // The events cover the whole session: progress opened at log-on, closed at log-off, then the
  // cleanup clears the status and closes the windows.
  EXPECT_EQ(view_.events, (std::vector<std::string>{"open progress", "close progress",
                                                    "clear status", "close windows"}));
  // Before the next log-on nothing but log-on messages is read.
  zex({0x83, 0x02, 0x00, 0x12});
  // Still four events, so the message after log-off changed nothing on the view.
  EXPECT_EQ(view_.events.size(), 4u);
}

TEST_F(ZexConsoleTest, ASilentDownloadFailsWithAPostedMessage) {
  builder_.log_command();
  zex({0x00, 0x01});
  // After ten seconds without any answer the console gives up, and its last packet is the log-off
  // code.
  clock_.advance(10000);
  EXPECT_EQ(sender_.code(sender_.sent.size() - 1), 0x0003);
  EXPECT_TRUE(notifier_.boxes.empty());  // posted, not shown yet
  poster_.drain();
  ASSERT_EQ(notifier_.boxes.size(), 1u);
  EXPECT_EQ(notifier_.boxes[0].text, "#:sysinfo_no_response");
  EXPECT_EQ(notifier_.boxes[0].caption, "#:critical_error");
  EXPECT_EQ(notifier_.boxes[0].style, platform::kDeferredBox);
}

TEST_F(ZexConsoleTest, OwnStationLeavingIdleBringsTheConsoleToTheFront) {
  builder_.log_command();
  zex({0x00, 0x01});
  answer_download(12, 2);
  // The own station is 3 after the download, so these messages set record 3's state. The console
  // comes to the front only on the change away from '@'.
  zex({0x85, '@', 0});
  zex({0x85, 'A', 0});
  zex({0x85, 'B', 0});
  zex({0x85, '@', 0});
  int fronts = 0;
  for (const auto& e : view_.events) fronts += e == "front";
  EXPECT_EQ(fronts, 1);  // "@" to "A" only; "A" to "B" does not
  EXPECT_EQ(stations_.record(3)->state(), '@');
  // With the own station back at '@', programming is allowed. 'D' forbids it.
  EXPECT_TRUE(link::can_program(console_));
  zex({0x85, 'D', 0});
  EXPECT_FALSE(link::can_program(console_));
}

}  // namespace
}  // namespace orvel::shell
