// Address plans for ziv-cli assign-ip --plan: what a line must hold, the
// line number of the first malformed one, and what would change.

#include "cli/AssignPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ResultAssertions.h"

namespace {

// The one header line accepted, ending in a newline so that rows can be appended to it directly.
const std::string kHeader = "mac,ip,mask,gateway,dns1,dns2,dhcp\n";

TEST(AssignPlan, ReadsRowsOfBothKinds) {
  const std::string text = "\xef\xbb\xbfMAC, IP ,mask,gateway,dns1,dns2,dhcp\r\n"
                           "00-1c-5a-00-00-01,198.18.2.1,255.255.0.0,,198.18.0.53,,DISABLE\r\n"
                           "\r\n"
                           "00:1C:5A:00:00:02,,,,,,enable\r\n"
                           "\"00-1C-5A-00-00-03\",198.18.2.3,255.255.0.0,198.18.0.1,,,\n";
  const platform::ResultOf<AssignPlan> parsed = parseAssignPlan(text);
  ASSERT_TRUE(succeeded(parsed));
  const AssignPlan& plan = parsed.value();
  ASSERT_EQ(plan.size(), 3u);
  EXPECT_EQ(plan[0].macAddr, "00-1C-5A-00-00-01");
  EXPECT_EQ(plan[0].line, 2);
  EXPECT_EQ(plan[0].gateway, "");
  EXPECT_FALSE(plan[0].dhcp);
  EXPECT_EQ(plan[1].macAddr, "00-1C-5A-00-00-02");
  EXPECT_EQ(plan[1].line, 4);
  EXPECT_TRUE(plan[1].dhcp);
  EXPECT_EQ(plan[2].gateway, "198.18.0.1");
  EXPECT_FALSE(plan[2].dhcp);  // empty means DISABLE
  EXPECT_EQ(describe(plan[1]), "DHCP");
  // The static row's empty gateway leaves two spaces after "gw", and its empty dns2 leaves a
  // trailing comma after dns1.
  EXPECT_EQ(describe(plan[0]), "198.18.2.1/255.255.0.0 gw  dns 198.18.0.53,");
}

TEST(AssignPlan, FirstMalformedLineIsNamed) {
  const std::string good = "00-1C-5A-00-00-01,198.18.2.1,255.255.0.0,,,,DISABLE\n";
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"", "line 1: the header must be mac,ip,mask,gateway,dns1,dns2,dhcp"},
      {"mac,ip,mask,gateway,dns1,dns2\n" + good, "line 1: the header must be mac,ip,mask,gateway,dns1,dns2,dhcp"},
      {kHeader + good + "00-1C-5A-00-00-02,198.18.2.2,255.255.0.0,,,\n",
       "line 3: has 6 columns, not 7 (mac,ip,mask,gateway,dns1,dns2,dhcp)"},
      {kHeader + "00-1C-5A-00-00,198.18.2.2,,,,,\n",
       "line 2: mac \"00-1C-5A-00-00\" is not a MAC address such as 00-1C-5A-00-00-01"},
      {kHeader + good + "\n00-1C-5A-00-00-02,10.0.0,,,,,DISABLE\n", "line 4: ip \"10.0.0\" is not a valid address"},
      {kHeader + "00-1C-5A-00-00-02,255.255.255.255,,,,,\n",
       "line 2: ip \"255.255.255.255\" is not a valid address"},
      {kHeader + "00-1C-5A-00-00-02,198.18.2.2,,198.18.0,,,\n", "line 2: gateway \"198.18.0\" is not a valid address"},
      {kHeader + "00-1C-5A-00-00-02,,,,,,DISABLE\n",
       "line 2: ip is empty: a row without DHCP needs the device's address"},
      {kHeader + "00-1C-5A-00-00-02,,,,,,YES\n", "line 2: dhcp \"YES\" is neither ENABLE nor DISABLE"},
      {kHeader + good + "00-1c-5a-00-00-01,,,,,,ENABLE\n", "line 3: 00-1C-5A-00-00-01 is planned on line 2 already"},
      {kHeader + good + "00-1C-5A-00-00-02,198.18.2.1,,,,,\n",
       "line 3: address 198.18.2.1 is planned on line 2 already"},
      {kHeader + "\"00-1C-5A-00-00-02,,,,,,ENABLE\n", "line 2: a quote is not closed"},
  };
  for (const Case& c : cases) {
    const platform::ResultOf<AssignPlan> parsed = parseAssignPlan(c.text);
    // A failed parse converts to false and carries the message in reason().
    EXPECT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.reason(), c.error) << c.text;
  }
}

TEST(AssignPlan, ChangesAreTheColumnsThatDifferFromTheDevice) {
  // Fields run ip, mask, gateway, dns1, dns2 and then dhcp, which is optional; a planned row
  // starts with its line number and MAC.
  const LiveAddresses live{"198.18.1.1", "255.255.0.0", "198.18.0.1", "198.18.0.53", "", false};
  PlannedAddresses same{2, "00-1C-5A-00-00-01", "198.18.1.1", "255.255.0.0", "198.18.0.1", "198.18.0.53", "", false};
  struct Case {
    const char* name;
    PlannedAddresses planned;
    LiveAddresses live;
    std::vector<std::string> changes;
  };
  PlannedAddresses newAddress = same;
  newAddress.ip = "198.18.2.1";
  newAddress.dns2 = "198.18.0.54";
  PlannedAddresses dhcp = same;
  dhcp.dhcp = true;
  dhcp.ip = "";
  LiveAddresses dhcpLive = live;
  dhcpLive.dhcp = true;
  LiveAddresses unknown = live;
  unknown.dhcp.reset();
  const Case cases[] = {
      {"the same", same, live, {}},
      {"new address", newAddress, live, {"ip", "dns2"}},
      {"to DHCP", dhcp, live, {"dhcp"}},
      {"DHCP already", dhcp, dhcpLive, {}},
      {"from DHCP, same addresses", same, dhcpLive, {"dhcp"}},
      {"DHCP state unknown", same, unknown, {"dhcp"}},
  };
  for (const Case& c : cases) EXPECT_EQ(plannedChanges(c.planned, c.live), c.changes) << c.name;
}

}  // namespace
