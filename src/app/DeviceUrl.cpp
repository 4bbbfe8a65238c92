/*
 * Turns a device's address into a web, HTTPS or Telnet URL and hands it to the desktop opener. Any
 * address that is not dotted IPv4 is refused before a URL is formed.
 */
#include "app/DeviceUrl.h"

#include "platform/DesktopOpener.h"
#include "platform/UdpSocket.h"

std::string deviceUrl(DeviceUrlKind kind, const std::string& deviceIp) {
  // The check comes before the switch, so a refused address gives "" for every kind. openDeviceUrl
  // reads that "" as its refusal.
  if (!platform::isDottedIpv4(deviceIp)) return {};
  switch (kind) {
    case DeviceUrlKind::web:
      return "http://" + deviceIp;
    case DeviceUrlKind::https:
      return "https://" + deviceIp;
    case DeviceUrlKind::telnet:
      return "telnet://" + deviceIp;
  }
  return {};
}

platform::Result openDeviceUrl(platform::DesktopOpener& opener, DeviceUrlKind kind, const std::string& deviceIp) {
  const std::string url = deviceUrl(kind, deviceIp);
  if (url.empty()) return platform::Result::failure("The device's address is not an IPv4 address: nothing was opened.");
  if (const platform::Result opened = opener.open(url); !opened) {
    return platform::Result::failure("Cannot open " + url + ": " + opened.reason());
  }
  return platform::Result::success();
}
