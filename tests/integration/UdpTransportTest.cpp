// The UDP threads and the one-shot sender on real sockets, between two
// private network namespaces: "utility" (the code under test) and "peer"
// (what the devices would be).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <set>
#include <sstream>
#include <thread>

#include "discovery/SearchCmd.h"
#include "discovery/TUdpServer.h"
#include "support/DeviceReplies.h"
#include "support/NetnsLab.h"
#include "support/PeerSocket.h"
#include "support/RecordingHandler.h"
#include "support/TwoHostTest.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;
using platform::AdapterInfo;
using testing_support::NetnsLab;
using testing_support::PeerSocket;
using testing_support::ReceivedDatagram;
using testing_support::RecordingHandler;

namespace {

ApMessage replyOf(const std::string& mac, const std::string& ip) {
  return buildSearchReply(device_replies::reply(mac, ip), *platform::parseMacText(mac), MacAddress{});
}

class UdpTransportTest : public testing_support::TwoHostTest {
 protected:
  void openPeer(PeerSocket& socket, std::uint16_t port) {
    NetnsLab::Inside inside(devices_);
    ASSERT_TRUE(socket.open(port));
  }

  // "InDatagrams" of the utility namespace: datagrams its sockets have read.
  long udpDatagramsRead() {
    std::string snmp;
    lab_.exec(utility_, {"cat", "/proc/net/snmp"}, &snmp);
    std::istringstream lines(snmp);
    std::string header;
    std::string values;
    while (std::getline(lines, header)) {
      if (header.rfind("Udp: ", 0) != 0 || !std::getline(lines, values)) continue;
      std::istringstream names(header);
      std::istringstream numbers(values);
      std::string name;
      std::string number;
      while (names >> name && numbers >> number) {
        if (name == "InDatagrams") return std::stol(number);
      }
    }
    return -1;
  }

