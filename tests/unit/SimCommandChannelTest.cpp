// The simulator's command channel without sockets: the replies byte by byte,
// the login rule and digest, the stream framing, the device descriptions and
// the command-line switches of the channel's behaviours.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "CommandResponder.h"
#include "DefaultPage.h"
#include "DeviceSet.h"
#include "DeviceValues.h"
#include "LoginCheck.h"
#include "RequestFramer.h"
#include "SearchResponder.h"
#include "SimOptions.h"
#include "SimPage.h"
#include "protocol/ApMessage.h"

namespace {

using platform::MacAddress;
using Bytes = std::vector<std::uint8_t>;

// The utility's MAC: sender of every request built in this file and the receiver that checkReply
// expects in every reply.
const MacAddress kUtilityMac{0x02, 0x00, 0x00, 0xAA, 0xBB, 0xCC};
// The device's MAC, set on channelDevice(); replies must name it as their sender.
const MacAddress kDeviceMac{0x00, 0x1C, 0x5A, 0x00, 0x00, 0x07};

// --- Byte helpers -------------------------------------------------------------------

Bytes u16(std::uint16_t value) {
  // Big-endian: 0x1234 becomes {0x12, 0x34}.
  return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// Length-prefixed text: a big-endian 16-bit byte count, then the bytes, so "ab" becomes {0, 2,
// 'a', 'b'} and the empty text is u16(0).
Bytes text(const std::string& value) {
  Bytes bytes = u16(static_cast<std::uint16_t>(value.size()));
  bytes.insert(bytes.end(), value.begin(), value.end());
  return bytes;
}

// Concatenates byte pieces in order, used to build expected payloads item by item.
Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Everything after the AP_HEADER_SIZE header bytes; the message must be at least that long.
Bytes payloadOf(const ApMessage& message) {
  return {message.begin() + static_cast<std::ptrdiff_t>(AP_HEADER_SIZE), message.end()};
}

// A header that fails to decode records a non-fatal failure, and the function still returns so the
// caller's checks run.
AP_MSG_HEADER headerOf(const ApMessage& message) {
  AP_MSG_HEADER header;
  EXPECT_TRUE(decodeHeader(message, header));
  return header;
}

SimDevice channelDevice() {
  SimDevice device;
  device.macAddr = kDeviceMac;
  device.deviceIp = "198.18.1.7";
  device.netMask = "255.255.255.0";
  device.gateway = "198.18.1.254";
  device.dns1 = "198.18.0.53";
  device.dns2 = "0.0.0.0";
  device.modelName = "ZIV-AP1000";
  device.firmwareVersion = "1.0.0 Build 26010100";
  DeviceValues::fillStandard(device);
  return device;
}

// --- Login digest -------------------------------------------------------------------

TEST(SimLoginCheck, ChallengeTextIsTheSignedDecimalValue) {
  // The challenge is written as a signed 32-bit number. 2147483648 is 2^31 and wraps to
  // -2147483648, and 4294967295, with all bits set, becomes -1.
  const std::vector<std::pair<std::uint32_t, std::string>> cases = {
      {0, "0"},
      {1, "1"},
      {2147483647u, "2147483647"},
      {2147483648u, "-2147483648"},
      {4294967295u, "-1"},
  };
  for (const auto& [challenge, expected] : cases) {
    EXPECT_EQ(LoginCheck::challengeText(challenge), expected) << challenge;
  }
}

// Each case pairs a challenge with its stored digest. accepts must fail for another password, for
// the next challenge, or for a digest cut to 15 bytes.
TEST(SimLoginCheck, DigestIsMd5OverUserPasswordAndChallengeText) {
  struct Case {
    std::uint32_t challenge;
    std::array<std::uint8_t, 16> md5;  // of "admin" + "kelp" + the challenge text
  };
  const std::vector<Case> cases = {
      {0, {0x26, 0xca, 0x9d, 0xa2, 0x30, 0x88, 0xbb, 0x31, 0x5c, 0xd1, 0xa7, 0xa8, 0x3e, 0x1f, 0xf4,
           0x4c}},
      {2147483648u, {0x08, 0x65, 0xa8, 0x46, 0xee, 0x50, 0xc3, 0x56, 0xfd, 0xa2, 0x51, 0xcd, 0x4a,
                     0xbe, 0x2d, 0xe6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.challenge);
    EXPECT_EQ(LoginCheck::expectedDigest("admin", "kelp", c.challenge), c.md5);
    EXPECT_TRUE(LoginCheck::accepts(c.md5, "kelp", c.challenge));
    EXPECT_FALSE(LoginCheck::accepts(c.md5, "kelp2", c.challenge));
    EXPECT_FALSE(LoginCheck::accepts(c.md5, "kelp", c.challenge + 1));
    // A 15-byte span is refused, so the length is part of the check, not just a comparison of a
    // prefix.
    EXPECT_FALSE(LoginCheck::accepts(std::span(c.md5).first(15), "kelp", c.challenge));
  }
}

// --- Responder ------------------------------------------------------------------------

class SimCommandResponderTest : public ::testing::Test {
 protected:
  // Value the challenge generator returns next; tests set it before sending a HELLO.
  std::uint32_t nextChallenge_ = 0;
  // The responder draws challenges only through this lambda, so the test decides them.
  CommandResponder responder_{[this] { return nextChallenge_; }};
  SimDevice device_ = channelDevice();
  // Per-connection state such as challenge and loginGranted; assigning {} starts a connection
  // afresh.
  CommandSession session_;
  // Each send stamps a new id, so checkReply can tell that a reply echoes this request's id and
  // not an older one.
  std::uint32_t nextRequestId_ = 0x01020300;

  CommandOutcome send(ApMessage message) {
    // The id is written into the already built message, then incremented, so every request gets a
    // distinct id.
    writeRequestId(message, nextRequestId_++);
    return responder_.respond(device_, session_, message);
  }

  // HELLO answered with `challenge`, then LOGIN with `digest`; the login result byte.
  std::uint8_t login(std::uint32_t challenge, const LoginCheck::Digest& digest) {
    nextChallenge_ = challenge;
    const CommandOutcome hello = send(buildHello(kUtilityMac, kDeviceMac));
    EXPECT_TRUE(hello.reply.has_value());
    const CommandOutcome result = send(buildLogin(kUtilityMac, kDeviceMac, digest));
    if (!result.reply) {
      ADD_FAILURE() << "no login reply";
      // 0xFF is no result any case expects, so the caller's comparison fails as well.
      return 0xFF;
    }
    EXPECT_EQ(headerOf(*result.reply).commandId, ApCommand::loginReply);
    // A login reply carries one result byte; 0 grants and 1 refuses in every case below.
    EXPECT_EQ(payloadOf(*result.reply).size(), 1u);
    return payloadOf(*result.reply).at(0);
  }

  void login() {
    // Logs in with challenge 77 and the device's current password. Tests call it right before each
    // guarded request, because one login covers only the next request.
    ASSERT_EQ(login(77, LoginCheck::expectedDigest("admin", device_.password, 77)), 0);
  }

  // Checks what every reply shares and returns its header.
  AP_MSG_HEADER checkReply(const CommandOutcome& outcome, std::uint16_t group,
                           std::uint16_t commandId) {
    EXPECT_TRUE(outcome.reply.has_value());
    if (!outcome.reply) return {};
    const ApMessage& reply = *outcome.reply;
    const AP_MSG_HEADER header = headerOf(reply);
    EXPECT_EQ(header.operation, ApOperation::reply);
    EXPECT_EQ(header.group, group);
    EXPECT_EQ(header.commandId, commandId);
    EXPECT_EQ(header.requestId, nextRequestId_ - 1) << "the reply must carry the request's id";
    EXPECT_EQ(header.senderMac, kDeviceMac);
    EXPECT_EQ(header.receiverMac, kUtilityMac);
    // The header's bodyLength must agree with the real size of the reply buffer.
    EXPECT_EQ(header.bodyLength + 36, reply.size());
    // The same predicate rejects the garbage reply in
    // NoAnswerIgnoresEverythingAndGarbageIsNoMessage.
    EXPECT_TRUE(isAcceptedChannelReply(reply.size(), header));
    return header;
  }
};

TEST_F(SimCommandResponderTest, HelloAnswersTheChallengeBigEndian) {
  // 0x89ABCDEF must go out most significant byte first, and the session keeps it for the next
  // LOGIN.
  nextChallenge_ = 0x89ABCDEF;
  const CommandOutcome outcome = send(buildHello(kUtilityMac, kDeviceMac));
  const AP_MSG_HEADER header = checkReply(outcome, ApGroup::login, ApCommand::helloReply);
  EXPECT_EQ(header.payloadLength, 4);
  EXPECT_EQ(payloadOf(*outcome.reply), (Bytes{0x89, 0xAB, 0xCD, 0xEF}));
  EXPECT_EQ(session_.challenge, 0x89ABCDEFu);
}

TEST_F(SimCommandResponderTest, LoginAcceptsOnlyTheDigestOfTheLastChallenge) {
  struct Case {
    const char* name;
    std::uint32_t challenge;
    std::string digestPassword;
    std::uint32_t digestChallenge;
    bool refuseLogin;
    std::uint8_t expected;
  };
  // Each case starts a fresh session. Only the digest of the challenge just sent, with the right
  // password, is accepted, and refuseLogin refuses even a correct digest. The accepted challenges
  // cover 0, 2^31 and 2^32-1, where the signed text form matters.
  const std::vector<Case> cases = {
      {"challenge 0", 0, "kelp", 0, false, 0},
      {"challenge 2147483648", 2147483648u, "kelp", 2147483648u, false, 0},
      {"challenge 4294967295", 4294967295u, "kelp", 4294967295u, false, 0},
      {"wrong password", 5, "admin", 5, false, 1},
      {"digest of an older challenge", 6, "kelp", 5, false, 1},
      {"device refuses every login", 7, "kelp", 7, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device_.behaviour.refuseLogin = c.refuseLogin;
    // Resets challenge and grant so that one case cannot carry into the next.
    session_ = {};
    const auto digest = LoginCheck::expectedDigest("admin", c.digestPassword, c.digestChallenge);
    EXPECT_EQ(login(c.challenge, digest), c.expected);
    EXPECT_EQ(session_.loginGranted, c.expected == 0);
  }
}

// A LOGIN before any HELLO is refused. After a good login, resending the same digest is refused
// too, because the challenge was used up.
TEST_F(SimCommandResponderTest, LoginWithoutAFreshChallengeIsRefused) {
  const auto digest = LoginCheck::expectedDigest("admin", "kelp", 0);
  CommandOutcome outcome = send(buildLogin(kUtilityMac, kDeviceMac, digest));
  checkReply(outcome, ApGroup::login, ApCommand::loginReply);
  EXPECT_EQ(payloadOf(*outcome.reply), Bytes{1}) << "no HELLO on this connection yet";

  ASSERT_EQ(login(0, digest), 0);
  outcome = send(buildLogin(kUtilityMac, kDeviceMac, digest));
  EXPECT_EQ(payloadOf(*outcome.reply), Bytes{1}) << "a challenge answers one login only";
}

TEST_F(SimCommandResponderTest, RequestsThatNeedALoginRunOnlyRightAfterOne) {
  // The four requests guarded by a login. Each is tried without a login, right after one, a second
  // time, and after a login followed by an unguarded DYNA_INFO.
  const std::vector<std::pair<const char*, ApMessage>> guarded = {
      {"QUERY", buildQuery(kUtilityMac, kDeviceMac, {{"netDev1", "dhcp"}})},
      {"SET", buildSet(kUtilityMac, kDeviceMac, {{"netDev1", "dhcp", "ENABLE"}})},
      {"LOCATE", buildLocate(kUtilityMac, kDeviceMac, false)},
      {"REBOOT", buildReboot(kUtilityMac, kDeviceMac, 0)},
  };
  for (const auto& [name, request] : guarded) {
    SCOPED_TRACE(name);
    session_ = {};
    CommandOutcome outcome = send(request);
    // refused means no reply and no reboot are produced, not a negative reply.
    EXPECT_TRUE(outcome.refused);
    EXPECT_FALSE(outcome.reply || outcome.reboot) << "never logged in";

    login();
    outcome = send(request);
    EXPECT_FALSE(outcome.refused);
    EXPECT_TRUE(outcome.reply || outcome.reboot);

    outcome = send(request);
    EXPECT_TRUE(outcome.refused) << "one login covers one request";

    login();
    // DYNA_INFO needs no login, yet it still uses up the grant, as the next send shows.
    EXPECT_TRUE(send(buildDynaInfo(kUtilityMac, kDeviceMac)).reply.has_value());
    EXPECT_TRUE(send(request).refused) << "the login did not immediately precede it";
  }
  EXPECT_EQ(device_.values["netDev1|dhcp"], "ENABLE") << "only the logged-in SET ran";
}

// Each reply item is four length-prefixed texts: section, key, value, error. A known key has an
// empty error (u16(0)); an unknown key has an empty value and the error "unknown key". itemCount
// counts items and payloadLength counts payload bytes.
TEST_F(SimCommandResponderTest, QueryReplyCarriesFourTextsPerItem) {
  login();
  const CommandOutcome outcome =
      send(buildQuery(kUtilityMac, kDeviceMac, {{"netDev1", "ipv4Addr"}, {"no", "such"}}));
  const AP_MSG_HEADER header = checkReply(outcome, ApGroup::query, ApCommand::queryReply);
  const Bytes expected = join({text("netDev1"), text("ipv4Addr"), text("198.18.1.7"), u16(0),
                               text("no"), text("such"), u16(0), text("unknown key")});
  EXPECT_EQ(payloadOf(*outcome.reply), expected);
  EXPECT_EQ(header.itemCount, 2);
  EXPECT_EQ(header.payloadLength, expected.size());
}

TEST_F(SimCommandResponderTest, QueryAnswersTheBasicKeysFromTheDevice) {
  // Keys written as section|key. The loop splits them at the bar into query pairs and builds the
  // expected reply items in the same order.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"board|deviceMACAddr", "00-1C-5A-00-00-07"}, {"netDev1|ipv4Addr", "198.18.1.7"},
      {"netDev1|ipv4Mask", "255.255.255.0"},        {"netDev1|ipv4GateWay", "198.18.1.254"},
      {"netDev1|dhcp", "DISABLE"},                  {"netDev1|ipv4dns1", "198.18.0.53"},
      {"netDev1|ipv4dns2", "0.0.0.0"},              {"misc|username", "admin"},
  };
  std::vector<AP_QUERY_PAIR> pairs;
  Bytes items;
  for (const auto& [keyName, value] : expected) {
    const std::size_t bar = keyName.find('|');
    pairs.push_back({keyName.substr(0, bar), keyName.substr(bar + 1)});
    items = join({items, text(pairs.back().section), text(pairs.back().key), text(value), u16(0)});
  }
  login();
  const CommandOutcome outcome = send(buildQuery(kUtilityMac, kDeviceMac, pairs));
  checkReply(outcome, ApGroup::query, ApCommand::queryReply);
  EXPECT_EQ(payloadOf(*outcome.reply), items);
}

// Cutting 3 bytes off the end leaves the second item incomplete. It is dropped without an error
// item, and only the first whole item is answered, so itemCount is 1.
TEST_F(SimCommandResponderTest, QueryWithACutItemAnswersTheWholeOnes) {
  ApMessage request = buildQuery(kUtilityMac, kDeviceMac, {{"netDev1", "dhcp"}, {"misc", "username"}});
  request.resize(request.size() - 3);  // the second key loses its last bytes
  login();
  const CommandOutcome outcome = send(request);
  EXPECT_EQ(headerOf(*outcome.reply).itemCount, 1);
  EXPECT_EQ(payloadOf(*outcome.reply), join({text("netDev1"), text("dhcp"), text("DISABLE"), u16(0)}));
}

// One SET with eight items. The address fields are accepted and echoed with their new values, and
// an empty DNS2 is accepted as empty. The unknown dhcp value, the read-only MAC and the unknown
// key each echo an empty value and an error text. Accepted address items also update the device's
// search fields, hence searchDataChanged.
TEST_F(SimCommandResponderTest, SetChangesValuesAndTheSearchFieldsAndNamesItsErrors) {
  login();
  const CommandOutcome outcome = send(buildSet(
      kUtilityMac, kDeviceMac,
      {{"netDev1", "ipv4Addr", "198.18.9.9"}, {"netDev1", "ipv4Mask", "255.255.0.0"},
       {"netDev1", "ipv4GateWay", "198.18.0.1"}, {"netDev1", "ipv4dns1", "198.18.0.2"},
       {"netDev1", "ipv4dns2", ""}, {"netDev1", "dhcp", "MAYBE"}, {"board", "deviceMACAddr", "x"},
       {"no", "such", "1"}}));
  const AP_MSG_HEADER header = checkReply(outcome, ApGroup::set, ApCommand::setReply);
  EXPECT_EQ(header.itemCount, 8);
  const Bytes expected = join({
      text("netDev1"), text("ipv4Addr"), text("198.18.9.9"), u16(0),
      text("netDev1"), text("ipv4Mask"), text("255.255.0.0"), u16(0),
      text("netDev1"), text("ipv4GateWay"), text("198.18.0.1"), u16(0),
      text("netDev1"), text("ipv4dns1"), text("198.18.0.2"), u16(0),
      text("netDev1"), text("ipv4dns2"), u16(0), u16(0),
      text("netDev1"), text("dhcp"), u16(0), text("invalid value"),
      text("board"), text("deviceMACAddr"), u16(0), text("read only"),
      text("no"), text("such"), u16(0), text("unknown key"),
  });
  EXPECT_EQ(payloadOf(*outcome.reply), expected);
  EXPECT_TRUE(outcome.searchDataChanged);
  EXPECT_EQ(device_.deviceIp, "198.18.9.9");
  EXPECT_EQ(device_.netMask, "255.255.0.0");
  EXPECT_EQ(device_.gateway, "198.18.0.1");
  EXPECT_EQ(device_.dns1, "198.18.0.2");
  EXPECT_EQ(device_.dns2, "");
  EXPECT_EQ(device_.values["netDev1|ipv4Addr"], "198.18.9.9");
  // dhcp stays DISABLE because MAYBE was refused.
  EXPECT_EQ(device_.values["netDev1|dhcp"], "DISABLE");
  EXPECT_EQ(device_.values.count("no|such"), 0u);

  // A new login is needed, since the first SET used up the grant.
  login();
  const CommandOutcome dhcpOnly =
      send(buildSet(kUtilityMac, kDeviceMac, {{"netDev1", "dhcp", "ENABLE"}}));
  EXPECT_FALSE(dhcpOnly.searchDataChanged) << "DHCP is no field of the search reply";
  EXPECT_EQ(device_.values["netDev1|dhcp"], "ENABLE");
}

TEST_F(SimCommandResponderTest, SetRefusesAddressesThatAreNoDeviceAddress) {
  for (const char* address : {"0.0.0.0", "255.255.255.255", "198.18.1", "", "198.18.01.1"}) {
    SCOPED_TRACE(address);
    login();
    const CommandOutcome outcome =
        send(buildSet(kUtilityMac, kDeviceMac, {{"netDev1", "ipv4Addr", address}}));
    EXPECT_EQ(payloadOf(*outcome.reply),
              join({text("netDev1"), text("ipv4Addr"), u16(0), text("invalid value")}));
    EXPECT_FALSE(outcome.searchDataChanged);
    EXPECT_EQ(device_.deviceIp, "198.18.1.7");
  }
}

// The expected bytes fix the page encoding for a tab holding one group of two items and a tab with
// no groups. Each item carries its kind, label and value, and the "a\nb" value goes through
// unchanged, newline included. No login precedes the request.
TEST_F(SimCommandResponderTest, DynaInfoEncodesThePageAndNeedsNoLogin) {
  SimPage page;
  page.title = "T";
  page.tabs = {{"A", {{1, "G", {{2, "L", "V"}, {7, "S", "a\nb"}}}}}, {"Empty", {}}};
  device_.page = page;
  const CommandOutcome outcome = send(buildDynaInfo(kUtilityMac, kDeviceMac));
  const AP_MSG_HEADER header = checkReply(outcome, ApGroup::query, ApCommand::dynaInfoReply);
  const Bytes expected = join({
      text("T"),
      u16(26), u16(0), u16(0), text("A"),
      u16(27), u16(0), u16(0), u16(1), text("G"),
      u16(28), u16(2), u16(0),
      u16(2), text("L"), text("V"),
      u16(7), text("S"), text("a\nb"),
      u16(26), u16(0), u16(0), text("Empty"),
  });
  EXPECT_EQ(payloadOf(*outcome.reply), expected);
  EXPECT_EQ(header.payloadLength, expected.size());
  EXPECT_EQ(std::size_t{header.commandLength} + 40, outcome.reply->size());
}

TEST_F(SimCommandResponderTest, DynaInfoSendsALargePageWhole) {
  SimPage page;
  page.title = "big";
  // 35000 'x' characters, enough to push the reply well past the 3072 bytes checked below.
  page.tabs = {{"A", {{0, "G", {{2, "L", std::string(70000 / 2, 'x')}}}}}};
  device_.page = page;
  const CommandOutcome outcome = send(buildDynaInfo(kUtilityMac, kDeviceMac));
  const AP_MSG_HEADER header = checkReply(outcome, ApGroup::query, ApCommand::dynaInfoReply);
  // The reply is neither cut nor split: its size is the header plus the whole encoded payload.
  EXPECT_EQ(outcome.reply->size(), AP_HEADER_SIZE + encodeDynaInfoPayload(page).size());
  EXPECT_GT(outcome.reply->size(), 3072u) << "larger than the utility takes, on purpose";
  // payloadLength is expected to hold the payload size reduced modulo 65536; at about 35000 bytes
  // here the reduction changes nothing.
  EXPECT_EQ(header.payloadLength, (outcome.reply->size() - AP_HEADER_SIZE) % 65536);
}

// LOCATE with false starts locating and LOCATE with true stops it, the stop reply having no
// payload. A REBOOT while locating gives a reboot outcome with no reply and ends locating. Each
// request needs its own login.
TEST_F(SimCommandResponderTest, LocateKeepsItsStateAndRebootAsksForSilence) {
  login();
  checkReply(send(buildLocate(kUtilityMac, kDeviceMac, false)), ApGroup::query,
             ApCommand::locateReply);
  EXPECT_TRUE(device_.locating);
  login();
  const CommandOutcome stop = send(buildLocate(kUtilityMac, kDeviceMac, true));
  EXPECT_TRUE(payloadOf(*stop.reply).empty());
  EXPECT_FALSE(device_.locating);

  login();
  send(buildLocate(kUtilityMac, kDeviceMac, false));
  login();
  const CommandOutcome reboot = send(buildReboot(kUtilityMac, kDeviceMac, 0));
  EXPECT_TRUE(reboot.reboot);
  EXPECT_FALSE(reboot.reply.has_value()) << "REBOOT has no reply";
  EXPECT_FALSE(device_.locating);
}

// The command record: one line per thing the device did, in order.
TEST_F(SimCommandResponderTest, RecordsSayWhatTheDeviceDid) {
  std::vector<std::string> records;
  // Collects the record lines of each outcome passed to it, in call order; the HELLO and LOGIN
  // inside login() are not collected.
  const auto take = [&records](const CommandOutcome& outcome) {
    records.insert(records.end(), outcome.records.begin(), outcome.records.end());
  };
  // Sent before any HELLO, so it is recorded as "LOCATE without login".
  take(send(buildLocate(kUtilityMac, kDeviceMac, false)));
  nextChallenge_ = 9;
  take(send(buildHello(kUtilityMac, kDeviceMac)));
  // Digest of a wrong password for challenge 9, recorded as "LOGIN refused".
  take(send(buildLogin(kUtilityMac, kDeviceMac, LoginCheck::expectedDigest("admin", "wrong", 9))));
  login();
  take(send(buildLocate(kUtilityMac, kDeviceMac, false)));
  login();
  take(send(buildLocate(kUtilityMac, kDeviceMac, true)));
  login();
  // The newline in the SSID value shows as '?' in the record, keeping one line per action.
  take(send(buildSet(kUtilityMac, kDeviceMac, {{"netDev1", "ipv4dns2", "198.18.0.9"}, {"wlan", "ssid", "a\nb"}})));
  take(send(buildDynaInfo(kUtilityMac, kDeviceMac)));
  login();
  take(send(buildReboot(kUtilityMac, kDeviceMac, 0)));
  const std::vector<std::string> expected = {
      "LOCATE without login", "HELLO", "LOGIN refused", "LOCATE start", "LOCATE stop",
      "SET netDev1|ipv4dns2=198.18.0.9 wlan|ssid=a?b", "DYNA_INFO", "REBOOT"};
  EXPECT_EQ(records, expected);
}

// Enabling DHCP with no lease leaves the static address and the search data unchanged. With a
// lease, its address, mask, gateway and DNS replace the fields, overriding the ipv4Addr sent in
// the same SET, and a second record names the lease. Disabling DHCP makes the sent address static
// again, with a single record.
TEST_F(SimCommandResponderTest, EnablingDhcpTakesTheLeaseAndWithoutOneKeepsTheAddresses) {
  login();
  CommandOutcome outcome = send(buildSet(kUtilityMac, kDeviceMac, {{"netDev1", "dhcp", "ENABLE"}}));
  EXPECT_FALSE(outcome.searchDataChanged);
  EXPECT_EQ(device_.deviceIp, "198.18.1.7");

  // Back to DISABLE, so the next SET enables DHCP again and takes the lease set here.
  device_.values["netDev1|dhcp"] = "DISABLE";
  // Positional fields: address, mask, gateway, dns1, then an empty dns2.
  device_.dhcpLease = DhcpLease{"198.18.1.50", "255.255.0.0", "198.18.0.254", "198.18.0.53", ""};
  login();
  // The address fields as shown go along; DHCP decides.
  outcome = send(buildSet(kUtilityMac, kDeviceMac,
                          {{"netDev1", "ipv4Addr", "198.18.1.8"}, {"netDev1", "dhcp", "ENABLE"}}));
  EXPECT_TRUE(outcome.searchDataChanged);
  EXPECT_EQ(device_.deviceIp, "198.18.1.50");
  EXPECT_EQ(device_.netMask, "255.255.0.0");
  EXPECT_EQ(device_.gateway, "198.18.0.254");
  EXPECT_EQ(device_.values["netDev1|ipv4Addr"], "198.18.1.50");
  EXPECT_EQ(device_.values["netDev1|ipv4dns1"], "198.18.0.53");
  ASSERT_EQ(outcome.records.size(), 2u);
  EXPECT_EQ(outcome.records[1], "DHCP lease 198.18.1.50");

  login();
  outcome = send(buildSet(kUtilityMac, kDeviceMac,
                          {{"netDev1", "ipv4Addr", "198.18.1.9"}, {"netDev1", "dhcp", "DISABLE"}}));
  EXPECT_EQ(device_.deviceIp, "198.18.1.9") << "a static address again";
  EXPECT_EQ(outcome.records.size(), 1u);
}

// An unserved command id gives the unknown flag and no reply, even after a valid login.
TEST_F(SimCommandResponderTest, UnservedCommandsAreNotAnswered) {
  login();
  ApMessage unserved;
  buildHeader(unserved, ApOperation::command, ApGroup::set, 60, 0);  // no device command has id 60
  const CommandOutcome outcome = send(unserved);
  EXPECT_TRUE(outcome.unknown);
  EXPECT_FALSE(outcome.reply.has_value());
}

// The upgrade commands need a login like the settings do; with it they go to
// the firmware side, which answers them.
TEST_F(SimCommandResponderTest, UpgradeCommandsNeedALoginAndGoToTheFirmwareSide) {
  const CommandOutcome without = send(buildUpgradeRequest(kUtilityMac, kDeviceMac, 1000));
  EXPECT_TRUE(without.refused);
  EXPECT_FALSE(without.firmware);
  login();
  const CommandOutcome with = send(buildUpgradeRequest(kUtilityMac, kDeviceMac, 1000));
  EXPECT_TRUE(with.firmware);
  EXPECT_FALSE(with.unknown);
  EXPECT_FALSE(with.reply.has_value()) << "the firmware side builds the reply";
}

// noAnswer drops even HELLO and DYNA_INFO and stores no challenge. garbage instead returns a fixed
// reply whose header decodes but fails isAcceptedChannelReply, and a RequestFramer fed with it
// reports the stream broken.
TEST_F(SimCommandResponderTest, NoAnswerIgnoresEverythingAndGarbageIsNoMessage) {
  device_.behaviour.noAnswer = true;
  EXPECT_FALSE(send(buildHello(kUtilityMac, kDeviceMac)).reply.has_value());
  EXPECT_FALSE(send(buildDynaInfo(kUtilityMac, kDeviceMac)).reply.has_value());
  EXPECT_FALSE(session_.challenge.has_value());

  device_.behaviour.noAnswer = false;
  device_.behaviour.garbage = true;
  const CommandOutcome outcome = send(buildHello(kUtilityMac, kDeviceMac));
  ASSERT_TRUE(outcome.reply.has_value());
  EXPECT_EQ(*outcome.reply, CommandResponder::garbageReply());
  AP_MSG_HEADER header;
  ASSERT_TRUE(decodeHeader(*outcome.reply, header));
  EXPECT_FALSE(isAcceptedChannelReply(outcome.reply->size(), header));
  RequestFramer framer;
  framer.append(*outcome.reply);
  ApMessage message;
  EXPECT_EQ(framer.next(message), RequestFramer::Status::broken);
}

// --- Default page ---------------------------------------------------------------------

TEST(SimDefaultPage, HasTheLabelsAndKindsTheUtilityShows) {
  // Four devices differing only in the last MAC byte; the page depends on the MAC, for example
  // through defaultSignalLevel.
  for (std::uint8_t last : {0, 5, 6, 13}) {
    SCOPED_TRACE(static_cast<int>(last));
    SimDevice device = channelDevice();
    device.macAddr[5] = last;
    const SimPage page = buildDefaultPage(device);
    std::vector<std::uint16_t> groupKinds;
    std::vector<SimPageItem> items;
    for (const SimPageTab& tab : page.tabs) {
      for (const SimPageGroup& group : tab.groups) {
        groupKinds.push_back(group.kind);
        items.insert(items.end(), group.items.begin(), group.items.end());
      }
    }
    // At least two tabs, with groups of kind 0 and of kind 1 somewhere among them.
    EXPECT_GE(page.tabs.size(), 2u);
    EXPECT_NE(std::find(groupKinds.begin(), groupKinds.end(), 0), groupKinds.end());
    EXPECT_NE(std::find(groupKinds.begin(), groupKinds.end(), 1), groupKinds.end());
    const auto item = [&items](const std::string& label) {
      const auto found = std::find_if(items.begin(), items.end(),
                                      [&](const SimPageItem& i) { return i.label == label; });
      EXPECT_NE(found, items.end()) << label;
      return found == items.end() ? SimPageItem{} : *found;
    };
    EXPECT_EQ(item("Device name").kind, 2);
    EXPECT_EQ(item("Signal strength (dBm)").kind, 2);
    EXPECT_EQ(item("Transmission rate").kind, 2);
    const SimPageItem signal = item("Signal strength");
    EXPECT_EQ(signal.kind, 3);
    const int level = defaultSignalLevel(device.macAddr);
    // A negative level is shown as N/A, otherwise as its decimal digit, which the next check
    // limits to 0..5.
    EXPECT_EQ(signal.value, level < 0 ? "N/A" : std::to_string(level));
    EXPECT_TRUE(signal.value == "N/A" || (signal.value.size() == 1 && signal.value[0] >= '0' &&
                                          signal.value[0] <= '5'));
    const SimPageItem ssid = item("SSID");
    EXPECT_EQ(ssid.kind, 7);
    // Kind 7 with exactly one newline: a two-line value.
    EXPECT_EQ(std::count(ssid.value.begin(), ssid.value.end(), '\n'), 1) << "two lines";
    EXPECT_EQ(item("IP address").value, device.deviceIp);
    // The whole default page must fit in a reply under 3072 bytes, unlike the large page above.
    EXPECT_LT(AP_HEADER_SIZE + encodeDynaInfoPayload(page).size(), 3072u);
  }
  // A MAC ending in 6 gives -1, so the loop's device with last byte 6 takes the N/A branch.
  EXPECT_EQ(defaultSignalLevel({0, 0, 0, 0, 0, 6}), -1) << "some devices show N/A";
}

// --- Stream framing ---------------------------------------------------------------------

TEST(SimRequestFramer, CutsWholeMessagesFromAnyPieces) {
  // HELLO, QUERY, HELLO fed in pieces of 1, 7 and 46 bytes and all at once. After each piece every
  // whole message is taken, and the framer must then report needMore, never broken, and finish
  // with nothing buffered.
  const ApMessage hello = buildHello(kUtilityMac, kDeviceMac);
  const ApMessage query = buildQuery(kUtilityMac, kDeviceMac, {{"netDev1", "dhcp"}});
  const Bytes stream = join({hello, query, hello});
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{46}, stream.size()}) {
    SCOPED_TRACE(piece);
    RequestFramer framer;
    std::vector<ApMessage> messages;
    ApMessage message;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      // The last piece is shorter when the stream size is not a multiple of piece.
      framer.append(std::span(stream).subspan(at, std::min(piece, stream.size() - at)));
      RequestFramer::Status status;
      while ((status = framer.next(message)) == RequestFramer::Status::message) {
        messages.push_back(message);
      }
      EXPECT_EQ(status, RequestFramer::Status::needMore);
    }
    EXPECT_EQ(messages, (std::vector<ApMessage>{hello, query, hello}));
    EXPECT_EQ(framer.buffered(), 0u);
  }
}

