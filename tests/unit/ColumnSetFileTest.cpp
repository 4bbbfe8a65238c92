#include "app/ColumnSetFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempFolder.h"

using testing_support::readFile;
using testing_support::TempFolder;

namespace {

using Labels = std::vector<std::string>;

class ColumnSetFileTest : public ::testing::Test {
 protected:
  std::filesystem::path clist() const { return folder.path() / ColumnSetFile::kFileName; }
  void write(const std::string& content) { std::ofstream(clist(), std::ios::binary) << content; }

  TempFolder folder{"clist-file"};
};

// Labels as devices may report them: each must come back as it went in, one
// line each, whatever line breaks and backslashes it holds.
TEST_F(ColumnSetFileTest, EveryLabelComesBackOnItsOwnLine) {
  struct Case {
    std::string label;
    std::string line;  // as it stands in the file
  };
  const Case cases[] = {
      {"SSID", "SSID"},
      {"Signal\nstrength", "Signal\\nstrength"},
      {"Two\r\nlines", "Two\\r\\nlines"},
      {"\n", "\\n"},
      {"C:\\temp", "C:\\\\temp"},
      {"ends with \\", "ends with \\\\"},
      {"literal \\n", "literal \\\\n"},
      {"", ""},
  };
  Labels labels;
  std::string expectedFile;
  for (const Case& c : cases) {
    labels.push_back(c.label);
    expectedFile += c.line + "\r\n";
  }
  ASSERT_TRUE(ColumnSetFile::save(clist(), labels));
  EXPECT_EQ(readFile(clist()), expectedFile);
  EXPECT_EQ(ColumnSetFile::load(clist()), labels);
}

TEST_F(ColumnSetFileTest, LinesOfEarlierFilesReadAsTheyStand) {
  write("Model name\r\nA\\B\r\nDNS\\2\nends \\\r\n");
  EXPECT_EQ(ColumnSetFile::load(clist()), (Labels{"Model name", "A\\B", "DNS\\2", "ends \\"}));
  EXPECT_EQ(ColumnSetFile::load(folder.path() / "missing"), std::nullopt);
}

// The new file takes the old one's place by a rename: whoever holds the old
// file (here a second link to it) still sees it whole, never a mix.
TEST_F(ColumnSetFileTest, SavingReplacesTheFileInsteadOfRewritingIt) {
  ASSERT_TRUE(ColumnSetFile::save(clist(), {"Model name", "IP address"}));
  const std::filesystem::path earlier = folder.path() / "CLIST.earlier";
  std::filesystem::create_hard_link(clist(), earlier);

  ASSERT_TRUE(ColumnSetFile::save(clist(), {"SSID"}));
  EXPECT_EQ(readFile(clist()), "SSID\r\n");
  EXPECT_EQ(readFile(earlier), "Model name\r\nIP address\r\n");

  EXPECT_FALSE(ColumnSetFile::save(folder.path() / "no folder" / "CLIST", {"SSID"}));
}

}  // namespace
