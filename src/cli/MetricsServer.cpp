/*
 * Serves one plain-text metrics page over HTTP with libmicrohttpd, and a caller-supplied writer
 * fills in that page on each GET or HEAD of /metrics. start resolves the listen address, starts
 * the daemon with this object as the callback context and runs serve on its own thread, and
 * MHD_run_wait in that thread drives the callbacks. Each connection is tracked from open to close,
 * so cutOverdue can shut down any connection that takes too long; the limit is shorter while its
 * request has not yet been read. The destructor calls stop.
 */
#include "cli/MetricsServer.h"

#include <microhttpd.h>
#include <netdb.h>
#include <sys/socket.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

platform::ResultOf<ListenAddress> parseListenAddress(const std::string& text) {
  const std::size_t colon = text.rfind(':');
  ListenAddress listen;
  listen.address = colon == std::string::npos ? "127.0.0.1" : text.substr(0, colon);
  const std::string portText = colon == std::string::npos ? text : text.substr(colon + 1);
  const auto [end, result] = std::from_chars(portText.data(), portText.data() + portText.size(), listen.port);
  if (listen.address.empty() || result != std::errc() || end != portText.data() + portText.size() ||
      listen.port < 1 || listen.port > 65535) {
    return platform::ResultOf<ListenAddress>::failure("--metrics takes ADDR:PORT or PORT, not '" + text + "'");
  }
  return listen;
}

namespace {

constexpr char kPagePath[] = "/metrics";
// The content type of the Prometheus text exposition format.
constexpr char kPageType[] = "text/plain; version=0.0.4; charset=utf-8";
// How long the serving thread sleeps at most between looks at the clock.
constexpr int kServeStepMs = 200;
// Texts kept for later scrapes: one for each of two overlapping scrapers.
constexpr std::size_t kMostSparePages = 2;

// Lets a unique_ptr free the getaddrinfo result on every return path.
struct AddressInfoDeleter {
  void operator()(addrinfo* info) const { freeaddrinfo(info); }
};

// A null response means it could not be created, and the request is refused. Otherwise the local
// reference is dropped after queueing, whether queueing worked or not.
MHD_Result queueResponse(MHD_Connection* connection, unsigned status, MHD_Response* response, const char* type) {
  if (response == nullptr) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
  // One answer per connection: nothing is held between scrapes.
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
  const MHD_Result queued = MHD_queue_response(connection, status, response);
  MHD_destroy_response(response);
  return queued;
}

// MUST_COPY makes the daemon keep its own copy of the bytes, so `text` may be a temporary.
MHD_Result queueText(MHD_Connection* connection, unsigned status, const std::string& text, const char* type) {
  return queueResponse(
      connection, status,
      MHD_create_response_from_buffer(text.size(), const_cast<char*>(text.data()), MHD_RESPMEM_MUST_COPY), type);
}

}  // namespace

struct MetricsServer::Callbacks {
  // A page's text while the daemon sends it.
  struct LentPage {
    MetricsServer* server;
    std::unique_ptr<std::string> text;
  };

  // Has the writer write into a spare text and queues that as the answer.
  static MHD_Result queuePage(MetricsServer& server, MHD_Connection* connection) {
    // A spare text from an earlier scrape is reused when one is left. The writer may therefore get
    // a string that still holds the previous page.
    auto lent = std::make_unique<LentPage>(LentPage{&server, nullptr});
    if (server.sparePages_.empty()) {
      lent->text = std::make_unique<std::string>();
    } else {
      lent->text = std::move(server.sparePages_.back());
      server.sparePages_.pop_back();
    }
    server.page_(*lent->text);
    // The response points at the string's bytes without copying them; returnPage receives `lent`
    // when the response is freed.
    MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
        lent->text->size(), lent->text->data(), &returnPage, lent.get());
    // The response owns the text from here, also when queueing fails.
    if (response != nullptr) lent.release();
    return queueResponse(connection, MHD_HTTP_OK, response, kPageType);
  }

  // Takes back ownership of the LentPage. The text is kept as a spare while fewer than
  // kMostSparePages are held; otherwise it is freed with the page.
  static void returnPage(void* lent) {
    const std::unique_ptr<LentPage> page(static_cast<LentPage*>(lent));
    std::vector<std::unique_ptr<std::string>>& spares = page->server->sparePages_;
    if (spares.size() < kMostSparePages) spares.push_back(std::move(page->text));
  }

  // Forgets a connection when it closes. Otherwise it records the socket and start time; a missing
  // socket gives fd -1, which cutOverdue skips.
  static void noteConnection(void* self, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode event) {
    auto& server = *static_cast<MetricsServer*>(self);
    if (event == MHD_CONNECTION_NOTIFY_CLOSED) {
      server.held_.erase(connection);
      return;
    }
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    server.held_[connection] = Held{info != nullptr ? info->connect_fd : -1, std::chrono::steady_clock::now(), false};
  }

  static MHD_Result answer(void* self, MHD_Connection* connection, const char* url, const char* method, const char*,
                           const char*, std::size_t* uploadDataSize, void**) {
    auto& server = *static_cast<MetricsServer*>(self);
    // From now on the longer kConnectionLimit applies to this connection.
    if (const auto found = server.held_.find(connection); found != server.held_.end()) found->second.requestRead = true;
    // A body is never wanted: it is dropped unread with the connection.
    if (*uploadDataSize != 0) return MHD_NO;
    const bool get = std::strcmp(method, MHD_HTTP_METHOD_GET) == 0;
    // Only GET and HEAD are served, and HEAD goes through the same page writer as GET.
    if (!get && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0) {
      return queueText(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "method not allowed\n", "text/plain");
    }
    // An exact match, so "/metrics/" gets 404.
    if (std::strcmp(url, kPagePath) != 0) return queueText(connection, MHD_HTTP_NOT_FOUND, "not found\n", "text/plain");
    return queuePage(server, connection);
  }
};

