// Log-on supervision and the system-information download, on a fake clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/message_builder.h"
#include "platform/deferred_notifier.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_ui_poster.h"
#include "platform/fake/recording_notifier.h"
#include "shell/download_controller.h"
#include "shell/logon_supervisor.h"

namespace orvel::shell {
namespace {

// Records the code (or header byte) of every payload sent.
struct Sender : link::PacketSender {
  // Each payload sent, copied whole.
  std::vector<std::vector<std::uint8_t>> sent;
  bool send_packet(const std::uint8_t* b, std::size_t n) override {
    sent.emplace_back(b, b + n);
    return true;
  }
  std::vector<int> codes() const {
    std::vector<int> c;
    // A first byte of 0x80 or more is taken as the code by itself; anything lower is joined with
    // the second byte into one code, so 0x00 0x0B becomes 0x000B.
    for (const auto& p : sent) c.push_back(p[0] >= 0x80 ? p[0] : (p[0] << 8) | p[1]);
    return c;
  }
  // Counts the sends of one code across the whole history.
  int count(int code) const {
    int n = 0;
    for (int c : codes()) n += c == code;
    return n;
  }
};

struct Listener : LogListener, DownloadListener {
  std::vector<std::string> events;
  void logged_on() override { events.push_back("on"); }
  void logged_off(const std::string& k) override { events.push_back("off " + k); }
  void download_progress(const std::string& k, int p) override {
    // An empty key keeps the last named key, so last_key shows the last step that named one, while
    // last_percent always follows the latest call.
    last_key = k.empty() ? last_key : k;
    last_percent = p;
  }
  void all_system_info_received() override { events.push_back("all in"); }
  void download_failed() override { events.push_back("failed"); }
  std::string last_key;
  int last_percent = -1;
};

// Tables that answer nothing by themselves; the test plays the ZEX.
struct Tables : DownloadTables {
  int stations = 0, trunks = 0, co_names = 0;
  int stations_in = 0, trunks_in = 0, co_names_in = 0;
  int station_requests = 0, trunk_requests = 0, co_name_requests = 0;
  int station_count() const override { return stations; }
  // Reports how many stations it would ask for: at most 10, and no more than are still missing.
  // The test raises stations_in itself to play the answers.
  int request_missing_stations() override {
    ++station_requests;
    return std::min(10, stations - stations_in);
  }
  bool all_stations_received() const override { return stations_in >= stations; }
  int co_name_count() const override { return co_names; }
  void request_next_co_name() override { ++co_name_requests; }
  bool all_co_names_received() const override { return co_names_in >= co_names; }
  int trunk_count() const override { return trunks; }
  // The same for CO lines, in batches of up to 20.
  int request_missing_trunks() override {
    ++trunk_requests;
    return std::min(20, trunks - trunks_in);
  }
  bool all_trunks_received() const override { return trunks_in >= trunks; }
};

class LogonTest : public ::testing::Test {
 protected:
  LogonTest()
      : trace_(poster_),
        builder_(sender_, trace_),
        language_(texts::Language::Places{std::string(ORVEL_SOURCE_DIR) + "/lang", "/nonexistent"}),
        supervisor_(clock_, builder_, trace_, language_, notices_, listener_),
        download_(clock_, builder_, trace_, tables_, listener_) {
    // In symbol mode the expected texts are the keys themselves, each beginning "#:".
    language_.set_mode(texts::kModeSymbol);  // boxes show their keys
  }

  // The boxes shown so far: the supervisor's are posted, and shown when the
  // user-interface thread runs its posts.
  std::vector<std::string> boxes() {
    // The supervisor's boxes go through DeferredNotifier, so they reach the recording notifier
    // only once the poster's queue is drained.
    poster_.drain();
    std::vector<std::string> b;
    for (const auto& box : notifier_.boxes) b.push_back(box.text + " / " + box.caption);
    return b;
  }
  // The log-on command followed by its acknowledgement, as the ZEX would answer.
  void log_on() {
    builder_.log_command();
    supervisor_.log_on_ack();
  }

