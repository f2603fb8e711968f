#include "texts/text_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/deferred_notifier.h"
#include "platform/fake/fake_ui_poster.h"
#include "platform/fake/memory_settings_store.h"
#include "platform/fake/recording_notifier.h"
#include "texts/message_box.h"

namespace orvel::texts {
namespace {

namespace fs = std::filesystem;
using platform::Icon;

// A current directory and a system directory of its own for each test.
class TextTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("orvel_tt_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "cwd");
    fs::create_directories(root_ / "sys");
    language_ = std::make_unique<Language>(
        Language::Places{(root_ / "cwd").string(), (root_ / "sys").string()});
    language_->set_failure_reporter([this](const std::string& text, const std::string& caption) {
      notifier_.message_box(text, caption, {platform::Buttons::kOk, Icon::kStop});
    });
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& where, const std::string& content) {
    std::ofstream(root_ / where / kLanguageFileName, std::ios::binary) << content;
  }
  std::string tr(const std::string& key, int mode = kModeCurrent) {
    TextTable t(*language_);
    std::string s = key;
    t.translate(s, mode);
    return s;
  }

  fs::path root_;
  platform::RecordingNotifier notifier_;
  platform::FakeUiPoster poster_;
  std::unique_ptr<Language> language_;
};

const char* const kFile =
    "LLS language file\r\n"
    "free text before the entries is ignored\r\n"
    "#:ok_btn \"OK\" \"Gut\"\r\n"
    "#:cancel_btn\t\"Cancel\"\t\"Abbrechen\"\n"
    "#:only_one \"Only English\"\n"
    "#:empty_local \"English\" \"\"\n"
    "#:quoted \"Say #\"hi#\" ## done\" \"Sag #\"hallo#\"\"\n"
    "#:ok_btn_long \"Longer\" \"L\xC3\xA4nger\"\n"
    "#:exit_MENU(&X) \"E&xit\" \"&Beenden\"\n"
    "#:x \"three chars\" \"drei\"\n"
    "#:empty_both \"\" \"\"\n"
    "#:unclosed \"never ends\n"
    "#:after_unclosed \"fine\" \"gut\"\n"
    "#:ok_btn \"second entry\" \"zweiter\"\n";

TEST_F(TextTableTest, LookupRulesByMode) {
  write("cwd", kFile);
  struct Case {
    const char* key;
    int mode;
    const char* shown;
  };
  const Case cases[] = {
      {"#:ok_btn", 1, "OK"},
      {"#:ok_btn", 2, "Gut"},
      {"#:cancel_btn", 2, "Abbrechen"},      // tab after the key
      {"#:only_one", 2, "Only English"},     // second text missing: the first
      {"#:empty_local", 2, "English"},       // second text empty: the first
      {"#:quoted", 1, "Say \"hi\" # done"},  // escapes
      {"#:quoted", 2, "Sag \"hallo\""},
      {"#:ok_btn_long", 2, "L\xC3\xA4nger"},
      {"#:exit_MENU(&X)", 1, "E&xit"},  // the whole item text is the key
      {"#:x", 1, "#:x"},                // 3 characters: never translated
      {"#:empty_both", 2, "#:empty_both"},
      {"#:unclosed", 1, "#:unclosed"},  // no closing quote before the next key
      {"#:after_unclosed", 2, "gut"},
      {"#:absent", 1, "#:absent"},
      {"#:ok", 1, "#:ok"},  // only a prefix of keys in the file
      {"plain text", 1, "plain text"},
      {"#:ok_btn", 0, "#:ok_btn"},  // symbol mode shows the key
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tr(c.key, c.mode), c.shown) << c.key << " mode " << c.mode;
  }
  EXPECT_TRUE(notifier_.boxes.empty());
}

TEST_F(TextTableTest, TheProgramModeIsUsedByDefaultAndSymbolModeShowsKeys) {
  write("cwd", kFile);
  language_->set_mode(kModeLanguage2);
  EXPECT_EQ(tr("#:ok_btn"), "Gut");
  language_->set_mode(kModeSymbol);
  EXPECT_EQ(tr("#:ok_btn"), "#:ok_btn");
  EXPECT_EQ(tr("#:ok_btn", kModeLanguage1), "OK");  // an explicit mode still works
}

TEST_F(TextTableTest, AKeyFirstSeenAsThePrefixOfALongerKeyIsStillFound) {
  write("cwd", "LLS\n#:pb_delete_all \"Delete all\"\n#:pb_delete \"Delete\"\n");
  EXPECT_EQ(tr("#:pb_delete"), "Delete");
  EXPECT_EQ(tr("#:pb_delete_all"), "Delete all");
}

TEST_F(TextTableTest, TheCurrentDirectoryComesFirstThenTheSystemDirectory) {
  write("sys", "LLS\n#:where \"system\"\n");
  EXPECT_EQ(tr("#:where"), "system");
  write("cwd", "LLS\n#:where \"current\"\n");
  EXPECT_EQ(tr("#:where"), "current");  // read afresh for every table
}

