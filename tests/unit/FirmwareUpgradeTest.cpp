// The firmware upgrade's rules and its record side: the pause after each
// chunk, the result codes, the time-out check of every pending command, the
// reply handlers, the file check, and the data connect's time-out and cancel
// against a loopback port that never completes a connection.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "device/DeviceSettings.h"
#include "device/FirmwareReplyHandlers.h"
#include "device/FirmwareUpgradeRequests.h"
#include "device/ZIVDevice.h"
#include "operations/FirmwareTransfer.h"
#include "protocol/FirmwareUpgrade.h"
#include "support/TempFolder.h"

using namespace std::chrono_literals;

namespace {

// The cases give 50 ms up to 11 devices, 100 from 12, 150 from 18 and 200 from 24 on, with no
// growth past that even for a million.
TEST(FirmwareChunkPauseTest, GrowsWithTheDeviceCountBetween50And200Ms) {
  const struct {
    std::size_t devices;
    std::chrono::milliseconds pause;
  } cases[] = {{0, 50ms}, {5, 50ms}, {11, 50ms}, {12, 100ms}, {18, 150ms}, {24, 200ms}, {30, 200ms},
               {1000000, 200ms}};
  for (const auto& c : cases) {
    EXPECT_EQ(firmwareChunkPause(c.devices), c.pause) << c.devices << " devices";
  }
}

// Code 0 gives state 11, 2105 to 2108 give 12 to 15, 2109 gives 17 and 2110 gives 16; any other
// code, such as 1, 2104 or 65535, gives 17 as 2109 does.
TEST(UpgradeResultCodeTest, EachCodeHasItsState) {
  const struct {
    std::uint16_t code;
    std::uint8_t state;
  } cases[] = {{0, 11},    {2105, 12}, {2106, 13}, {2107, 14}, {2108, 15},
               {2109, 17}, {2110, 16}, {1, 17},    {2104, 17}, {65535, 17}};
  for (const auto& c : cases) EXPECT_EQ(upgradeStateForResultCode(c.code), c.state) << c.code;
}

// Builds a reply as the handlers receive it: a set-group header with the command and the payload
// length, then the payload copied right after the header. The request id is written last, so the
// stored result is found under that id.
ApMessage reply(std::uint16_t commandId, std::uint32_t requestId, const ApMessage& payload) {
  ApMessage message;
  buildHeader(message, ApOperation::reply, ApGroup::set, commandId, payload.size());
  std::copy(payload.begin(), payload.end(), message.begin() + AP_HEADER_SIZE);
  writeRequestId(message, requestId);
  return message;
}

// The fixture is its own upgrade host: the handlers ask it for the file size and hand it any
// transfer to start, which it only records in started_.
class FirmwareRecordTest : public ::testing::Test, public FirmwareUpgradeHost {
 protected:
  FirmwareRecordTest() {
    addFirmwareReplyHandlers(table_, *this);
    // The channel carries the handler table and settings, and pointing it back at record_ lets a
    // handler reached through the channel change the record.
    record_.channel = std::make_unique<TcpClient>("127.0.0.1", 5801, table_, settings_);
    record_.channel->device = &record_;
    // The time-out cases measure against these limits: 10 for the size and progress queries, 30
    // for the start of the upgrade.
    record_.progressTimeout = 10;
    record_.upgradeTimeout = 30;
  }

  std::uint32_t upgradeFileSize() const override { return fileSize_; }
  void startFirmwareTransfer(ZIVDevice& record) override { started_.push_back(&record); }

  // Decodes the header, looks the handler up by group and command, and calls it with the record's
  // channel; the asserts stop the test on a bad header or an unregistered command.
  void deliver(const ApMessage& message) {
    AP_MSG_HEADER header;
    ASSERT_TRUE(decodeHeader(message, header));
    const ReplyHandler* handler = table_.find(header.group, header.commandId);
    ASSERT_NE(handler, nullptr);
    (*handler)(header, message, *record_.channel);
  }