MetricsServer::MetricsServer(PageWriter page) : page_(std::move(page)) {}

MetricsServer::~MetricsServer() { stop(); }

// Binds to the first address that getaddrinfo returns for the host; an IPv6 result also needs
// MHD_USE_IPv6.
platform::Result MetricsServer::start(const std::string& address, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string portText = std::to_string(port);
  if (const int code = getaddrinfo(address.c_str(), portText.c_str(), &hints, &found); code != 0) {
    return platform::Result::failure("cannot listen on " + address + ":" + portText + ": " + gai_strerror(code));
  }
  const std::unique_ptr<addrinfo, AddressInfoDeleter> resolved(found);
  // Without an internal-thread flag the daemon only does work when serve calls MHD_run_wait.
  unsigned flags = MHD_USE_EPOLL | MHD_USE_SUPPRESS_DATE_NO_CLOCK;
  if (resolved->ai_family == AF_INET6) flags |= MHD_USE_IPv6;
  daemon_ = MHD_start_daemon(
      flags, static_cast<std::uint16_t>(port), nullptr, nullptr,
      &Callbacks::answer, this, MHD_OPTION_SOCK_ADDR,
      resolved->ai_addr, MHD_OPTION_CONNECTION_LIMIT, kMostConnections, MHD_OPTION_CONNECTION_TIMEOUT,
      static_cast<unsigned>(kConnectionLimit.count()), MHD_OPTION_NOTIFY_CONNECTION, &Callbacks::noteConnection, this,
      MHD_OPTION_END);
  if (daemon_ == nullptr) {
    return platform::Result::failure("cannot listen on " + address + ":" + portText);
  }
  // Reset before the thread starts, so a server that was stopped can be started again.
  stopping_ = false;
  thread_ = std::thread([this] { serve(); });
  return platform::Result::success();
}

// 0 when the server is not started or the daemon cannot report its port.
int MetricsServer::port() const {
  if (daemon_ == nullptr) return 0;
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  return info != nullptr ? info->port : 0;
}

// Each turn waits at most kServeStepMs for activity, so a stop request and overdue connections are
// handled within about that time.
void MetricsServer::serve() {
  while (!stopping_) {
    MHD_run_wait(daemon_, kServeStepMs);
    cutOverdue();
  }
}

void MetricsServer::cutOverdue() {
  const auto now = std::chrono::steady_clock::now();
  for (const auto& [connection, held] : held_) {
    // A connection whose request is still unread gets kRequestReadLimit; once the request is read,
    // it gets kConnectionLimit.
    const auto limit = held.requestRead ? kConnectionLimit : kRequestReadLimit;
    // The daemon sees the end at its next turn and closes the connection.
    if (held.fd >= 0 && now - held.since > limit) ::shutdown(held.fd, SHUT_RDWR);
  }
}

// Joins the serving thread before MHD_stop_daemon, so MHD_run_wait is never running while the
// daemon is freed. A second call returns at once.
void MetricsServer::stop() {
  if (daemon_ == nullptr) return;
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
  held_.clear();
}
