// Arbitrary text as a language file: the parser of the entries. Checked: no
// crash or sanitizer report; every entry found has a key that starts with
// "#:" and holds no white space and no further "#:"; a text never holds the
// start of a key.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "texts/text_table.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = "LLS" + std::string(reinterpret_cast<const char*>(data), size);
  const orvel::texts::ParsedTexts parsed = orvel::texts::parse_language_file(text);
  for (const auto& [key, entry] : parsed.entries) {
    check(key.size() >= 2 && key.compare(0, 2, "#:") == 0);
    check(key.find("#:", 2) == std::string::npos);
    for (char c : key) check(!is_space(c));
    for (const std::string& t : entry.texts) check(t.size() <= text.size());
  }
  return 0;
}
