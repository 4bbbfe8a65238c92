// The simulator's own logic: device descriptions, generated device sets, the
// command line, the prebuilt replies and which devices answer a request.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "AddressInstaller.h"
#include "DeviceSet.h"
#include "SearchReplyTemplate.h"
#include "SearchResponder.h"
#include "SimOptions.h"
#include "protocol/ApMessage.h"

namespace {

using platform::formatMacText;
using platform::MacAddress;

// Tests for the simulator's device handling, run as independent Google Test cases. It covers
// DeviceSet loading devices from JSON and generating them from a network, and parseSimOptions
// reading the command line. It also covers AddressInstaller building its address batch, and
// SearchReplyTemplate patching compared byte for byte with buildSearchReply. Last come
// SearchResponder choosing devices, scheduling jobs and sending due replies. Shared helpers supply
// the pieces: describe wraps a device array, sampleDevice and expectedReply build devices and
// reference replies, and kUtilityMac is the requester MAC used throughout.
const MacAddress kUtilityMac{0x02, 0x00, 0x00, 0xAA, 0xBB, 0xCC};

// Wraps an array text in the top-level object under "devices" with no escaping, so cases write
// only the array and may pass deliberately broken JSON through unchanged.
std::string describe(const std::string& devicesArray) {
  return R"({"devices":)" + devicesArray + "}";
}

// --- JSON descriptions --------------------------------------------------------

TEST(SimDeviceSetJson, ReadsEveryFieldAndDefaultsTheOptionalOnes) {
  DeviceSet set;
  ASSERT_TRUE(set.loadJsonText(describe(R"([
    {"macAddr":"00-1c-5a-aa-00-01","deviceIp":"198.18.2.10","netMask":"255.255.0.0",
     "gateway":"198.18.0.1","dns1":"198.18.0.53","dns2":"","modelName":"ZIV-W1",
     "firmwareVersion":"2.1 Build 7","replyMode":"broadcast","password":"for later"},
    {"macAddr":"00-1C-5A-AA-00-02","deviceIp":"198.18.2.11"}])")))
      << set.error();
  ASSERT_EQ(set.devices().size(), 2u);

  const SimDevice& full = set.devices()[0];
  EXPECT_EQ(formatMacText(full.macAddr), "00-1C-5A-AA-00-01");
  EXPECT_EQ(full.deviceIp, "198.18.2.10");
  EXPECT_EQ(full.netMask, "255.255.0.0");
  EXPECT_EQ(full.gateway, "198.18.0.1");
  EXPECT_EQ(full.dns1, "198.18.0.53");
  EXPECT_EQ(full.dns2, "");
  EXPECT_EQ(full.modelName, "ZIV-W1");
  EXPECT_EQ(full.firmwareVersion, "2.1 Build 7");
  EXPECT_EQ(full.replyMode, ReplyMode::broadcast);

  const SimDevice& minimal = set.devices()[1];
  // The JSON defaults for model and firmware are compared with a default-constructed
  // DeviceGenerateOptions, so loaded and generated devices must share them.
  const DeviceGenerateOptions defaults;
  EXPECT_EQ(minimal.netMask, "255.255.255.0");
  EXPECT_EQ(minimal.gateway, "0.0.0.0");
  EXPECT_EQ(minimal.dns1, "0.0.0.0");
  EXPECT_EQ(minimal.dns2, "0.0.0.0");
  EXPECT_EQ(minimal.modelName, defaults.modelName);
  EXPECT_EQ(minimal.firmwareVersion, defaults.firmwareVersion);
  EXPECT_EQ(minimal.replyMode, ReplyMode::unicast);
}

TEST(SimDeviceSetJson, AcceptsTextsThatFillTheirReplyFieldExactly) {
  DeviceSet set;
  // A text exactly ApSearchField's length for its field is accepted; the refusal test below adds
  // one byte.
  const std::string model(ApSearchField::modelName, 'M');
  const std::string firmware(ApSearchField::firmwareVersion, 'F');
  ASSERT_TRUE(set.loadJsonText(describe(R"([{"macAddr":"00-1C-5A-00-00-01","deviceIp":"198.18.1.1",
      "modelName":")" + model + R"(","firmwareVersion":")" + firmware + R"("}])")))
      << set.error();
  EXPECT_EQ(set.devices()[0].modelName, model);
}

TEST(SimDeviceSetJson, RefusesBrokenDescriptionsNamingTheDeviceAndField) {
  const std::string good = R"({"macAddr":"00-1C-5A-00-00-01","deviceIp":"198.18.1.1"})";
  // With the error texts below, these lengths tie ApSearchField::modelName to 33 and
  // firmwareVersion to 25, since one byte more must be reported as 34 and 26 bytes.
  const std::string longModel(ApSearchField::modelName + 1, 'M');
  const std::string longFirmware(ApSearchField::firmwareVersion + 1, 'F');
  struct Case {
    std::string text;
    std::string expectedError;
  };
  // Each expected error is searched as a substring of set.error(). Device numbers are zero-based:
  // the 42 after one good device is "device 1". The deviceIp cases refuse an octet of 256, a
  // leading zero, a trailing space and an empty text. The last case shows MACs are compared after
  // parsing, so lower and upper case clash, and the clash is reported in upper-case text.
  const std::vector<Case> cases = {
      {"{\"devices\":[", "invalid JSON"},
      {"[]", "\"devices\" array"},
      {R"({"devices":{}})", "\"devices\" array"},
      {describe("[" + good + ",42]"), "device 1: must be an object"},
      {describe(R"([{"deviceIp":"198.18.1.1"}])"), "device 0: macAddr and deviceIp are required"},
      {describe(R"([{"macAddr":"00-1C-5A-00-00","deviceIp":"198.18.1.1"}])"), "device 0: macAddr"},
      {describe(R"([{"macAddr":7,"deviceIp":"198.18.1.1"}])"), "macAddr must be a string"},
      {describe(R"([{"macAddr":"00-1C-5A-00-00-01","deviceIp":"198.18.1.256"}])"), "deviceIp"},
      {describe(R"([{"macAddr":"00-1C-5A-00-00-01","deviceIp":"198.18.01.1"}])"), "deviceIp"},
      {describe(R"([{"macAddr":"00-1C-5A-00-00-01","deviceIp":"198.18.1.1 "}])"), "deviceIp"},
      {describe(R"([{"macAddr":"00-1C-5A-00-00-01","deviceIp":""}])"), "deviceIp"},
      {describe(R"([{"macAddr":"00-1C-5A-00-00-01","deviceIp":"198.18.1.1","netMask":""}])"),
       "netMask"},
      {describe(R"([{"macAddr":"00-1C-5A-00-00-01","deviceIp":"198.18.1.1","dns2":"dns"}])"),
       "dns2"},
      {describe(R"([{"macAddr":"00-1C-5A-00-00-01","deviceIp":"198.18.1.1","gateway":null}])"),
       "gateway must be a string"},
      {describe(R"([{"macAddr":"00-1C-5A-00-00-01","deviceIp":"198.18.1.1","replyMode":"multicast"}])"),
       "replyMode"},
      {describe(R"([{"macAddr":"00-1C-5A-00-00-01","deviceIp":"198.18.1.1","modelName":")" +
                longModel + "\"}]"),
       "modelName is 34 bytes"},
      {describe(R"([{"macAddr":"00-1C-5A-00-00-01","deviceIp":"198.18.1.1","firmwareVersion":")" +
                longFirmware + "\"}]"),
       "firmwareVersion is 26 bytes"},
      {describe("[" + good + R"(,{"macAddr":"00-1c-5a-00-00-01","deviceIp":"198.18.1.2"}])"),
       "device 1: macAddr 00-1C-5A-00-00-01 is used by an earlier device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DeviceSet set;
    // One good device is loaded first, so the check at the end of the loop proves a failed load
    // clears the earlier devices instead of keeping them.
    ASSERT_TRUE(set.loadJsonText(describe("[" + good + "]")));
    EXPECT_FALSE(set.loadJsonText(c.text));
    EXPECT_NE(set.error().find(c.expectedError), std::string::npos) << set.error();
    EXPECT_TRUE(set.devices().empty()) << "a failed load must not leave the previous devices";
  }
}

TEST(SimDeviceSetJson, UnreadableFileNamesThePath) {
  DeviceSet set;
  // The directory does not exist, so the file cannot be opened; the error must quote the path
  // given.
  EXPECT_FALSE(set.loadJsonFile("/nonexistent/ziv-sim-devices.json"));
  EXPECT_NE(set.error().find("/nonexistent/ziv-sim-devices.json"), std::string::npos);
}

// --- Generated devices ----------------------------------------------------------

TEST(SimDeviceSetGenerate, NumbersMacsAndAddressesFromTheIndex) {
  // With count 4 in a /24, device i gets MAC suffix i+1 and address .i+1, and every gateway is the
  // first host, .1. broadcastEvery 2 makes indices 1 and 3 broadcast and indices 0 and 2 unicast.
  DeviceGenerateOptions options;
  options.count = 4;
  options.network = "198.18.1.0/24";
  options.modelName = "ZIV-X";
  options.firmwareVersion = "9.9";
  options.broadcastEvery = 2;
  DeviceSet set;
  ASSERT_TRUE(set.generate(options)) << set.error();
  ASSERT_EQ(set.devices().size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const SimDevice& device = set.devices()[i];
    // Appending a single digit after "0" is only right while i+1 stays below 10.
    EXPECT_EQ(formatMacText(device.macAddr), "00-1C-5A-00-00-0" + std::to_string(i + 1));
    EXPECT_EQ(device.deviceIp, "198.18.1." + std::to_string(i + 1));
    EXPECT_EQ(device.netMask, "255.255.255.0");
    EXPECT_EQ(device.gateway, "198.18.1.1");
    EXPECT_EQ(device.modelName, "ZIV-X");
    EXPECT_EQ(device.firmwareVersion, "9.9");
    EXPECT_EQ(device.replyMode, i % 2 == 1 ? ReplyMode::broadcast : ReplyMode::unicast);
  }
}

TEST(SimDeviceSetGenerate, TenThousandDevicesAreDistinctAndCrossOctets) {
  DeviceGenerateOptions options;
  options.count = 10000;
  options.network = "198.18.64.0/18";
  DeviceSet set;
  ASSERT_TRUE(set.generate(options)) << set.error();
  std::unordered_set<std::string> macs;
  std::unordered_set<std::string> addresses;
  for (const SimDevice& device : set.devices()) {
    macs.insert(formatMacText(device.macAddr));
    addresses.insert(device.deviceIp);
  }
  EXPECT_EQ(macs.size(), 10000u);
  EXPECT_EQ(addresses.size(), 10000u);
  EXPECT_EQ(set.devices()[255].deviceIp, "198.18.65.0");
  EXPECT_EQ(set.devices().back().deviceIp, "198.18.103.16");
  EXPECT_EQ(formatMacText(set.devices().back().macAddr), "00-1C-5A-00-27-10");
  // A /18 prefix gives the mask 255.255.192.0.
  EXPECT_EQ(set.devices().back().netMask, "255.255.192.0");
}

TEST(SimDeviceSetGenerate, ChecksTheNetworkAndWhetherTheDevicesFit) {
  struct Case {
    std::string network;
    std::string firstAddress;
    std::size_t count;
    bool fits;
    std::string expectedError;
  };
  const std::vector<Case> cases = {
      {"198.18.1.0/24", "", 254, true, ""},
      {"198.18.1.0/24", "", 255, false, "do not fit"},
      {"198.18.1.0/24", "198.18.1.250", 5, true, ""},
      {"198.18.1.0/24", "198.18.1.250", 6, false, "do not fit"},
      {"198.18.1.0/24", "198.18.1.255", 1, false, "not a host address"},
      {"198.18.1.0/24", "198.18.2.1", 1, false, "not a host address"},
      {"198.18.1.0/30", "", 2, true, ""},
      {"198.18.1.0/31", "", 1, false, "prefix length"},
      {"198.18.1.1/24", "", 1, false, "host bits"},
      {"198.18.1.0", "", 1, false, "not a network"},
      {"198.18.1.0/", "", 1, false, "not a network"},
      {"198.18.1.0/24x", "", 1, false, "not a network"},
      {"gateway/24", "", 1, false, "not a network"},
      {"198.18.1.0/24", "", 0, false, "device count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.network + " from '" + c.firstAddress + "' count " + std::to_string(c.count));
    DeviceGenerateOptions options;
    options.count = c.count;
    options.network = c.network;
    options.firstAddress = c.firstAddress;
    DeviceSet set;
    // Devices are checked only on success; on failure only the error text is checked.
    EXPECT_EQ(set.generate(options), c.fits) << set.error();
    if (c.fits) {
      EXPECT_EQ(set.devices().size(), c.count);
    } else {
      EXPECT_NE(set.error().find(c.expectedError), std::string::npos) << set.error();
    }
  }
}

TEST(SimDeviceSetGenerate, RefusesNamesLongerThanTheirReplyField) {
  DeviceGenerateOptions options;
  options.count = 1;
  options.network = "198.18.1.0/24";
  // The same set is reused for both failures; only the error from the second one, about firmware,
  // is checked.
  options.modelName = std::string(ApSearchField::modelName + 1, 'M');
  DeviceSet set;
  EXPECT_FALSE(set.generate(options));
  options.modelName = "ok";
  options.firmwareVersion = std::string(ApSearchField::firmwareVersion + 1, 'F');
  EXPECT_FALSE(set.generate(options));
  EXPECT_NE(set.error().find("firmware version"), std::string::npos) << set.error();
}

// --- Command line ------------------------------------------------------------------

TEST(SimOptions, ReadsAGeneratedServeCommandInBothValueForms) {
  SimOptions options;
  std::string error;
  // Both "--name value" and "--name=value" forms appear. No subcommand means serve, and --count
  // switches generateDevices on.
  ASSERT_TRUE(parseSimOptions({"--count", "10000", "--net=198.18.64.0/18", "--first-address",
                               "198.18.64.10", "--model", "ZIV-X", "--firmware=2.0",
                               "--broadcast-every", "7", "--add-addresses", "zsim-d0",
                               "--reply-spread-ms=250", "--verbose"},
                              options, error))
      << error;
  EXPECT_EQ(options.command, SimCommand::serve);
  EXPECT_TRUE(options.generateDevices);
  EXPECT_EQ(options.generate.count, 10000u);
  EXPECT_EQ(options.generate.network, "198.18.64.0/18");
  EXPECT_EQ(options.generate.firstAddress, "198.18.64.10");
  EXPECT_EQ(options.generate.modelName, "ZIV-X");
  EXPECT_EQ(options.generate.firmwareVersion, "2.0");
  EXPECT_EQ(options.generate.broadcastEvery, 7u);
  EXPECT_EQ(options.addAddressesInterface, "zsim-d0");
  EXPECT_EQ(options.replySpread, std::chrono::milliseconds(250));
  EXPECT_TRUE(options.verbose);
}

TEST(SimOptions, ReadsDeviceFileAndSendLogCommands) {
  SimOptions options;
  std::string error;
  ASSERT_TRUE(parseSimOptions({"--devices", "lab.json"}, options, error)) << error;
  EXPECT_FALSE(options.generateDevices);
  EXPECT_EQ(options.devicesFile, "lab.json");

  // The same options object is reused across parses. "--text" followed by an empty argument is
  // accepted as empty text.
  ASSERT_TRUE(parseSimOptions({"send-log", "--to", "198.18.0.1", "--from", "198.18.1.5",
                               "--text", "", "--count", "3", "--port", "1515"},
                              options, error))
      << error;
  EXPECT_EQ(options.command, SimCommand::sendLog);
  EXPECT_EQ(options.log.to, "198.18.0.1");
  EXPECT_EQ(options.log.from, "198.18.1.5");
  EXPECT_EQ(options.log.text, "");
  EXPECT_EQ(options.log.count, 3u);
  EXPECT_EQ(options.log.port, 1515);

  // This parse omits --count and --port, yet gets 1 and 515 rather than the 3 and 1515 left from
  // the previous parse, so each parse starts from defaults.
  ASSERT_TRUE(parseSimOptions({"send-log", "--to", "198.18.0.1", "--text", "a b"}, options, error));
  EXPECT_EQ(options.log.port, 515);
  EXPECT_EQ(options.log.count, 1u);

  // -h or --help selects help and succeeds even after other options or after send-log.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"--devices", "a.json", "-h"}, {"send-log", "--help"}}) {
    ASSERT_TRUE(parseSimOptions(arguments, options, error)) << error;
    EXPECT_EQ(options.command, SimCommand::help);
  }
}

TEST(SimOptions, RefusesInvalidCommandLinesWithAReason) {
  struct Case {
    std::vector<std::string> arguments;
    std::string expectedError;
  };
  // The cases cover these refusals: --devices together with generation, and --count without --net.
  // --model only applies to generated devices. Counts of 0, negative, with trailing text or too
  // large to fit are refused, as is a reply spread above 60000 ms. Also refused: an empty
  // interface, a missing value, a repeated option, a value on a flag, an unknown option and a
  // stray argument. send-log has its own option set, so --devices is unknown there; it needs --to
  // and --text, --to must be dotted IPv4, and port 0 is refused.
  const std::vector<Case> cases = {
      {{}, "either --devices"},
      {{"--devices", "a.json", "--count", "3", "--net", "198.18.1.0/24"}, "either --devices"},
      {{"--count", "3"}, "--count needs --net"},
      {{"--devices", "a.json", "--model", "X"}, "--model applies to generated devices"},
      {{"--count", "0", "--net", "198.18.1.0/24"}, "--count wants a number from 1"},
      {{"--count", "-3", "--net", "198.18.1.0/24"}, "--count wants a number"},
      {{"--count", "3x", "--net", "198.18.1.0/24"}, "--count wants a number"},
      {{"--count", "99999999999999999999", "--net", "198.18.1.0/24"}, "--count wants a number"},
      {{"--devices", "a.json", "--reply-spread-ms", "60001"}, "--reply-spread-ms wants a number"},
      {{"--devices", "a.json", "--add-addresses", ""}, "--add-addresses wants an interface"},
      {{"--devices"}, "--devices needs a value"},
      {{"--devices", "a.json", "--devices", "b.json"}, "--devices is given twice"},
      {{"--devices", "a.json", "--verbose=yes"}, "--verbose takes no value"},
      {{"--devices", "a.json", "--colour"}, "unknown option --colour"},
      {{"--devices", "a.json", "extra"}, "unexpected argument \"extra\""},
      {{"--count", "3", "--net", "198.18.1.0/24", "--first-address", "198.18.1"},
       "--first-address wants a dotted IPv4"},
      {{"send-log", "--text", "x"}, "send-log needs --to"},
      {{"send-log", "--to", "198.18.0.1"}, "send-log needs --text"},
      {{"send-log", "--to", "host.example", "--text", "x"}, "--to wants a dotted IPv4"},
      {{"send-log", "--to", "198.18.0.1", "--text", "x", "--port", "0"}, "--port wants a number"},
      {{"send-log", "--to", "198.18.0.1", "--text", "x", "--devices", "a.json"},
       "unknown option --devices"},
  };
  for (const Case& c : cases) {
    std::string joined;
    // The joined text only labels the trace; the parser receives the vector itself.
    for (const std::string& argument : c.arguments) joined += argument + " ";
    SCOPED_TRACE(joined);
    SimOptions options;
    std::string error;
    EXPECT_FALSE(parseSimOptions(c.arguments, options, error));
    EXPECT_NE(error.find(c.expectedError), std::string::npos) << error;
  }
}

// --- Address setup --------------------------------------------------------------------

TEST(SimAddressInstaller, WritesOneReplaceLinePerDistinctAddress) {
  std::string batch;
  std::string error;
  ASSERT_TRUE(AddressInstaller::buildBatch(
      "zsim-d0", {"198.18.1.1", "198.18.1.2", "198.18.1.1"}, batch, error))
      << error;
  EXPECT_EQ(batch,
            "address replace 198.18.1.1/32 dev zsim-d0\n"
            "address replace 198.18.1.2/32 dev zsim-d0\n");
}

TEST(SimAddressInstaller, RefusesTextsThatWouldChangeTheCommands) {
  struct Case {
    std::string interfaceName;
    std::string address;
  };
  // Each case would add or alter a token in the batch: a newline starting a second command, a
  // space, a leading dash, an empty or ".." name, an overlong interface name, or an address
  // carrying extra words or a newline.
  const std::vector<Case> cases = {
      {"zsim-d0\naddress flush dev eth0", "198.18.1.1"},
      {"zsim d0", "198.18.1.1"},
      {"-force", "198.18.1.1"},
      {"", "198.18.1.1"},
      {"..", "198.18.1.1"},
      {"a-very-long-interface", "198.18.1.1"},
      {"zsim-d0", "198.18.1.1/0 dev eth0"},
      {"zsim-d0", "198.18.1.1\naddress flush dev eth0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interfaceName + " / " + c.address);
    // The output is preset so a refused input can be shown to leave it unchanged.
    std::string batch = "untouched";
    std::string error;
    EXPECT_FALSE(AddressInstaller::buildBatch(c.interfaceName, {c.address}, batch, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(batch, "untouched");
  }
}

// --- Replies ------------------------------------------------------------------------------

SimDevice sampleDevice(std::uint8_t number, const std::string& ip,
                       ReplyMode mode = ReplyMode::unicast) {
  SimDevice device;
  device.macAddr = {0x00, 0x1C, 0x5A, 0x00, 0x00, number};
  device.deviceIp = ip;
  device.netMask = "255.255.0.0";
  device.gateway = "198.18.0.254";
  device.dns1 = "198.18.0.53";
  device.dns2 = "";
  device.modelName = "ZIV-AP1000";
  device.firmwareVersion = "1.0.0 Build 26010100";
  device.replyMode = mode;
  return device;
}

// Builds the reference reply with buildSearchReply from the device fields, independently of the
// template, so patched bytes can be compared with it.
ApMessage expectedReply(const SimDevice& device, const MacAddress& requester,
                        const std::string& utilityIp) {
  AP_SEARCH_DATA data;
  data.modelName = device.modelName;
  data.deviceIp = device.deviceIp;
  data.macAddr = formatMacText(device.macAddr);
  data.netMask = device.netMask;
  data.gateway = device.gateway;
  data.dns1 = device.dns1;
  data.dns2 = device.dns2;
  data.utilityIp = utilityIp;
  data.firmwareVersion = device.firmwareVersion;
  return buildSearchReply(data, device.macAddr, requester);
}

TEST(SimSearchReplyTemplate, PatchedReplyEqualsAFreshlyBuiltOne) {
  const SimDevice device = sampleDevice(1, "198.18.1.1");
  SearchReplyTemplate reply(device);
  const MacAddress otherMac{0x02, 0x99, 0x88, 0x77, 0x66, 0x55};
  // The longer address first: the shorter one must not keep its tail.
  for (const auto& [mac, utilityIp] : {std::pair{kUtilityMac, std::string("198.18.100.100")},
                                       std::pair{otherMac, std::string("10.0.0.1")}}) {
    SCOPED_TRACE(utilityIp);
    // The template built once from the device is patched per request with the requester MAC and
    // the utility-address field.
    const auto bytes = reply.patch(mac, makeUtilityIpField(utilityIp));
    const ApMessage expected = expectedReply(device, mac, utilityIp);
    EXPECT_EQ(ApMessage(bytes.begin(), bytes.end()), expected);
  }
}

TEST(SimSearchReplyTemplate, UtilityAddressFieldKeepsAtMostSixteenBytes) {
  // The input is 19 bytes long; the field keeps only the first 16.
  const UtilityIpField field = makeUtilityIpField("0123456789abcdefXYZ");
  EXPECT_EQ(std::string(field.begin(), field.end()), "0123456789abcdef");
}

// --- Which devices answer ----------------------------------------------------------------

class SimSearchResponderTest : public ::testing::Test {
 protected:
  // Two devices share 198.18.1.2, as in a duplicate-address fault.
  std::vector<SimDevice> devices_ = {sampleDevice(1, "198.18.1.1"),
                                     sampleDevice(2, "198.18.1.2", ReplyMode::broadcast),
                                     sampleDevice(3, "198.18.1.2"), sampleDevice(4, "198.18.1.4")};
  // A zero spread makes every reply in a job due at the moment it is scheduled.
  SearchResponder responder_{devices_, std::chrono::milliseconds(0), false};
  // A fixed time point lets expected due times be compared exactly.
  SearchResponder::Clock::time_point now_ = SearchResponder::Clock::now();

  // The source port 15800 differs from the 15802 named in most requests, which shows the reply
  // port comes from the request body. The destination address decides which devices answer.
  static platform::DatagramInfo arrival(const std::string& destination) {
    platform::DatagramInfo info;
    info.sourceAddress = "198.18.0.1";
    info.sourcePort = 15800;
    info.destinationAddress = destination;
    info.arrivalInterface = 7;
    return info;
  }

  // Returns the device indices of the most recently scheduled job.
  std::vector<std::uint32_t> scheduledDevices() const {
    const auto& job = responder_.jobs().back();
    return {job.devices.begin(), job.devices.end()};
  }
};

TEST_F(SimSearchResponderTest, BroadcastRequestIsAnsweredByEveryDeviceToTheNamedPort) {
  // The job takes port 15802 from the request rather than the datagram's 15800. It takes the
  // utility field from the request address and interface 7 from the arrival. With zero spread it
  // is due at once.
  const ApMessage request = buildSearchRequest("198.18.0.1", 15802, kUtilityMac);
  ASSERT_TRUE(responder_.schedule(request, arrival("255.255.255.255"), now_));
  ASSERT_EQ(responder_.jobs().size(), 1u);
  const auto& job = responder_.jobs().front();
  EXPECT_EQ(scheduledDevices(), (std::vector<std::uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(job.replyPort, 15802);
  EXPECT_EQ(job.requesterAddress, "198.18.0.1");
  EXPECT_EQ(job.requesterMac, kUtilityMac);
  EXPECT_EQ(job.utilityIp, makeUtilityIpField("198.18.0.1"));
  EXPECT_EQ(job.interfaceIndex, 7u);
  EXPECT_EQ(responder_.nextDue(), now_);

  // A subnet broadcast reaches every device as well.
  ASSERT_TRUE(responder_.schedule(request, arrival("198.18.255.255"), now_));
  // The second schedule adds a second job, and scheduledDevices reads that newest one.
  EXPECT_EQ(scheduledDevices().size(), 4u);
}

TEST_F(SimSearchResponderTest, RequestToADeviceAddressIsAnsweredByThatAddressOnly) {
  const ApMessage request = buildSearchRequest("198.18.0.1", 15800, kUtilityMac);
  ASSERT_TRUE(responder_.schedule(request, arrival("198.18.1.4"), now_));
  EXPECT_EQ(scheduledDevices(), (std::vector<std::uint32_t>{3}));
  ASSERT_TRUE(responder_.schedule(request, arrival("198.18.1.2"), now_));
  EXPECT_EQ(scheduledDevices(), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(responder_.jobs().back().replyPort, 15800);
}

TEST_F(SimSearchResponderTest, RequestWithoutAUsablePortOrNotASearchIsIgnored) {
  struct Case {
    std::string portField;  // the 6 bytes of the request's port text
    bool answered;
  };
  // The port is decimal text padded with NULs in six bytes. Values from 1 to 65535 are answered.
  // Zero, 65536, empty, letters, a sign, a leading space and six digits with no terminator are all
  // ignored.
  const std::vector<Case> cases = {
      {std::string("15802\0", 6), true},   {std::string("1\0\0\0\0\0", 6), true},
      {std::string("65535\0", 6), true},   {std::string("0\0\0\0\0\0", 6), false},
      {std::string("65536\0", 6), false},  {std::string(6, '\0'), false},
      {std::string("15a02\0", 6), false},  {std::string("-1\0\0\0\0", 6), false},
      {std::string("+80\0\0\0", 6), false}, {std::string(" 80\0\0\0", 6), false},
      {std::string("123456", 6), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.portField.c_str());
    ApMessage request = buildSearchRequest("198.18.0.1", 15802, kUtilityMac);
    // Overwrites the port field, which starts 16 bytes after the header.
    std::memcpy(request.data() + AP_HEADER_SIZE + 16, c.portField.data(), 6);
    const std::size_t jobsBefore = responder_.jobs().size();
    EXPECT_EQ(responder_.schedule(request, arrival("255.255.255.255"), now_), c.answered);
    EXPECT_EQ(responder_.jobs().size(), jobsBefore + (c.answered ? 1 : 0));
  }

  const ApMessage request = buildSearchRequest("198.18.0.1", 15802, kUtilityMac);
  // Dropping the last byte leaves a request one byte short.
  const ApMessage truncated(request.begin(), request.end() - 1);
  const ApMessage reply = expectedReply(devices_[0], kUtilityMac, "198.18.0.1");
  const std::size_t jobsBefore = responder_.jobs().size();
  EXPECT_FALSE(responder_.schedule(truncated, arrival("255.255.255.255"), now_));
  // A search reply is a valid message but not a request, so it gets no job.
  EXPECT_FALSE(responder_.schedule(reply, arrival("255.255.255.255"), now_));
  EXPECT_FALSE(responder_.schedule(ApMessage{}, arrival("255.255.255.255"), now_));
  EXPECT_EQ(responder_.jobs().size(), jobsBefore);
  // requests counts only the three accepted table cases; ignored counts the eight refused table
  // cases plus the three messages above, giving 11.
  EXPECT_EQ(responder_.stats().requests, 3u);
  EXPECT_EQ(responder_.stats().ignored, 11u);
}

TEST(SimSearchResponderSpread, RepliesLeaveEvenlyAcrossTheSpreadAndNeverEarly) {
  std::vector<SimDevice> devices = {sampleDevice(1, "198.18.1.1"), sampleDevice(2, "198.18.1.2"),
                                    sampleDevice(3, "198.18.1.3"), sampleDevice(4, "198.18.1.4")};
  // A 100 ms spread over four devices spaces replies 25 ms apart: due at 0, 25, 50 and 75 ms.
  SearchResponder responder(devices, std::chrono::milliseconds(100), false);
  // nextDue is empty while no job is queued.
  EXPECT_FALSE(responder.nextDue().has_value());
  const auto start = SearchResponder::Clock::now();
  platform::DatagramInfo info;
  info.sourceAddress = "198.18.0.1";
  info.destinationAddress = "255.255.255.255";
  ASSERT_TRUE(responder.schedule(buildSearchRequest("198.18.0.1", 15802, kUtilityMac), info, start));
  EXPECT_EQ(responder.nextDue(), start);

  // The socket is not open, so every reply that is due counts as a failed send.
  using std::chrono::milliseconds;
  responder.sendDue(start + milliseconds(30));  // replies due at 0, 25, 50 and 75 ms
  // At 30 ms only the replies due at 0 and 25 ms go, so two fail. The reply due at 50 ms is not
  // sent early.
  EXPECT_EQ(responder.stats().repliesFailed, 2u);
  EXPECT_EQ(responder.nextDue(), start + milliseconds(50));
  responder.sendDue(start + milliseconds(75));
  EXPECT_EQ(responder.stats().repliesFailed, 4u);
  // Once the last reply has gone, the job is removed and nothing is due.
  EXPECT_TRUE(responder.jobs().empty());
  EXPECT_FALSE(responder.nextDue().has_value());
}

}  // namespace
