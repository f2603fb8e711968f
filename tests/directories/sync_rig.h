/*
 * Provides the fixture that the phone-book sync tests derive from. SetUp opens SpeedDB.mdb in a
 * per-test folder and attaches it to a CPhoneBookDB. That CPhoneBookDB is wired to a fake clock, a
 * message builder whose packets a RecordingSender keeps, the trace, a language without texts and a
 * recording notifier. Tests drive db_ directly and read what went out with sent(), which
 * bin_messages turns into short strings. They read the table back through CPhoneBookSet helpers.
 * Members are built in declaration order, so the trace, builder and db_ come after everything they
 * take references to.
 */
#pragma once

// A speed-bin synchronisation on a real SpeedDB.mdb in a fresh folder, a
// fake clock, and a builder whose packets are kept: what the console asks
// of the ZEX and when.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "directories/phone_book_db.h"
#include "link/trace.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_ui_poster.h"
#include "platform/fake/recording_notifier.h"
#include "status/sent_messages.h"

namespace orvel::directories::testing {

namespace fs = std::filesystem;

// "REQ 200", "WRITE 201 k0 n255 '' ''", "WRITE 300 k1 n0 '0123' 'AB'".
inline std::vector<std::string> bin_messages(const std::vector<std::vector<std::uint8_t>>& sent) {
  std::vector<std::string> out;
  for (const auto& p : sent) {
    // Request packets carry the bin big-endian in bytes 2 and 3.
    if (p.size() >= 4 && p[0] == 0x0A && p[1] == 0x01) {
      out.push_back("REQ " + std::to_string(p[2] << 8 | p[3]));
    } else if (p.size() >= 7 && p[0] == 0x0A && p[1] == 0x02) {
      std::string digits, name;
      std::size_t i = 7;
      static const char kNibble[] = "?1234567890*#PSF";
      for (; i < p.size() && p[i] != 0; ++i) {
        digits += kNibble[p[i] >> 4];
        // A zero low nibble adds nothing, so a byte holding only one digit gives one character.
        if (p[i] & 0x0F) digits += kNibble[p[i] & 0x0F];
      }
      for (++i; i < p.size(); ++i) name += static_cast<char>(p[i]);
      out.push_back("WRITE " + std::to_string(p[3] << 8 | p[4]) + " k" + std::to_string(p[5]) +
                    " n" + std::to_string(p[6]) + " '" + digits + "' '" + name + "'");
    }
  }
  return out;
}

// Keeps the observer callbacks as strings in call order so a test can compare the whole sequence;
// bins_changed is only counted.
struct SyncEvents : PhoneBookObserver {
  std::vector<std::string> log;
  void sync_range(int first, int last) override {
    log.push_back("range " + std::to_string(first) + "-" + std::to_string(last));
  }
  void sync_progress(const std::string& text, int bin) override {
    log.push_back("progress " + text + " @" + std::to_string(bin));
  }
  void sync_ended(bool in_step) override { log.push_back(in_step ? "in step" : "failed"); }
  void bins_changed() override { ++changes; }
  int changes = 0;
};

class SyncRig : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("orvel_sync_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::string error;
    auto file = open_speed_database(dir_.string(), "en_US", error);
    ASSERT_TRUE(file) << error;
    db_.attach(std::move(file));
    db_.add_observer(&events_);
  }
  void TearDown() override {
    // events_ is declared after db_ and so is destroyed first; removing it here leaves db_ no
    // pointer to a destroyed observer.
    db_.remove_observer(&events_);
    fs::remove_all(dir_);
  }

  std::vector<std::string> sent() const { return bin_messages(sender_.packets); }
  void forget_sent() { sender_.packets.clear(); }
  void add(int bin, std::string number, std::string memo = "", std::string name = "",
           std::string type = "None", int co = 0) {
    // Writes straight into the attached file through a record set, not through db_, so the table
    // can be prepared before a sync starts.
    CPhoneBookSet set(db_.file()->database());
    ASSERT_TRUE(set.add(SpeedBinRecord{0, bin, std::move(name), std::move(number), std::move(type),
                                       static_cast<std::uint8_t>(co), std::move(memo)}));
  }
  std::vector<SpeedBinRecord> records(int bin) {
    // Lists every record of one bin in the order find_bin yields them; an empty vector means the
    // bin has none.
    CPhoneBookSet set(db_.file()->database());
    EXPECT_TRUE(set.find_bin(bin));
    std::vector<SpeedBinRecord> out;
    for (; !set.eof(); set.move_next()) out.push_back(set.record());
    return out;
  }
  long count() {
    CPhoneBookSet set(db_.file()->database());
    EXPECT_TRUE(set.open_all({}));
    return static_cast<long>(set.record_count());
  }
  static link::SpeedBinReport rep(int bin, std::string digits, std::string name = "", int kind = 0,
                                  int number = 0) {
    // Builds a report in the link's form with kind and number passed through unchanged; empty()
    // gives one with no digits and no name for the bin.
    return link::SpeedBinReport{bin, kind, number, std::move(digits), std::move(name)};
  }
  static link::SpeedBinReport empty(int bin) { return link::SpeedBinReport{bin, 0, 0, {}, {}}; }

  fs::path dir_;
  platform::FakeUiPoster poster_;
  platform::FakeClock clock_;
  link::Trace trace_{poster_};
  status::testing::RecordingSender sender_;
  link::MessageBuilder builder_{sender_, trace_};
  // No language file: every text is its key, so tests read the keys.
  texts::Language language_{texts::Language::Places{"/nonexistent", "/nonexistent"}};
  platform::RecordingNotifier notices_;
  CPhoneBookDB db_{clock_, builder_, trace_, language_, notices_};
  SyncEvents events_;
};

}  // namespace orvel::directories::testing
