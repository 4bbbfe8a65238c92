// `ziv-cli assign-ip` end to end: the program in one private namespace,
// ziv-sim in another, its command record telling what reached each device.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/SimCommandRecord.h"
#include "support/TempFolder.h"
#include "support/TwoHostTest.h"

using nlohmann::json;
using testing_support::SimCommandRecord;
using testing_support::TempFolder;

namespace {

// The command-line binary, found in the build's binary directory.
const std::string kCli = std::string(ZIV_BIN_DIR) + "/ziv-cli";
const std::string kFirst = "00-1C-5A-00-00-01";
const std::string kSecond = "00-1C-5A-00-00-02";
const std::string kThird = "00-1C-5A-00-00-03";
// What the simulator's first device of 198.18.1.0/24 has.
const std::string kFirstAsItIs = kFirst + ",198.18.1.1,255.255.255.0,198.18.1.1,198.18.1.1,0.0.0.0,DISABLE";

class CliAssignIpTest : public testing_support::TwoHostTest {
 protected:
  // A skipped lab setup returns before any simulator starts. Otherwise three devices come up with
  // their commands recorded to record_.
  void SetUp() override {
    TwoHostTest::SetUp();
    if (IsSkipped()) return;
    startSim({"--count", "3", "--net", "198.18.1.0/24", "--record-commands", record_.file().string()});
  }

  // Runs assign-ip with a short search; standard error goes to `err`.
  int run(const std::vector<std::string>& args, std::string& out, std::string& err) {
    const auto errFile = data_.path() / "stderr.txt";
    // env removes the device password variable. sh then sends standard error to the file passed as
    // $0 and execs the rest, so only standard output comes back in out.
    std::vector<std::string> command{"env", "-u", "ZIV_DEVICE_PASSWORD", "sh", "-c", "exec \"$@\" 2>\"$0\"",
                                     errFile.string(), kCli, "assign-ip"};
    command.insert(command.end(), args.begin(), args.end());
    // The fixed options go after the caller's arguments on every run.
    command.insert(command.end(), {"--data-dir", data_.path().string(), "--retries", "2", "--interval", "300"});
    const int status = lab_.exec(utility_, command, &out);
    err = testing_support::readFile(errFile);
    return status;
  }

  std::string plan(const std::vector<std::string>& rows) {
    const auto file = data_.path() / "plan.csv";
    std::ofstream out(file);
    out << "mac,ip,mask,gateway,dns1,dns2,dhcp\r\n";
    for (const std::string& row : rows) out << row << "\r\n";
    return file.string();
  }

  // Returns a null value when the MAC is absent, so lookups on it simply fail the comparison.
  static json rowOf(const json& rows, const std::string& mac) {
    for (const json& row : rows) {
      if (row["macAddr"] == mac) return row;
    }
    return json();
  }

