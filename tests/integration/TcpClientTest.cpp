// The command channel on real TCP sockets. Against a scripted peer over
// loopback, where the test itself plays the device and writes exactly the
// bytes each case needs (request order on the wire, replies split or joined,
// oversize, duplicate, silence); and against ziv-sim in private namespaces
// with the device's real reply handlers (login, refusal, split and delayed
// replies, garbage).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device/DeviceSettings.h"
#include "device/KnownLabels.h"
#include "device/LastGoodPasswords.h"
#include "device/ReplyHandlers.h"
#include "device/TcpClient.h"
#include "device/ZIVDevice.h"
#include "support/NetnsLab.h"
#include "support/TwoHostTest.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Ids = std::vector<std::uint32_t>;

const MacAddress kUtility{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
const MacAddress kDevice{0x02, 0x00, 0x00, 0x00, 0x00, 0x02};

// The device's side of one connection, scripted by the test.
class ScriptedPeer {
 public:
  ~ScriptedPeer() {
    closeConnection();
    if (listener_ >= 0) ::close(listener_);
  }

  // Listens on address:port (0: any free port).
  bool listen(const std::string& address, std::uint16_t port = 0) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return false;
    socklen_t length = sizeof local;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.sin_port);
    return ::listen(listener_, 4) == 0;
  }

  std::uint16_t port() const { return port_; }

  bool accept(std::chrono::milliseconds timeout) {
    if (!readable(listener_, timeout)) return false;
    connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    const int on = 1;
    setsockopt(connection_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return connection_ >= 0;
  }

  // The next whole request, cut by its bodyLength.
  std::optional<Bytes> readRequest(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Bytes message(AP_HEADER_SIZE);
    if (!readExactly(message.data(), AP_HEADER_SIZE, deadline)) return std::nullopt;
    AP_MSG_HEADER header;
    decodeHeader(message, header);
    const std::size_t total = 36 + header.bodyLength;
    if (total < AP_HEADER_SIZE || total > 65536) return std::nullopt;
    message.resize(total);
    if (!readExactly(message.data() + AP_HEADER_SIZE, total - AP_HEADER_SIZE, deadline)) return std::nullopt;
    return message;
  }

  // True when nothing arrives for `window`.
  bool silentFor(std::chrono::milliseconds window) { return !readable(connection_, window); }

  // True when the channel closed its end within `timeout`.
  bool closedByChannel(std::chrono::milliseconds timeout) {
    std::uint8_t byte = 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (readable(connection_, remaining(deadline))) {
      if (::recv(connection_, &byte, 1, 0) <= 0) return true;
    }
    return false;
  }

  void write(const Bytes& bytes) {
    ASSERT_EQ(::send(connection_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }

  void closeConnection() {
    if (connection_ >= 0) ::close(connection_);
    connection_ = -1;
  }

  // The channel has read every byte written so far: none is unacknowledged
  // here, and its socket (found in the kernel's TCP table by the two ports)
  // has none left to read.
  bool readByChannel() const {
    int unacknowledged = 0;
    if (::ioctl(connection_, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged != 0) return false;
    sockaddr_in channel{};
    socklen_t length = sizeof channel;
    if (::getpeername(connection_, reinterpret_cast<sockaddr*>(&channel), &length) != 0) return false;
    char ports[32];
    std::snprintf(ports, sizeof ports, ":%04X", ntohs(channel.sin_port));
    const std::string channelEnd = ports;
    std::snprintf(ports, sizeof ports, ":%04X", port_);
    const std::string peerEnd = ports;
    std::ifstream table("/proc/net/tcp");
    for (std::string line; std::getline(table, line);) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues;
      fields >> slot >> local >> remote >> state >> queues;
      if (!local.ends_with(channelEnd) || !remote.ends_with(peerEnd)) continue;
      return queues.substr(queues.find(':') + 1) == "00000000";
    }
    return false;
  }

 private:
  static std::chrono::milliseconds remaining(std::chrono::steady_clock::time_point deadline) {
    return std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(
                             deadline - std::chrono::steady_clock::now()));
  }

  static bool readable(int fd, std::chrono::milliseconds timeout) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, static_cast<int>(timeout.count())) > 0;
  }

  bool readExactly(std::uint8_t* into, std::size_t count, std::chrono::steady_clock::time_point deadline) {
    std::size_t got = 0;
    while (got < count) {
      if (!readable(connection_, remaining(deadline))) return false;
      const ssize_t n = ::recv(connection_, into + got, count - got, 0);
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return true;
  }

  int listener_ = -1;
  int connection_ = -1;
  std::uint16_t port_ = 0;
};

