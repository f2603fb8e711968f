#pragma once

#include <string>
#include <vector>

namespace orvel::shell {

inline constexpr const char* kHelpIndexFile = "index.html";

// The folders where the user guide is looked for, in order: "help" in the
// current directory; then, beside the system-wide folder of the language
// file, "help" inside it (the installed share/orvel/help) and "../help"
// (a source tree, whose lang/ and help/ are siblings).
std::vector<std::string> help_folders(const std::string& current_dir,
                                      const std::string& system_dir);

// The path of index.html in the first of those folders that holds it, or
// empty when none does.
std::string find_help_index(const std::string& current_dir, const std::string& system_dir);

}  // namespace orvel::shell
