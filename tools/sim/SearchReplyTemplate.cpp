/*
 * Builds one device's search reply once, with an empty receiver MAC, then per request overwrites
 * two byte ranges in place: the receiver MAC at a fixed offset and the utilityIp field, whose
 * offset is the header plus the widths of the fields before it. The constructor has to run again
 * whenever the device's search data change, since patch never touches the other fields.
 */
#include "SearchReplyTemplate.h"

#include <algorithm>

namespace {

constexpr std::size_t receiverMacOffset = 26;
constexpr std::size_t utilityIpOffset =
    AP_HEADER_SIZE + ApSearchField::modelName + ApSearchField::deviceIp + ApSearchField::macAddr +
    ApSearchField::netMask + ApSearchField::gateway + ApSearchField::dns1 + ApSearchField::dns2;

}  // namespace

UtilityIpField makeUtilityIpField(std::string_view text) {
  UtilityIpField field{};
  // Longer text is cut at the field width; the value-initialised array leaves every byte past the
  // text NUL.
  std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
  return field;
}

SearchReplyTemplate::SearchReplyTemplate(const SimDevice& device) {
  AP_SEARCH_DATA data;
  data.modelName = device.modelName;
  data.deviceIp = device.deviceIp;
  data.macAddr = platform::formatMacText(device.macAddr);
  data.netMask = device.netMask;
  data.gateway = device.gateway;
  data.dns1 = device.dns1;
  data.dns2 = device.dns2;
  data.firmwareVersion = device.firmwareVersion;
  bytes_ = buildSearchReply(data, device.macAddr, platform::MacAddress{});
}

std::span<const std::uint8_t> SearchReplyTemplate::patch(const platform::MacAddress& requesterMac,
                                                         const UtilityIpField& utilityIp) {
  std::copy(requesterMac.begin(), requesterMac.end(), bytes_.begin() + receiverMacOffset);
  std::copy(utilityIp.begin(), utilityIp.end(), bytes_.begin() + utilityIpOffset);
  return bytes_;
}
