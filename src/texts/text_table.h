#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/settings_store.h"

namespace orvel::texts {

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

// The system-wide folder of the language file (and of the user guide in its
// "help" folder or beside it): $ORVEL_DATA_DIR when set, else the first of
// data_dir_candidates() that holds the language file, else the installed
// data folder.
std::string default_system_dir();
// share/orvel beside the program's bin folder, the installed data folder,
// and the language folder of the sources the program was built from.
std::vector<std::string> data_dir_candidates();

// The parsed language file: key -> (first text, second text), escapes
// applied. Immutable once built, so that any thread may read it.
struct ParsedTexts {
  struct Entry {
    std::string texts[2];
  };
  std::unordered_map<std::string, Entry> entries;
};

// What the program holds about its language for the whole run: the mode,
// the places of the language file, and the file parsed once.
//
// The file is read when a table is first wanted and again only when it has
// changed on disk (another size or modification time, or another of its two
// places), or after reload(); every other TextTable shares the parsed copy.
// A table costs one stat() of the file, not a read and a parse.
//
// Thread-safe: tables may be made on any thread.
class Language {
 public:
  struct Places {
    std::string current_dir;  // empty: the process's current directory at the first load
    std::string system_dir = default_system_dir();
  };
  // Shows the failure message of a missing or invalid file (text, caption).
  // Called at most once per run, on whichever thread made the table; the
  // program posts it to its main window.
  using FailureReporter = std::function<void(const std::string& text, const std::string& caption)>;

  Language();
  explicit Language(Places places);

  int mode() const { return mode_.load(std::memory_order_relaxed); }
  void set_mode(int mode) { mode_.store(mode, std::memory_order_relaxed); }

  void set_failure_reporter(FailureReporter reporter);
  // Forgets the parsed file: the next table reads it again (the language
  // dialog's OK, so that a file replaced within the same second still takes
  // effect).
  void reload();
  // How many times the file has been read since the start (measurements and
  // tests).
  std::uint64_t file_reads() const { return file_reads_.load(std::memory_order_relaxed); }

 private:
  friend class TextTable;
  // The parsed file, read afresh when it changed; none when it is missing or
  // invalid (forced symbol mode is then set and the failure reported once).
  std::shared_ptr<const ParsedTexts> table();
  void report_failure_once(const char* text);

  struct FileSignature {
    std::string path;
    std::int64_t size = -1;
    std::int64_t mtime_ns = -1;
    friend bool operator==(const FileSignature&, const FileSignature&) = default;
  };
  std::optional<FileSignature> find_file();

  Places places_;
  std::atomic<int> mode_{kModeLanguage1};
  std::atomic<bool> failure_reported_{false};
  std::atomic<std::uint64_t> file_reads_{0};

  std::mutex mutex_;
  std::string remembered_path_;             // guarded by mutex_
  FailureReporter reporter_;                // guarded by mutex_
  bool cached_ = false;                     // guarded by mutex_: signature_ and parsed_ are valid
  std::optional<FileSignature> signature_;  // guarded by mutex_; none: no file
  std::shared_ptr<const ParsedTexts> parsed_;  // guarded by mutex_; none: invalid
  const char* failure_ = nullptr;              // guarded by mutex_: the cached failure
};

// The language file's texts for one use: a cheap handle on the parsed file
// that the Language keeps.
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

  bool loaded() const { return parsed_ != nullptr; }

  // Replaces `text` with its translation and returns true, or returns false
  // and leaves it as it was (the key is then shown as it is).
  bool translate(std::string& text, int mode = kModeCurrent) const;
  // The translation of `key`, or the key itself.
  std::string tr(std::string_view key) const;

  // The raw first (which 1) or second (which 2) text of an entry, without
  // fallback; nothing when the file has no such entry or text.
  std::optional<std::string> entry_text(std::string_view key, int which) const;

 private:
  Language& language_;
  std::shared_ptr<const ParsedTexts> parsed_;
};

// Parses the text of a language file (already checked to start with "LLS").
ParsedTexts parse_language_file(const std::string& text);

}  // namespace orvel::texts
