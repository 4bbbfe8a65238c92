// `ziv-cli COMMAND --help`: the command's help on standard output and
// status 0, before anything is parsed or searched.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/NetnsLab.h"

namespace {

// Path of the built ziv-cli, run here without any namespace lab.
const std::string kCli = std::string(ZIV_BIN_DIR) + "/ziv-cli";

// name labels the test instance; args follow kCli; shows is text the help output must contain.
struct HelpCase {
  std::string name;
  std::vector<std::string> args;
  std::string shows;  // a line of that command's help
};

class CliHelpTest : public ::testing::TestWithParam<HelpCase> {};

// Each case must exit 0, print its expected help line and never complain of an unknown option, so
// --help or -h must win even after other options such as --all.
TEST_P(CliHelpTest, PrintsThatCommandsHelpAndSucceeds) {
  const HelpCase& c = GetParam();
  std::vector<std::string> argv{kCli};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  std::string output;
  EXPECT_EQ(testing_support::runProgram(argv, &output), 0) << output;
  EXPECT_NE(output.find(c.shows), std::string::npos) << output;
  EXPECT_EQ(output.find("unknown option"), std::string::npos) << output;
}

// The last argument turns each case's name into the instance name, as in
// Commands/CliHelpTest.PrintsThatCommandsHelpAndSucceeds/Upgrade.
INSTANTIATE_TEST_SUITE_P(
    Commands, CliHelpTest,
    ::testing::Values(
        HelpCase{"Upgrade", {"upgrade", "--all", "--help"}, "ziv-cli upgrade --file F.rom"},
        HelpCase{"Search", {"search", "-h"}, "ziv-cli search [--retries N]"},
        HelpCase{"AssignIp", {"assign-ip", "--help"}, "ziv-cli assign-ip --plan FILE.csv"},
        HelpCase{"ManageRun", {"manage", "run", "--help"}, "ziv-cli manage run [--cycles N"},
        HelpCase{"Xrd07Read", {"xrd07", "read", "--help"}, "ziv-cli xrd07 read    --port PATH --out FILE"}),
    [](const ::testing::TestParamInfo<HelpCase>& info) { return info.param.name; });

}  // namespace