  std::vector<ReceivedDatagram> receiveAll(PeerSocket& socket, std::size_t count,
                                           std::chrono::milliseconds timeout) {
    std::vector<ReceivedDatagram> result;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (result.size() < count && std::chrono::steady_clock::now() < deadline) {
      if (auto datagram = socket.receive(50ms)) result.push_back(std::move(*datagram));
    }
    return result;
  }

};

TEST_F(UdpTransportTest, EachConnectedAdapterSendsItsOwnRequestAndAnAdapterWithoutAddressNone) {
  lab_.connect(utility_, "eth1", "198.19.0.1/24", devices_, "eth1", "198.19.0.2/24");
  lab_.connect(utility_, "eth2", "", devices_, "eth2", "198.19.1.2/24");  // no IPv4 on our side

  const std::vector<AdapterInfo> adapters = utilityAdapters();
  ASSERT_EQ(adapters.size(), 3u);
  std::map<std::string, AdapterInfo> byAddress;
  for (const AdapterInfo& adapter : adapters) byAddress[adapter.ipAddress] = adapter;
  ASSERT_EQ(byAddress.count("0.0.0.0"), 1u);

  PeerSocket peer;
  openPeer(peer, ApPort::deviceSearch);

  RecordingHandler handler;
  TUdpServer sending(handler);
  startUdpThread(sending, ApPort::utilitySending, "sending", 0);
  EXPECT_EQ(sending.sockets.size(), 2u);
  EXPECT_EQ(sending.noSocket, 0);
  sending.update(1);

  const auto requests = receiveAll(peer, 2, 10s);
  sending.update(0);
  ASSERT_EQ(requests.size(), 2u);
  std::set<std::string> named;
  for (const ReceivedDatagram& request : requests) {
    ApSearchRequest decoded;
    ASSERT_TRUE(decodeSearchRequest(request.bytes, decoded));
    ASSERT_EQ(request.bytes.size(), AP_SEARCH_REQUEST_SIZE);
    EXPECT_EQ(request.destinationAddress, "255.255.255.255");
    EXPECT_EQ(request.sourcePort, ApPort::utilitySending);
    // The request names the adapter it left from: address, MAC and source.
    EXPECT_EQ(request.sourceAddress, decoded.localAddress);
    ASSERT_EQ(byAddress.count(decoded.localAddress), 1u) << decoded.localAddress;
    EXPECT_EQ(decoded.header.senderMac, byAddress[decoded.localAddress].hardwareAddress);
    EXPECT_EQ(decoded.header.receiverMac, MacAddress{});
    EXPECT_EQ(decoded.replyPortText, "15802");
    named.insert(decoded.localAddress);
  }
  EXPECT_EQ(named, (std::set<std::string>{"198.18.0.1", "198.19.0.1"}));
}

// The resend counts by a whole-second clock that the test holds still and
// moves on, so no step here depends on how fast the thread is scheduled.
TEST_F(UdpTransportTest, PeriodicSendStartsRepeatsAndStopsAndSendOnceSendsOne) {
  PeerSocket peer;
  openPeer(peer, ApPort::deviceSearch);
  RecordingHandler handler;
  TUdpServer sending(handler);
  std::atomic<std::time_t> seconds{1000};
  sending.resendClock = [&seconds] { return seconds.load(); };
  startUdpThread(sending, ApPort::utilitySending, "sending", 0);

  // Nothing goes out before the search starts.
  EXPECT_FALSE(peer.receive(500ms).has_value());

  // The clock stands still: only the start itself can send.
  sending.update(1);
  ASSERT_TRUE(peer.receive(10s).has_value()) << "the search did not send at once";
  // No resend within the same second nor one second on (three turns each).
  EXPECT_FALSE(peer.receive(600ms).has_value());
  seconds += 1;
  EXPECT_FALSE(peer.receive(600ms).has_value());
  // Two seconds on, the resend; then two seconds from that one.
  seconds += 1;
  ASSERT_TRUE(peer.receive(10s).has_value()) << "no resend two seconds after the start";
  EXPECT_FALSE(peer.receive(600ms).has_value());
  seconds += 2;
  ASSERT_TRUE(peer.receive(10s).has_value()) << "no resend two seconds after the last one";

  // Stopped: however far the clock moves on, nothing more goes out. A turn
  // that was under way at the stop may still send once.
  sending.update(0);
  seconds += 100;
  while (peer.receive(1s).has_value()) {
  }
  EXPECT_FALSE(peer.receive(2s).has_value());

  // One request on its own leaves no sending on behind it.
  sending.sendOnce();
  ASSERT_TRUE(peer.receive(10s).has_value()) << "the single request did not go out";
  seconds += 100;
  EXPECT_FALSE(peer.receive(1s).has_value());
}

TEST_F(UdpTransportTest, ReceiverTakesBroadcastAndUnicastRepliesAndDropsTheRest) {
  RecordingHandler handler;
  TUdpServer receiving(handler);
  startUdpThread(receiving, ApPort::utilityReceiving, "receiving", 0);
  receiving.receiveEnabled = 0;
  ASSERT_EQ(receiving.sockets.size(), 1u);
  const int serverFd = receiving.sockets.front()->socket.handle();

  PeerSocket device;
  {
    NetnsLab::Inside inside(devices_);
    ASSERT_TRUE(device.open(ApPort::deviceSearch, "198.18.0.2"));
  }

  // A valid reply while receiving is disabled is read and dropped. The
  // namespace's count of datagrams read by its sockets tells when the
  // thread has read it (the thread is the only reader there).
  const long readBefore = udpDatagramsRead();
  ASSERT_TRUE(device.sendTo("198.18.0.1", ApPort::utilityReceiving,
                            replyOf("00-1C-5A-00-00-01", "198.18.0.2")));
  testing_support::waitUntil([&] { return udpDatagramsRead() > readBefore; }, 5s);
  ASSERT_GT(udpDatagramsRead(), readBefore);
  EXPECT_EQ(testing_support::queuedBytes(serverFd), 0);
  receiving.receiveEnabled = 1;

  // Not search replies: empty, too short, a device's request, bad length.
  ApMessage shortReply = replyOf("00-1C-5A-00-00-02", "198.18.0.2");
  shortReply.resize(AP_SEARCH_REPLY_SIZE - 1);
  ApMessage wrongLength = replyOf("00-1C-5A-00-00-03", "198.18.0.2");
  wrongLength.push_back(0);  // commandLength no longer matches
  for (const ApMessage& junk :
       {ApMessage{}, shortReply, buildSearchRequest("198.18.0.2", 15802, MacAddress{}), wrongLength}) {
    ASSERT_TRUE(device.sendTo("198.18.0.1", ApPort::utilityReceiving, junk));
  }
  // Unicast, then broadcast.
  ASSERT_TRUE(device.sendTo("198.18.0.1", ApPort::utilityReceiving,
                            replyOf("00-1C-5A-00-00-04", "198.18.0.2")));
  ASSERT_TRUE(device.sendTo("255.255.255.255", ApPort::utilityReceiving,
                            replyOf("00-1C-5A-00-00-05", "198.18.0.2")));

  ASSERT_TRUE(handler.waitForReplies(2, 10s));
  const auto replies = handler.replies();
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].data.macAddr, "00-1C-5A-00-00-04");
  EXPECT_EQ(replies[1].data.macAddr, "00-1C-5A-00-00-05");
  EXPECT_EQ(replies[1].data.modelName, "ZIV-AP-5200");
  EXPECT_EQ(replies[0].header.senderMac, *platform::parseMacText("00-1C-5A-00-00-04"));
  EXPECT_EQ(receiving.replySeen, 1);
}

