/*
 * Parses what reaches the simulated device's web server: where a request head ends, its request
 * line and header lines, the Content-Length, header and cookie lookups, and a configuration upload
 * matched against one fixed multipart layout. The caller runs webHeadLength on the bytes received
 * so far, passes that prefix to parseWebRequestHead, then uses webContentLength to know how many
 * body bytes to wait for. The small helpers work on string_views and take matched text off the
 * front.
 */
#include "WebRequest.h"

#include <cctype>
#include <charconv>

namespace {

// Folds both bytes with tolower. The cast to unsigned char keeps bytes above 127 a valid argument
// for tolower.
bool sameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Only spaces and tabs are stripped, at both ends; other whitespace stays.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Takes `expected` off the front of `text`; false when it is not there.
bool take(std::string_view& text, std::string_view expected) {
  if (text.substr(0, expected.size()) != expected) return false;
  text.remove_prefix(expected.size());
  return true;
}

// Takes everything up to `end` (and `end` itself) off the front of `text`.
std::optional<std::string> takeUntil(std::string_view& text, std::string_view end) {
  const std::size_t at = text.find(end);
  if (at == std::string_view::npos) return std::nullopt;
  std::string value(text.substr(0, at));
  text.remove_prefix(at + end.size());
  return value;
}

}  // namespace

// Searches the headers in the order they were sent, so the first of several duplicates wins. An
// absent header and a header sent empty both give "".
std::string WebRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (sameNoCase(key, name)) return value;
  }
  return {};
}

// Splits the Cookie header at ';', trims each pair and compares its name exactly, so case matters
// here, unlike for header names. The value is everything after the first '=', so "a=b=c" gives
// "b=c" for "a". A pair with no '=' is skipped.
std::optional<std::string> WebRequest::cookie(std::string_view name) const {
  const std::string all = header("Cookie");
  std::string_view cookies = all;
  while (!cookies.empty()) {
    const std::size_t end = cookies.find(';');
    const std::string_view pair = trimmed(cookies.substr(0, end));
    const std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == name) {
      return std::string(pair.substr(equals + 1));
    }
    // The last pair has been checked.
    if (end == std::string_view::npos) break;
    cookies.remove_prefix(end + 1);
  }
  return std::nullopt;
}

// The +4 counts the blank line itself: "GET / HTTP/1.1\r\n\r\nX" finds the CRLFs at 14 and returns
// 18.
std::optional<std::size_t> webHeadLength(std::string_view bytes) {
  const std::size_t end = bytes.find("\r\n\r\n");
  if (end == std::string_view::npos) return std::nullopt;
  return end + 4;
}

bool parseWebRequestHead(std::string_view head, WebRequest& request) {
  // Resets the request so that a failed parse leaves no fields from an earlier request.
  request = WebRequest{};
  request.head = std::string(head);
  std::string_view rest = head;
  const auto requestLine = takeUntil(rest, "\r\n");
  if (!requestLine) return false;
  std::string_view line = *requestLine;
  // Splitting at the first and last space keeps a target that contains spaces whole: "GET /a b
  // HTTP/1.1" gives the target "/a b". A line with only one space fails because last equals first.
  const std::size_t first = line.find(' ');
  const std::size_t last = line.rfind(' ');
  if (first == std::string_view::npos || last == first) return false;
  request.method = std::string(line.substr(0, first));
  request.target = std::string(line.substr(first + 1, last - first - 1));
  request.version = std::string(line.substr(last + 1));
  if (request.method.empty() || request.target.empty() || request.version.rfind("HTTP/", 0) != 0) return false;
  while (true) {
    const auto headerLine = takeUntil(rest, "\r\n");
    // The head must end with an empty line. Running out of CRLFs before that rejects it.
    if (!headerLine) return false;
    if (headerLine->empty()) return true;
    const std::size_t colon = headerLine->find(':');
    // A line with no colon, or with an empty name, rejects the head. The name is kept as sent, and
    // only the value is trimmed.
    if (colon == std::string::npos || colon == 0) return false;
    request.headers.emplace_back(headerLine->substr(0, colon),
                                 std::string(trimmed(std::string_view(*headerLine).substr(colon + 1))));
  }
}

std::optional<std::size_t> webContentLength(const WebRequest& request) {
  const std::string text = request.header("Content-Length");
  // A missing or empty header means no body. from_chars takes no sign and no spaces, so "+5", " 5"
  // and "5x" give none, as does a value too large for size_t.
  if (text.empty()) return 0;
  std::size_t length = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return length;
}

std::optional<WebUpload> parseConfigUpload(std::string_view contentType, std::string_view body) {
  std::string_view type = contentType;
  // The content type must start with exactly this text. The boundary is the rest of it and is used
  // as the delimiter with no "--" added.
  if (!take(type, "multipart/form-data; boundary=") || type.empty()) return std::nullopt;
  const std::string boundary(type);
  // The fixed trailer that must end the body exactly.
  const std::string tail = "\r\n" + boundary + "\r\nContent-Disposition: form-data; name=\"PatchIEBug\"\r\n\r\n" +
                           "Patch\r\n" + boundary + "--\r\n";
  WebUpload upload;
  std::string_view rest = body;
  if (!take(rest, boundary) || !take(rest, "\r\nContent-Disposition: form-data; name=\"")) return std::nullopt;
  const auto field = takeUntil(rest, "\" filename=\"");
  if (!field) return std::nullopt;
  const auto file = takeUntil(rest, "\"\r\nContent-Type: application/octet-stream\r\n\r\n");
  if (!file) return std::nullopt;
  // The file content is whatever lies between the part headers and this trailer, so it may contain
  // CRLFs or even the boundary. Only the end has to match.
  if (rest.size() < tail.size() || rest.substr(rest.size() - tail.size()) != tail) return std::nullopt;
  upload.fieldName = *field;
  upload.fileName = *file;
  upload.content = std::string(rest.substr(0, rest.size() - tail.size()));
  return upload;
}