  std::uint32_t fileSize_ = 20440;
  std::vector<ZIVDevice*> started_;
  ReplyHandlerTable table_;
  DeviceSettings settings_;
  // Declared after table_ and settings_, so it is built after them and destroyed before them.
  ZIVDevice record_;
};

// Each case files command 7 at now minus the wait, and a wait equal to the limit is not yet a
// time-out. A time-out drops the command. It sets state 5 for a size query at 9, and 6 for a start
// or progress query at 10, but keeps a state of 10 or 11 already reached. An upgrade request is
// left alone.
TEST_F(FirmwareRecordTest, TimeOutCheckActsPerPendingCommand) {
  const struct {
    std::uint16_t command;
    std::uint8_t stateBefore;
    std::int64_t waited;
    std::uint8_t stateAfter;
    bool stays;
  } cases[] = {
      {ApCommand::sizeQuery, 9, 10, 9, true},        // not yet past progressTimeout
      {ApCommand::sizeQuery, 9, 11, 5, false},       // the size was never confirmed
      {ApCommand::sizeQuery, 10, 11, 10, false},     // confirmed by an earlier answer
      {ApCommand::startUpgrade, 10, 11, 10, true},   // upgradeTimeout not yet passed
      {ApCommand::startUpgrade, 10, 31, 6, false},
      {ApCommand::progressQuery, 10, 11, 6, false},
      {ApCommand::progressQuery, 11, 11, 11, false},  // already written
      {ApCommand::upgradeRequest, 3, 100, 3, true},   // not a command the check handles
  };
  const std::int64_t now = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "command " << c.command << ", state " << int(c.stateBefore)
                                    << ", waited " << c.waited);
    record_.pendingCommands = {{7, PendingCommand{c.command, now - c.waited}}};
    record_.upgradeState = c.stateBefore;
    checkUpgradeTimeouts(record_, now);
    EXPECT_EQ(record_.upgradeState, c.stateAfter);
    EXPECT_EQ(record_.pendingCommands.contains(7), c.stays);
  }
}

// A stored answer under the same id makes the check drop the command without a time-out, and
// removes the result along with it.
TEST_F(FirmwareRecordTest, AnsweredPendingCommandIsDroppedWithItsResult) {
  record_.pendingCommands = {{7, PendingCommand{ApCommand::progressQuery, 0}}};
  record_.upgradeState = 10;
  record_.channel->storeResult(7, 50, ApCommand::progressQueryReply, "");
  checkUpgradeTimeouts(record_, 1000);
  EXPECT_TRUE(record_.pendingCommands.empty());
  EXPECT_EQ(record_.upgradeState, 10) << "an answered query never times out";
  EXPECT_FALSE(record_.channel->result(7));
}

// The ids the sends return are the keys of pendingCommands.
TEST_F(FirmwareRecordTest, QueriesAreEnteredAsPendingWithTheirCommand) {
  const RequestId size = sendSizeQuery(record_);
  const RequestId start = sendStartUpgrade(record_);
  const RequestId progress = sendProgressQuery(record_);
  const RequestId request = sendUpgradeRequest(record_, 100);
  ASSERT_TRUE(size && start && progress && request);
  ASSERT_EQ(record_.pendingCommands.size(), 3u) << "the upgrade request is not waited for";
  EXPECT_EQ(record_.pendingCommands.at(*size).commandId, ApCommand::sizeQuery);
  EXPECT_EQ(record_.pendingCommands.at(*start).commandId, ApCommand::startUpgrade);
  EXPECT_EQ(record_.pendingCommands.at(*progress).commandId, ApCommand::progressQuery);
}

// A grant stores the data port and hands record_ to the host once; the second reply, with other
// field values, moves the state from 3 to 7 and starts nothing.
TEST_F(FirmwareRecordTest, GrantStartsTheTransferOnTheGrantedPortAndARefusalEndsIt) {
  deliver(reply(ApCommand::upgradeRequestReply, 1, encodeUpgradeGrant({9, 40123, 0})));
  EXPECT_EQ(record_.dataPort, 40123);
  EXPECT_EQ(started_, std::vector<ZIVDevice*>{&record_});

  record_.upgradeState = 3;
  deliver(reply(ApCommand::upgradeRequestReply, 2, encodeUpgradeGrant({0, 40124, 1})));
  EXPECT_EQ(record_.upgradeState, 7);
  EXPECT_EQ(started_.size(), 1u) << "a refusal starts nothing";
}

// A size one byte short is recorded but starts nothing, not even a queued command; the full 20440
// moves the state from 9 to 10 and leaves a start-upgrade command pending.
TEST_F(FirmwareRecordTest, OnlyTheWholeSizeStartsTheUpgrade) {
  record_.upgradeState = 9;
  deliver(reply(ApCommand::sizeQueryReply, 1, encodeReceivedSize(fileSize_ - 1)));
  EXPECT_EQ(record_.receivedSize, fileSize_ - 1);
  EXPECT_EQ(record_.upgradeState, 9);
  EXPECT_EQ(record_.channel->normalQueueSize(), 0u);

  deliver(reply(ApCommand::sizeQueryReply, 2, encodeReceivedSize(fileSize_)));
  EXPECT_EQ(record_.upgradeState, 10);
  ASSERT_EQ(record_.pendingCommands.size(), 1u);
  EXPECT_EQ(record_.pendingCommands.begin()->second.commandId, ApCommand::startUpgrade);
}

