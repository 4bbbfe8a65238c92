/*
 * Builds the dynamic information page for a device that has no page of its own, from fixed texts
 * and values looked up in the device's key map. The signal level comes from the MAC's last byte,
 * and the dBm figure and transmission rate follow from it, so they stay fixed for each device.
 */
#include "DefaultPage.h"

#include <array>

namespace {

constexpr int noSignal = -1;
constexpr int signalLevels = 6;  // 0..5, and one more step for "N/A"
constexpr std::array<const char*, signalLevels> transmissionRates = {
    "1 Mbps", "11 Mbps", "24 Mbps", "54 Mbps", "150 Mbps", "300 Mbps"};

// A missing key shows as an empty text.
std::string valueOf(const SimDevice& device, const std::string& keyName) {
  const auto found = device.values.find(keyName);
  return found == device.values.end() ? std::string() : found->second;
}

// "ZIV-AP1000-00001A": the model and the MAC's last three bytes.
std::string deviceName(const SimDevice& device) {
  // Each MAC byte from index 3 on gives two uppercase hex digits, high nibble first.
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string name = device.modelName + "-";
  for (std::size_t i = 3; i < device.macAddr.size(); ++i) {
    name += digits[device.macAddr[i] >> 4];
    name += digits[device.macAddr[i] & 0x0F];
  }
  return name;
}

}  // namespace

int defaultSignalLevel(const platform::MacAddress& mac) {
  // The last MAC byte modulo 7 picks a step, and step 6 means no signal. Example: 0x1A is 26, and
  // 26 % 7 = 5, giving level 5, -90 + 50 = -40 dBm and 300 Mbps. 0x0D is 13, and 13 % 7 = 6,
  // giving "N/A".
  const int step = mac[5] % (signalLevels + 1);
  return step == signalLevels ? noSignal : step;
}

SimPage buildDefaultPage(const SimDevice& device) {
  const int level = defaultSignalLevel(device.macAddr);
  const bool hasSignal = level != noSignal;
  const std::string dbm = hasSignal ? std::to_string(-90 + 10 * level) : "N/A";
  const std::string rate = hasSignal ? transmissionRates[static_cast<std::size_t>(level)] : "N/A";

  SimPage page;
  page.title = device.modelName;
  page.tabs = {
      // Every group of a tab with sub-pages is a sub-page itself, so that
      // none lies hidden under them.
      {"Status",
       {{1,
         "System",
         {{2, "Device name", deviceName(device)},
          {2, "Model name", device.modelName},
          {2, "Firmware version", device.firmwareVersion},
          {2, "MAC address", valueOf(device, "board|deviceMACAddr")}}},
        {1,
         "Wireless",
         {{3, "Signal strength", hasSignal ? std::to_string(level) : "N/A"},
          {2, "Signal strength (dBm)", dbm},
          {2, "Transmission rate", rate},
          {7, "SSID", "ZIV-PLANT-A\nZIV-PLANT-B"}}},
        {1, "Radio", {{2, "Operation mode", "Access point"}, {2, "Channel", "6"}}}}},
      {"Network",
       {{0,
         "LAN",
         {{2, "IP address", valueOf(device, "netDev1|ipv4Addr")},
          {2, "Subnet mask", valueOf(device, "netDev1|ipv4Mask")},
          {2, "Gateway", valueOf(device, "netDev1|ipv4GateWay")},
          {2, "DHCP", valueOf(device, "netDev1|dhcp")}}}}},
  };
  return page;
}
