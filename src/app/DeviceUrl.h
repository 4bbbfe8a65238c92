#pragma once

// The addresses the Web, HTTPS and Telnet commands open with the desktop.
// Built only from a device address that is plain dotted IPv4, so that what
// a device reports about itself can never become another URL or an option
// of the program that opens it.

#include <string>

namespace platform {
class DesktopOpener;
}

enum class DeviceUrlKind { web, https, telnet };

// "http://a.b.c.d", "https://a.b.c.d" or "telnet://a.b.c.d"; "" when
// `deviceIp` is not dotted IPv4.
std::string deviceUrl(DeviceUrlKind kind, const std::string& deviceIp);

// Opens deviceUrl() with the desktop. False when the address is not dotted
// IPv4 (nothing is started) or the opener could not start; then `failure`,
// when given, says so in words for the user (without the device's text).
bool openDeviceUrl(platform::DesktopOpener& opener, DeviceUrlKind kind, const std::string& deviceIp,
                   std::string* failure = nullptr);