// The progress reply stores its value both on the record and as the result of request 4.
TEST_F(FirmwareRecordTest, UpgradeAndProgressRepliesLeaveStateAndResult) {
  record_.upgradeState = 10;
  deliver(reply(ApCommand::progressQueryReply, 4, encodeUpgradeProgress(40)));
  EXPECT_EQ(record_.upgradeProgress, 40);
  EXPECT_EQ(record_.channel->result(4)->status, 40);

  deliver(reply(ApCommand::startUpgradeReply, 5, encodeUpgradeResult(2108)));
  EXPECT_EQ(record_.upgradeState, 15);
  // The stored status keeps only the low byte of the 16-bit code.
  EXPECT_EQ(record_.channel->result(5)->status, 2108 & 0xFF);
  EXPECT_EQ(record_.channel->result(5)->command, ApCommand::startUpgradeReply);
  EXPECT_EQ(record_.upgradeProgress, 40) << "only success completes the progress";

  deliver(reply(ApCommand::startUpgradeReply, 6, encodeUpgradeResult(0)));
  EXPECT_EQ(record_.upgradeState, 11);
  EXPECT_EQ(record_.upgradeProgress, 100);
}

// Sizes up to 0xFFFFFFFF fit the 32-bit size the host reports, so that one passes and one byte
// more is refused; an empty file passes with size 0.
TEST(FirmwareFileCheckTest, RefusesWhatTheSizeFieldCannotCarry) {
  testing_support::TempFolder folder("firmware-file");
  const struct {
    const char* name;
    std::optional<std::uintmax_t> size;  // none: no file
    FirmwareFileCheck::Status status;
  } cases[] = {{"missing.rom", std::nullopt, FirmwareFileCheck::Status::missing},
               {"empty.rom", 0, FirmwareFileCheck::Status::ok},
               {"largest.rom", 0xFFFFFFFFull, FirmwareFileCheck::Status::ok},
               {"too-large.rom", 0x100000000ull, FirmwareFileCheck::Status::tooLarge}};
  for (const auto& c : cases) {
    const std::filesystem::path path = folder.path() / c.name;
    if (c.size) {
      // resize_file needs the file to exist, so an empty one is made first.
      std::ofstream(path).close();
      std::filesystem::resize_file(path, *c.size);  // sparse: nothing is written
    }
    const FirmwareFileCheck check = checkFirmwareFile(path);
    EXPECT_EQ(check.status, c.status) << c.name;
    if (c.status == FirmwareFileCheck::Status::ok) {
      EXPECT_EQ(check.size, *c.size) << c.name;
    }
  }
}

// A loopback listener whose accept queue is full: further connects get no
// answer to their SYN and stay pending, as with a device that never answers.
class SilentDataPort {
 public:
  // Binding to port 0 lets the system pick a free loopback port, which getsockname reads back; the
  // fillers connect without blocking, so the constructor returns while their handshakes wait.
  SilentDataPort() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    for (int& filler : fillers_) {
      filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
  }
  ~SilentDataPort() {
    for (int filler : fillers_) ::close(filler);
    ::close(listener_);
  }
  std::uint16_t port() const { return port_; }

 private:
  int listener_ = -1;
  int fillers_[3] = {-1, -1, -1};
  std::uint16_t port_ = 0;
};

// With a 50 ms connect time-out, the send gives up on the silent port, sets connectFailed and
// sends nothing.
TEST(FirmwareSendTest, DataPortThatNeverAnswersEndsInState20AfterTheConnectTimeOut) {
  SilentDataPort port;
  ZIVDevice record;
  record.upgradeState = UpgradeState::transmitting;
  FWSend(record, {"unused.rom", "127.0.0.1", port.port(), 50ms, 1s});
  EXPECT_EQ(record.upgradeState, UpgradeState::connectFailed);
  EXPECT_EQ(record.bytesSent, 0u);
}

// With an hour-long connect time-out, only the cancelUpgrade from this thread can end the pending
// connect within the test.
TEST(FirmwareSendTest, CancelEndsAPendingDataConnect) {
  SilentDataPort port;
  ZIVDevice record;
  record.upgradeState = UpgradeState::transmitting;
  std::thread sender([&] { FWSend(record, {"unused.rom", "127.0.0.1", port.port(), 50ms, 3600s}); });
  cancelUpgrade(record);
  sender.join();  // hangs for the hour without the cancel
  EXPECT_EQ(record.upgradeState, UpgradeState::cancelled);
}

}  // namespace