Bytes reply(std::uint16_t group, std::uint16_t commandId, std::uint32_t requestId, Bytes payload = {}) {
  Bytes message;
  buildHeader(message, ApOperation::reply, group, commandId, payload.size());
  std::copy(payload.begin(), payload.end(), message.begin() + AP_HEADER_SIZE);
  writeRequestId(message, requestId);
  return message;
}

Bytes dynaReply(std::uint32_t requestId, std::size_t total = 60) {
  Bytes message = reply(ApGroup::query, ApCommand::dynaInfoReply, requestId, Bytes(total - AP_HEADER_SIZE, 'x'));
  message[44] = 0;  // payloadLength is not checked on this reply
  message[45] = 0;
  return message;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

AP_MSG_HEADER headerOf(const Bytes& message) {
  AP_MSG_HEADER header;
  EXPECT_TRUE(decodeHeader(message, header));
  return header;
}

// Handlers of a device that logs in: the challenge is answered with a login
// sent at once, an accepted login releases the request it was for, a refused
// one purges. Query and dynamic-information replies store a result. Every
// call is recorded.
class Handlers {
 public:
  Handlers() {
    table.set(ApGroup::login, ApCommand::helloReply, [this](const AP_MSG_HEADER& h, auto, TcpClient& c) {
      record(h);
      c.enqueue(buildLogin(kUtility, kDevice, {}), false, true);
      c.sendLastPriorityEntry();
    });
    table.set(ApGroup::login, ApCommand::loginReply, [this](const AP_MSG_HEADER& h, auto m, TcpClient& c) {
      record(h);
      if (m.size() > AP_HEADER_SIZE && m[AP_HEADER_SIZE] == 0) {
        if (!c.sendFrontNormalEntry()) c.ready = true;
      } else {
        c.purge();
        c.ready = true;
      }
    });
    for (std::uint16_t id : {ApCommand::queryReply, ApCommand::dynaInfoReply}) {
      table.set(ApGroup::query, id, [this](const AP_MSG_HEADER& h, auto m, TcpClient& c) {
        record(h);
        c.storeResult(h.requestId, 0, h.commandId, std::to_string(m.size()));
      });
    }
  }

  Ids handledIds() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ids_;
  }

  bool waitForCount(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return ids_.size() >= count; });
  }

  ReplyHandlerTable table;

 private:
  void record(const AP_MSG_HEADER& header) {
    std::lock_guard<std::mutex> lock(mutex_);
    ids_.push_back(header.requestId);
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Ids ids_;
};

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class TcpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer_.listen("127.0.0.1"));
    record_.utilityID = kUtility;
    record_.deviceID = kDevice;
    channel_ = std::make_unique<TcpClient>("127.0.0.1", peer_.port(), handlers_.table, settings_);
    channel_->device = &record_;
  }

  void TearDown() override {
    if (channel_) channel_->stop = true;
    if (loop_.valid()) loop_.wait();
    channel_.reset();
  }

  void connectAndRun() {
    ASSERT_TRUE(channel_->connect(2));
    ASSERT_TRUE(peer_.accept(2s));
    loop_ = std::async(std::launch::async, [this] { channel_->run(); });
  }

  bool loopEnded(std::chrono::milliseconds timeout = 5s) {
    return loop_.wait_for(timeout) == std::future_status::ready;
  }

  // The next request, checked for its command and id.
  void expectRequest(std::uint16_t commandId, std::uint32_t requestId) {
    const std::optional<Bytes> request = peer_.readRequest(5s);
    ASSERT_TRUE(request) << "no request with command " << commandId;
    const AP_MSG_HEADER header = headerOf(*request);
    EXPECT_EQ(header.commandId, commandId);
    EXPECT_EQ(header.requestId, requestId);
    EXPECT_EQ(header.senderMac, kUtility);
    EXPECT_EQ(header.receiverMac, kDevice);
  }

  std::uint32_t queueDynaInfo() { return channel_->enqueue(buildDynaInfo(kUtility, kDevice), true, false); }

  ScriptedPeer peer_;
  Handlers handlers_;
  DeviceSettings settings_;
  ZIVDevice record_;
  std::unique_ptr<TcpClient> channel_;
  std::future<void> loop_;
};

