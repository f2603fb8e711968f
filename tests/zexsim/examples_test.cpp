// The example configurations and scripts shipped with zexsim still work.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "command.h"
#include "system_config.h"

namespace orvel::zexsim {
namespace {

// The examples directory under ORVEL_SOURCE_DIR, read where it stands.
const std::filesystem::path kExamples =
    std::filesystem::path(ORVEL_SOURCE_DIR) / "tools/zexsim/examples";

// Each .conf file must read and build. Requiring at least two catches an empty or moved directory,
// where the loop would pass having checked nothing.
TEST(Examples, ConfigurationsBuild) {
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
    if (entry.path().extension() != ".conf") continue;
    ++seen;
    std::vector<Setting> settings;
    std::string error;
    ASSERT_TRUE(read_settings_file(entry.path(), &settings, &error)) << error;
    EXPECT_TRUE(build_config(settings, &error)) << entry.path() << ": " << error;
  }
  EXPECT_GE(seen, 2);
}

// Every line of every .txt script must parse with an empty error; a failure names the file and the
// line number.
TEST(Examples, ScriptsParse) {
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
    if (entry.path().extension() != ".txt") continue;
    ++seen;
    std::ifstream in(entry.path());
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      const Parsed p = parse_command(line);
      EXPECT_TRUE(p.error.empty()) << entry.path() << ":" << number << ": " << p.error;
    }
  }
  EXPECT_GE(seen, 2);
}

}  // namespace
}  // namespace orvel::zexsim
