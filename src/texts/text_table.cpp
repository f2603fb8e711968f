/*
 * Loads the language file, keeps its parsed entries until the file's path, size or modification
 * time changes, and turns "#:" keys into first- or second-language texts. Language::table looks in
 * the current directory first and the system directory second. It reparses only on first use,
 * after reload, or when the signature changes, and it converts text that is not UTF-8 from
 * Windows-1252. A missing or invalid file forces symbol mode and is reported once. A TextTable
 * keeps the table it got at construction, so all its lookups see one table.
 */
#include "texts/text_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/utf8.h"

#ifndef ORVEL_DATA_DIR
// Install directory used when the build defines none; also the last fallback of
// default_system_dir.
#define ORVEL_DATA_DIR "/usr/local/share/orvel"
#endif
#ifndef ORVEL_SOURCE_DATA_DIR
// Empty means no source tree is known, and data_dir_candidates then leaves it out.
#define ORVEL_SOURCE_DATA_DIR ""
#endif

namespace orvel::texts {
namespace {

constexpr const char* kFailureCaption = "Orvel : CriticalError";
constexpr const char* kMissingText =
    "Cannot find ORVELLLS.TXT. You can run this program only SYMBOL mode.";
constexpr const char* kInvalidText =
    "ORVELLLS.TXT is not valid. You can run this program only SYMBOL mode.";

// Only these four characters count, so vertical tab or form feed can be part of a key.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Opening failure or a read error gives false; an empty file gives true and an empty string.
bool read_whole(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  out = std::move(ss).str();
  return true;
}

// Checks only structure: a lead byte whose length utf8_sequence_length reports as nonzero, enough
// bytes left, and continuation bytes of the form 10xxxxxx.
bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = platform::utf8_sequence_length(static_cast<unsigned char>(s[i]));
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

// Writes at most three bytes, which covers every code point from_cp1252 produces.
void append_utf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Windows-1252, the single-byte code page such files were written in.
std::string from_cp1252(std::string_view s) {
  // Only bytes 0x80 to 0x9F are looked up here, by c - 0x80; every other byte keeps its value as
  // code point, so 0xE9 becomes U+00E9, written as C3 A9.
  static constexpr unsigned kHigh[32] = {
      0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  for (char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    append_utf8(out, c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c);
  }
  return out;
}

}  // namespace

int load_language_mode(const platform::SettingsStore& store) {
  // A missing value or one outside the symbol to second-language range becomes the first language.
  const int mode = store.read_int("Language", "Mode").value_or(kModeLanguage1);
  return mode >= kModeSymbol && mode <= kModeLanguage2 ? mode : kModeLanguage1;
}

bool store_language_mode(platform::SettingsStore& store, int mode) {
  return store.write_int("Language", "Mode", mode);
}

std::vector<std::string> data_dir_candidates() {
  std::vector<std::string> dirs;
  // Installed anywhere: share/orvel beside the bin folder of the program.
  char exe[4096];
  // readlink does not terminate the path, so one byte is kept for the terminator. For
  // "/opt/x/bin/orvel" the candidate is "/opt/x/bin/../share/orvel".
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = 0;
    const std::string path(exe);
    const auto slash = path.rfind('/');
    if (slash != std::string::npos) dirs.push_back(path.substr(0, slash) + "/../share/orvel");
  }
  dirs.push_back(ORVEL_DATA_DIR);
  // Started from a build folder: the language file of the sources it was
  // built from (the user guide sits beside it there).
  if (*ORVEL_SOURCE_DATA_DIR) dirs.push_back(ORVEL_SOURCE_DATA_DIR);
  return dirs;
}

std::string default_system_dir() {
  // A non-empty environment variable wins without checking that the file is there.
  if (const char* env = std::getenv("ORVEL_DATA_DIR"); env && *env) return env;
  for (const std::string& dir : data_dir_candidates()) {
    struct stat st {};
    // The first candidate holding the file wins; unlike find_file, any kind of file passes here.
    if (::stat((dir + "/" + kLanguageFileName).c_str(), &st) == 0) return dir;
  }
  return ORVEL_DATA_DIR;
}

Language::Language() : Language(Places{}) {}

Language::Language(Places places) : places_(std::move(places)) {}

void Language::set_failure_reporter(FailureReporter reporter) {
  std::lock_guard lock(mutex_);
  reporter_ = std::move(reporter);
}

void Language::reload() {
  std::lock_guard lock(mutex_);
  cached_ = false;
  parsed_.reset();
}

void Language::report_failure_once(const char* text) {
  // Only the first failure is reported, across threads and reloads alike, since reload does not
  // clear this flag. The reporter is copied under the mutex and run after it is released.
  if (failure_reported_.exchange(true)) return;
  FailureReporter reporter;
  {
    std::lock_guard lock(mutex_);
    reporter = reporter_;
  }
  if (reporter) reporter(text, kFailureCaption);
}

// The file in the current directory (the path is remembered for the run),
// else the one in the system directory; none when neither exists.
std::optional<Language::FileSignature> Language::find_file() {
  // Built once and kept across reloads. If getcwd fails, the directory part is empty and the path
  // becomes the file name under "/".
  if (remembered_path_.empty()) {
    std::string dir = places_.current_dir;
    if (dir.empty()) {
      char buf[4096];
      if (getcwd(buf, sizeof buf)) dir = buf;
    }
    remembered_path_ = dir + "/" + kLanguageFileName;
  }
  for (const std::string& path : {remembered_path_, places_.system_dir + "/" + kLanguageFileName}) {
    struct stat st {};
    // A directory or other non-regular file with that name is skipped in favour of the next place.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Nanosecond modification time lets an edit within the same second still change the signature.
    return FileSignature{
        path, static_cast<std::int64_t>(st.st_size),
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
  }
  return std::nullopt;
}

std::shared_ptr<const ParsedTexts> Language::table() {
  const char* failure = nullptr;
  std::shared_ptr<const ParsedTexts> parsed;
  {
    std::lock_guard lock(mutex_);
    const std::optional<FileSignature> signature = find_file();
    // find_file runs a stat on every call, but the file is read and parsed only when this check
    // finds a change.
    if (!cached_ || signature != signature_) {
      cached_ = true;
      signature_ = signature;
      parsed_.reset();
      // Stays the missing-file text also when the file exists but cannot be read.
      failure_ = kMissingText;
      std::string text;
      if (signature && read_whole(signature->path, text)) {
        file_reads_.fetch_add(1, std::memory_order_relaxed);
        // The file must start with "LLS"; three bytes "LLS" alone pass and parse to no entries.
        if (text.size() <= 2 || text.compare(0, 3, "LLS") != 0) {
          failure_ = kInvalidText;
        } else {
          if (!valid_utf8(text)) text = from_cp1252(text);
          parsed_ = std::make_shared<const ParsedTexts>(parse_language_file(text));
          failure_ = nullptr;
        }
      }
    }
    parsed = parsed_;
    failure = failure_;
  }
  // Handled after the lock is released; symbol mode is forced on every call that sees the failure,
  // not only the first.
  if (failure) {
    // Every load of a missing or invalid file falls back to the keys, even
    // after a language was chosen in the dialog.
    set_mode(kModeForcedSymbol);
    report_failure_once(failure);
  }
  return parsed;
}

// The shared pointer keeps this table alive even if Language reparses later.
TextTable::TextTable(Language& language) : language_(language), parsed_(language.table()) {}

// One pass over the file. "#:" starts a key (running to the next white
// space), and the entry's body runs to the next "#:"; in the body quotes
// delimit the texts and "#" escapes the next character. A key that appears
// twice keeps its first entry.
ParsedTexts parse_language_file(const std::string& f) {
  ParsedTexts parsed;
  const std::size_t n = f.size();
  // Everything before the first "#:" is ignored.
  std::size_t i = f.find("#:");
  while (i != std::string::npos && i < n) {
    std::size_t k = i + 2;
    while (k < n && !is_space(f[k]) && !(f[k] == '#' && k + 1 < n && f[k + 1] == ':')) ++k;
    std::string key = f.substr(i, k - i);
    const bool valid_key = k >= n || is_space(f[k]);

    ParsedTexts::Entry entry;
    int quotes = 0;
    bool closed[2] = {false, false};
    std::size_t p = k;
    std::size_t next = std::string::npos;
    while (p < n) {
      const char c = f[p];
      // "#" escapes the next character, which is added only inside a text; an escaped quote never
      // opens or closes one. A "#" at the very end is skipped.
      if (c == '#') {
        if (p + 1 < n && f[p + 1] == ':') {
          next = p;
          break;
        }
        if (p + 1 < n) {
          // Quote count 1 fills the first text and 3 the second; after the fourth quote,
          // characters are dropped.
          if (quotes == 1 || quotes == 3) entry.texts[quotes / 2] += f[p + 1];
          p += 2;
          continue;
        }
        ++p;
        continue;
      }
      if (c == '"') {
        ++quotes;
        if (quotes == 2) closed[0] = true;
        if (quotes == 4) closed[1] = true;
      } else if (quotes == 1 || quotes == 3) {
        entry.texts[quotes / 2] += c;
      }
      ++p;
    }
    // A text whose closing quote is missing counts as absent.
    for (int t = 0; t < 2; ++t) {
      // An empty pair of quotes also leaves the text empty, and lookups treat it as absent.
      if (!closed[t]) entry.texts[t].clear();
    }
    // emplace does nothing for a key already present, so the first entry stays.
    if (valid_key) parsed.entries.emplace(std::move(key), std::move(entry));
    i = next;
  }
  return parsed;
}

std::optional<std::string> TextTable::entry_text(std::string_view key, int which) const {
  // `which` counts from 1: 1 is the first language, 2 the second.
  if ((which != 1 && which != 2) || !parsed_) return std::nullopt;
  auto it = parsed_->entries.find(std::string(key));
  if (it == parsed_->entries.end() || it->second.texts[which - 1].empty()) return std::nullopt;
  return it->second.texts[which - 1];
}

bool TextTable::translate(std::string& text, int mode) const {
  const int program_mode = language_.mode();
  if (program_mode == kModeForcedSymbol || !parsed_) return false;
  if (mode == kModeCurrent) mode = program_mode;
  if (mode != kModeLanguage1 && mode != kModeLanguage2) return false;
  // Only texts longer than three characters that start with "#:" are looked up; "#:A" always stays
  // as it is.
  if (text.size() <= 3 || text.compare(0, 2, "#:") != 0) return false;
  auto it = parsed_->entries.find(text);
  if (it == parsed_->entries.end()) return false;
  const ParsedTexts::Entry& e = it->second;
  // The second language falls back to the first when its text is absent.
  if (mode == kModeLanguage2 && !e.texts[1].empty()) {
    text = e.texts[1];
    return true;
  }
  if (e.texts[0].empty()) return false;
  text = e.texts[0];
  return true;
}

// Gives back the key itself when no translation applies.
std::string TextTable::tr(std::string_view key) const {
  std::string s(key);
  translate(s);
  return s;
}

}  // namespace orvel::texts
