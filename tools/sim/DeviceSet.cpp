/*
 * Fills a DeviceSet either from a JSON description or by generating numbered devices. loadJsonText
 * parses the document and reads each entry through readDevice. readDevice reads the base fields,
 * then readChannel reads the channel behaviour, values, lease, firmware, web and page settings,
 * and finally the standard values are added. Each entry is checked for JSON type, number range,
 * address syntax and byte width against the search-reply fields. Any problem stops the load,
 * empties devices_ and leaves one error text naming the entry. generate instead derives MACs,
 * addresses and behaviours from each device's number.
 */
#include "DeviceSet.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <unordered_set>

#include "DeviceValues.h"
#include "Ipv4Address.h"
#include "PageJson.h"
#include "protocol/ApMessage.h"

namespace {

// The first three bytes are fixed; generate writes the device number into the last three.
constexpr platform::MacAddress generatedMacPrefix{0x00, 0x1C, 0x5A, 0, 0, 0};
// Device numbers start at 1, so 0xFFFFFF, the largest value three bytes hold, is also the largest
// count.
constexpr std::size_t maxGeneratedDevices = 0xFFFFFF;  // the three MAC bytes after the prefix

// Why a text does not fit its reply field, or nothing when it fits.
std::optional<std::string> checkWidth(const std::string& text, std::size_t width) {
  // Width is counted in bytes, not characters.
  if (text.size() <= width) return std::nullopt;
  return "is " + std::to_string(text.size()) + " bytes long; the reply field holds " +
         std::to_string(width);
}

// Reads an optional string key; false with `problem` set when present but not a string.
bool readText(const nlohmann::json& object, const char* key, std::string& value,
              std::string& problem) {
  const auto found = object.find(key);
  // An absent key leaves `value` as the caller preset it, which is how defaults survive in every
  // reader here.
  if (found == object.end()) return true;
  if (!found->is_string()) {
    problem = std::string(key) + " must be a string";
    return false;
  }
  value = found->get<std::string>();
  return true;
}

bool readFlag(const nlohmann::json& object, const char* key, bool& value, std::string& problem) {
  const auto found = object.find(key);
  if (found == object.end()) return true;
  if (!found->is_boolean()) {
    problem = std::string(key) + " must be true or false";
    return false;
  }
  value = found->get<bool>();
  return true;
}

bool readWholeNumber(const nlohmann::json& object, const char* key, std::int64_t maximum,
                     std::int64_t& value, std::string& problem) {
  const auto found = object.find(key);
  if (found == object.end()) return true;
  // Non-integers such as 1.5 or "5", and integers outside 0 to maximum, are refused with the same
  // text.
  if (!found->is_number_integer() || found->get<std::int64_t>() < 0 ||
      found->get<std::int64_t>() > maximum) {
    problem = std::string(key) + " must be a whole number from 0 to " + std::to_string(maximum);
    return false;
  }
  value = found->get<std::int64_t>();
  return true;
}

// "values": {"section|key": "value", ...}, added to the standard values.
bool readValues(const nlohmann::json& object, SimDevice& device, std::string& problem) {
  const auto found = object.find("values");
  if (found == object.end()) return true;
  if (!found->is_object()) {
    problem = "values must be an object of \"section|key\": \"value\"";
    return false;
  }
  for (const auto& [keyName, value] : found->items()) {
    // A key name needs a '|' between section and key, as in "netDev1|dhcp".
    if (keyName.find('|') == std::string::npos) {
      problem = "values: \"" + keyName + "\" is not a key name \"section|key\"";
      return false;
    }
    // Mirrored keys are refused here, and the message points to the device field that holds them.
    if (DeviceValues::isMirrored(keyName)) {
      problem = "values: \"" + keyName + "\" follows the device's own fields (macAddr, deviceIp, "
                "netMask, gateway, dns1, dns2); set it there";
      return false;
    }
    if (!value.is_string()) {
      problem = "values: \"" + keyName + "\" must be a string";
      return false;
    }
    device.values[keyName] = value.get<std::string>();
  }
  return true;
}

bool checkAddressField(const char* key, const std::string& value, bool emptyAllowed,
                       std::string& problem) {
  // Gateway and DNS fields may be empty; the device IP and mask may not.
  if (emptyAllowed && value.empty()) return true;
  if (parseIpv4(value)) return true;
  problem = std::string(key) + " \"" + value + "\" is not a dotted IPv4 address";
  return false;
}

// "dhcpLease": {"deviceIp": required, "netMask" (the device's), "gateway",
// "dns1", "dns2" ("0.0.0.0")}.
bool readLease(const nlohmann::json& object, SimDevice& device, std::string& problem) {
  const auto found = object.find("dhcpLease");
  if (found == object.end()) return true;
  if (!found->is_object() || !found->contains("deviceIp")) {
    problem = "dhcpLease must be an object with at least \"deviceIp\"";
    return false;
  }
  DhcpLease lease{"", device.netMask, "0.0.0.0", "0.0.0.0", "0.0.0.0"};
  if (!readText(*found, "deviceIp", lease.deviceIp, problem) ||
      !readText(*found, "netMask", lease.netMask, problem) ||
      !readText(*found, "gateway", lease.gateway, problem) ||
      !readText(*found, "dns1", lease.dns1, problem) || !readText(*found, "dns2", lease.dns2, problem) ||
      !checkAddressField("dhcpLease deviceIp", lease.deviceIp, false, problem) ||
      !checkAddressField("dhcpLease netMask", lease.netMask, false, problem) ||
      !checkAddressField("dhcpLease gateway", lease.gateway, true, problem) ||
      !checkAddressField("dhcpLease dns1", lease.dns1, true, problem) ||
      !checkAddressField("dhcpLease dns2", lease.dns2, true, problem)) {
    return false;
  }
  // The lease is stored only when every field was read and checked; a failure leaves dhcpLease as
  // it was.
  device.dhcpLease = std::move(lease);
  return true;
}

// The web server's fields: "web": {"refuseLogin", "shortNonce", "noAnswer",
// "replyDelayMs", "configFile", "configFillerBytes", "configLengthHidden",
// "configTrickle"}.
bool readWeb(const nlohmann::json& object, SimDevice& device, std::string& problem) {
  const auto found = object.find("web");
  if (found == object.end()) return true;
  if (!found->is_object()) {
    problem = "web must be an object";
    return false;
  }
  // Numbers are read into int64 locals and converted only after every read succeeds, so the limits
  // are checked before the narrowing casts.
  std::int64_t delayMs = 0;
  std::int64_t fillerBytes = 0;
  WebBehaviour& web = device.web;
  if (!readFlag(*found, "refuseLogin", web.refuseLogin, problem) ||
      !readFlag(*found, "shortNonce", web.shortNonce, problem) ||
      !readFlag(*found, "noAnswer", web.noAnswer, problem) ||
      !readWholeNumber(*found, "replyDelayMs", maxReplyDelayMs, delayMs, problem) ||
      !readText(*found, "configFile", device.configFile, problem) ||
      !readWholeNumber(*found, "configFillerBytes", maxFillerBytes, fillerBytes, problem) ||
      !readFlag(*found, "configLengthHidden", web.configLengthHidden, problem) ||
      !readFlag(*found, "configTrickle", web.configTrickle, problem)) {
    return false;
  }
  web.replyDelay = std::chrono::milliseconds(delayMs);
  web.configFillerBytes = static_cast<std::uint64_t>(fillerBytes);
  return true;
}

// "firmware": {"refuseRequest", "refuseData", "slowRead", "silentSizeQuery"
// (false), "dropDataAfter" (bytes; absent: never), "dropDataTimes" (0: every
// connection), "resultCode" (0),
// "writeTimeMs" (1000), "newFirmwareVersion"}.
bool readFirmware(const nlohmann::json& object, SimDevice& device, std::string& problem) {
  const auto found = object.find("firmware");
  if (found == object.end()) return true;
  if (!found->is_object()) {
    problem = "firmware must be an object";
    return false;
  }
  FirmwareBehaviour& firmware = device.firmware;
  // -1 stays when dropDataAfter is absent; a present value is 0 to 0xFFFFFFFF.
  std::int64_t dropAfter = -1;
  std::int64_t dropTimes = 0;
  // resultCode and writeTime start from the device's current values, so absent keys keep them.
  std::int64_t resultCode = firmware.resultCode;
  std::int64_t writeTimeMs = firmware.writeTime.count();
  if (!readFlag(*found, "refuseRequest", firmware.refuseRequest, problem) ||
      !readFlag(*found, "refuseData", firmware.refuseData, problem) ||
      !readFlag(*found, "slowRead", firmware.slowRead, problem) ||
      !readFlag(*found, "silentSizeQuery", firmware.silentSizeQuery, problem) ||
      !readWholeNumber(*found, "dropDataAfter", 0xFFFFFFFF, dropAfter, problem) ||
      !readWholeNumber(*found, "dropDataTimes", 1000, dropTimes, problem) ||
      !readWholeNumber(*found, "resultCode", 0xFFFF, resultCode, problem) ||
      !readWholeNumber(*found, "writeTimeMs", maxReplyDelayMs, writeTimeMs, problem) ||
      !readText(*found, "newFirmwareVersion", firmware.newFirmwareVersion, problem)) {
    // The prefix tells which object the problem came from.
    problem = "firmware: " + problem;
    return false;
  }
  // The new version must fit the same search-reply field as firmwareVersion.
  if (auto tooLong = checkWidth(firmware.newFirmwareVersion, ApSearchField::firmwareVersion)) {
    problem = "firmware: newFirmwareVersion " + *tooLong;
    return false;
  }
  firmware.dropDataAfter = dropAfter;
  firmware.dropDataTimes = static_cast<std::uint32_t>(dropTimes);
  firmware.resultCode = static_cast<std::uint16_t>(resultCode);
  firmware.writeTime = std::chrono::milliseconds(writeTimeMs);
  return true;
}

// The command channel's fields of one description.
bool readChannel(const nlohmann::json& object, SimDevice& device, std::string& problem) {
  std::int64_t delayMs = 0;
  // Starts at the default, so an absent rebootSeconds keeps it.
  std::int64_t rebootSeconds = defaultRebootTime.count();
  ChannelBehaviour& behaviour = device.behaviour;
  // A failure part way leaves the device partly filled. This does no harm, because loadJsonText
  // then discards the whole set.
  if (!readText(object, "password", device.password, problem) ||
      !readFlag(object, "refuseLogin", behaviour.refuseLogin, problem) ||
      !readFlag(object, "noAnswer", behaviour.noAnswer, problem) ||
      !readFlag(object, "splitReplies", behaviour.splitReplies, problem) ||
      !readFlag(object, "garbage", behaviour.garbage, problem) ||
      !readWholeNumber(object, "replyDelayMs", maxReplyDelayMs, delayMs, problem) ||
      !readWholeNumber(object, "rebootSeconds", maxRebootSeconds, rebootSeconds, problem) ||
      !readValues(object, device, problem) || !readLease(object, device, problem) ||
      !readFirmware(object, device, problem)) {
    return false;
  }
  behaviour.replyDelay = std::chrono::milliseconds(delayMs);
  if (!readWeb(object, device, problem)) return false;
  device.rebootTime = std::chrono::seconds(rebootSeconds);
  const auto page = object.find("page");
  if (page != object.end()) {
    SimPage read;
    // A page from the description replaces the default page that answerDynaInfo would otherwise
    // build.
    if (!readPageJson(*page, read, problem)) return false;
    device.page = std::move(read);
  }
  return true;
}

// Fills `device` from one JSON object; false with `problem` set.
bool readDevice(const nlohmann::json& object, SimDevice& device, std::string& problem) {
  if (!object.is_object()) {
    problem = "must be an object";
    return false;
  }
  // This checks only that both keys are present; readText below then requires both to be strings.
  if (!object.contains("macAddr") || !object.contains("deviceIp")) {
    problem = "macAddr and deviceIp are required";
    return false;
  }
  // Mask, gateway, DNS, model and firmware get defaults first, and each is overwritten only when
  // its key is present.
  const DeviceGenerateOptions defaults;
  std::string macText;
  std::string replyMode = "unicast";
  device.netMask = "255.255.255.0";
  device.gateway = device.dns1 = device.dns2 = "0.0.0.0";
  device.modelName = defaults.modelName;
  device.firmwareVersion = defaults.firmwareVersion;
  if (!readText(object, "macAddr", macText, problem) ||
      !readText(object, "deviceIp", device.deviceIp, problem) ||
      !readText(object, "netMask", device.netMask, problem) ||
      !readText(object, "gateway", device.gateway, problem) ||
      !readText(object, "dns1", device.dns1, problem) ||
      !readText(object, "dns2", device.dns2, problem) ||
      !readText(object, "modelName", device.modelName, problem) ||
      !readText(object, "firmwareVersion", device.firmwareVersion, problem) ||
      !readText(object, "replyMode", replyMode, problem)) {
    return false;
  }
  const auto mac = platform::parseMacText(macText);
  if (!mac) {
    problem = "macAddr \"" + macText + "\" is not a MAC address such as 00-1C-5A-00-00-01";
    return false;
  }
  device.macAddr = *mac;
  if (!checkAddressField("deviceIp", device.deviceIp, false, problem) ||
      !checkAddressField("netMask", device.netMask, false, problem) ||
      !checkAddressField("gateway", device.gateway, true, problem) ||
      !checkAddressField("dns1", device.dns1, true, problem) ||
      !checkAddressField("dns2", device.dns2, true, problem)) {
    return false;
  }
  // Model and firmware texts must fit their fixed search-reply fields, whose byte widths come from
  // ApSearchField.
  if (auto tooLong = checkWidth(device.modelName, ApSearchField::modelName)) {
    problem = "modelName " + *tooLong;
    return false;
  }
  if (auto tooLong = checkWidth(device.firmwareVersion, ApSearchField::firmwareVersion)) {
    problem = "firmwareVersion " + *tooLong;
    return false;
  }
  // replyMode defaults to "unicast". Any text other than the two names, differing case included,
  // is refused.
  if (replyMode == "unicast") {
    device.replyMode = ReplyMode::unicast;
  } else if (replyMode == "broadcast") {
    device.replyMode = ReplyMode::broadcast;
  } else {
    problem = "replyMode \"" + replyMode + "\" must be \"unicast\" or \"broadcast\"";
    return false;
  }
  // readChannel runs only after the base fields are valid, and fillStandard runs last, so it sees
  // the final field values and any "values" entries that were read.
  if (!readChannel(object, device, problem)) return false;
  DeviceValues::fillStandard(device);
  return true;
}

// every 3 selects numbers 3, 6, 9 and so on; every 0 selects none.
bool isEvery(std::size_t every, std::size_t number) { return every > 0 && number % every == 0; }

}  // namespace

