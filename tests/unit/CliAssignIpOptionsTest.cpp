// The command line of ziv-cli assign-ip: which ways of giving addresses go
// together, the addresses checked as the IP dialogs check them, and the
// numbering refused before anything is searched or sent. Also what it
// prints per device.

#include <gtest/gtest.h>

#include "cli/AssignIpOptions.h"
#include "cli/AssignIpOutput.h"

namespace {

// Two MACs in dash form, used as --mac values.
const std::string kMac = "00-1C-5A-00-00-01";
const std::string kOther = "00-1C-5A-00-00-02";

TEST(CliAssignIpOptionsTest, ReadsEachWayOfGivingAddresses) {
  AssignIpOptions single;
  // An empty returned string means the options parsed; the results are filled into the passed
  // struct.
  ASSERT_EQ(parseAssignIpOptions({"--mac", kMac, "--ip", "198.18.2.1", "--gateway=", "--format", "json"}, single),
            "");
  EXPECT_EQ(single.device.macs, std::vector<std::string>{kMac});
  EXPECT_EQ(single.ip, "198.18.2.1");
  // A mask that was never given stays nullopt, so "not given" and "given empty" remain different.
  EXPECT_EQ(single.gateway, "");  // given empty: cleared
  EXPECT_FALSE(single.mask.has_value());
  EXPECT_EQ(single.device.format, OutputFormat::json);

  AssignIpOptions numbered;
  ASSERT_EQ(parseAssignIpOptions({"--all", "--start", "198.18.2.250", "--mask", "255.255.0.0"}, numbered), "");
  EXPECT_TRUE(numbered.device.all);
  EXPECT_EQ(numbered.start, "198.18.2.250");

  AssignIpOptions searched;
  // With --search-ip, the address searched and the address assigned are kept in separate fields.
  ASSERT_EQ(parseAssignIpOptions({"--search-ip", "198.18.1.7", "--mac", kMac, "--ip", "198.18.2.1"}, searched), "");
  EXPECT_EQ(searched.device.address, "198.18.1.7") << "the one address searched";
  EXPECT_EQ(searched.ip, "198.18.2.1") << "the new address";
  AssignIpOptions ranged;
  ASSERT_EQ(parseAssignIpOptions({"--range", "198.18.1.1-198.18.1.9", "--all", "--dhcp"}, ranged), "");
  EXPECT_EQ(ranged.device.rangeEnd, "198.18.1.9");

  AssignIpOptions plan;
  // A plan turns on device.all by itself.
  ASSERT_EQ(parseAssignIpOptions({"--plan", "/tmp/plan.csv", "--dry-run", "--retries", "2"}, plan), "");
  EXPECT_EQ(plan.plan->string(), "/tmp/plan.csv");
  EXPECT_TRUE(plan.dryRun);
  EXPECT_TRUE(plan.device.all) << "every device found is compared with the plan";
  EXPECT_EQ(plan.device.retries, 2);
}

TEST(CliAssignIpOptionsTest, RefusesWhatDoesNotGoTogetherOrIsNoAddress) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--mac", kMac}, "assign-ip needs exactly one of --ip, --start, --dhcp and --plan"},
      {{"--mac", kMac, "--ip", "198.18.2.1", "--dhcp"}, "assign-ip needs exactly one of --ip, --start, --dhcp and --plan"},
      {{"--mac", kMac, "--mac", kOther, "--ip", "198.18.2.1"},
       "--ip gives one device its address: name it with one --mac (for several, --start)"},
      {{"--all", "--ip", "198.18.2.1"}, "--ip gives one device its address: name it with one --mac (for several, --start)"},
      {{"--mac", kMac, "--ip", "10.0.0"}, "--ip '10.0.0' is not a valid address"},
      {{"--mac", kMac, "--ip", "255.255.255.255"}, "--ip '255.255.255.255' is not a valid address"},
      {{"--mac", kMac, "--ip", "198.18.2.1", "--dns1", "1.2.3"},
       "--dns1 '1.2.3' is not a valid address (an empty one clears the value)"},
      {{"--mac", kMac, "--dhcp", "--mask", "255.255.0.0"},
       "--mask, --gateway, --dns1 and --dns2 go with --ip or --start (a plan has its own columns)"},
      {{"--mac", kMac, "--dhcp", "--dry-run"}, "--dry-run goes with --plan"},
      {{"--plan", "p.csv", "--mac", kMac}, "--plan names the devices itself: no --mac or --all"},
      {{"--plan"}, "--plan needs a value"},
      {{"--mac", kMac, "--mac", kOther, "--start", "192.168.1.253"}, "IPs are not enough."},
      {{"--mac", kMac, "--start", "0.0.0.0"}, "IP is invalid."},
      {{"--dhcp"}, "assign-ip needs the devices: --mac M (repeatable) or --all"},
      {{"--mac", kMac, "--ip", "198.18.2.1", "--ip", "198.18.2.2"}, "--ip is given twice"},
      {{"--mac", kMac, "--dhcp", "--seconds", "3"}, "unknown option '--seconds' for assign-ip"},
  };
  for (const Case& c : cases) {
    AssignIpOptions options;
    std::string line;
    // The joined arguments only label a failing expectation.
    for (const std::string& arg : c.args) line += arg + " ";
    EXPECT_EQ(parseAssignIpOptions(c.args, options), c.error) << line;
  }
}

TEST(CliAssignIpOptionsTest, PrintsOneRowPerDeviceWithItsOldAndNewAddress) {
  // Each row holds the MAC, the old address, the new address, the outcome as a bool and a detail;
  // the bool prints as OK or Fail.
  const std::vector<AssignIpResult> rows = {{kMac, "198.18.1.1", "198.18.2.1", true, "assigned"},
                                            {kOther, "198.18.1.2", "DHCP", false, "no answer in time"}};
  EXPECT_EQ(formatAssignIpResults(rows, OutputFormat::csv),
            "macAddr,oldIp,newIp,result,detail\r\n" + kMac + ",198.18.1.1,198.18.2.1,OK,assigned\r\n" + kOther +
                ",198.18.1.2,DHCP,Fail,no answer in time\r\n");
  EXPECT_EQ(formatAssignIpResults(rows, OutputFormat::table),
            "MAC address        Old IP address  New IP address  Result  Detail\n" + kMac +
                "  198.18.1.1      198.18.2.1      OK      assigned\n" + kOther +
                "  198.18.1.2      DHCP            Fail    no answer in time\n");
}

}  // namespace