TEST_F(TcpClientTest, LastQueuedHelloGoesFirstAndEachLoginReleasesItsRequest) {
  EXPECT_EQ(channel_->enqueue(buildHello(kUtility, kDevice), false, false), 0u);
  EXPECT_EQ(channel_->enqueue(buildQuery(kUtility, kDevice, {{"board", "modelName"}}), false, true), 1u);
  connectAndRun();
  EXPECT_EQ(record_.linkState, 2);
  EXPECT_EQ(record_.linkResult, 1);

  expectRequest(ApCommand::hello, 2);  // the query's own hello, queued last
  peer_.write(reply(ApGroup::login, ApCommand::helloReply, 2, {0, 0, 0, 42}));
  expectRequest(ApCommand::login, 3);
  peer_.write(reply(ApGroup::login, ApCommand::loginReply, 3, {0}));
  expectRequest(ApCommand::query, 1);
  peer_.write(reply(ApGroup::query, ApCommand::queryReply, 1));
  expectRequest(ApCommand::hello, 0);
  peer_.write(reply(ApGroup::login, ApCommand::helloReply, 0, {0, 0, 0, 43}));
  expectRequest(ApCommand::login, 4);
  peer_.write(reply(ApGroup::login, ApCommand::loginReply, 4, {0}));

  // keepOpen clear: the last reply ends the loop.
  ASSERT_TRUE(loopEnded());
  EXPECT_EQ(handlers_.handledIds(), (Ids{2, 3, 1, 0, 4}));
  ASSERT_TRUE(channel_->result(1));
  EXPECT_EQ(channel_->result(1)->command, ApCommand::queryReply);
  EXPECT_TRUE(channel_->loopFinished);
  EXPECT_EQ(record_.linkState, 0);
  EXPECT_TRUE(peer_.closedByChannel(2s));
}

// What the device writes after the first request (id 0 of two queued
// requests that need no login), and which replies the channel handles.
struct StreamCase {
  std::string name;
  std::vector<Bytes> writes;  // each its own send, with a pause between
  Ids handled;
};

class TcpClientStreamTest : public TcpClientTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(TcpClientStreamTest, HandlesTheRepliesTheStreamHolds) {
  const StreamCase& c = GetParam();
  queueDynaInfo();
  queueDynaInfo();
  channel_->keepOpen = true;  // only the peer's close ends the loop
  connectAndRun();
  expectRequest(ApCommand::dynaInfo, 0);
  for (const Bytes& bytes : c.writes) {
    peer_.write(bytes);
    // The channel's read takes this write alone before the next comes.
    ASSERT_TRUE(testing_support::waitUntil([&] { return peer_.readByChannel(); }, 10s));
  }
  peer_.closeConnection();
  ASSERT_TRUE(loopEnded());
  EXPECT_EQ(handlers_.handledIds(), c.handled);
}

Bytes first(const Bytes& bytes, std::size_t n) { return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)); }
Bytes from(const Bytes& bytes, std::size_t n) { return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(n), bytes.end()); }

const Bytes kReply0 = dynaReply(0);
const Bytes kReply1 = dynaReply(1);

