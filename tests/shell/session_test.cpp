// The session the main window and the monitor share, on a fake clock with
// its ports closed: what received bytes cause is reported on the posted
// path, never from inside the dispatch of the bytes.

#include "shell/session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "link/port_settings.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_ui_poster.h"
#include "platform/fake/memory_settings_store.h"
#include "support/pty_pair.h"

namespace orvel::shell {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Shows a box as a modal one would: a nested event loop in which the next
// packet is delivered. It records whether it was asked from inside a
// dispatch, which would then have been re-entered.
class ReentrantNotifier final : public platform::UserNotifier {
 public:
  platform::Answer message_box(const std::string& text, const std::string&,
                               platform::BoxStyle) override {
    texts.push_back(text);
    if (session && !nested_) {
      if (session->dispatcher().dispatching()) ++asked_inside_dispatch;
      nested_ = true;
      session->on_link_packet({0x01, 0x0B, 4});  // SYSI_IntPageNum, harmless
      nested_ = false;
    }
    return platform::Answer::kOk;
  }
  void beep() override {}
  void bring_to_front() override {}

  Session* session = nullptr;
  std::vector<std::string> texts;
  int asked_inside_dispatch = 0;

 private:
  bool nested_ = false;
};

class SessionTest : public ::testing::Test {
 protected:
  SessionTest() {
    root_ = fs::temp_directory_path() /
            ("orvel_session_" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    language_.set_mode(texts::kModeSymbol);
  }
  ~SessionTest() override {
    session_.reset();
    fs::remove_all(root_);
  }
  Session& make(const std::string& folder) {
    SessionOptions options;
    options.database_folder = folder;
    session_ = std::make_unique<Session>(
        SessionServices{store_, clock_, poster_, notifier_, clock_, language_}, options);
    notifier_.session = session_.get();
    return *session_;
  }

  fs::path root_;
  platform::MemorySettingsStore store_;
  platform::FakeClock clock_;
  platform::FakeUiPoster poster_;
  ReentrantNotifier notifier_;
  texts::Language language_{texts::Language::Places{ORVEL_SOURCE_DIR "/lang", "/nonexistent"}};
  std::unique_ptr<Session> session_;
};

// Each received message that makes the console say something, logged on and
// with a station database that cannot be opened.
TEST_F(SessionTest, BoxesCausedByReceivedBytesArePostedAndNeverReenterDispatch) {
  fs::create_directories(root_ / "Database" / "ExtDB.mdb");  // a folder: no database
  Session& session = make((root_ / "Database").string());
  session.initialise();
  ASSERT_EQ(notifier_.texts, (std::vector<std::string>{"#:cannot_create_sta_db"}));
  notifier_.texts.clear();

  session.on_link_packet({0x00, 0x01});              // LOG_ON_ACK
  session.on_link_packet({0x01, 0x01, 0x00, 0x04});  // SYSI_EXTNums: 4 stations
  ASSERT_TRUE(session.is_logged_on());
  ASSERT_EQ(session.stations().count(), 4);

  struct Case {
    Bytes payload;
    std::string said;
  };
  const Case cases[] = {
      // A number the station database cannot take, followed in the same
      // packet by a second message that must still be handled.
      {{0x03, 0x03, 0x01, 0x02, 0x01, 0x03, 0x03, 0x02, 0x02, 0x02},
       "Cannot Open Station Database."},
      {{0x06, 0x02}, "#:admin_disable"},
      {{0x06, 0x04}, "#:admin_fail"},
      {{0x06, 0x05}, "#:admin_invalid_stano"},
      {{0x00, 0x09}, "#:log_packet_miss"},
      {{0x00, 0x04}, "#:log_off_denied"},
  };
  for (const Case& c : cases) {
    notifier_.texts.clear();
    session.on_link_packet(c.payload);
    EXPECT_TRUE(notifier_.texts.empty()) << c.said << ": shown inside the dispatch";
    poster_.drain();
    EXPECT_EQ(notifier_.texts, std::vector<std::string>{c.said});
  }
  EXPECT_EQ(session.stations().record(1)->number().text(), "21");
  EXPECT_EQ(session.stations().record(2)->number().text(), "22");
  EXPECT_EQ(notifier_.asked_inside_dispatch, 0);

  // What a timer causes goes the same way: the ZEX falls silent.
  notifier_.texts.clear();
  clock_.advance(9230 + 3000 + 300);
  EXPECT_TRUE(notifier_.texts.empty());
  poster_.drain();
  EXPECT_FALSE(session.is_logged_on());
  EXPECT_EQ(notifier_.texts, std::vector<std::string>{"#:log_nomore_response"});
  EXPECT_EQ(notifier_.asked_inside_dispatch, 0);
}

// A "Database" that cannot be a folder is said once, with its path and the
// reason; the live tables go on without storing anything.
TEST_F(SessionTest, ADatabaseFolderThatCannotBeMadeIsSaidOnceWithItsPathAndReason) {
  const fs::path blocked = root_ / "Database";
  { std::ofstream(blocked) << "a file where the folder should be"; }
  Session& session = make(blocked.string());
  EXPECT_FALSE(session.initialise());
  ASSERT_EQ(notifier_.texts.size(), 1u);
  const std::string& text = notifier_.texts[0];
  EXPECT_TRUE(text.starts_with("#:database_folder_fail")) << text;
  EXPECT_NE(text.find(blocked.string()), std::string::npos) << text;
  EXPECT_NE(text.find("Not a directory"), std::string::npos) << text;
  EXPECT_FALSE(session.databases_available());

  notifier_.texts.clear();
  session.on_link_packet({0x00, 0x01});
  session.on_link_packet({0x01, 0x01, 0x00, 0x02});
  session.on_link_packet({0x03, 0x03, 0x01, 0x02, 0x01});
  poster_.drain();
  EXPECT_TRUE(notifier_.texts.empty());  // no message per change
  EXPECT_EQ(session.stations().record(1)->number().text(), "21");
}

// Closing while logged on logs off first; the close goes ahead once the ZEX
// answers, and a refused log-off cancels it.
TEST_F(SessionTest, ClosingWaitsForTheLogOff) {
  struct Closed : SessionObserver {
    int count = 0;
    void session_closed() override { ++count; }
  } closed;
  Session& session = make((root_ / "Database").string());
  session.initialise();
  session.add_observer(&closed);
  EXPECT_TRUE(session.request_close());  // logged off: at once

  session.on_link_packet({0x00, 0x01});
  EXPECT_FALSE(session.request_close());
  EXPECT_FALSE(session.request_close());  // one request is enough
  EXPECT_TRUE(session.closing_pending());
  session.on_link_packet({0x00, 0x03});  // LOG_OFF_ACK
  clock_.advance(ZexConsole::kCleanupMs - 1);
  EXPECT_EQ(closed.count, 0);
  clock_.advance(1);
  EXPECT_EQ(closed.count, 1);
  EXPECT_FALSE(session.closing_pending());
  session.remove_observer(&closed);
}

// The calls waiting for the attendant are the session's from log-on to
// log-off: rings and lines on hold enter the queue whether or not a window
// shows it, and the log-off empties it.
TEST_F(SessionTest, TheCallQueueFollowsRingsAndHoldUntilTheLogOff) {
  Session& session = make((root_ / "Database").string());
  session.initialise();
  session.on_link_packet({0x00, 0x01});
  session.trunks().resize(8);
  session.stations().resize(8);
  // CO line 3 rings (kind 1, caller "1230"), then station 5, then line 6
  // goes on hold, all in one packet.
  session.on_link_packet({0x08, 0x03, 0x04, 0x02, 0x01, 0x12, 0x3A,  // MYI_CoRingStart
                          0x08, 0x01, 0x05,                          // MYI_IcmRingStart
                          0x84, 0x02, 0x05, 0x11});                  // line 6 on hold
  const auto& entries = session.call_queue().entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].key, "CO 03");
  EXPECT_EQ(entries[0].description, "1230");
  EXPECT_EQ(entries[1].type, status::kQltnExtRing);
  EXPECT_EQ(entries[2].key, "CO 06");
  EXPECT_EQ(entries[2].type, status::kQltnTrkHold);