TEST_F(TextTableTest, AMissingFileForcesSymbolModeAndIsReportedOncePerRun) {
  TextTable first(*language_);
  EXPECT_FALSE(first.loaded());
  EXPECT_EQ(language_->mode(), kModeForcedSymbol);
  ASSERT_EQ(notifier_.boxes.size(), 1u);
  EXPECT_EQ(notifier_.boxes[0].text,
            "Cannot find ORVELLLS.TXT. You can run this program only SYMBOL mode.");
  EXPECT_EQ(notifier_.boxes[0].caption, "Orvel : CriticalError");
  EXPECT_EQ(notifier_.boxes[0].style.icon, Icon::kStop);

  language_->set_mode(kModeLanguage1);  // the language dialog
  TextTable second(*language_);
  EXPECT_EQ(language_->mode(), kModeForcedSymbol);
  EXPECT_EQ(notifier_.boxes.size(), 1u);
}

TEST_F(TextTableTest, AnInvalidFileForcesSymbolModeEvenAfterALanguageIsChosen) {
  for (const char* content : {"", "LL", "XLLS\n#:ok_btn \"OK\"\n"}) {
    write("cwd", content);
    language_->set_mode(kModeLanguage1);
    EXPECT_EQ(tr("#:ok_btn"), "#:ok_btn") << "content " << content;
    EXPECT_EQ(language_->mode(), kModeForcedSymbol);
  }
  ASSERT_EQ(notifier_.boxes.size(), 1u);
  EXPECT_EQ(notifier_.boxes[0].text,
            "ORVELLLS.TXT is not valid. You can run this program only SYMBOL mode.");
  // Once forced, even a valid file does not bring the mode back in this run.
  write("cwd", kFile);
  language_->set_mode(kModeLanguage1);
  EXPECT_EQ(tr("#:ok_btn"), "OK");
}

TEST_F(TextTableTest, AFileInWindows1252IsReadAsSuch) {
  write("cwd", "LLS\n#:umlaut \"Gr\xFC\xDF\x65\" \"\x80 5\"\n");
  EXPECT_EQ(tr("#:umlaut", 1),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  EXPECT_EQ(tr("#:umlaut", 2), "\xE2\x82\xAC 5");
}

TEST_F(TextTableTest, MessageBoxTranslatesBothKeysAndTheDeferredNotifierPostsItWithItsStyle) {
  write("cwd", "LLS\n#:comport_connect_fail \"Cannot open the port.\"\n#:comport_info \"Port\"\n");
  const platform::BoxStyle excl{platform::Buttons::kOk, Icon::kExclamation};
  message_box(notifier_, *language_, "#:comport_connect_fail", "#:comport_info", excl);
  ASSERT_EQ(notifier_.boxes.size(), 1u);
  EXPECT_EQ(notifier_.boxes[0].text, "Cannot open the port.");
  EXPECT_EQ(notifier_.boxes[0].caption, "Port");

  // From a worker thread: nothing is shown until the user-interface thread
  // runs the post, and then with the style it was asked with.
  platform::DeferredNotifier deferred(notifier_, poster_);
  std::thread worker([&] {
    EXPECT_EQ(
        message_box(deferred, *language_, "#:comport_connect_fail", "#:no_such_caption", excl),
        platform::Answer::kOk);
  });
  worker.join();
  EXPECT_EQ(notifier_.boxes.size(), 1u);
  EXPECT_EQ(poster_.drain(), 1u);
  ASSERT_EQ(notifier_.boxes.size(), 2u);
  EXPECT_EQ(notifier_.boxes[1].text, "Cannot open the port.");
  EXPECT_EQ(notifier_.boxes[1].caption, "#:no_such_caption");
  EXPECT_EQ(notifier_.boxes[1].style, excl);
}

// The file is read once and shared; a table costs no read until the file
// changes on disk or the language is chosen again.
TEST_F(TextTableTest, TheFileIsReadOnceUntilItChanges) {
  write("cwd", kFile);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(tr("#:ok_btn", 1), "OK");
  EXPECT_EQ(language_->file_reads(), 1u);

  // An edited file takes effect at the next table, as before.
  write("cwd", "LLS\n#:ok_btn \"Okay\" \"Jawohl\"\n");
  EXPECT_EQ(tr("#:ok_btn", 2), "Jawohl");
  EXPECT_EQ(language_->file_reads(), 2u);

  // Even with the same size and time: reload() forgets the copy.
  const auto written = fs::last_write_time(root_ / "cwd" / kLanguageFileName);
  write("cwd", "LLS\n#:ok_btn \"Fine\" \"Schoen\"\n");
  fs::last_write_time(root_ / "cwd" / kLanguageFileName, written);
  EXPECT_EQ(tr("#:ok_btn", 2), "Jawohl");
  language_->reload();
  EXPECT_EQ(tr("#:ok_btn", 2), "Schoen");
  EXPECT_EQ(language_->file_reads(), 3u);
}

// Tables made on several threads at once share one parse and see whole
// texts (run under the thread sanitizer too).
TEST_F(TextTableTest, TablesMayBeMadeOnAnyThread) {
  write("cwd", kFile);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) EXPECT_EQ(tr("#:cancel_btn", 2), "Abbrechen");
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(language_->file_reads(), 1u);
}

TEST(LanguageMode, StoredUnderLanguageModeWithDefaultOne) {
  platform::MemorySettingsStore store;
  EXPECT_EQ(load_language_mode(store), 1);
  store_language_mode(store, 2);
  EXPECT_EQ(store.read_int("Language", "Mode").value(), 2);
  EXPECT_EQ(load_language_mode(store), 2);
  store.write_int("Language", "Mode", 7);
  EXPECT_EQ(load_language_mode(store), 1);
}

}  // namespace
}  // namespace orvel::texts