  // Members are built in declaration order, so the clock, poster and notifiers exist before the
  // trace, builder and the two controllers that are given them.
  platform::FakeClock clock_;
  platform::FakeUiPoster poster_;
  platform::RecordingNotifier notifier_;
  platform::DeferredNotifier notices_{notifier_, poster_};
  link::Trace trace_;
  Sender sender_;
  link::MessageBuilder builder_;
  texts::Language language_;
  Listener listener_;
  Tables tables_;
  LogonSupervisor supervisor_;
  DownloadController download_;
};

TEST_F(LogonTest, FailureTableOfTheLogState) {
  // No answer to the log-on within 3000 ms.
  builder_.log_command();
  // The wait counts from the log-on command: no box at 2999 ms, the no-response box at 3000 ms,
  // and no second log-on is sent afterwards.
  clock_.advance(2999);
  EXPECT_TRUE(notifier_.boxes.empty());
  clock_.advance(1);
  EXPECT_EQ(boxes(), (std::vector<std::string>{"#:log_on_no_response / #:log_info"}));
  EXPECT_FALSE(supervisor_.is_logged_on());
  clock_.advance(10000);  // nothing is retried
  // The only log-on command sent is the 0x000B counted here.
  EXPECT_EQ(sender_.count(0x000B), 1);

  // Refused.
  builder_.log_command();
  supervisor_.log_on_nak();
  EXPECT_EQ(boxes().back(), "#:log_on_denied / #:log_info");

  // Accepted twice: one log-on.
  log_on();
  // A second acknowledgement while already logged on does not notify the listener again.
  supervisor_.log_on_ack();
  EXPECT_EQ(listener_.events, (std::vector<std::string>{"on"}));

  // Log-off refused: still logged on.
  builder_.log_off_req();
  supervisor_.log_off_nak();
  EXPECT_EQ(boxes().back(), "#:log_off_denied / #:log_info");
  EXPECT_TRUE(supervisor_.is_logged_on());
  // After a refused log-off no timer logs the attendant off: 5000 ms later the attendant is still
  // logged on.
  clock_.advance(5000);
  EXPECT_TRUE(supervisor_.is_logged_on());

  // Log-off without an answer within 1000 ms.
  builder_.log_off_req();
  // The log-off wait is 1000 ms; when it runs out, the listener gets a log-off with the
  // no-response key.
  clock_.advance(1000);
  EXPECT_EQ(listener_.events.back(), "off #:log_off_no_response");

  // A LOG_OFF_ACK while logged off shows its text in a box.
  supervisor_.log_off_ack();
  EXPECT_EQ(boxes().back(), "#:log_off_ok / #:log_info");

  // Confirmed log-off, and the ZEX logging the attendant off.
  log_on();
  builder_.log_off_req();
  supervisor_.log_off_ack();
  EXPECT_EQ(listener_.events.back(), "off #:log_off_ok");
  log_on();
  supervisor_.log_off_state();
  EXPECT_EQ(listener_.events.back(), "off #:log_off_by_zex");
  // Every box shown in this test uses the exclamation icon.
  for (const auto& b : notifier_.boxes) EXPECT_EQ(b.style.icon, platform::Icon::kExclamation);
}

TEST_F(LogonTest, KeepAliveAfterSilenceOnOurSide) {
  log_on();
  sender_.sent.clear();
  // After the log-on our side stays quiet for 9229 ms; at 9230 ms after our last send a 0x0006
  // keep-alive goes out.
  clock_.advance(9229);
  EXPECT_TRUE(sender_.sent.empty());
  clock_.advance(1);
  EXPECT_EQ(sender_.codes(), (std::vector<int>{0x0006}));
  // Every send restarts the wait.
  clock_.advance(5000);
  builder_.log_state_req();
  // The second keep-alive therefore comes 9230 ms after the state request, not after the first
  // keep-alive.
  clock_.advance(9229);
  EXPECT_EQ(sender_.count(0x0006), 1);
  clock_.advance(1);
  EXPECT_EQ(sender_.count(0x0006), 2);
}

TEST_F(LogonTest, IdleSupervisionAsksThenGivesUp) {
  log_on();
  // The idle wait counts from the last received packet: 9230 ms of silence sends 0x0005, and 3000
  // ms more without an answer logs off.
  supervisor_.packet_received();
  sender_.sent.clear();
  clock_.advance(9230);
  EXPECT_EQ(sender_.count(0x0005), 1);  // LOG_STATE_REQ (beside the keep-alive)
  clock_.advance(2999);
  EXPECT_TRUE(supervisor_.is_logged_on());
  clock_.advance(1);
  EXPECT_FALSE(supervisor_.is_logged_on());
  EXPECT_EQ(listener_.events.back(), "off #:log_nomore_response");

  // An answer in time keeps the log-on.
  log_on();
  supervisor_.packet_received();
  // An answer 2000 ms after the state request, inside the 3000 ms, keeps the log-on through the
  // next 5000 ms.
  clock_.advance(9230 + 2000);
  supervisor_.packet_received();
  supervisor_.log_on_state();
  clock_.advance(5000);
  EXPECT_TRUE(supervisor_.is_logged_on());
}

TEST_F(LogonTest, LogOnStateWhileLoggedOffMakesBothSidesAgreeAndPacketMissIsAcknowledged) {
  // A log-on state while logged off makes the console send 0x0003, the log-off request, so the ZEX
  // also treats the attendant as logged off.
  supervisor_.log_on_state();
  EXPECT_EQ(sender_.codes(), (std::vector<int>{0x0003}));
  // Reporting a packet miss sends 0x000A, sets the flag and shows a box.
  supervisor_.report_packet_miss();
  EXPECT_EQ(sender_.codes().back(), 0x000A);
  EXPECT_TRUE(supervisor_.packet_miss());
  EXPECT_EQ(boxes().back(), "#:log_packet_miss / #:log_info");
}

TEST_F(LogonTest, SilentZexResendsGroupAEvery400MsUntilTheWatchdog) {
  log_on();
  sender_.sent.clear();
  download_.start_download(kDlAll);
  // Group a is three requests sent together; only 0x0105 is counted to follow the resends.
  EXPECT_EQ(sender_.codes(), (std::vector<int>{0x0105, 0x0008, 0x0108}));
  clock_.advance(400);
  EXPECT_EQ(sender_.count(0x0105), 2);
  clock_.advance(9599);
  // At 9999 ms there have been 25 sends, the first one and 24 resends at 400 ms steps; the single
  // event so far is the log-on.
  EXPECT_EQ(sender_.count(0x0105), 25);  // at 0, 400, ..., 9600
  EXPECT_TRUE(listener_.events.size() == 1);
  clock_.advance(1);  // 10000 ms
  EXPECT_EQ(listener_.events.back(), "failed");
  EXPECT_EQ(sender_.codes().back(), 0x0003);  // LOG_OFF_REQ
  EXPECT_FALSE(download_.is_running(DownloadController::kStepTimer));
  // After the failure the step timer is stopped, so no more group-a requests go out.
  clock_.advance(2000);
  EXPECT_EQ(sender_.count(0x0105), 25);
}

TEST_F(LogonTest, GroupAWaitsForAllThreeAndAFullDownloadRunsToTheEnd) {
  tables_.stations = 25;
  tables_.trunks = 3;
  tables_.co_names = 2;
  // Asking only for group a sets exactly those flags, and the download ends once all three have
  // answered.
  download_.start_download(kDlOwnStation | kDlVersion | kDlLongVersion);
  EXPECT_EQ(download_.flags(), kDlOwnStation | kDlVersion | kDlLongVersion);
  download_.answer(kDlOwnStation);
  download_.answer(kDlVersion);
  sender_.sent.clear();
  clock_.advance(400);  // still group a: the long version is missing
  // Only the unanswered request is sent again.
  EXPECT_EQ(sender_.codes(), (std::vector<int>{0x0108}));
  download_.answer(kDlLongVersion);
  EXPECT_TRUE(download_.done());

  sender_.sent.clear();
  download_.start_download(kDlAll);
  download_.answer(kDlOwnStation);
  download_.answer(kDlVersion);
  download_.answer(kDlLongVersion);
  // With group a complete the next request, 0x0101, goes out; each answer below moves the download
  // on to its next send.
  EXPECT_EQ(sender_.codes().back(), 0x0101);
  download_.answer(kDlStationCount);
  download_.answer(kDlStationCount);  // a late duplicate does nothing
  EXPECT_EQ(sender_.codes().back(), 0x0102);
  download_.answer(kDlTrunkCount);
  const auto d = sender_.codes();
  // The trunk count sets off three requests at once, checked as the last three sent.
  EXPECT_EQ(std::vector<int>(d.end() - 3, d.end()), (std::vector<int>{0x010C, 0x010B, 0x010A}));
  download_.answer(kDlSpeedBinRange);
  download_.answer(kDlCoNameCount);
  download_.answer(kDlPagingZones);
  EXPECT_EQ(sender_.codes().back(), 0x0104);
  download_.answer(kDlBaseNumbers);

  // Stations: 25 in batches of 10.
  EXPECT_EQ(tables_.station_requests, 1);
  // One station request has gone out before any progress, and progress brings two more: three
  // batches of at most 10 cover the 25 stations.
  for (int i = 0; i < 25; ++i) {
    ++tables_.stations_in;
    download_.station_progress(tables_.stations_in * 100 / 25);
  }
  EXPECT_EQ(tables_.station_requests, 3);
  EXPECT_FALSE(download_.awaits(kDlStationInfo));
  // CO names one by one, then the CO lines.
  EXPECT_EQ(tables_.co_name_requests, 1);
  ++tables_.co_names_in;
  download_.coname_progress(50);
  ++tables_.co_names_in;
  download_.coname_progress(100);
  // Each CO name is asked for on its own, and the CO line step starts after the last name.
  EXPECT_EQ(tables_.co_name_requests, 2);
  EXPECT_EQ(tables_.trunk_requests, 1);
  for (int i = 0; i < 3; ++i) {
    ++tables_.trunks_in;
    download_.trunk_progress(tables_.trunks_in * 100 / 3);
  }
  // The last trunk ends the whole download: the listener hears "all in", the final progress names
  // the all-done key at 100 percent, and the watchdog stops.
  EXPECT_TRUE(download_.done());
  EXPECT_EQ(listener_.events.back(), "all in");
  EXPECT_EQ(listener_.last_key, "#:LogStatusAllDone");
  EXPECT_EQ(listener_.last_percent, 100);
  EXPECT_FALSE(download_.is_running(DownloadController::kWatchdogTimer));
}

TEST_F(LogonTest, EveryBatchRestartsTheWatchdogAndEmptyTablesSkipTheirSteps) {
  tables_.stations = 40;
  download_.start_download(kDlStationInfo);  // pulls in the station count
  download_.answer(kDlStationCount);
  // Four batches of 10 cover the 40 stations. With 9000 ms before each batch the whole run takes
  // 36000 ms, far past 10000 ms, yet nothing fails, because each batch restarts the watchdog.
  for (int batch = 0; batch < 4; ++batch) {
    clock_.advance(9000);  // long pauses, but never 10000 ms of silence
    for (int i = 0; i < 10; ++i) {
      ++tables_.stations_in;
      download_.station_progress(tables_.stations_in * 100 / 40);
    }
  }
  EXPECT_TRUE(download_.done());
  EXPECT_TRUE(listener_.events.empty() || listener_.events.back() != "failed");

  // No CO lines and no CO names: those steps clear themselves.
  download_.start_download(kDlCoNames | kDlTrunkInfo);
  download_.answer(kDlTrunkCount);
  download_.answer(kDlBaseNumbers);
  // With both counts at 0, a few milliseconds are enough for the download to finish, and no CO
  // line request is made.
  clock_.advance(2);
  clock_.advance(2);
  EXPECT_TRUE(download_.done());
  EXPECT_EQ(tables_.trunk_requests, 0);
}

}  // namespace
}  // namespace orvel::shell
