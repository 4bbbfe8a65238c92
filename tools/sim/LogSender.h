#pragma once

// Sends text datagrams to a utility's log port, as a device reports events:
// exactly the given bytes, no terminating NUL.

#include <cstdint>
#include <string>

struct LogSendOptions {
  std::string to;             // dotted IPv4
  std::string from;           // local source address; empty: chosen by the system
  std::uint16_t port = 515;
  std::string text;
  unsigned count = 1;
};

class LogSender {
 public:
  // False with error() set when the socket cannot be opened or a send fails.
  bool send(const LogSendOptions& options);
  const std::string& error() const { return error_; }

 private:
  std::string error_;
};
