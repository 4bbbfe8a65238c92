// The manual pages render without warnings and describe every option that
// the program's own --help names.

#include <gtest/gtest.h>

#include <string>

#include "delivery/HelpOptions.h"
#include "delivery/ShellRun.h"

namespace {

using delivery::runShell;
using delivery::shellWord;

// The page source in the source tree, quoted as one shell word.
std::string manualPage(const std::string& name) {
  return shellWord(std::string(ZIV_SOURCE_DIR) + "/resources/man/" + name + ".1");
}

// Without man both tests are skipped rather than failed.
bool haveMan() { return runShell("command -v man").status == 0; }

TEST(ManualPage, RendersWithoutWarningsAndNamesEveryHelpOption) {
  if (!haveMan()) GTEST_SKIP() << "man is not installed";
  for (const char* name : {"ziv-search", "ziv-cli", "ziv-sim"}) {
    SCOPED_TRACE(name);
    // Warnings go to standard error, the page to standard output.
    const auto warnings = runShell("MANWIDTH=100 man --warnings -E ascii -l " + manualPage(name) + " >/dev/null");
    EXPECT_EQ(warnings.status, 0) << warnings.output;
    EXPECT_EQ(warnings.output, "");

    // Here standard error is dropped, so the output is only the rendered page.
    const auto page = runShell("MANWIDTH=100 man -E ascii -l " + manualPage(name) + " 2>/dev/null");
    ASSERT_EQ(page.status, 0) << page.output;
    EXPECT_NE(page.output.find("NAME"), std::string::npos);
    // Display variables are unset so a graphical program must answer --help without a display.
    const auto help = runShell("env -u DISPLAY -u WAYLAND_DISPLAY " +
                               shellWord(std::string(ZIV_BIN_DIR) + "/" + name) + " --help 2>&1");
    const auto documented = delivery::longOptionsIn(page.output);
    // One way only: the page may document options that --help leaves out.
    for (const std::string& option : delivery::longOptionsIn(help.output)) {
      EXPECT_TRUE(documented.contains(option)) << option << " is in --help but not in the manual page";
    }
  }
}

// Guards the check above: a page with an unknown macro must produce a warning naming it; the exit
// status is not relied on.
TEST(ManualPage, TheWarningCheckCatchesABrokenPage) {
  if (!haveMan()) GTEST_SKIP() << "man is not installed";
  const auto warnings =
      runShell("printf '.TH X 1\\n.SH NAME\\nx\\n.nosuchmacro\\n' | man --warnings -E ascii -l - >/dev/null");
  EXPECT_NE(warnings.output.find("nosuchmacro"), std::string::npos) << warnings.output;
}

}  // namespace