  TempFolder data_{"cli-assign"};
  SimCommandRecord record_{data_.path() / "commands.txt"};
};

TEST_F(CliAssignIpTest, PlanDryRunShowsWhatWouldChangeAndSendsNoSet) {
  // Three plan rows: the first device as it already is, the second with a new address and blank
  // gateway and DNS, and an unknown MAC asking for DHCP.
  const std::string file = plan({kFirstAsItIs, kSecond + ",198.18.6.2,255.255.0.0,,,,", "00-1C-5A-00-00-09,,,,,,ENABLE"});
  std::string out;
  std::string err;
  // A planned device is missing: not everything could be checked.
  EXPECT_EQ(run({"--plan", file, "--dry-run", "--format", "json"}, out, err), 1) << err;
  const json rows = json::parse(out);
  // Four rows: the three planned MACs plus the third device, which was found but not planned.
  ASSERT_EQ(rows.size(), 4u) << out;
  EXPECT_EQ(rowOf(rows, kFirst)["changes"], "none");
  // Blank plan fields differ from the device's values, so gateway, dns1 and dns2 count as changes
  // too.
  EXPECT_EQ(rowOf(rows, kSecond)["changes"], "ip,mask,gateway,dns1,dns2");
  EXPECT_EQ(rowOf(rows, kSecond)["detail"], "would change");
  EXPECT_EQ(rowOf(rows, kSecond)["result"], "-");
  EXPECT_EQ(rowOf(rows, "00-1C-5A-00-00-09")["changes"], "missing");
  EXPECT_EQ(rowOf(rows, kThird)["changes"], "not in plan");
  // The devices were logged in to and read, and nothing was set.
  EXPECT_FALSE(record_.lines("QUERY", kSecond).empty()) << testing_support::readFile(record_.file());
  EXPECT_TRUE(record_.lines("SET").empty()) << testing_support::readFile(record_.file());
  // The device the plan does not name is left alone.
  EXPECT_TRUE(record_.lines("", kThird).empty());
}

TEST_F(CliAssignIpTest, PlanSetsOnlyTheDevicesThatDiffer) {
  const std::string file = plan({kFirstAsItIs, kSecond + ",198.18.6.2,255.255.0.0,,,,"});
  std::string out;
  std::string err;
  ASSERT_EQ(run({"--plan", file, "--format", "json"}, out, err), 0) << err;
  const json rows = json::parse(out);
  EXPECT_EQ(rowOf(rows, kSecond)["result"], "OK") << out;
  // The unchanged device gets "-" and no SET.
  EXPECT_EQ(rowOf(rows, kFirst)["result"], "-");
  // The single SET carries the blank fields as empty values and DHCP disabled.
  EXPECT_EQ(record_.lines("SET"),
            std::vector<std::string>{"SET netDev1|ipv4Addr=198.18.6.2 netDev1|ipv4Mask=255.255.0.0 "
                                     "netDev1|ipv4GateWay= netDev1|ipv4dns1= netDev1|ipv4dns2= "
                                     "netDev1|dhcp=DISABLE"});
  EXPECT_EQ(record_.lines("SET", kSecond).size(), 1u);
}

TEST_F(CliAssignIpTest, MalformedPlanIsRefusedWithItsLineNumberBeforeAnythingIsSent) {
  const std::string file = plan({kFirstAsItIs, kSecond + ",198.18.6,,,,,"});
  std::string out;
  std::string err;
  EXPECT_EQ(run({"--plan", file}, out, err), 2);
  EXPECT_NE(err.find("line 3: ip \"198.18.6\" is not a valid address; nothing was sent"), std::string::npos) << err;
  EXPECT_EQ(out, "");
  // An empty record shows that not even the search or the login reached a device.
  EXPECT_TRUE(record_.lines().empty()) << testing_support::readFile(record_.file());
}

TEST_F(CliAssignIpTest, SeveralDevicesAreNumberedFromTheStartAddress) {
  std::string out;
  std::string err;
  ASSERT_EQ(run({"--mac", kThird, "--mac", kFirst, "--start", "198.18.6.10", "--format", "csv"}, out, err), 0)
      << err;
  // Addresses follow the --mac order: the third device takes the start and the first takes the
  // next address.
  EXPECT_EQ(out,
            "macAddr,oldIp,newIp,result,detail\r\n" + kThird + ",198.18.1.3,198.18.6.10,OK,assigned\r\n" + kFirst +
                ",198.18.1.1,198.18.6.11,OK,assigned\r\n");
  EXPECT_EQ(record_.lines("SET", kThird).size(), 1u);
  // The device not named is never contacted.
  EXPECT_TRUE(record_.lines("", kSecond).empty());

  // Too few addresses left after the start: refused before the search.
  EXPECT_EQ(run({"--mac", kFirst, "--mac", kSecond, "--start", "198.18.6.253"}, out, err), 2);
  EXPECT_NE(err.find("IPs are not enough."), std::string::npos) << err;
  // Still only the two SETs from the first run.
  EXPECT_EQ(record_.lines("SET").size(), 2u);
}

}  // namespace
