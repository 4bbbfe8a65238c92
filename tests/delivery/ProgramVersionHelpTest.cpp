// Every program answers --version with its name and the build's version,
// and --help with its usage, without a display and without a network.

#include <gtest/gtest.h>

#include <string>

#include "delivery/ShellRun.h"

namespace {

using delivery::runShell;
using delivery::shellWord;

std::string program(const std::string& name) { return shellWord(std::string(ZIV_BIN_DIR) + "/" + name); }

// No display: --help and --version must not need one.
const std::string kNoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";

TEST(ProgramVersionHelp, VersionIsTheProgramNameAndTheBuildsVersion) {
  for (const char* name : {"ziv-search", "ziv-cli", "ziv-sim"}) {
    SCOPED_TRACE(name);
    const auto run = runShell(kNoDisplay + program(name) + " --version");
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string firstLine = run.output.substr(0, run.output.find('\n') + 1);
    EXPECT_EQ(firstLine, std::string(name) + " " + ZIV_PROJECT_VERSION + "\n") << run.output;
  }
}

TEST(ProgramVersionHelp, HelpShowsTheUsageAndNamesBothOptions) {
  const struct {
    const char* name;
    const char* arguments;
  } cases[] = {
      {"ziv-search", "--help"}, {"ziv-search", "-h"}, {"ziv-cli", "--help"}, {"ziv-cli", "-h"},
      {"ziv-cli", "help"},      {"ziv-sim", "--help"}, {"ziv-sim", "-h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.arguments);
    const auto run = runShell(kNoDisplay + program(c.name) + " " + c.arguments);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.rfind("Usage", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("--version"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("--help"), std::string::npos) << run.output;
  }
}

}  // namespace
