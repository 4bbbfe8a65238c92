// ziv-search answers --help and --version where there is no display at all.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/app/EarlyOptions.h"

namespace {

// `status` stays −1 when popen fails or the child does not exit normally.
struct ProgramRun {
  int status = -1;
  std::string output;
};

// The desktop program with no display and no platform chosen, as from a
// plain terminal or a script.
// `environment`: more "NAME=value" words for env.
ProgramRun runWithoutDisplay(const std::string& arguments, const std::string& environment = "") {
  // `env -u` removes the display variables and any chosen platform. `environment` comes before the
  // program path, so its extra `-u` words and NAME=value pairs reach env as options and
  // assignments. `2>&1` merges stderr into the captured text. The program path is single-quoted so
  // a build folder with spaces still works.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + environment + " '" +
                              std::string(ZIV_BIN_DIR) + "/ziv-search' " + arguments + " 2>&1";
  ProgramRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  while (const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.output.append(buffer.data(), count);
  const int wait = ::pclose(pipe);
  // A child ended by a signal is not WIFEXITED and reports −1, which fails the EXPECT on 0.
  run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  return run;
}

TEST(EarlyOptionsTest, HelpAndVersionNeedNoDisplay) {
  const struct {
    const char* arguments;
    const char* answerStart;
  } cases[] = {
      {"--help", "Usage: ziv-search [--data-dir DIR] [--management]\n"},
      {"-h", "Usage: ziv-search [--data-dir DIR] [--management]\n"},
      {"--data-dir /nonexistent --help", "Usage: ziv-search"},
      {"--version", "ziv-search " ZIV_PROJECT_VERSION "\nZIV Search Utility 1.0.0 (build 1)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = runWithoutDisplay(c.arguments);
    EXPECT_EQ(run.status, 0) << run.output;
    // rfind(x, 0) can only match at position 0, so a result of 0 means the output starts with x.
    EXPECT_EQ(run.output.rfind(c.answerStart, 0), 0u) << run.output;
  }
}

TEST(EarlyOptionsTest, HelpNamesTheProgramFolder) {
  const struct {
    const char* environment;
    const char* folder;
  } cases[] = {
      {"XDG_DATA_HOME=/srv/data HOME=/home/ann", "/srv/data/ziv-search"},
      {"-u XDG_DATA_HOME HOME=/home/ann", "/home/ann/.local/share/ziv-search"},
      {"XDG_DATA_HOME=relative HOME=/home/ann", "/home/ann/.local/share/ziv-search"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment);
    // SUDO_UID is unset in every case, so only the listed variables can shape the folder named.
    const ProgramRun run = runWithoutDisplay("--help", std::string("-u SUDO_UID ") + c.environment);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Program folder (without --data-dir): " + std::string(c.folder) + "\n"),
              std::string::npos)
        << run.output;
  }
}

}  // namespace

TEST(EarlyOptionsTest, ManagementOpensTheConsoleOnlyAfterAManagementLogin) {
  const struct {
    std::vector<std::string> arguments;
    bool managementLogin;
    bool openConsole;
    bool notice;
  } cases[] = {
      {{"--management"}, true, true, false},
      {{"--management"}, false, false, true},
      {{"--data-dir", "/tmp/x", "--management"}, true, true, false},
      // A folder that happens to be called so is not the option.
      {{"--data-dir", "--management"}, true, false, false},
      {{}, true, false, false},
      {{}, false, false, false},
  };
  for (const auto& c : cases) {
    const ManagementAtStart answer = managementAtStart(c.arguments, c.managementLogin);
    EXPECT_EQ(answer.openConsole, c.openConsole) << c.arguments.size() << " " << c.managementLogin;
    // `notice` is compared only for being empty or not, never for its wording.
    EXPECT_EQ(!answer.notice.empty(), c.notice) << c.arguments.size() << " " << c.managementLogin;
  }
  // Usage must list the --management option.
  EXPECT_NE(runWithoutDisplay("--help").output.find("--management"), std::string::npos);
}
