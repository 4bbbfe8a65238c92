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

bool openDeviceUrl(platform::DesktopOpener& opener, DeviceUrlKind kind, const std::string& deviceIp,
                   std::string* failure) {
  const std::string url = deviceUrl(kind, deviceIp);
  std::string why;
  if (url.empty()) {
    why = "The device's address is not an IPv4 address: nothing was opened.";
  } else if (!opener.open(url)) {
    why = "Cannot open " + url + ": " + opener.lastError();
  }
  if (failure != nullptr) *failure = why;
  return why.empty();
}
