#pragma once

// The device web server's reading of what a browser or the utility sends:
// the request head and the configuration upload, which the device reads in
// its own multipart layout (delimiter lines are the boundary itself, with
// no "--" in front; the closing line is the boundary and "--").

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct WebRequest {
  std::string method;
  std::string target;   // path and query as sent
  std::string version;  // "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // in order, as sent
  std::string head;  // the request line and header lines, raw, with the blank line
  std::string body;

  // The first header of that name (any case); empty when there is none.
  std::string header(std::string_view name) const;
  // The value of cookie `name` in the Cookie header; none when absent.
  std::optional<std::string> cookie(std::string_view name) const;
};

// The length of the head (through the blank line) when `bytes` hold all of it.
std::optional<std::size_t> webHeadLength(std::string_view bytes);

// Reads the head; false when the request line or a header line is malformed.
bool parseWebRequestHead(std::string_view head, WebRequest& request);

// The Content-Length, 0 without one; none when it is no number.
std::optional<std::size_t> webContentLength(const WebRequest& request);

struct WebUpload {
  std::string fieldName;
  std::string fileName;
  std::string content;
};

// The upload in exactly the device's layout for the boundary that
// `contentType` announces; none when anything differs.
std::optional<WebUpload> parseConfigUpload(std::string_view contentType, std::string_view body);