  session.on_link_packet({0x00, 0x03});  // LOG_OFF_ACK
  clock_.advance(ZexConsole::kCleanupMs);
  EXPECT_TRUE(session.call_queue().entries().empty());
}

// Keyset commands reach the session's keyset whatever follows them in the
// packet, and the log-off blanks the display but keeps the lamps.
TEST_F(SessionTest, KeysetCommandsLightLampsAndWriteTheDisplayUntilTheLogOff) {
  Session& session = make((root_ / "Database").string());
  session.initialise();
  session.on_link_packet({0x00, 0x01});
  session.trunks().resize(8);
  session.on_link_packet({0x82, 0x21, 0xFF, 0x13,  // lamps 5 and 6 green
                          0x82, 0x4F, 0xC7, 0x00,  // the first field
                          0x82, 0x4F, 'O',  'K',   // its text
                          0x84, 0x02, 0x05, 0x11,  // line 6 on hold
                          0x82, 0x4E, 0x92, 0x35});
  EXPECT_EQ(session.keyset().lamp(5).pattern, 3);
  EXPECT_EQ(session.keyset().lamp(6).pattern, 1);
  EXPECT_EQ(session.keyset().lamp(36).pattern, 5);
  EXPECT_EQ(session.keyset().display().fields()[0], "OK");
  EXPECT_EQ(session.call_queue().entries().size(), 1u);

  session.on_link_packet({0x00, 0x03});  // LOG_OFF_ACK
  clock_.advance(ZexConsole::kCleanupMs);
  EXPECT_EQ(session.keyset().display().fields()[0], "");
  EXPECT_EQ(session.keyset().lamp(5).pattern, 3);
}

