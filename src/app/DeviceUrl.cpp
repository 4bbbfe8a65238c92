#include "app/DeviceUrl.h"

#include "platform/DesktopOpener.h"
#include "platform/UdpSocket.h"

std::string deviceUrl(DeviceUrlKind kind, const std::string& deviceIp) {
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

bool openDeviceUrl(platform::DesktopOpener& opener, DeviceUrlKind kind, const std::string& deviceIp) {
  const std::string url = deviceUrl(kind, deviceIp);
  return !url.empty() && opener.open(url);
}
