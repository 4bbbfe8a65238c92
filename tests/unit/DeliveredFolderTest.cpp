// The delivered files are found beside the executable in a build tree and
// in ../share/ziv-search when installed.

#include "platform/DeliveredFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace {

TEST(DeliveredFolder, BesideTheExecutableElseTheSharedFolder) {
  const struct {
    const char* name;
    std::vector<std::string> folders;  // made under the root
    std::string expected;              // relative to the root
  } cases[] = {
      {"build tree", {"bin/signal"}, "bin"},
      {"installed", {"bin", "share/ziv-search/signal"}, "share/ziv-search"},
      {"both: the build tree's own wins", {"bin/signal", "share/ziv-search/signal"}, "bin"},
      {"neither", {"bin"}, "bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempFolder root("delivered-folder");
    for (const std::string& folder : c.folders) std::filesystem::create_directories(root.path() / folder);
    EXPECT_EQ(platform::deliveredFolderFor(root.path() / "bin"), root.path() / c.expected);
  }
}

}  // namespace