// The far end of the line goes away while logged on: the console notices at
// once, closes the port, is logged off, says so once naming the device, and
// the next log-on opens the device afresh (here a new pseudo-terminal behind
// the same name, as a restarted simulator makes).
TEST_F(SessionTest, ALineThatGoesAwayEndsTheSessionAndTheNextLogOnOpensItAfresh) {
  language_.set_mode(texts::kModeLanguage1);
  auto first = std::make_unique<test::PtyPair>();
  const fs::path name = root_ / "zex";
  fs::create_symlink(first->slave_path(), name);
  store_.write_string(link::kMainPortSection, link::kKeyPortNumber, name.string());
  Session& session = make((root_ / "Database").string());
  session.initialise();
  notifier_.texts.clear();
  ASSERT_TRUE(session.log_on());
  session.on_link_packet({0x00, 0x01});
  ASSERT_TRUE(session.is_logged_on());
  EXPECT_FALSE(first->read_master(2, std::chrono::milliseconds(1000)).empty());

  first->close_master();
  for (int i = 0; i < 500 && session.main_open(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    poster_.drain();
  }
  EXPECT_FALSE(session.main_open());
  EXPECT_FALSE(session.is_logged_on());
  clock_.advance(20'000);  // clean-up and supervision: nothing more to say
  poster_.drain();
  ASSERT_EQ(notifier_.texts.size(), 1u);
  EXPECT_NE(notifier_.texts[0].find("went away"), std::string::npos) << notifier_.texts[0];
  EXPECT_NE(notifier_.texts[0].find(name.string()), std::string::npos) << notifier_.texts[0];

  test::PtyPair second;
  fs::remove(name);
  fs::create_symlink(second.slave_path(), name);
  ASSERT_TRUE(session.log_on());
  EXPECT_TRUE(session.main_open());
  EXPECT_FALSE(second.read_master(2, std::chrono::milliseconds(1000)).empty())
      << "the log-on request goes out on the new line";
  session.shut_down();
}

}  // namespace
}  // namespace orvel::shell
