/*
 * Works out where the user guide may lie and finds the first folder that holds its index file.
 * help_folders() only builds path strings from the two directories, without touching the disk.
 * find_help_index() then checks each candidate in order and returns an absolute, normalised path,
 * or an empty string.
 */
#include "shell/help_location.h"

#include <filesystem>
#include <system_error>

namespace orvel::shell {

namespace fs = std::filesystem;

std::vector<std::string> help_folders(const std::string& current_dir,
                                      const std::string& system_dir) {
  std::vector<std::string> folders;
  if (!current_dir.empty()) folders.push_back((fs::path(current_dir) / "help").string());
  if (!system_dir.empty()) {
    fs::path system = fs::path(system_dir);
    // A trailing separator leaves no filename, so the parent is taken instead. For example,
    // "/x/lang/" becomes "/x/lang", which gives "/x/lang/help" and then "/x/help".
    if (!system.has_filename()) system = system.parent_path();  // "lang/"
    folders.push_back((system / "help").string());
    folders.push_back((system.parent_path() / "help").string());
  }
  return folders;
}

std::string find_help_index(const std::string& current_dir, const std::string& system_dir) {
  for (const std::string& folder : help_folders(current_dir, system_dir)) {
    const fs::path index = fs::path(folder) / kHelpIndexFile;
    std::error_code ec;
    // The error_code overloads make a folder that cannot be read count as absent instead of
    // throwing.
    if (fs::is_regular_file(index, ec)) return fs::absolute(index, ec).lexically_normal().string();
  }
  return {};
}

}  // namespace orvel::shell