// Writing the case's bytes at the case's offset makes the length fields disagree, so next reports
// broken.
TEST(SimRequestFramer, LengthsThatDisagreeBreakTheStreamForGood) {
  struct Case {
    const char* name;
    std::size_t offset;
    Bytes value;
  };
  const std::vector<Case> cases = {
      {"commandLength off by one", 38, u16(7)},
      {"bodyLength shorter than a header", 4, {0, 0, 0, 2}},
      {"bodyLength beyond 32 bits' worth of commandLength", 4, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApMessage bad = buildHello(kUtilityMac, kDeviceMac);
    std::copy(c.value.begin(), c.value.end(), bad.begin() + static_cast<std::ptrdiff_t>(c.offset));
    RequestFramer framer;
    framer.append(bad);
    ApMessage message;
    EXPECT_EQ(framer.next(message), RequestFramer::Status::broken);
    // A valid HELLO appended afterwards still yields broken: once broken, the framer stays broken.
    framer.append(buildHello(kUtilityMac, kDeviceMac));
    EXPECT_EQ(framer.next(message), RequestFramer::Status::broken);
  }
}

// --- Search data after a SET ---------------------------------------------------------------

TEST(SimSearchResponderUpdate, ChangedDeviceAnswersOnItsNewAndOldAddress) {
  // Two devices, the second at 198.18.1.8. schedule records a job listing the indices of devices
  // that will answer a request sent to a given destination.
  std::vector<SimDevice> devices = {channelDevice(), channelDevice()};
  devices[1].macAddr[5] = 8;
  devices[1].deviceIp = "198.18.1.8";
  SearchResponder responder(devices, std::chrono::milliseconds(0), false);
  const auto now = SearchResponder::Clock::now();
  const ApMessage request = buildSearchRequest("198.18.0.1", 15802, kUtilityMac);
  const auto devicesAnswering = [&](const std::string& destination) {
    platform::DatagramInfo info;
    info.sourceAddress = "198.18.0.1";
    info.destinationAddress = destination;
    EXPECT_TRUE(responder.schedule(request, info, now));
    // The job just scheduled is the last one; its device list is copied out into the returned
    // vector.
    const auto& job = responder.jobs().back();
    return std::vector<std::uint32_t>(job.devices.begin(), job.devices.end());
  };
  const auto before = devicesAnswering("198.18.1.7");

  devices[0].deviceIp = "198.18.1.8";
  // Device 0 moved from .7 to .8 and is told to keep answering on both, so .8 reaches both devices
  // and .7 still reaches device 0.
  responder.updateDevice(0, "198.18.1.7", {"198.18.1.7", "198.18.1.8"});
  EXPECT_EQ(devicesAnswering("198.18.1.8"), (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(devicesAnswering("198.18.1.7"), (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(before, (std::vector<std::uint32_t>{0})) << "a scheduled job keeps its list";

  // Leaving device 0 only its old address means .8 reaches device 1 alone.
  responder.updateDevice(0, "198.18.1.7", {"198.18.1.7"});
  EXPECT_EQ(devicesAnswering("198.18.1.8"), (std::vector<std::uint32_t>{1}));
}

// --- Descriptions ---------------------------------------------------------------------------

std::string describeOne(const std::string& extraFields) {
  // One-device description with a fixed MAC and address; a non-empty extraFields must begin with a
  // comma.
  return R"({"devices":[{"macAddr":"00-1C-5A-00-00-07","deviceIp":"198.18.1.7")" + extraFields +
         "}]}";
}

// Every field given is taken over. The item with no kind gets kind 2 and an empty value, and the
// tab with no groups gets none. Reloading with no extra fields gives the factory password, no
// behaviours, zero delay, a 3-second reboot time, 8 standard values and no page.
TEST(SimDeviceSetChannel, ReadsTheChannelFieldsAndDefaultsThem) {
  DeviceSet set;
  ASSERT_TRUE(set.loadJsonText(describeOne(R"(,
      "password":"s3cret","refuseLogin":true,"noAnswer":true,"replyDelayMs":250,
      "splitReplies":true,"garbage":true,"rebootSeconds":0,
      "values":{"wlan|ssid":"Plant","netDev1|dhcp":"ENABLE"},
      "page":{"title":"P","tabs":[{"name":"T","groups":[{"kind":1,"name":"G",
              "items":[{"kind":3,"label":"Signal strength","value":"N/A"},{"label":"x"}]}]},
              {"name":"Bare"}]})")))
      << set.error();
  const SimDevice& device = set.devices().at(0);
  EXPECT_EQ(device.password, "s3cret");
  EXPECT_TRUE(device.behaviour.refuseLogin);
  EXPECT_TRUE(device.behaviour.noAnswer);
  EXPECT_EQ(device.behaviour.replyDelay, std::chrono::milliseconds(250));
  EXPECT_TRUE(device.behaviour.splitReplies);
  EXPECT_TRUE(device.behaviour.garbage);
  EXPECT_EQ(device.rebootTime, std::chrono::seconds(0));
  EXPECT_EQ(device.values.at("wlan|ssid"), "Plant");
  EXPECT_EQ(device.values.at("netDev1|dhcp"), "ENABLE") << "a description may change DHCP";
  EXPECT_EQ(device.values.at("netDev1|ipv4Addr"), "198.18.1.7");
  EXPECT_EQ(device.values.at("misc|username"), "admin");
  ASSERT_TRUE(device.page.has_value());
  EXPECT_EQ(device.page->title, "P");
  ASSERT_EQ(device.page->tabs.size(), 2u);
  const SimPageGroup& group = device.page->tabs[0].groups.at(0);
  EXPECT_EQ(group.kind, 1);
  ASSERT_EQ(group.items.size(), 2u);
  EXPECT_EQ(group.items[0].kind, 3);
  EXPECT_EQ(group.items[1].kind, 2);
  EXPECT_EQ(group.items[1].value, "");
  EXPECT_TRUE(device.page->tabs[1].groups.empty());

  // Loading again replaces the device read before, as the defaults checked below show.
  ASSERT_TRUE(set.loadJsonText(describeOne(""))) << set.error();
  const SimDevice& plain = set.devices().at(0);
  EXPECT_EQ(plain.password, std::string(deviceFactoryPassword));
  EXPECT_EQ(std::string(deviceFactoryPassword), "kelp");
  EXPECT_FALSE(plain.behaviour.refuseLogin || plain.behaviour.noAnswer ||
               plain.behaviour.splitReplies || plain.behaviour.garbage);
  EXPECT_EQ(plain.behaviour.replyDelay, std::chrono::milliseconds(0));
  EXPECT_EQ(plain.rebootTime, std::chrono::seconds(3));
  EXPECT_EQ(plain.values.size(), 8u);
  EXPECT_FALSE(plain.page.has_value());
}

TEST(SimDeviceSetChannel, ReadsALeaseWithTheDevicesMaskByDefault) {
  DeviceSet set;
  ASSERT_TRUE(set.loadJsonText(describeOne(R"(,"dhcpLease":{"deviceIp":"198.18.1.60","gateway":"198.18.1.1"})")))
      << set.error();
  const SimDevice& device = set.devices().at(0);
  ASSERT_TRUE(device.dhcpLease.has_value());
  EXPECT_EQ(device.dhcpLease->deviceIp, "198.18.1.60");
  EXPECT_EQ(device.dhcpLease->netMask, device.netMask);
  EXPECT_EQ(device.dhcpLease->gateway, "198.18.1.1");
  EXPECT_EQ(device.dhcpLease->dns2, "0.0.0.0");
  ASSERT_TRUE(set.loadJsonText(describeOne(""))) << set.error();
  EXPECT_FALSE(set.devices().at(0).dhcpLease.has_value());
}

// A 4000-byte value, longer than 3072 bytes, is still kept whole by the loader.
TEST(SimDeviceSetChannel, KeepsAPageLargerThanOneUtilityMessage) {
  const std::string longValue(4000, 'v');
  DeviceSet set;
  ASSERT_TRUE(set.loadJsonText(describeOne(R"(,"page":{"tabs":[{"name":"T","groups":[{"name":"G",
      "items":[{"label":"L","value":")" + longValue + R"("}]}]}]})")))
      << set.error();
  EXPECT_EQ(set.devices().at(0).page->tabs[0].groups[0].items[0].value, longValue);
}

TEST(SimDeviceSetChannel, RefusesBrokenChannelFields) {
  // 65536 bytes, one more than 65535.
  const std::string tooLong(0x10000, 'x');
  // 2000 items with 40-character labels, enough to exceed what one reply may carry.
  const std::string hugeItems = [] {
    std::string items;
    for (int i = 0; i < 2000; ++i) items += std::string(i ? "," : "") + R"({"label":")" + std::string(40, 'L') + "\"}";
    return items;
  }();
  struct Case {
    std::string fields;
    std::string expectedError;
  };
  // Each bad field must fail the load with an error that starts its device part with "device 0: "
  // and contains the listed text. Page errors name the JSON path, such as
  // page.tabs[0].groups[0].kind.
  const std::vector<Case> cases = {
      {R"(,"password":1)", "password must be a string"},
      {R"(,"refuseLogin":"yes")", "refuseLogin must be true or false"},
      {R"(,"replyDelayMs":-1)", "replyDelayMs must be a whole number"},
      {R"(,"replyDelayMs":2.5)", "replyDelayMs must be a whole number"},
      {R"(,"rebootSeconds":3601)", "rebootSeconds must be a whole number from 0 to 3600"},
      {R"(,"values":[])", "values must be an object"},
      {R"(,"values":{"ssid":"x"})", "\"ssid\" is not a key name"},
      {R"(,"values":{"netDev1|ipv4Addr":"198.18.1.9"})", "follows the device's own fields"},
      {R"(,"values":{"board|deviceMACAddr":"x"})", "follows the device's own fields"},
      {R"(,"values":{"wlan|ssid":5})", "\"wlan|ssid\" must be a string"},
      {R"(,"dhcpLease":"198.18.1.60")", "dhcpLease must be an object with at least \"deviceIp\""},
      {R"(,"dhcpLease":{"netMask":"255.0.0.0"})", "dhcpLease must be an object with at least \"deviceIp\""},
      {R"(,"dhcpLease":{"deviceIp":"198.18.1"})", "dhcpLease deviceIp \"198.18.1\" is not a dotted IPv4"},
      {R"(,"dhcpLease":{"deviceIp":"198.18.1.60","gateway":7})", "gateway must be a string"},
      {R"(,"page":[])", "page must be an object"},
      {R"(,"page":{"tabs":{}})", "page.tabs must be an array"},
      {R"(,"page":{"tabs":[{"groups":[]}]})", "page.tabs[0].name is required"},
      {R"(,"page":{"tabs":[{"name":"T","groups":[{"name":"G","kind":70000}]}]})",
       "page.tabs[0].groups[0].kind must be a whole number"},
      {R"(,"page":{"tabs":[{"name":"T","groups":[{"name":"G","items":[{"value":"v"}]}]}]})",
       "page.tabs[0].groups[0].items[0].label is required"},
      {R"(,"page":{"title":")" + tooLong + R"("})", "page.title is longer than 65535 bytes"},
      {R"(,"page":{"tabs":[{"name":"T","groups":[{"name":"G","items":[)" + hugeItems + "]}]}]}",
       "a reply carries at most"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields.substr(0, 120));
    DeviceSet set;
    EXPECT_FALSE(set.loadJsonText(describeOne(c.fields)));
    EXPECT_NE(set.error().find("device 0: "), std::string::npos) << set.error();
    EXPECT_NE(set.error().find(c.expectedError), std::string::npos) << set.error();
  }
}

// With count 12, a behaviour set "every k" applies to devices whose 1-based number is a multiple
// of k. refuseLogin hits 3, 6, 9, 12; noAnswer hits 4, 8, 12; garbage hits 6, 12; the 40 ms delay
// hits 5, 10; splitReplies, every 1, hits all.
TEST(SimDeviceSetChannel, GeneratedDevicesGetTheBehavioursOfEveryKth) {
  DeviceGenerateOptions options;
  options.count = 12;
  options.network = "198.18.1.0/24";
  options.password = "pw";
  options.refuseLoginEvery = 3;
  options.noAnswerEvery = 4;
  options.splitRepliesEvery = 1;
  options.garbageEvery = 6;
  options.replyDelay = std::chrono::milliseconds(40);
  options.replyDelayEvery = 5;
  options.rebootTime = std::chrono::seconds(1);
  DeviceSet set;
  ASSERT_TRUE(set.generate(options)) << set.error();
  for (std::size_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    // Devices are numbered from 1, so index 2 is number 3.
    const std::size_t number = i + 1;
    const SimDevice& device = set.devices()[i];
    EXPECT_EQ(device.password, "pw");
    EXPECT_EQ(device.behaviour.refuseLogin, number % 3 == 0);
    EXPECT_EQ(device.behaviour.noAnswer, number % 4 == 0);
    EXPECT_TRUE(device.behaviour.splitReplies);
    EXPECT_EQ(device.behaviour.garbage, number % 6 == 0);
    EXPECT_EQ(device.behaviour.replyDelay.count(), number % 5 == 0 ? 40 : 0);
    EXPECT_EQ(device.rebootTime, std::chrono::seconds(1));
    // Generated values must mirror the device's own address and MAC text.
    EXPECT_EQ(device.values.at("netDev1|ipv4Addr"), device.deviceIp);
    EXPECT_EQ(device.values.at("board|deviceMACAddr"), platform::formatMacText(device.macAddr));
  }
}

// --- Command line ---------------------------------------------------------------------------

TEST(SimOptionsChannel, ReadsTheBehaviourSwitchesOfGeneratedDevices) {
  // Switches take both "--name value" and "--name=value", as --no-answer-every=4 shows.
  SimOptions options;
  std::string error;
  ASSERT_TRUE(parseSimOptions({"--count", "10", "--net", "198.18.1.0/24", "--password", "pw",
                               "--refuse-login-every", "3", "--no-answer-every=4",
                               "--split-replies-every", "1", "--garbage-every", "6",
                               "--reply-delay-ms", "250", "--reply-delay-every", "5",
                               "--reboot-seconds", "0"},
                              options, error))
      << error;
  const DeviceGenerateOptions& generate = options.generate;
  EXPECT_EQ(generate.password, "pw");
  EXPECT_EQ(generate.refuseLoginEvery, 3u);
  EXPECT_EQ(generate.noAnswerEvery, 4u);
  EXPECT_EQ(generate.splitRepliesEvery, 1u);
  EXPECT_EQ(generate.garbageEvery, 6u);
  EXPECT_EQ(generate.replyDelay, std::chrono::milliseconds(250));
  EXPECT_EQ(generate.replyDelayEvery, 5u);
  EXPECT_EQ(generate.rebootTime, std::chrono::seconds(0));

  // A second parse into the same options without behaviour switches gives the defaults: password
  // kelp, reboot time 3 s, no record file, and the delay applied to every device.
  ASSERT_TRUE(parseSimOptions({"--count", "10", "--net", "198.18.1.0/24", "--reply-delay-ms", "9"},
                              options, error));
  EXPECT_EQ(options.generate.replyDelayEvery, 1u) << "a delay alone applies to every device";
  EXPECT_EQ(options.generate.password, "kelp");
  EXPECT_EQ(options.generate.rebootTime, std::chrono::seconds(3));
  EXPECT_EQ(options.recordFile, "");

  ASSERT_TRUE(parseSimOptions({"--devices", "a.json", "--record-commands", "/tmp/r"}, options, error)) << error;
  EXPECT_EQ(options.recordFile, "/tmp/r");
  // --record-commands= with an empty file name is refused.
  EXPECT_FALSE(parseSimOptions({"--devices", "a.json", "--record-commands="}, options, error));
  EXPECT_NE(error.find("--record-commands wants a file name"), std::string::npos) << error;
}

// Behaviour switches are refused alongside a device file. --reply-delay-every needs a delay,
// every-counts start at 1, and reboot seconds stop at 3600.
TEST(SimOptionsChannel, RefusesSwitchesThatCannotApply) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--devices", "a.json", "--garbage-every", "2"}, "--garbage-every applies to generated"},
      {{"--devices", "a.json", "--password", "x"}, "--password applies to generated"},
      {{"--count", "3", "--net", "198.18.1.0/24", "--reply-delay-every", "2"},
       "--reply-delay-every needs --reply-delay-ms"},
      {{"--count", "3", "--net", "198.18.1.0/24", "--no-answer-every", "0"},
       "--no-answer-every wants a number from 1"},
      {{"--count", "3", "--net", "198.18.1.0/24", "--reboot-seconds", "3601"},
       "--reboot-seconds wants a number from 0 to 3600"},
  };
  for (const auto& [arguments, expectedError] : cases) {
    SCOPED_TRACE(expectedError);
    SimOptions options;
    std::string error;
    EXPECT_FALSE(parseSimOptions(arguments, options, error));
    EXPECT_NE(error.find(expectedError), std::string::npos) << error;
  }
}

}  // namespace
