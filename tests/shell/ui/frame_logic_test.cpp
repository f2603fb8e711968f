// The main window's logic without a window: the registry of dialogs that a
// log-off ends, and where the user guide is found.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/dialog_registry.h"
#include "shell/help_location.h"

namespace orvel::shell {
namespace {

namespace fs = std::filesystem;

// Each of the kSlots adds must return a ticket of zero or more, and the one add beyond them gets
// -1. end_all returns how many dialogs it ended, and the second end_all returning 0 shows that
// ending a dialog also frees its slot.
TEST(DialogRegistry, EndsEveryRegisteredDialogOnceAndFreesTheSlots) {
  DialogRegistry registry;
  int ended = 0;
  for (std::size_t i = 0; i < DialogRegistry::kSlots; ++i) {
    EXPECT_GE(registry.add([&] { ++ended; }), 0);
  }
  EXPECT_EQ(registry.add([&] { ++ended; }), -1) << "a 21st dialog has no slot";
  EXPECT_EQ(registry.end_all(), DialogRegistry::kSlots);
  EXPECT_EQ(ended, static_cast<int>(DialogRegistry::kSlots));
  EXPECT_EQ(registry.open_count(), 0u);
  EXPECT_EQ(registry.end_all(), 0u);
}

// The old ticket's slot is reused by the next add, so the ticket must also tell the two dialogs
// apart. A stale remove that freed the slot by position alone would drop the newer dialog, leaving
// open_count at 0 and newer_ended at 0.
TEST(DialogRegistry, ALateUnregisterDoesNotFreeANewerDialog) {
  DialogRegistry registry;
  const long old_ticket = registry.add([] {});
  registry.remove(old_ticket);
  int newer_ended = 0;
  registry.add([&] { ++newer_ended; });  // takes the same slot
  registry.remove(old_ticket);           // the old dialog's second notice
  EXPECT_EQ(registry.open_count(), 1u);
  registry.end_all();
  EXPECT_EQ(newer_ended, 1);
}

TEST(DialogRegistry, ADialogEndedUnregistersItselfWithoutHarm) {
  DialogRegistry registry;
  long ticket = -1;
  // The end callback calls remove on its own ticket while end_all is still walking the slots.
  // end_all must cope with this, and still count the dialog once and leave no slot open.
  ticket = registry.add([&] { registry.remove(ticket); });
  EXPECT_EQ(registry.end_all(), 1u);
  EXPECT_EQ(registry.open_count(), 0u);
}

class HelpLocation : public ::testing::Test {
 protected:
  // The folder name joins the run's random seed and the test's name, so each test gets its own
  // tree. remove_all first clears anything a crashed earlier run left behind.
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("orvel_help_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "cwd");
    fs::create_directories(root_ / "tree" / "lang");
  }
  void TearDown() override { fs::remove_all(root_); }
  // Writes a minimal page under the name find_help_index looks for. A folder alone is not enough,
  // as the last test shows.
  void make_index(const fs::path& folder) {
    fs::create_directories(folder);
    std::ofstream(folder / kHelpIndexFile) << "<html></html>";
  }
  // Searches with root_/cwd as the current directory and root_/tree/lang as the language folder.
  // The candidates the tests reach are cwd/help, lang/help and the sibling tree/help.
  std::string find() {
    return find_help_index((root_ / "cwd").string(), (root_ / "tree" / "lang").string());
  }
  fs::path root_;
};

// Both the current directory and the source tree hold a contents page, and the current directory's
// wins.
TEST_F(HelpLocation, CurrentDirectoryComesFirst) {
  make_index(root_ / "cwd" / "help");
  make_index(root_ / "tree" / "help");
  EXPECT_EQ(find(), (root_ / "cwd" / "help" / kHelpIndexFile).string());
}

TEST_F(HelpLocation, InstalledFolderBesideTheLanguageFile) {
  make_index(root_ / "tree" / "lang" / "help");
  EXPECT_EQ(find(), (root_ / "tree" / "lang" / "help" / kHelpIndexFile).string());
}

TEST_F(HelpLocation, SourceTreeSiblingOfTheLanguageFolder) {
  make_index(root_ / "tree" / "help");
  EXPECT_EQ(find(), (root_ / "tree" / "help" / kHelpIndexFile).string());
  // Written with a trailing slash, the folder is the same folder.
  EXPECT_EQ(find_help_index((root_ / "cwd").string(), (root_ / "tree" / "lang").string() + "/"),
            (root_ / "tree" / "help" / kHelpIndexFile).string());
}

TEST_F(HelpLocation, NothingWhenNoFolderHoldsTheContentsPage) {
  fs::create_directories(root_ / "cwd" / "help");  // a folder without index.html
  EXPECT_EQ(find(), "");
}

}  // namespace
}  // namespace orvel::shell