TEST_F(UdpTransportTest, LogDatagramReachesTheLogHandlerAsExactlyItsBytes) {
  RecordingHandler handler;
  TUdpServer logging(handler);
  startUdpThread(logging, ApPort::utilityLog, "logging", 1);

  PeerSocket device;
  openPeer(device, 0);
  const std::string text = "0123456789";  // no NUL on the wire
  ASSERT_TRUE(device.sendTo("198.18.0.1", ApPort::utilityLog,
                            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
  // A valid search reply on the log port is a log text like any other.
  ASSERT_TRUE(device.sendTo("198.18.0.1", ApPort::utilityLog, replyOf("00-1C-5A-00-00-06", "198.18.0.2")));
  ASSERT_TRUE(handler.waitForLogs(2, 10s));
  EXPECT_EQ(handler.logs()[0], text);
  EXPECT_EQ(handler.logs()[0].size(), 10u);
  EXPECT_EQ(handler.logs()[1].size(), AP_SEARCH_REPLY_SIZE);
  EXPECT_TRUE(handler.replies().empty());
}

TEST_F(UdpTransportTest, SecondServerOnTheSamePortIsRefusedAndSaysWhy) {
  RecordingHandler handler;
  TUdpServer first(handler);
  startUdpThread(first, ApPort::utilityReceiving, "receiving", 0);
  ASSERT_EQ(first.noSocket, 0);

  TUdpServer second(handler);
  startUdpThread(second, ApPort::utilityReceiving, "receiving", 0);
  EXPECT_EQ(second.noSocket, 1);
  ASSERT_EQ(second.openFailures().size(), 1u);
  EXPECT_EQ(second.openFailures()[0].errorCode, EADDRINUSE);
  EXPECT_EQ(second.openFailures()[0].adapterName, "eth0");

  // A thread without sockets ends its loop at once.
  testing_support::waitUntil([&] { return second.ended != 0; }, 10s);
  EXPECT_EQ(second.ended, 1);
  EXPECT_EQ(first.ended, 0);
}

class SearchCmdTest : public UdpTransportTest {
 protected:
  void SetUp() override {
    UdpTransportTest::SetUp();
    if (IsSkipped()) return;
    std::vector<std::string> cidrs;
    for (int host = 1; host <= 254; ++host) {
      targets_.push_back("198.19.1." + std::to_string(host));
      cidrs.push_back(targets_.back() + "/32");
    }
    lab_.addAddresses(devices_, "eth0", cidrs);
    // The targets lie behind one next hop whose MAC is known beforehand: no
    // datagram waits for address resolution, so arrival times show the
    // sender's own pauses.
    std::string link;
    lab_.exec(devices_, {"cat", "/sys/class/net/eth0/address"}, &link);
    link.erase(link.find_last_not_of("\n") + 1);
    lab_.exec(utility_, {"ip", "neigh", "replace", "198.18.0.2", "lladdr", link, "dev", "eth0", "nud", "permanent"});
    lab_.exec(utility_, {"ip", "route", "add", "198.19.1.0/24", "via", "198.18.0.2"});
    openPeer(devicesSocket_, ApPort::deviceSearch);
  }

  std::vector<std::string> targets_;
  PeerSocket devicesSocket_;
};

TEST_F(SearchCmdTest, AddressListGoesOutFromOneEphemeralPortWithManagementPauses) {
  std::atomic<bool> managementMode{true};
  std::atomic<bool> stopListSend{false};
  SearchCmd command(ApPort::utilitySending, ApPort::deviceSearch);
  command.setAddressList(targets_);
  const std::vector<AdapterInfo> adapters = utilityAdapters();
  std::size_t sent = 0;
  {
    NetnsLab::Inside inside(utility_);
    sent = command.sendOnAllAdapters(adapters, {&managementMode, &stopListSend});
  }
  EXPECT_EQ(sent, 254u);
  ASSERT_EQ(command.lastLocalPorts.size(), 1u);
  EXPECT_NE(command.lastLocalPorts[0], 0);

  const auto received = receiveAll(devicesSocket_, 254, 20s);
  ASSERT_EQ(received.size(), 254u);
  for (std::size_t i = 0; i < received.size(); ++i) {
    EXPECT_EQ(received[i].destinationAddress, targets_[i]);
    EXPECT_EQ(received[i].sourcePort, command.lastLocalPorts[0]);
    ApSearchRequest request;
    ASSERT_TRUE(decodeSearchRequest(received[i].bytes, request));
    EXPECT_EQ(request.localAddress, "198.18.0.1");
    EXPECT_EQ(request.replyPortText, "15800");
  }
  // A pause of 10 ms after the 1st, 11th, ... 251st request: 26 pauses.
  // The kernel starts stamping arrivals a moment after the first socket asks
  // for it, and stamps what came before at read time: so the first pause is
  // not measured, the other 25 are.
  for (std::size_t i = 10; i + 1 < received.size(); i += 10) {
    EXPECT_GE(received[i + 1].kernelTime - received[i].kernelTime, 9ms) << "after request " << i + 1;
  }
}

// The list is long enough that its pauses alone (10 ms after every tenth
// request) last over a minute: the stop, set once the first thirty requests
// have arrived, must cut it short however slowly this thread is scheduled.
TEST_F(SearchCmdTest, StopListSendEndsTheManagementSendEarly) {
  std::atomic<bool> managementMode{true};
  std::atomic<bool> stopListSend{false};
  SearchCmd command(ApPort::utilitySending, ApPort::deviceSearch);
  std::vector<std::string> longList;
  while (longList.size() < 60000) longList.insert(longList.end(), targets_.begin(), targets_.end());
  const std::size_t listSize = longList.size();
  command.setAddressList(std::move(longList));
  const std::vector<AdapterInfo> adapters = utilityAdapters();

  std::size_t sent = 0;
  std::thread sender([&] {
    NetnsLab::Inside inside(utility_);
    sent = command.sendOnAllAdapters(adapters, {&managementMode, &stopListSend});
  });
  const auto firstThirty = receiveAll(devicesSocket_, 30, 20s);
  stopListSend = true;
  sender.join();
  EXPECT_EQ(firstThirty.size(), 30u);
  EXPECT_GE(sent, 30u);
  EXPECT_LT(sent, listSize);
}

TEST_F(SearchCmdTest, BroadcastModeSendsOneRequestPerConnectedAdapter) {
  SearchCmd command(ApPort::utilitySending, ApPort::deviceSearch);
  const std::vector<AdapterInfo> adapters = utilityAdapters();
  {
    NetnsLab::Inside inside(utility_);
    EXPECT_EQ(command.sendOnAllAdapters(adapters), 1u);
  }
  const auto received = receiveAll(devicesSocket_, 1, 2s);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].destinationAddress, "255.255.255.255");
  EXPECT_EQ(received[0].sourceAddress, "198.18.0.1");
}

}  // namespace
