// The metrics page's server against clients on 127.0.0.1: a scrape is
// answered while slow clients hold connections, and a client that does not
// finish its request in time loses its connection.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "cli/MetricsServer.h"
#include "support/ResultAssertions.h"
#include "support/WaitUntil.h"

namespace {

class Client {
 public:
  explicit Client(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() { ::close(fd_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const { return connected_; }
  bool send(const std::string& text) { return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size()); }

  // Everything the server sends until it closes, waiting at most 10 s.
  std::string readToEnd() {
    std::string text;
    char block[4096];
    while (readable(10000)) {
      const ssize_t got = ::recv(fd_, block, sizeof block, 0);
      if (got <= 0) break;
      text.append(block, static_cast<std::size_t>(got));
    }
    return text;
  }

  // The server has closed the connection (without a word or after one).
  bool closedByServer() {
    char block[256];
    while (readable(0)) {
      const ssize_t got = ::recv(fd_, block, sizeof block, MSG_DONTWAIT);
      if (got <= 0) return true;
    }
    return false;
  }

 private:
  bool readable(int timeoutMs) {
    pollfd entry{fd_, POLLIN, 0};
    return ::poll(&entry, 1, timeoutMs) > 0;
  }

  int fd_;
  bool connected_ = false;
};

class MetricsServerTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(succeeded(server_.start("127.0.0.1", 0))); }

  std::string scrape(const std::string& request = "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n") {
    Client client(server_.port());
    EXPECT_TRUE(client.connected());
    client.send(request);
    return client.readToEnd();
  }

  MetricsServer server_{[](std::string& page) { page = "ziv_devices_managed 3\n"; }};
};

TEST_F(MetricsServerTest, AnswersThePageAndNothingElse) {
  const std::string page = scrape();
  EXPECT_EQ(page.rfind("HTTP/1.1 200", 0), 0u) << page;
  EXPECT_NE(page.find("text/plain; version=0.0.4; charset=utf-8"), std::string::npos) << page;
  EXPECT_TRUE(page.ends_with("\r\n\r\nziv_devices_managed 3\n")) << page;
  EXPECT_EQ(scrape("GET /other HTTP/1.1\r\nHost: x\r\n\r\n").rfind("HTTP/1.1 404", 0), 0u);
  EXPECT_EQ(scrape("DELETE /metrics HTTP/1.1\r\nHost: x\r\n\r\n").rfind("HTTP/1.1 405", 0), 0u);
}

// Twenty clients trickle header lines and never end their requests; a scrape
// meanwhile is answered, and the tricklers lose their connections at the
// read limit although they never go quiet.
TEST_F(MetricsServerTest, SlowClientsNeitherSilenceAScrapeNorKeepTheirConnections) {
  std::vector<std::unique_ptr<Client>> slow;
  for (int i = 0; i < 20; ++i) {
    slow.push_back(std::make_unique<Client>(server_.port()));
    ASSERT_TRUE(slow.back()->connected());
    slow.back()->send("GET /metrics HTTP/1.1\r\n");
  }
  EXPECT_TRUE(scrape().ends_with("ziv_devices_managed 3\n"));

  const auto allClosed = [&] {
    bool closed = true;
    for (auto& client : slow) {
      client->send("X-Slow: 1\r\n");
      closed = client->closedByServer() && closed;
    }
    return closed;
  };
  EXPECT_TRUE(testing_support::waitUntil(allClosed, std::chrono::seconds(8)));
  EXPECT_TRUE(scrape().ends_with("ziv_devices_managed 3\n"));
}

// More silent connections than the server holds: the extra ones are not
// kept, and once the held ones pass the read limit a scrape gets through.
TEST_F(MetricsServerTest, SilentConnectionsBeyondTheLimitAreNotHeld) {
  std::vector<std::unique_ptr<Client>> silent;
  for (unsigned i = 0; i < MetricsServer::kMostConnections + 16; ++i) {
    silent.push_back(std::make_unique<Client>(server_.port()));
  }
  EXPECT_TRUE(testing_support::waitUntil(
      [&] {
        for (auto& client : silent) {
          if (!client->closedByServer()) return false;
        }
        return true;
      },
      std::chrono::seconds(8)));
  EXPECT_TRUE(scrape().ends_with("ziv_devices_managed 3\n"));
}

}  // namespace
