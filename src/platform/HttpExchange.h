#pragma once

// One HTTP exchange with a device's web server on TCP port 80, in the exact
// form the device expects, and the process-wide cookie store that every
// exchange reads: a cookie set for a device's address goes with every later
// request to that address, from any thread.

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
};

struct HttpReply {
  bool answered = false;  // the request went out and a status line came back
  int status = 0;         // 0 when no status line was read
  std::string location;   // of a 301, 302 or 303
  std::string body;
  int errorCode = 0;  // the transfer's error code when not answered
  std::string errorText;
};

// Every exchange: user agent "WinInetGet/0.1", Accept "*/*", redirects not
// followed, 10 s to connect and at most 10 s without a received byte.
HttpReply exchangeHttp(const HttpRequestSpec& request);

// Sets `name`=`value` for the host `host` (path "/", no expiry) in the
// process-wide store, replacing an earlier one. False with the error code
// when the store did not take it.
bool setHttpCookie(const std::string& host, const std::string& name, const std::string& value,
                   int& errorCode);

}  // namespace platform
