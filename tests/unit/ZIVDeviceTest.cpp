/*
 * Exercises ZIVDevice's construction, its refill from a later search reply and its refresh from a
 * newer record, then the parsing and ordering of ipAddressClass. The `reply` helper builds a
 * search reply from a MAC address, a device IP and an optional utility IP, and the other search
 * fields seen here come from that helper. Each device test checks two things: which fields follow
 * the new search data, including the derived ipParts and infoMap labels, and which fields keep
 * their earlier values.
 */
#include "device/ZIVDevice.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "device/ipAddressClass.h"
#include "support/DeviceReplies.h"

using device_replies::reply;

// A default device has the fixed login texts and timeouts, no channel or thread, and empty search
// data. The one-string constructor is checked only for the password it sets.
TEST(ZIVDeviceTest, CreatedEmptyWithTheInitialValues) {
  const ZIVDevice device;
  EXPECT_EQ(device.userName, "admin");
  EXPECT_EQ(device.password, "kelp");
  EXPECT_EQ(device.progressTimeout, 10);
  EXPECT_EQ(device.upgradeTimeout, 500);
  EXPECT_EQ(device.loginState, 0);
  EXPECT_EQ(device.linkState, 0);
  EXPECT_EQ(device.channel, nullptr);
  EXPECT_EQ(device.deviceThread, nullptr);
  EXPECT_FALSE(device.dynaRequestId.has_value());
  EXPECT_TRUE(device.dynaInfo.empty());
  EXPECT_TRUE(device.infoMap.empty());
  EXPECT_TRUE(device.macAddr.empty());
  EXPECT_EQ(device.groupId, 0);
  EXPECT_EQ(device.resultsLock.entryCount(), 0);

  const ZIVDevice configured("factory-secret");
  EXPECT_EQ(configured.password, "factory-secret");
}

TEST(ZIVDeviceTest, CreatedFromASearchReply) {
  // Only the MAC address, device IP and utility IP come from the arguments. Mask, gateway, DNS,
  // model and firmware are the helper's own values.
  const ZIVDevice device(reply("00-90-E8-00-00-01", "198.18.4.20", "198.18.0.7"));
  EXPECT_EQ(device.modelName, "ZIV-AP-5200");
  EXPECT_EQ(device.deviceIp, "198.18.4.20");
  EXPECT_EQ(device.macAddr, "00-90-E8-00-00-01");
  EXPECT_EQ(device.netMask, "255.255.255.0");
  EXPECT_EQ(device.gateway, "198.18.0.254");
  EXPECT_EQ(device.dns1, "198.18.0.53");
  EXPECT_EQ(device.dns2, "198.18.1.53");
  EXPECT_EQ(device.utilityIp, "198.18.0.7");
  EXPECT_EQ(device.firmwareVersion, "1.4.2 Build 13100817");
  EXPECT_EQ(device.ipParts, ipAddressClass(198, 18, 4, 20));
  // A search reply gives exactly these five labels, with no others.
  const std::map<std::string, std::string> expected = {
      {"Model name", "ZIV-AP-5200"},
      {"IP address", "198.18.4.20"},
      {"Subnet mask", "255.255.255.0"},
      {"Firmware version", "1.4.2 Build 13100817"},
      {"Device MAC address", "00-90-E8-00-00-01"}};
  EXPECT_EQ(device.infoMapCopy(), expected);
}

