// Any bytes as a request to a simulated device's web server: the head, and
// the body as a configuration upload.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "WebRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto headLength = webHeadLength(bytes);
  if (!headLength) return 0;
  if (*headLength > bytes.size()) __builtin_trap();
  WebRequest request;
  if (!parseWebRequestHead(bytes.substr(0, *headLength), request)) return 0;
  (void)webContentLength(request);
  (void)request.cookie("Password508");
  const std::string_view body = bytes.substr(*headLength);
  if (const auto upload = parseConfigUpload(request.header("Content-Type"), body)) {
    if (upload->content.size() + upload->fileName.size() + upload->fieldName.size() > body.size()) __builtin_trap();
  }
  return 0;
}
