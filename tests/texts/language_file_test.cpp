// Keeps lang/ORVELLLS.TXT complete: every message key that the sources use
// must have an entry with an English and a German text.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/fake/fake_ui_poster.h"
#include "platform/fake/recording_notifier.h"
#include "texts/text_table.h"

namespace orvel::texts {
namespace {

namespace fs = std::filesystem;

// Keys that stand alone between two delimiters: in code a string literal
// ("#:key"), in a Designer form an element's text (>#:key<).
void collect_keys(const std::string& text, char open, char close, std::set<std::string>& keys) {
  for (std::size_t i = text.find("#:"); i != std::string::npos; i = text.find("#:", i + 2)) {
    if (i == 0 || text[i - 1] != open) continue;
    std::size_t end = i + 2;
    while (end < text.size() && text[end] != close &&
           !std::isspace(static_cast<unsigned char>(text[end])))
      ++end;
    if (end < text.size() && text[end] == close && end - i > 3)
      keys.insert(text.substr(i, end - i));
  }
}

std::set<std::string> keys_used_in_sources() {
  std::set<std::string> keys;
  for (const char* dir : {"src", "tools"}) {
    const fs::path root = fs::path(ORVEL_SOURCE_DIR) / dir;
    if (!fs::exists(root)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      const std::string ext = e.path().extension().string();
      if (ext != ".cpp" && ext != ".h" && ext != ".ui") continue;
      std::ifstream in(e.path());
      std::stringstream ss;
      ss << in.rdbuf();
      if (ext == ".ui") {
        collect_keys(ss.str(), '>', '<', keys);
      } else {
        collect_keys(ss.str(), '"', '"', keys);
      }
    }
  }
  return keys;
}

TEST(LanguageFile, EveryKeyUsedInTheSourcesHasBothTexts) {
  platform::RecordingNotifier notifier;
  platform::FakeUiPoster poster;
  Language language(Language::Places{std::string(ORVEL_SOURCE_DIR) + "/lang", "/nonexistent"});
  TextTable table(language);
  ASSERT_TRUE(table.loaded()) << "lang/ORVELLLS.TXT is missing or invalid";

  const std::set<std::string> keys = keys_used_in_sources();
  ASSERT_FALSE(keys.empty());
  std::string missing;
  for (const std::string& key : keys) {
    if (!table.entry_text(key, 1)) missing += "\n  " + key + " (English)";
    if (!table.entry_text(key, 2)) missing += "\n  " + key + " (German)";
  }
  EXPECT_TRUE(missing.empty()) << "lang/ORVELLLS.TXT lacks texts for:" << missing;
}

}  // namespace
}  // namespace orvel::texts
