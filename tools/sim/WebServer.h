#pragma once

// The devices' web servers on TCP port 80 of every device address (the
// first device of a shared address serves it), all served by one thread
// over epoll with non-blocking sockets. One listener per interface that
// holds device addresses (any address, bound to that interface), and the
// address a connection came to names its device: ten thousand devices cost
// a few descriptors and no thread each, and nothing listens on an interface
// without devices. A connection to an address of no device is closed. A
// slow, silent or trickling device holds up only its own connection; each
// connection is closed after its answer.
//
// With a record file, every request is appended as one JSON line:
// {"mac", "event", "head" (request line and headers as sent), "body"}.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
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

  // Binds every listener and starts the serving thread; false with `error`
  // set.
  bool start(std::uint16_t port, std::string& error);
  void stop();

 private:
  using Clock = std::chrono::steady_clock;

  struct Site {
    std::unique_ptr<WebResponder> responder;
  };

  // Where a connection is: reading its request, holding it unanswered,
  // waiting out the device's reply delay, or sending (the answer, then
  // filler or the trickled body).
  enum class Stage { reading, holding, delaying, sending };

  struct Connection {
    int fd = -1;
    Site* site = nullptr;
    Stage stage = Stage::reading;
    std::string received;
    Clock::time_point lastByte;
    std::string pending;            // bytes not yet sent
    std::uint64_t fillerLeft = 0;   // made up as they are sent
    std::string trickled;           // the body still to go, a byte a step
    Clock::time_point due;          // delaying: the end; trickling: the next byte
    WebAnswer answer;               // delaying: what goes after the delay
  };

  void serve();
  bool openListener(const std::string& interfaceName, std::uint16_t port, std::string& error);
  void accept(int listener);
  // Each returns false when the connection is done and goes.
  bool readable(Connection& connection);
  bool writable(Connection& connection);
  bool timeCame(Connection& connection, Clock::time_point now);
  void startAnswer(Connection& connection, const WebRequest& request);
  void beginSending(Connection& connection);
  void watch(const Connection& connection, std::uint32_t events);
  void close(int fd);
  std::chrono::milliseconds nextWait(Clock::time_point now) const;
  void record(const Site& site, const WebRequest& request, const std::string& event);

  const std::vector<SimDevice>& devices_;
  std::string recordFile_;
  std::vector<std::unique_ptr<Site>> sites_;
  std::map<std::uint32_t, Site*> siteByAddress_;  // host order
  std::vector<int> listeners_;
  std::map<int, Connection> connections_;  // by descriptor; the serving thread's only
  int epoll_ = -1;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
};
