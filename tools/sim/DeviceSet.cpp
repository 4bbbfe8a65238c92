#include "DeviceSet.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <unordered_set>

#include "Ipv4Address.h"
#include "discovery/ApMessage.h"

namespace {

constexpr platform::MacAddress generatedMacPrefix{0x00, 0x1C, 0x5A, 0, 0, 0};
constexpr std::size_t maxGeneratedDevices = 0xFFFFFF;  // the three MAC bytes after the prefix

// Why a text does not fit its reply field, or nothing when it fits.
std::optional<std::string> checkWidth(const std::string& text, std::size_t width) {
  if (text.size() <= width) return std::nullopt;
  return "is " + std::to_string(text.size()) + " bytes long; the reply field holds " +
         std::to_string(width);
}

// Reads an optional string key; false with `problem` set when present but not a string.
bool readText(const nlohmann::json& object, const char* key, std::string& value,
              std::string& problem) {
  const auto found = object.find(key);
  if (found == object.end()) return true;
  if (!found->is_string()) {
    problem = std::string(key) + " must be a string";
    return false;
  }
  value = found->get<std::string>();
  return true;
}

bool checkAddressField(const char* key, const std::string& value, bool emptyAllowed,
                       std::string& problem) {
  if (emptyAllowed && value.empty()) return true;
  if (parseIpv4(value)) return true;
  problem = std::string(key) + " \"" + value + "\" is not a dotted IPv4 address";
  return false;
}

// Fills `device` from one JSON object; false with `problem` set.
bool readDevice(const nlohmann::json& object, SimDevice& device, std::string& problem) {
  if (!object.is_object()) {
    problem = "must be an object";
    return false;
  }
  if (!object.contains("macAddr") || !object.contains("deviceIp")) {
    problem = "macAddr and deviceIp are required";
    return false;
  }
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
  if (auto tooLong = checkWidth(device.modelName, ApSearchField::modelName)) {
    problem = "modelName " + *tooLong;
    return false;
  }
  if (auto tooLong = checkWidth(device.firmwareVersion, ApSearchField::firmwareVersion)) {
    problem = "firmwareVersion " + *tooLong;
    return false;
  }
  if (replyMode == "unicast") {
    device.replyMode = ReplyMode::unicast;
  } else if (replyMode == "broadcast") {
    device.replyMode = ReplyMode::broadcast;
  } else {
    problem = "replyMode \"" + replyMode + "\" must be \"unicast\" or \"broadcast\"";
    return false;
  }
  return true;
}

}  // namespace

bool DeviceSet::fail(std::string reason) {
  devices_.clear();
  error_ = std::move(reason);
  return false;
}

bool DeviceSet::loadJsonText(std::string_view text) {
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
  std::unordered_set<std::string> macTexts;
  std::vector<SimDevice> loaded;
  loaded.reserve(document["devices"].size());
  for (const auto& entry : document["devices"]) {
    SimDevice device;
    std::string problem;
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
  if (!loadJsonText(content.str())) return fail(path + ": " + error_);
  return true;
}

bool DeviceSet::generate(const DeviceGenerateOptions& options) {
  devices_.clear();
  error_.clear();
  Ipv4Network network;
  std::string problem;
  if (!parseIpv4Network(options.network, network, problem)) return fail(problem);
  std::uint32_t first = network.firstHost();
  if (!options.firstAddress.empty()) {
    const auto parsed = parseIpv4(options.firstAddress);
    if (!parsed || *parsed < network.firstHost() || *parsed > network.lastHost()) {
      return fail("first address \"" + options.firstAddress + "\" is not a host address of " +
                  options.network);
    }
    first = *parsed;
  }
  const std::size_t room = std::size_t{network.lastHost()} - first + 1;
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

  const std::string mask = formatIpv4(network.mask());
  const std::string gateway = formatIpv4(network.firstHost());
  devices_.resize(options.count);
  for (std::size_t i = 0; i < options.count; ++i) {
    SimDevice& device = devices_[i];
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
    const bool broadcasts = options.broadcastEvery > 0 && number % options.broadcastEvery == 0;
    device.replyMode = broadcasts ? ReplyMode::broadcast : ReplyMode::unicast;
  }
  return true;
}
