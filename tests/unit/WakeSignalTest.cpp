// A UDP thread waiting on quiet sockets is woken at once when a send is
// asked for, instead of at the end of its wait.

#include "platform/WakeSignal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/UdpSocket.h"

namespace {

TEST(WakeSignalTest, ANotifyEndsAWaitOnQuietSocketsAndClearRearmsIt) {
  platform::UdpSocket quiet;
  ASSERT_TRUE(quiet.openBound("127.0.0.1", 0));
  std::vector<platform::UdpSocket*> sockets{&quiet};
  std::vector<std::size_t> ready;
  platform::WakeSignal wake;
  ASSERT_GE(wake.handle(), 0);

  // An hour's wait: only the wake can end it while the test runs.
  std::thread waker([&wake] { wake.notify(); });
  EXPECT_EQ(platform::waitReadable(sockets, std::chrono::hours(1), ready, nullptr, wake.handle()), 0);
  EXPECT_TRUE(ready.empty());
  waker.join();

  // A notify before the wait counts too; a cleared signal no longer wakes,
  // and a socket's own datagram is told apart from the wake.
  wake.notify();
  EXPECT_EQ(platform::waitReadable(sockets, std::chrono::hours(1), ready, nullptr, wake.handle()), 0);
  wake.clear();
  const std::vector<std::uint8_t> datagram{1, 2, 3};
  platform::UdpSocket sender;
  ASSERT_TRUE(sender.openBound("127.0.0.1", 0));
  ASSERT_TRUE(sender.sendTo("127.0.0.1", quiet.localPort(), datagram));
  EXPECT_EQ(platform::waitReadable(sockets, std::chrono::hours(1), ready, nullptr, wake.handle()), 1);
  EXPECT_EQ(ready, std::vector<std::size_t>{0});
}

}  // namespace
