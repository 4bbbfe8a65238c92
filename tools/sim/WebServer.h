#pragma once

// The devices' web servers: one listener on TCP port 80 of every device
// address (the first device of a shared address serves it), each on a
// thread of its own that answers one connection at a time and closes it
// after the answer, so that a slow or silent device holds up only itself.
//
// With a record file, every request is appended as one JSON line:
// {"mac", "event", "head" (request line and headers as sent), "body"}.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "SimDevice.h"
#include "WebRequest.h"
#include "WebResponder.h"

class WebServer {
 public:
  // Serves the devices as they are now.
  WebServer(const std::vector<SimDevice>& devices, std::string recordFile);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds every listener and starts their threads; false with `error` set.
  bool start(std::uint16_t port, std::string& error);
  void stop();

 private:
  struct Site {
    std::unique_ptr<WebResponder> responder;
    int listener = -1;
    std::thread thread;
  };

  void serve(Site& site);
  void handleConnection(Site& site, int connection);
  // False when the peer went away or the server stops before a whole request.
  bool readRequest(int connection, WebRequest& request);
  void record(const Site& site, const WebRequest& request, const std::string& event);
  // False when the peer went away or the server stops first.
  bool sendAll(int connection, std::string_view bytes) const;
  // Waits `delay` in short steps; false when the server stops meanwhile.
  bool pause(std::chrono::milliseconds delay) const;

  const std::vector<SimDevice>& devices_;
  std::string recordFile_;
  std::mutex recordLock_;
  std::vector<std::unique_ptr<Site>> sites_;
  std::atomic<bool> stopping_{false};
};
