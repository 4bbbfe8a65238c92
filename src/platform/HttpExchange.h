#pragma once

// One HTTP exchange with a device's web server on TCP port 80, in the exact
// form the device expects, and the process-wide cookie store that every
// exchange reads: a cookie set for a device's address goes with every later
// request to that address, from any thread.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct HttpRequestSpec {
  std::string method = "GET";
  std::string host;  // the device's address
  std::string path;  // with its query
  std::string referer;               // empty: no Referer header
  std::vector<std::string> headers;  // further "Name: value" lines
  bool sendBody = false;             // GET and get send none
  std::string body;
  bool http10 = false;         // HTTP/1.0 instead of HTTP/1.1
  bool useSystemProxy = true;  // false: straight to the device
  // A peer on the LAN decides how much it sends and how slowly: an answer
  // body beyond this many bytes ends the exchange (by its length header or
  // by the bytes as they come), and so does the whole exchange lasting
  // longer than `deadline`.
  std::size_t bodyLimit = 16 * 1024 * 1024;
  std::chrono::milliseconds deadline{60000};
  // Asked at least once a second while the exchange runs; true ends it.
  std::function<bool()> stopRequested;
};

// Why an exchange ended without an answer, besides the transfer's own codes.
enum class HttpFailure { none, transfer, bodyTooLarge, deadlinePassed, stopped };

struct HttpReply {
  bool answered = false;  // the request went out and a status line came back
  int status = 0;         // 0 when no status line was read
  std::string location;   // of a 301, 302 or 303
  std::string body;
  HttpFailure failure = HttpFailure::none;
  int errorCode = 0;  // the transfer's error code when not answered
  std::string errorText;
};

// Every exchange: user agent "WinInetGet/0.1", Accept "*/*", redirects not
// followed, 10 s to connect, at most 10 s without a received byte, and the
// request's body limit, deadline and stop. A body cut short by the limit is
// not handed back.
HttpReply exchangeHttp(const HttpRequestSpec& request);

// Sets `name`=`value` for the host `host` (path "/", no expiry) in the
// process-wide store, replacing an earlier one. False with the error code
// when the store did not take it.
bool setHttpCookie(const std::string& host, const std::string& name, const std::string& value,
                   int& errorCode);

}  // namespace platform
