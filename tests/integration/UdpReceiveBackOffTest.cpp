// A UDP thread whose socket keeps failing must not spin: the failing socket
// rests for the loop's wait before it is polled again, the thread says so
// once, and its other sockets go on receiving. On the loopback of a private
// namespace.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "discovery/TUdpServer.h"
#include "support/NetnsLab.h"
#include "support/RecordingHandler.h"
#include "support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

// A socket of the thread whose descriptor is swapped for the write end of a
// pipe without a reader: every poll reports an error at once, and every
// receive fails (not a socket). The socket object closes it in the end.
std::unique_ptr<SERVER_OPEN_SOCKET> brokenSocket() {
  auto entry = std::make_unique<SERVER_OPEN_SOCKET>();
  entry->address = "127.0.0.2";
  if (!entry->socket.openBound("127.0.0.1", 0)) return nullptr;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return nullptr;
  ::close(ends[0]);
  const bool swapped = ::dup3(ends[1], entry->socket.handle(), O_CLOEXEC) >= 0;
  ::close(ends[1]);
  return swapped ? std::move(entry) : nullptr;
}

std::unique_ptr<SERVER_OPEN_SOCKET> loopbackSocket() {
  auto entry = std::make_unique<SERVER_OPEN_SOCKET>();
  entry->address = "127.0.0.1";
  if (!entry->socket.openBound("127.0.0.1", 0)) return nullptr;
  return entry;
}

TEST(UdpReceiveBackOffTest, AFailingSocketIsRetriedAtTheLoopsPaceAndReportedOnce) {
  std::string why;
  if (!testing_support::NetnsLab::available(why)) GTEST_SKIP() << why;
  testing_support::NetnsLab lab;
  testing_support::NetnsLab::Inside inside(lab.addNamespace("b"));  // sockets and the thread live there
  testing_support::RecordingHandler handler;
  TUdpServer server(handler);
  server.threadName = "logging";
  server.port = 515;
  server.role = 1;
  server.receiveEnabled = 1;
  auto broken = brokenSocket();
  auto healthy = loopbackSocket();
  ASSERT_TRUE(broken && healthy);
  const std::uint16_t healthyPort = healthy->socket.localPort();
  server.sockets.push_back(std::move(broken));
  server.sockets.push_back(std::move(healthy));

  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(server.start());
  ASSERT_TRUE(handler.waitForProblems(1, 30s));
  // A few retries, then the count of failed receives against the least time
  // they can have taken: without the rest, thousands would have failed.
  testing_support::waitUntil([&] { return server.receiveErrors.load() >= 3; });
  const std::uint64_t failures = server.receiveErrors.load();
  const auto elapsed = std::chrono::steady_clock::now() - started;
  const auto allowed = static_cast<std::uint64_t>(elapsed / TUdpServer::kReceiveBackOff) + 1;
  EXPECT_GE(failures, 3u);
  EXPECT_LE(failures, allowed) << "failed receives in "
                               << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms";

  // The other socket still takes datagrams.
  platform::UdpSocket peer;
  ASSERT_TRUE(peer.openBound("127.0.0.1", 0));
  const std::string text = "<1>Oct 05 12:00:00 INFO:still here";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  ASSERT_TRUE(peer.sendTo("127.0.0.1", healthyPort, std::span<const std::uint8_t>(bytes, text.size())));
  ASSERT_TRUE(handler.waitForLogs(1, 30s));
  EXPECT_EQ(handler.logs().front(), text);

  server.stopAndWait();
  const std::vector<std::string> problems = handler.problems();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems.front().find("UDP thread logging (port 515): cannot receive on 127.0.0.2"), std::string::npos)
      << problems.front();
}

}  // namespace
