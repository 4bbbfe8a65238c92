#pragma once

// The addresses the Web, HTTPS and Telnet commands open with the desktop.
// Built only from a device address that is plain dotted IPv4, so that what
// a device reports about itself can never become another URL or an option
// of the program that opens it.

#include <string>

#include "platform/Result.h"

namespace platform {
class DesktopOpener;
}

enum class DeviceUrlKind { web, https, telnet };

// "http://a.b.c.d", "https://a.b.c.d" or "telnet://a.b.c.d"; "" when
// `deviceIp` is not dotted IPv4.
std::string deviceUrl(DeviceUrlKind kind, const std::string& deviceIp);

// Opens deviceUrl() with the desktop. A failure when the address is not
// dotted IPv4 (nothing is started) or the opener could not start; its
// reason is for the user and does not repeat the device's text.
platform::Result openDeviceUrl(platform::DesktopOpener& opener, DeviceUrlKind kind, const std::string& deviceIp);