INSTANTIATE_TEST_SUITE_P(
    Shapes, TcpClientStreamTest,
    ::testing::Values(
        StreamCase{"TwoRepliesInOneWrite", {concat({kReply0, kReply1})}, {0, 1}},
        StreamCase{"ReplySplitInItsPayload", {first(kReply0, 50), from(kReply0, 50)}, {0}},
        StreamCase{"ReplySplitInItsHeader", {first(kReply0, 5), from(kReply0, 5)}, {0}},
        StreamCase{"ReplyAndTheStartOfTheNextThenItsRest",
                   {concat({kReply0, first(kReply1, 20)}), from(kReply1, 20)}, {0, 1}},
        StreamCase{"DuplicateReplyIsIgnored", {concat({kReply0, kReply0}), kReply0}, {0}},
        StreamCase{"ReplyToAnIdNeverGivenIsIgnored", {dynaReply(9)}, {}},
        StreamCase{"Reply3072BytesIsAccepted", {dynaReply(0, 3072)}, {0}},
        StreamCase{"Reply3073BytesIsNot", {dynaReply(0, 3073)}, {}},
        StreamCase{"WrongCommandLengthIsDropped", {[] { Bytes b = dynaReply(0); b[39] ^= 1; return b; }()}, {}},
        // Anything but a reply answers the oldest outstanding id (0), so the
        // reply to 0 that follows finds nothing to answer.
        StreamCase{"NonReplyTakesTheOldestId",
                   {[] { Bytes b = dynaReply(0); b[35] = ApOperation::hello; return b; }(), kReply0, kReply1},
                   {1}}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

TEST_F(TcpClientTest, KeepOpenHoldsTheLoopAfterTheLastReplyUntilStop) {
  channel_->keepOpen = true;
  queueDynaInfo();
  connectAndRun();
  expectRequest(ApCommand::dynaInfo, 0);
  peer_.write(dynaReply(0));
  ASSERT_TRUE(handlers_.waitForCount(1, 5s));
  EXPECT_TRUE(channel_->outstandingIds().empty());

  // Still running: a request queued now goes out on the same connection.
  EXPECT_EQ(queueDynaInfo(), 1u);
  expectRequest(ApCommand::dynaInfo, 1);
  peer_.write(dynaReply(1));
  ASSERT_TRUE(handlers_.waitForCount(2, 5s));
  EXPECT_FALSE(loopEnded(0ms));

  channel_->stop = true;
  ASSERT_TRUE(loopEnded());
  EXPECT_TRUE(peer_.closedByChannel(2s));
}

class TcpClientTimeoutTest : public TcpClientTest {
 protected:
  void SetUp() override {
    TcpClientTest::SetUp();
    settings_.protocolTimeoutSeconds = 1;
  }
};

TEST_F(TcpClientTimeoutTest, ASilentDeviceHoldsTheNextRequestUntilProtocolTimeout) {
  // Three seconds, so that the silence below stays well inside the hold
  // however late this thread reads the first request.
  settings_.protocolTimeoutSeconds = 3;
  queueDynaInfo();
  queueDynaInfo();
  connectAndRun();
  expectRequest(ApCommand::dynaInfo, 0);
  // One message in flight: the second waits (the release needs over 3 s of
  // 200 ms turns), then goes out although the first was never answered.
  EXPECT_TRUE(peer_.silentFor(1s));
  const std::optional<Bytes> second = peer_.readRequest(20s);
  ASSERT_TRUE(second) << "the second request was never released";
  EXPECT_EQ(headerOf(*second).commandId, ApCommand::dynaInfo);
  EXPECT_EQ(headerOf(*second).requestId, 1u);
  peer_.write(dynaReply(1));
  // The first was given up at the release: with nothing outstanding the
  // loop ends by itself.
  ASSERT_TRUE(loopEnded());
  EXPECT_EQ(handlers_.handledIds(), (Ids{1}));
  EXPECT_TRUE(channel_->outstandingIds().empty());
}

TEST_F(TcpClientTimeoutTest, ALastRequestNeverAnsweredIsGivenUpAndTheLoopEnds) {
  const std::uint32_t id = queueDynaInfo();
  connectAndRun();
  expectRequest(ApCommand::dynaInfo, id);
  // Nothing else waits; a loop that kept waiting for this reply would only
  // end by a stop.
  ASSERT_TRUE(loopEnded(10s));
  EXPECT_TRUE(channel_->outstandingIds().empty());
  EXPECT_FALSE(channel_->result(id));
  EXPECT_EQ(record_.linkState, 0);
  EXPECT_TRUE(peer_.closedByChannel(2s));
}

TEST_F(TcpClientTimeoutTest, ARequestWhoseHelloGotNoAnswerIsDroppedUnsent) {
  channel_->enqueue(buildQuery(kUtility, kDevice, {{"board", "modelName"}}), false, true);  // 0, hello 1
  connectAndRun();
  expectRequest(ApCommand::hello, 1);
  // The hello is given up, then the query that needed it: nothing is left
  // and the loop ends without the query having gone out.
  ASSERT_TRUE(loopEnded(10s));
  EXPECT_TRUE(channel_->outstandingIds().empty());
  EXPECT_EQ(channel_->normalQueueSize(), 0u);
  EXPECT_FALSE(peer_.readRequest(2s));  // the connection closes with no further request
}

TEST_F(TcpClientTest, AQueryOrSetOver1024BytesIsNotSent) {
  // One pair: 46 + 4 + 1 + key bytes.
  const ApMessage fits = buildQuery(kUtility, kDevice, {{"s", std::string(973, 'k')}});
  const ApMessage tooLong = buildQuery(kUtility, kDevice, {{"s", std::string(974, 'k')}});
  ASSERT_EQ(fits.size(), 1024u);
  ASSERT_EQ(tooLong.size(), 1025u);
  channel_->keepOpen = true;
  channel_->enqueue(tooLong, true, false);  // 0
  channel_->enqueue(fits, true, false);     // 1
  connectAndRun();
  expectRequest(ApCommand::query, 1);
  EXPECT_EQ(channel_->outstandingIds(), (Ids{1}));
}

TEST_F(TcpClientTest, AfterARetargetOneConnectionGoesToTheNewAddressAndItsLoopEndsClosed) {
  ScriptedPeer moved;
  ASSERT_TRUE(moved.listen("127.0.0.2", peer_.port()));
  channel_->storeResult(5, 0, ApCommand::queryReply, "earlier");

  // As the device thread does between loops: retarget, then connect.
  channel_->retarget("127.0.0.2");
  EXPECT_EQ(channel_->host(), "127.0.0.2");
  const std::uint32_t id = queueDynaInfo();
  ASSERT_TRUE(channel_->connect(2));
  ASSERT_TRUE(moved.accept(2s));
  loop_ = std::async(std::launch::async, [this] { channel_->run(); });
  const std::optional<Bytes> request = moved.readRequest(5s);
  ASSERT_TRUE(request);
  EXPECT_EQ(headerOf(*request).requestId, id);
  moved.write(dynaReply(id));

  // The loop ends closed, with the answer just received and the earlier
  // results kept: no second connection left idle, which would hold the
  // record "connected" and keep every later wake from running.
  ASSERT_TRUE(loopEnded());
  EXPECT_EQ(handlers_.handledIds(), (Ids{id}));
  EXPECT_EQ(record_.linkState, 0);
  EXPECT_TRUE(channel_->result(id));
  EXPECT_TRUE(channel_->result(5));
  EXPECT_TRUE(moved.closedByChannel(2s));
  EXPECT_FALSE(moved.accept(0ms));
}

TEST_F(TcpClientTest, AStopAskedForBeforeTheLoopBeginsIsKept) {
  queueDynaInfo();
  ASSERT_TRUE(channel_->connect(2));
  ASSERT_TRUE(peer_.accept(2s));
  channel_->stop = true;  // e.g. the device work was stopped during the connect
  loop_ = std::async(std::launch::async, [this] { channel_->run(); });

  ASSERT_TRUE(loopEnded());
  EXPECT_FALSE(peer_.readRequest(2s));  // nothing was sent before the close
  EXPECT_TRUE(channel_->stop);
  EXPECT_EQ(record_.linkState, 0);
}

// A listener whose accept queue is full: the kernel drops further SYNs, so a
// connect stays pending until it gives up.
class SwallowingListener {
 public:
  SwallowingListener() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &local.sin_addr);
    ok_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
          ::listen(listener_, 0) == 0;
    socklen_t length = sizeof local;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.sin_port);
    // One connection, never accepted, fills the queue of a backlog of 0.
    filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ok_ = ok_ && ::connect(filler_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    pollfd queued{listener_, POLLIN, 0};
    ok_ = ok_ && ::poll(&queued, 1, 5000) == 1;
  }
  ~SwallowingListener() {
    ::close(filler_);
    ::close(listener_);
  }
  bool ok() const { return ok_; }
  std::uint16_t port() const { return port_; }

 private:
  int listener_ = -1;
  int filler_ = -1;
  std::uint16_t port_ = 0;
  bool ok_ = false;
};

