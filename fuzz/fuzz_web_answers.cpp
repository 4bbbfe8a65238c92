// Any bytes as a device web server's answer: header lines up to the first
// empty line, then the body, read the way the web client reads them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config_transfer/WebAnswers.h"
#include "platform/HttpHeaderLines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t blank = bytes.find("\r\n\r\n");
  std::string_view head = bytes.substr(0, blank);
  const std::string_view body = blank == std::string_view::npos ? std::string_view() : bytes.substr(blank + 4);

  platform::HttpHeaderLines lines;
  while (!head.empty()) {
    const std::size_t end = head.find('\n');
    lines.add(head.substr(0, end));
    if (end == std::string_view::npos) break;
    head.remove_prefix(end + 1);
  }
  const int status = lines.status();
  const std::string location = lines.location();
  if (status != 0 && (status < 100 || status > 999)) __builtin_trap();
  if (!location.empty() && status != 301 && status != 302 && status != 303) __builtin_trap();

  // The login page rule holds for exactly one text per address.
  const std::string_view ip = body.substr(0, body.find('\n'));
  if (redirectsToLoginPage(location, ip) &&
      location != "http://" + std::string(ip) + "/Login.asp") {
    __builtin_trap();
  }
  if (!redirectsToLoginPage("http://" + std::string(ip) + "/Login.asp", ip)) __builtin_trap();
  if (status == 200 && !loginCheckPasses(status, location, ip)) __builtin_trap();

  if (nonceAccepted(body) != (body.size() >= 10)) __builtin_trap();
  if (importConfirmed(body) && body.size() < 9) __builtin_trap();
  return 0;
}