// A later reply changes the search data and what derives from it, and
// leaves the channel, login, results and other labels alone.
TEST(ZIVDeviceTest, RefillKeepsChannelStateAndResults) {
  ZIVDevice device(reply("00-90-E8-00-00-01", "198.18.4.20"));
  device.deviceID = {0, 0x90, 0xE8, 0, 0, 1};
  device.loginState = 1;
  device.queryValues["netDev1|ipv4Addr"] = "198.18.4.20";
  device.infoMap["Signal strength"] = "80";

  device.fillFromSearchReply(reply("00-90-E8-00-00-01", "198.18.5.9", "198.18.0.9"));

  EXPECT_EQ(device.deviceIp, "198.18.5.9");
  EXPECT_EQ(device.utilityIp, "198.18.0.9");
  EXPECT_EQ(device.ipParts, ipAddressClass(198, 18, 5, 9));
  EXPECT_EQ(device.infoMap.at("IP address"), "198.18.5.9");
  // A label that no search reply carries survives the refill, while "IP address" is overwritten
  // with the new value.
  EXPECT_EQ(device.infoMap.at("Signal strength"), "80");
  EXPECT_EQ(device.loginState, 1);
  EXPECT_EQ(device.queryValues.at("netDev1|ipv4Addr"), "198.18.4.20");
  EXPECT_EQ(device.deviceID[5], 1);
  // The refill leaves infoLock with no entries counted.
  EXPECT_EQ(device.infoLock.entryCount(), 0);
}

TEST(ZIVDeviceTest, RefreshFromANewerRecordCopiesTheSearchData) {
  ZIVDevice kept(reply("00-90-E8-00-00-01", "198.18.4.20"));
  kept.loginState = 1;
  kept.upgradeState = 8;
  ZIVDevice newer;
  newer.macAddr = "00-90-E8-00-00-01";
  newer.deviceIp = "198.18.9.1";
  newer.utilityIp = "198.18.0.2";
  newer.modelName = "ZIV-CL-100";

  kept.refreshFrom(newer);

  EXPECT_EQ(kept.deviceIp, "198.18.9.1");
  EXPECT_EQ(kept.utilityIp, "198.18.0.2");
  EXPECT_EQ(kept.modelName, "ZIV-CL-100");
  EXPECT_EQ(kept.netMask, "");  // all nine texts come from the newer record
  // Derived values are rebuilt from the copied texts: ipParts and the infoMap labels follow the
  // newer IP and model.
  EXPECT_EQ(kept.ipParts, ipAddressClass(198, 18, 9, 1));
  EXPECT_EQ(kept.infoMap.at("Model name"), "ZIV-CL-100");
  EXPECT_EQ(kept.infoMap.at("IP address"), "198.18.9.1");
  // Only search data is copied, so login and upgrade state stay with the kept record.
  EXPECT_EQ(kept.loginState, 1);
  EXPECT_EQ(kept.upgradeState, 8);
}

// parse splits at most three times, working from the right. Each piece is read by its leading
// digits, so a non-digit start gives 0 and anything after the digits is ignored. Missing parts on
// the left stay 0, and a value that overflows is clamped to INT_MAX.
TEST(IpAddressClassTest, ParsesFromTheRightReadingLeadingDigits) {
  struct Case {
    const char* text;
    ipAddressClass expected;
  };
  const Case cases[] = {
      {"192.168.127.254", {192, 168, 127, 254}},
      {"10.0.0.x", {10, 0, 0, 0}},
      {"1.2.3.4abc", {1, 2, 3, 4}},
      {" 1.2.3.4", {0, 2, 3, 4}},  // leading digits only
      {"10.5", {0, 0, 10, 5}},
      {"1.2.3.4.5", {1, 3, 4, 5}},  // three splits; the rest is read from its start
      {"", {0, 0, 0, 0}},
      {"99999999999.1.1.1", {INT_MAX, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ipAddressClass::parse(c.text), c.expected) << c.text;
  }
}

// compare returns -1, 0 or 1 by comparing parts numerically from the first part on. For example,
// 20 > 3 decides the first case even though the text "20" sorts before "3".
TEST(IpAddressClassTest, ComparesPartByPartAsNumbers) {
  const auto parse = ipAddressClass::parse;
  EXPECT_EQ(parse("192.168.1.20").compare(parse("192.168.1.3")), 1);  // text order would say -1
  EXPECT_EQ(parse("192.168.1.3").compare(parse("192.168.1.20")), -1);
  // The third part decides the comparison here (2 > 1), so the larger last part 255 is never
  // consulted.
  EXPECT_EQ(parse("192.168.2.1").compare(parse("192.168.1.255")), 1);
  EXPECT_EQ(parse("10.0.0.1").compare(parse("10.0.0.1")), 0);
}