// Every failure goes through here, so a failed load never leaves devices from itself or from an
// earlier load.
bool DeviceSet::fail(std::string reason) {
  devices_.clear();
  error_ = std::move(reason);
  return false;
}

bool DeviceSet::loadJsonText(std::string_view text) {
  // Cleared first, so that a failed load leaves no devices from a previous one.
  devices_.clear();
  error_.clear();
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& parseError) {
    return fail(std::string("invalid JSON: ") + parseError.what());
  }
  if (!document.is_object() || !document.contains("devices") || !document["devices"].is_array()) {
    return fail("the description must be an object with a \"devices\" array");
  }
  // Duplicates are found by the formatted text of the parsed MAC, so two spellings of the same
  // address collide.
  std::unordered_set<std::string> macTexts;
  std::vector<SimDevice> loaded;
  // Entries are collected in a local vector and moved into devices_ only after all of them
  // succeed.
  loaded.reserve(document["devices"].size());
  for (const auto& entry : document["devices"]) {
    SimDevice device;
    std::string problem;
    // loaded.size() equals the entry's index because every earlier entry was pushed, so the first
    // entry is "device 0".
    const std::string where = "device " + std::to_string(loaded.size());
    if (!readDevice(entry, device, problem)) return fail(where + ": " + problem);
    if (!macTexts.insert(platform::formatMacText(device.macAddr)).second) {
      return fail(where + ": macAddr " + platform::formatMacText(device.macAddr) +
                  " is used by an earlier device");
    }
    loaded.push_back(std::move(device));
  }
  devices_ = std::move(loaded);
  return true;
}

