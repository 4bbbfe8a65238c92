#pragma once

// `manage run --metrics`: serves /metrics over HTTP (libmicrohttpd) from a
// thread of its own; each request has `page` write the text. The daemon
// sends from that text itself, and the memory goes back to the server for
// the next scrape: a page of 10,000 devices is megabytes, and copying it or
// faulting it in afresh each time cost more than making it.
//
// Anyone who can reach the port is a client, so what one may hold is
// bounded: the request must be read within kRequestReadLimit, the whole
// connection ends after kConnectionLimit, and at most kMostConnections are
// held at once. One thread serves every connection without blocking on any,
// so slow clients never keep a scrape waiting.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Result.h"

struct MHD_Daemon;
struct MHD_Connection;

struct ListenAddress {
  std::string address;
  int port = 0;
};

// "ADDR:PORT" or "PORT" (then 127.0.0.1).
platform::ResultOf<ListenAddress> parseListenAddress(const std::string& text);

class MetricsServer {
 public:
  static constexpr auto kRequestReadLimit = std::chrono::seconds(2);
  static constexpr auto kConnectionLimit = std::chrono::seconds(10);
  static constexpr unsigned kMostConnections = 64;

  // Writes the page over its argument, which may hold an earlier page.
  using PageWriter = std::function<void(std::string& page)>;

  explicit MetricsServer(PageWriter page);
  ~MetricsServer();
  MetricsServer(const MetricsServer&) = delete;
  MetricsServer& operator=(const MetricsServer&) = delete;

  // Binds and starts serving; a failure when the address cannot be used or
  // bound. Port 0 takes a free one, which port() then tells.
  platform::Result start(const std::string& address, int port);
  int port() const;
  void stop();

 private:
  struct Held {
    int fd = -1;
    std::chrono::steady_clock::time_point since;
    bool requestRead = false;
  };

  // libmicrohttpd's callbacks, on the serving thread.
  struct Callbacks;
  friend struct Callbacks;

  void serve();
  // Ends the connections that passed their limits; the daemon then closes them.
  void cutOverdue();

  PageWriter page_;
  // Texts of pages sent, kept for the next ones; the serving thread's only
  // (and the stopping thread's once that has ended).
  std::vector<std::unique_ptr<std::string>> sparePages_;
  MHD_Daemon* daemon_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::map<MHD_Connection*, Held> held_;  // the serving thread's only
};