TEST(TcpClientConnectTest, AStopEndsAPendingConnectLongBeforeItsTimeOut) {
  SwallowingListener silent;
  ASSERT_TRUE(silent.ok());
  ReplyHandlerTable handlers;
  DeviceSettings settings;
  ZIVDevice record;
  TcpClient channel("127.0.0.1", silent.port(), handlers, settings);
  channel.device = &record;

  auto connecting = std::async(std::launch::async, [&] { return channel.connect(60); });
  ASSERT_TRUE(waitFor([&] { return record.linkState == 1; }, 5s));
  ASSERT_EQ(connecting.wait_for(300ms), std::future_status::timeout) << "the connect did not stay pending";
  const auto stoppedAt = std::chrono::steady_clock::now();
  channel.stop = true;

  // Within one loop wait; 20 s only tells "ended by the stop" from "ran
  // into its 60 s time-out" on a loaded machine.
  ASSERT_EQ(connecting.wait_for(20s), std::future_status::ready);
  RecordProperty("endedAfterStopMs", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          std::chrono::steady_clock::now() - stoppedAt)
                                                          .count()));
  EXPECT_FALSE(connecting.get());
  EXPECT_TRUE(channel.connectCancelled());
  EXPECT_EQ(record.linkState, 0);   // given up, not failed
  EXPECT_EQ(record.linkResult, 0);  // no failure recorded
}

