/*
 * Pure tests and builders for the web exchange; results depend only on the text passed in.
 */
#include "config_transfer/WebAnswers.h"

namespace {
constexpr std::size_t shortestNonce = 10;
}

// Only the length is checked, not the characters.
bool nonceAccepted(std::string_view webText) { return webText.size() >= shortestNonce; }

bool importConfirmed(std::string_view webText) { return webText.find("(Updated)") != std::string_view::npos; }

bool redirectsToLoginPage(std::string_view location, std::string_view deviceIp) {
  constexpr std::string_view scheme = "http://";
  constexpr std::string_view page = "/Login.asp";
  return location.size() == scheme.size() + deviceIp.size() + page.size() &&
         location.substr(0, scheme.size()) == scheme &&
         location.substr(scheme.size(), deviceIp.size()) == deviceIp &&
         location.substr(scheme.size() + deviceIp.size()) == page;
}

bool loginCheckPasses(int status, std::string_view location, std::string_view deviceIp) {
  // So a 302 to another page, or any status with an empty location, passes.
  return status == 200 || !redirectsToLoginPage(location, deviceIp);
}

std::string uploadBoundary(const std::string& timeToken) {
  return std::string(29, '-') + timeToken + "000";
}

std::string uploadHead(const std::string& boundary) {
  return boundary + "\r\nContent-Disposition: form-data; name=\"config\" filename=\"config.ini\"" +
         "\r\nContent-Type: application/octet-stream\r\n\r\n";
}

std::string uploadTail(const std::string& boundary) {
  // Ends the file part, adds a second field named PatchIEBug holding Patch, then closes with the
  // boundary and "--".
  return "\r\n" + boundary + "\r\nContent-Disposition: form-data; name=\"PatchIEBug\"\r\n\r\nPatch\r\n" +
         boundary + "--\r\n";
}
