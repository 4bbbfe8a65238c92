// `make setcap` (scripts/setcap BIN_DIR): the built helper alone gets the
// two network capabilities, and the programs lose any that an earlier build
// gave them. Run on copies in a folder of the test's own, so that the build
// tree's binaries keep what they have.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "delivery/ShellRun.h"
#include "support/TempFolder.h"

namespace {

using delivery::runShell;
using delivery::shellWord;

// setcap and getcap live in sbin.
const std::string kSbinPath = "PATH=$PATH:/usr/sbin:/sbin; ";
// As getcap names them: in the kernel's order.
const std::string kGranted = "cap_net_bind_service,cap_net_admin=ep";

// What getcap says of the file after its name: "" for none.
std::string capabilitiesOf(const std::filesystem::path& file) {
  std::string text = runShell(kSbinPath + "getcap " + shellWord(file.string())).output;
  if (text.rfind(file.string(), 0) == 0) text.erase(0, file.string().size());
  const auto first = text.find_first_not_of(" \n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \n") - first + 1);
}

TEST(SetcapScript, GivesTheHelperAloneTheNetworkCapabilities) {
  if (::geteuid() != 0) GTEST_SKIP() << "setcap needs root (the script would ask sudo)";
  if (runShell(kSbinPath + "command -v setcap && command -v getcap").status != 0) {
    GTEST_SKIP() << "setcap or getcap is missing (libcap2-bin)";
  }
  testing_support::TempFolder bin("setcap");
  for (const char* program : {"ziv-search", "ziv-cli", "ziv-netadmin"}) {
    std::filesystem::copy_file(std::filesystem::path(ZIV_BIN_DIR) / program, bin.path() / program);
  }
  // Which programs carry the capabilities before the run; the helper never does.
  const struct {
    bool search;
    bool cli;
  } cases[] = {{true, true}, {true, false}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "ziv-search " << c.search << ", ziv-cli " << c.cli);
    const auto mark = [&](const char* program, bool granted) {
      const std::string file = shellWord((bin.path() / program).string());
      return granted ? "setcap cap_net_admin,cap_net_bind_service+ep " + file
                     : "{ setcap -r " + file + " 2>/dev/null || true; }";
    };
    ASSERT_EQ(runShell(kSbinPath + mark("ziv-search", c.search) + " && " + mark("ziv-cli", c.cli) + " && " +
                       mark("ziv-netadmin", false))
                  .status,
              0);

    const auto run = runShell(shellWord(ZIV_SOURCE_DIR "/scripts/setcap") + " " + shellWord(bin.path().string()));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(capabilitiesOf(bin.path() / "ziv-netadmin"), kGranted);
    EXPECT_EQ(capabilitiesOf(bin.path() / "ziv-search"), "");
    EXPECT_EQ(capabilitiesOf(bin.path() / "ziv-cli"), "");
  }
}

}  // namespace
