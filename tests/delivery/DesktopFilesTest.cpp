// The desktop entry, the icon and the AppStream metadata: accepted by the
// desktop's own validators, and naming each other and the program rightly.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "delivery/ShellRun.h"
#include "support/TempFolder.h"

namespace {

using delivery::runShell;
using delivery::shellWord;

// Read from the source tree, so the checks cover the files as delivered; the entry and the
// metadata take their names from kApplicationId below, e.g. com.brellic.ZivSearch.desktop.
const std::filesystem::path kDesktopFolder = std::filesystem::path(ZIV_SOURCE_DIR) / "resources" / "desktop";
// Both the file stem of the entry and metadata and the <id> and launchable the metadata must name,
// so a rename that misses one of them fails the name test below.
constexpr const char* kApplicationId = "com.brellic.ZivSearch";

// The shell's command -v exits 0 only when it finds the tool; whatever it prints is ignored.
bool installed(const std::string& tool) { return runShell("command -v " + tool).status == 0; }

// A missing validator is reported on standard output and passed over rather than failed, so the
// test still passes on a machine that has none of the three.
TEST(DesktopFiles, TheValidatorsAcceptThem) {
  const struct {
    const char* tool;
    std::string commandLine;
  } cases[] = {
      {"desktop-file-validate",
       "desktop-file-validate " + shellWord((kDesktopFolder / (std::string(kApplicationId) + ".desktop")).string())},
      {"appstreamcli", "appstreamcli validate --no-net " +
                           shellWord((kDesktopFolder / (std::string(kApplicationId) + ".metainfo.xml")).string())},
      {"xmllint", "xmllint --noout " + shellWord((kDesktopFolder / "ziv-search.svg").string())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    if (!installed(c.tool)) {
      std::cout << c.tool << " is not installed: not checked\n";
      continue;
    }
    // The status is the validator's own; on failure its merged standard output and standard error
    // are shown.
    const auto run = runShell(c.commandLine);
    EXPECT_EQ(run.status, 0) << run.output;
  }
}

// Shows that desktop-file-validate really rejects a bad entry, so a pass above means something:
// the entry written here has Type and Exec but no Name.
TEST(DesktopFiles, TheValidatorRefusesAnEntryWithoutAName) {
  if (!installed("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate is not installed";
  testing_support::TempFolder folder("desktop-entry");
  const std::string entry = (folder.path() / "broken.desktop").string();
  // The C++ "\\n" reaches the shell as \n, which printf turns into newlines; && runs the validator
  // only if the file was written.
  const auto run = runShell("printf '[Desktop Entry]\\nType=Application\\nExec=ziv-search\\n' > " + shellWord(entry) +
                            " && desktop-file-validate " + shellWord(entry));
  EXPECT_NE(run.status, 0) << run.output;
}

TEST(DesktopFiles, TheyNameTheProgramTheIconAndEachOther) {
  const std::string entry =
      testing_support::readFile(kDesktopFolder / (std::string(kApplicationId) + ".desktop"));
  const std::string metadata =
      testing_support::readFile(kDesktopFolder / (std::string(kApplicationId) + ".metainfo.xml"));
  const struct {
    const std::string* text;
    std::string expected;
  } cases[] = {
      {&entry, "\nExec=ziv-search\n"},
      {&entry, "\nIcon=ziv-search\n"},
      {&metadata, std::string("<id>") + kApplicationId + "</id>"},
      {&metadata, std::string("<launchable type=\"desktop-id\">") + kApplicationId + ".desktop</launchable>"},
      {&metadata, "<binary>ziv-search</binary>"},
      {&metadata, std::string("<release version=\"") + ZIV_PROJECT_VERSION + "\""},
  };
  // Plain substring search; the newlines around the Exec and Icon lines make those match whole
  // lines, so Exec=ziv-search-x would not pass.
  for (const auto& c : cases) {
    EXPECT_NE(c.text->find(c.expected), std::string::npos) << c.expected;
  }
  // Only its presence is checked here; xmllint in the first test checks that it parses.
  EXPECT_TRUE(std::filesystem::exists(kDesktopFolder / "ziv-search.svg"));
}

}  // namespace
