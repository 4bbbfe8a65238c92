#pragma once

// How the client judges what a device's web server answered. Pure, so that
// any bytes a device sends can be thrown at them.

#include <string>
#include <string_view>

// The nonce page's whole body is the nonce; fewer than 10 characters is no
// usable nonce.
bool nonceAccepted(std::string_view webText);

// The confirmation page of an import says "(Updated)" when the device took
// the file.
bool importConfirmed(std::string_view webText);

// The server sent us to its login page: the Location is exactly
// "http://" + address + "/Login.asp". Any other target is no refusal.
bool redirectsToLoginPage(std::string_view location, std::string_view deviceIp);

// The login check's verdict on the answer to the logout page: 200 is logged
// in; otherwise only a redirect to the login page means refused.
bool loginCheckPasses(int status, std::string_view location, std::string_view deviceIp);

// The cookie the device reads the login digest from.
inline constexpr char loginCookieName[] = "Password508";

// The multipart delimiter of an upload: 29 "-", the time token, "000".
std::string uploadBoundary(const std::string& timeToken);
// What goes before and after the file's bytes in an upload. The delimiter
// lines are the boundary itself, with no "--" in front: the device reads
// exactly this layout.
std::string uploadHead(const std::string& boundary);
std::string uploadTail(const std::string& boundary);
