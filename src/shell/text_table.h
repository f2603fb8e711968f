#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "platform/settings_store.h"
#include "platform/poster.h"
#include "platform/user_notifier.h"

namespace orvel::shell {

// Language modes: which text of an entry is shown.
enum LanguageMode : int {
  kModeForcedSymbol = -1,  // the language file is missing or invalid: keys as they are
  kModeSymbol = 0,         // keys as they are, by choice
  kModeLanguage1 = 1,      // the first text ("Poor English")
  kModeLanguage2 = 2,      // the second text ("Local"), else the first
  kModeCurrent = 100,      // argument of translate(): the program's mode
};

inline constexpr const char* kLanguageFileName = "ORVELLLS.TXT";

// "Language"/"Mode" in the settings, default 1 (also for a stored value that
// is no mode).
int load_language_mode(const platform::SettingsStore& store);
bool store_language_mode(platform::SettingsStore& store, int mode);

// The system-wide folder of the language file: $ORVEL_DATA_DIR when set,
// else the installed data folder.
std::string default_system_dir();

// What the program holds about its language for the whole run: the mode, the
// path of the language file in the current directory once it was built, and
// whether the failure message has been shown. Also the notifier and poster
// that message boxes go through. The thread that creates it is taken as the
// user-interface thread.
class Language {
 public:
  struct Places {
    std::string current_dir;  // empty: the process's current directory at the first load
    std::string system_dir = default_system_dir();
  };

  Language(platform::UserNotifier& notifier, platform::UiPoster& poster, Places places);
  Language(platform::UserNotifier& notifier, platform::UiPoster& poster)
      : Language(notifier, poster, Places{}) {}

  int mode() const { return mode_.load(std::memory_order_relaxed); }
  void set_mode(int mode) { mode_.store(mode, std::memory_order_relaxed); }

  platform::UserNotifier& notifier() { return notifier_; }
  platform::UiPoster& poster() { return poster_; }

 private:
  friend class TextTable;
  // Reads the language file; on failure sets forced symbol mode and shows the
  // failure message once per run. Returns the file's text, or nothing.
  std::optional<std::string> load_file();
  void show_failure_once(const char* text);

  platform::UserNotifier& notifier_;
  platform::UiPoster& poster_;
  Places places_;
  std::atomic<int> mode_{kModeLanguage1};
  std::atomic<bool> failure_shown_{false};
  std::mutex path_mutex_;
  std::string remembered_path_;  // guarded by path_mutex_
  std::thread::id ui_thread_;
};

// The language file in memory: made where texts are to be replaced and
// dropped afterwards, so that each use reads the file afresh.
//
// File format: the first three bytes are "LLS". Each entry is a key
// beginning with "#:", white space, then the first text and the second text
// in double quotes; the entry ends where the next "#:" begins. Inside an
// entry "#" escapes the character after it (#" a quote, ## a hash), except
// that "#:" always starts the next key. A file that is not valid UTF-8 is read
// as Windows-1252.
class TextTable {
 public:
  explicit TextTable(Language& language);

  bool loaded() const { return loaded_; }

  // Replaces `text` with its translation and returns true, or returns false
  // and leaves it as it was (the key is then shown as it is).
  bool translate(std::string& text, int mode = kModeCurrent) const;
  // The translation of `key`, or the key itself.
  std::string tr(std::string_view key) const;

  // The raw first (which 1) or second (which 2) text of an entry, without
  // fallback; nothing when the file has no such entry or text.
  std::optional<std::string> entry_text(std::string_view key, int which) const;

  // Translates both keys and shows a message box. The deferred style
  // (platform::kDeferredBox) posts the translated pair to the user-interface
  // thread, which shows it when the post arrives, and returns OK at once; it
  // may be used from any thread.
  platform::Answer message_box(std::string_view text_key, std::string_view caption_key,
                               platform::BoxStyle style);

 private:
  struct Entry {
    std::string texts[2];
  };
  void parse(const std::string& file);

  Language& language_;
  bool loaded_ = false;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace orvel::shell