TEST_F(TcpClientTest, DestroyWhileTheLoopRunsEndsItAndClosesTheConnection) {
  channel_->keepOpen = true;
  queueDynaInfo();
  connectAndRun();
  expectRequest(ApCommand::dynaInfo, 0);
  channel_.reset();  // waits for the loop
  // The loop's end has run by now; its thread returns a moment later.
  EXPECT_EQ(record_.linkState, 0);
  EXPECT_TRUE(loopEnded());
  EXPECT_TRUE(peer_.closedByChannel(2s));
}

TEST_F(TcpClientTest, TheDeviceClosingItsEndEndsTheLoop) {
  channel_->keepOpen = true;
  connectAndRun();
  peer_.closeConnection();
  ASSERT_TRUE(loopEnded());
  EXPECT_EQ(record_.linkState, 0);
}

struct ConnectFailure {
  std::string name;
  std::string host;
};

class TcpClientConnectFailureTest : public ::testing::TestWithParam<ConnectFailure> {};

TEST_P(TcpClientConnectFailureTest, FailsWithLinkStateThreeAndResultTwo) {
  // A bound socket that does not listen: connecting to its port is refused.
  const int closed = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, "127.0.0.1", &local.sin_addr);
  ASSERT_EQ(::bind(closed, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  socklen_t length = sizeof local;
  getsockname(closed, reinterpret_cast<sockaddr*>(&local), &length);

  ReplyHandlerTable handlers;
  DeviceSettings settings;
  ZIVDevice record;
  TcpClient channel(GetParam().host, ntohs(local.sin_port), handlers, settings);
  channel.device = &record;
  EXPECT_FALSE(channel.connect(2));
  EXPECT_EQ(record.linkState, 3);
  EXPECT_EQ(record.linkResult, 2);
  EXPECT_TRUE(channel.loopFinished);
  ::close(closed);
}

INSTANTIATE_TEST_SUITE_P(Channel, TcpClientConnectFailureTest,
                         ::testing::Values(ConnectFailure{"ClosedPort", "127.0.0.1"},
                                           ConnectFailure{"NotAnAddress", "device.local"}),
                         [](const ::testing::TestParamInfo<ConnectFailure>& info) { return info.param.name; });

// --- Against ziv-sim ---------------------------------------------------------

// One simulated device at 198.18.1.1, reached from the utility namespace,
// with the device's own reply handlers and the requests its device thread
// queues: hello, a query with login, the dynamic information without.
class TcpClientSimTest : public testing_support::TwoHostTest {
 protected:
  void startDevice(const std::vector<std::string>& switches) {
    std::vector<std::string> args{"--count", "1", "--net", "198.18.1.0/24"};
    args.insert(args.end(), switches.begin(), switches.end());
    startSim(args);
    record_.macAddr = "00-1C-5A-00-00-01";
    record_.deviceID = *platform::parseMacText(record_.macAddr);
    record_.utilityID = kUtility;
    channel_ = std::make_unique<TcpClient>("198.18.1.1", ApPort::deviceCommand, handlers_, settings_);
    channel_->device = &record_;
  }

  void TearDown() override {
    if (channel_) channel_->stop = true;
    if (loop_.valid()) loop_.wait();
    channel_.reset();
  }

  void connectAndQueueAsTheDeviceThreadDoes() {
    {
      // The socket belongs to the namespace it is made in.
      testing_support::NetnsLab::Inside inside(utility_);
      ASSERT_TRUE(channel_->connect(5));
    }
    const MacAddress device = record_.deviceID;
    channel_->enqueue(buildHello(kUtility, device), false, false);
    channel_->enqueue(buildQuery(kUtility, device, {{"netDev1", "ipv4Addr"}, {"netDev1", "dhcp"}}), false, true);
    dynaId_ = channel_->enqueue(buildDynaInfo(kUtility, device), true, false);
    channel_->keepOpen = false;
    loop_ = std::async(std::launch::async, [this] { channel_->run(); });
  }

  std::map<std::string, std::string> queryValues() {
    platform::LockWithEntryCounter::Guard guard(record_.resultsLock);
    return record_.queryValues;
  }

  bool dynamicInformationAnswered() const { return channel_->result(dynaId_).has_value(); }

  LastGoodPasswords lastGoodPasswords_;
  KnownLabels knownLabels_;
  ReplyHandlerTable handlers_ = makeDeviceReplyHandlers(lastGoodPasswords_, knownLabels_);
  DeviceSettings settings_;
  ZIVDevice record_;
  std::unique_ptr<TcpClient> channel_;
  std::future<void> loop_;
  std::uint32_t dynaId_ = 0;
};

struct SimCase {
  std::string name;
  std::vector<std::string> switches;
  std::uint8_t loginState;
  bool queryAnswered;
};

class TcpClientSimCaseTest : public TcpClientSimTest, public ::testing::WithParamInterface<SimCase> {};

TEST_P(TcpClientSimCaseTest, LoginQueryAndDynamicInformationEndTheLoop) {
  const SimCase& c = GetParam();
  startDevice(c.switches);
  connectAndQueueAsTheDeviceThreadDoes();

  // keepOpen was cleared by the dynamic-information request: the loop ends
  // once every request has its answer.
  ASSERT_EQ(loop_.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(record_.loginState, c.loginState);
  const auto values = queryValues();
  if (c.queryAnswered) {
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"netDev1|ipv4Addr", "198.18.1.1"},
                                                          {"netDev1|dhcp", "DISABLE"}}));
  } else {
    EXPECT_TRUE(values.empty());
  }
  EXPECT_TRUE(dynamicInformationAnswered());
  EXPECT_EQ(record_.infoMapCopy().count("Device name"), 1u);
  EXPECT_EQ(record_.linkState, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sim, TcpClientSimCaseTest,
    ::testing::Values(
        SimCase{"Accepted", {}, 1, true},
        // The query needing a login is discarded, the dynamic information
        // (no login needed) still goes out.
        SimCase{"Refused", {"--refuse-login-every", "1"}, 2, false},
        SimCase{"SplitReplies", {"--split-replies-every", "1"}, 1, true},
        SimCase{"DelayedReplies", {"--reply-delay-ms", "300"}, 1, true}),
    [](const ::testing::TestParamInfo<SimCase>& info) { return info.param.name; });

TEST_F(TcpClientSimTest, GarbageAnswersAreDroppedAndTheRequestsTimeOut) {
  settings_.protocolTimeoutSeconds = 1;
  startDevice({"--garbage-every", "1"});
  connectAndQueueAsTheDeviceThreadDoes();

  // Both hellos and the dynamic information go out and get garbage, each is
  // given up after the protocol time-out; the query, whose login never
  // came, is dropped unsent. Then nothing is left and the loop ends.
  ASSERT_EQ(loop_.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(record_.loginState, 0);
  EXPECT_TRUE(queryValues().empty());
  EXPECT_FALSE(dynamicInformationAnswered());
  EXPECT_TRUE(channel_->outstandingIds().empty());
  EXPECT_EQ(record_.linkState, 0);
}

}  // namespace
