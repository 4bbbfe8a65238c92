#pragma once

// Reads the header lines of HTTP answers as they arrive, one line at a time
// (a 100 Continue, or a redirect, may come before the answer that counts):
// the status code of the last status line, and the Location of the last
// answer when it is a 301, 302 or 303.

#include <string>
#include <string_view>

namespace platform {

class HttpHeaderLines {
 public:
  // One line with or without its CR LF.
  void add(std::string_view line);

  // 0 while no status line could be read.
  int status() const { return status_; }
  // Empty unless the last answer is a 301, 302 or 303 with a Location.
  std::string location() const;

 private:
  int status_ = 0;
  std::string location_;
};

}  // namespace platform