bool DeviceSet::loadJsonFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return fail("cannot read device description \"" + path + "\"");
  std::ostringstream content;
  content << file.rdbuf();
  // The path goes in front of loadJsonText's error, giving texts such as "devices.json: device 2:
  // macAddr and deviceIp are required".
  if (!loadJsonText(content.str())) return fail(path + ": " + error_);
  return true;
}

bool DeviceSet::generate(const DeviceGenerateOptions& options) {
  devices_.clear();
  error_.clear();
  Ipv4Network network;
  std::string problem;
  // An unparsable network fails with the parser's own problem text.
  if (!parseIpv4Network(options.network, network, problem)) return fail(problem);
  std::uint32_t first = network.firstHost();
  if (!options.firstAddress.empty()) {
    const auto parsed = parseIpv4(options.firstAddress);
    // The first address must lie between the network's first and last host, both included.
    if (!parsed || *parsed < network.firstHost() || *parsed > network.lastHost()) {
      return fail("first address \"" + options.firstAddress + "\" is not a host address of " +
                  options.network);
    }
    first = *parsed;
  }
  const std::size_t room = std::size_t{network.lastHost()} - first + 1;
  // The count is range-checked before the room test, so a count of 0 is reported as out of range.
  if (options.count < 1 || options.count > maxGeneratedDevices) {
    return fail("the device count must be 1 to " + std::to_string(maxGeneratedDevices));
  }
  if (options.count > room) {
    return fail(std::to_string(options.count) + " devices do not fit in " + options.network +
                " from " + formatIpv4(first) + " (room for " + std::to_string(room) + ")");
  }
  if (auto tooLong = checkWidth(options.modelName, ApSearchField::modelName)) {
    return fail("model name " + *tooLong);
  }
  if (auto tooLong = checkWidth(options.firmwareVersion, ApSearchField::firmwareVersion)) {
    return fail("firmware version " + *tooLong);
  }

  // All generated devices share the network's mask and use its first host as both gateway and
  // first DNS server.
  const std::string mask = formatIpv4(network.mask());
  const std::string gateway = formatIpv4(network.firstHost());
  devices_.resize(options.count);
  for (std::size_t i = 0; i < options.count; ++i) {
    SimDevice& device = devices_[i];
    // Numbers start at 1. Example: device 300 (0x12C) gets MAC bytes 3 to 5 of 00, 01, 2C and the
    // address first + 299.
    const std::size_t number = i + 1;
    device.macAddr = generatedMacPrefix;
    device.macAddr[3] = static_cast<std::uint8_t>(number >> 16);
    device.macAddr[4] = static_cast<std::uint8_t>(number >> 8);
    device.macAddr[5] = static_cast<std::uint8_t>(number);
    device.deviceIp = formatIpv4(first + static_cast<std::uint32_t>(i));
    device.netMask = mask;
    device.gateway = gateway;
    device.dns1 = gateway;
    device.dns2 = "0.0.0.0";
    device.modelName = options.modelName;
    device.firmwareVersion = options.firmwareVersion;
    // This and each *Every option below pick every n-th device by number; for example,
    // garbageEvery 4 makes devices 4, 8, 12 and so on send garbage.
    device.replyMode =
        isEvery(options.broadcastEvery, number) ? ReplyMode::broadcast : ReplyMode::unicast;
    device.password = options.password;
    device.rebootTime = options.rebootTime;
    ChannelBehaviour& behaviour = device.behaviour;
    behaviour.refuseLogin = isEvery(options.refuseLoginEvery, number);
    behaviour.noAnswer = isEvery(options.noAnswerEvery, number);
    behaviour.splitReplies = isEvery(options.splitRepliesEvery, number);
    behaviour.garbage = isEvery(options.garbageEvery, number);
    // replyDelay is set only on the selected devices; the others keep their default.
    if (isEvery(options.replyDelayEvery, number)) behaviour.replyDelay = options.replyDelay;
    // Standard values are filled after all fields are set, as readDevice also does.
    DeviceValues::fillStandard(device);
  }
  return true;
}
