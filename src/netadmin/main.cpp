// ziv-netadmin: the privileged helper of ziv-search and ziv-cli. They start
// it with their end of a socket pair as its descriptor 3; it serves their
// requests until that pair closes (also when the program crashed or was
// killed), then removes every entry it made and ends. It reads nothing else:
// no arguments, no environment, no files.

#include <chrono>
#include <cstdio>
#include <string>

#include "netadmin/NetAdminService.h"
#include "platform/NetAdminChannel.h"
#include "platform/NetAdminProcess.h"
#include "platform/NetAdminProtocol.h"
#include "platform/StopSignal.h"

namespace {

// Long enough to notice nothing; the pair's end wakes the wait at once.
constexpr std::chrono::milliseconds kIdleWait{60'000};

}  // namespace

int main(int argc, char**) {
  if (argc > 1) {
    std::fputs("ziv-netadmin is started by ziv-search and ziv-cli; it takes no arguments\n", stderr);
    return 2;
  }
  // SIGTERM (a shutdown) ends the helper as the pair's end does, with its
  // entries removed; the group's terminal signals are ignored.
  platform::installStopSignalHandlers();
  platform::prepareNetAdminProcess();
  platform::NetAdminChannel channel(platform::kNetAdminChannelFd);

  NetAdminService service;
  if (!platform::otherNetAdminRunning()) service.removeLeftovers();

  while (true) {
    std::string text;
    const auto received = channel.receive(text, platform::netadmin::kMaxMessage, kIdleWait);
    if (platform::stopSignalReceived()) break;
    if (received == platform::NetAdminChannel::Received::timedOut) continue;
    if (received != platform::NetAdminChannel::Received::message) break;
    const auto request = platform::netadmin::parseRequest(text);
    int passed = -1;
    const platform::netadmin::Reply reply = request ? service.handle(*request, passed) : platform::netadmin::Reply{};
    // A socket handed over is the program's now: ours closes after sending.
    const platform::NetAdminChannel handedOver(passed);
    if (!channel.send(platform::netadmin::formatReply(reply), handedOver.handle())) break;
  }
  service.removeAll();
  return 0;
}
