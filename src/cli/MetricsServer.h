#pragma once

// `manage run --metrics`: serves /metrics over HTTP from a thread of its own;
// each request asks `page` for the text.

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

// "ADDR:PORT" or "PORT" (then 127.0.0.1): false, with `error`, when not valid.
bool parseListenAddress(const std::string& text, std::string& address, int& port, std::string& error);

class MetricsServer {
 public:
  explicit MetricsServer(std::function<std::string()> page);
  ~MetricsServer();
  MetricsServer(const MetricsServer&) = delete;
  MetricsServer& operator=(const MetricsServer&) = delete;

  // Binds and starts serving; false, with error(), when the address cannot be bound.
  bool start(const std::string& address, int port);
  void stop();
  const std::string& error() const { return error_; }

 private:
  std::function<std::string()> page_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::string error_;
};
