#include "device/TcpClient.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "device/DeviceSettings.h"
#include "device/ZIVDevice.h"

using namespace std::chrono_literals;

namespace {

// The loop never blocks longer than this, so `stop` takes effect quickly and
// the idle counter advances in these steps.
constexpr auto kDestroyPoll = 50ms;

bool isQueryOrSet(const AP_MSG_HEADER& header) {
  return (header.group == ApGroup::query && header.commandId == ApCommand::query) ||
         (header.group == ApGroup::set && header.commandId == ApCommand::set);
}

}  // namespace

// --- Reply handler table --------------------------------------------------

void ReplyHandlerTable::set(std::uint16_t group, std::uint16_t replyCommandId, ReplyHandler handler) {
  handlers_[{group, replyCommandId}] = std::move(handler);
}

const ReplyHandler* ReplyHandlerTable::find(std::uint16_t group, std::uint16_t replyCommandId) const {
  const auto it = handlers_.find({group, replyCommandId});
  return it == handlers_.end() ? nullptr : &it->second;
}

// --- Channel ----------------------------------------------------------------

TcpClient::TcpClient(std::string host, std::uint16_t port, const ReplyHandlerTable& handlers,
                     const DeviceSettings& settings)
    : handlers_(handlers), settings_(settings), port_(port), host_(std::move(host)) {}

TcpClient::~TcpClient() {
  // The loop sees `stop` within one wait; closing the socket under its feet
  // instead would race with the descriptor it is polling.
  if (activeRuns_.load() > 0) {
    stop = true;
    while (activeRuns_.load() > 0) std::this_thread::sleep_for(kDestroyPoll);
  }
  std::lock_guard<std::mutex> lock(queueLock_);
  socket_.close();
}

std::string TcpClient::host() const {
  std::lock_guard<std::mutex> lock(hostLock_);
  return host_;
}

bool TcpClient::connect(int timeoutSeconds) {
  ZIVDevice* record = device.load();
  if (record != nullptr) record->linkState = 1;

  // The wait for the device happens outside the queue lock, so that callers
  // queueing requests never wait on the network; the socket is used only by
  // the thread that connects and runs the channel. A stop ends the wait
  // within one loop wait.
  if (!socket_.connect(host(), port_, std::chrono::seconds(timeoutSeconds), &stop)) {
    connectNotMade(record);
    return false;
  }
  return connectMade(record);
}

platform::TcpSocket::ConnectStart TcpClient::beginConnect() {
  // The record of the connect's start is told its end, as connect() does,
  // even when a stop lets go of it meanwhile.
  connectingRecord_ = device.load();
  if (connectingRecord_ != nullptr) connectingRecord_->linkState = 1;
  const platform::TcpSocket::ConnectStart start = socket_.beginConnect(host(), port_);
  if (start == platform::TcpSocket::ConnectStart::connected) connectMade(connectingRecord_);
  if (start == platform::TcpSocket::ConnectStart::failed) connectNotMade(connectingRecord_);
  return start;
}

bool TcpClient::finishConnect() {
  if (!socket_.finishConnect()) {
    connectNotMade(connectingRecord_);
    return false;
  }
  return connectMade(connectingRecord_);
}

void TcpClient::abandonConnect(int errorCode) {
  socket_.abandonConnect(errorCode);
  connectNotMade(connectingRecord_);
}

void TcpClient::connectNotMade(ZIVDevice* record) {
  if (record != nullptr && socket_.cancelled()) {
    record->linkState = 0;  // given up, not refused: nothing to report
  } else if (record != nullptr) {
    record->linkState = 3;
    record->linkResult = 2;
  }
}

bool TcpClient::connectMade(ZIVDevice* record) {
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    helloMessage_ = record != nullptr ? buildHello(record->utilityID, record->deviceID)
                                      : buildHello(MacAddress{}, MacAddress{});
  }
  assembler_.clear();
  if (record != nullptr) {
    record->linkState = 2;
    record->linkResult = 1;
  }
  loopFinished = false;
  return true;
}

std::uint32_t TcpClient::enqueue(ApMessage message, bool noLogin, bool withLogin) {
  AP_MSG_HEADER header;
  const bool hasHeader = decodeHeader(message, header);

  std::lock_guard<std::mutex> lock(queueLock_);
  const std::uint32_t requestId = nextRequestId_++;
  outstandingIds_.push_back(requestId);
  QueueEntry entry{std::move(message), requestId, noLogin, false};

  if (hasHeader && header.group == ApGroup::login) {
    priorityQueue_.push_back(std::move(entry));
    return requestId;
  }
  if (withLogin) {
    QueueEntry hello;
    hello.isHello = true;
    hello.requestId = nextRequestId_++;
    outstandingIds_.push_back(hello.requestId);
    priorityQueue_.push_back(std::move(hello));
  }
  normalQueue_.push_back(std::move(entry));
  return requestId;
}

void TcpClient::removeOutstanding(std::uint32_t requestId) {
  const auto it = std::find(outstandingIds_.begin(), outstandingIds_.end(), requestId);
  if (it != outstandingIds_.end()) outstandingIds_.erase(it);
}

bool TcpClient::sendEntry(QueueEntry& entry) {
  if (entry.isHello) entry.message = helloMessage_;
  ApMessage& bytes = entry.message;
  writeRequestId(bytes, entry.requestId);

  AP_MSG_HEADER header;
  bool sendable = decodeHeader(bytes, header) && isAcceptedChannelReply(bytes.size(), header);
  if (sendable && isQueryOrSet(header) && bytes.size() > kMaxQuerySetSize) sendable = false;
  if (!sendable) {
    removeOutstanding(entry.requestId);
    return false;
  }
  // Send errors are not looked at: the reply does not come and the idle
  // counter releases the channel.
  socket_.send(bytes);
  lastSentId_ = entry.requestId;
  return true;
}

bool TcpClient::queuesWaiting() const {
  std::lock_guard<std::mutex> lock(queueLock_);
  return !priorityQueue_.empty() || !normalQueue_.empty();
}

void TcpClient::sendNext() {
  std::lock_guard<std::mutex> lock(queueLock_);
  if (!priorityQueue_.empty()) {
    QueueEntry entry = std::move(priorityQueue_.back());
    priorityQueue_.pop_back();
    ready = false;
    if (!sendEntry(entry)) ready = true;  // nothing in flight
    return;
  }
  if (normalQueue_.empty()) return;
  // Only requests that need no login go out from here; the others go out
  // from the login handlers. One still at the front now lost its login (no
  // answer within protocol_t) and is dropped.
  const auto noLogin = std::find_if(normalQueue_.begin(), normalQueue_.end(),
                                    [](const QueueEntry& entry) { return entry.noLogin; });
  if (noLogin != normalQueue_.end()) {
    QueueEntry entry = std::move(*noLogin);
    normalQueue_.erase(noLogin);
    ready = !sendEntry(entry);
    return;
  }
  removeOutstanding(normalQueue_.front().requestId);
  normalQueue_.pop_front();
}

void TcpClient::sendLastPriorityEntry() {
  std::lock_guard<std::mutex> lock(queueLock_);
  if (priorityQueue_.empty()) return;
  QueueEntry entry = std::move(priorityQueue_.back());
  priorityQueue_.pop_back();
  sendEntry(entry);
}

std::optional<std::uint16_t> TcpClient::sendFrontNormalEntry() {
  std::lock_guard<std::mutex> lock(queueLock_);
  if (normalQueue_.empty()) return std::nullopt;
  QueueEntry entry = std::move(normalQueue_.front());
  normalQueue_.pop_front();
  if (!sendEntry(entry)) return std::nullopt;
  AP_MSG_HEADER header;
  decodeHeader(entry.message, header);
  return header.commandId;
}

void TcpClient::run() {
  ++activeRuns_;
  {
    std::lock_guard<std::mutex> runGuard(runLock_);
    resetLoopState();
    std::vector<std::uint8_t> readBuffer(kMaxMessageSize);
    while (loopGoesOn()) {
      const bool wantWrite = beforeWait(kLoopWait);
      if (!afterWait(socket_.wait(wantWrite, kLoopWait), readBuffer)) break;
    }
    endLoop();
    loopFinished = true;
  }
  --activeRuns_;  // the last touch of this object: after the lock is let go
}

void TcpClient::beginLoop() {
  ++activeRuns_;
  resetLoopState();
}

void TcpClient::resetLoopState() {
  // `stop` is left as it is: a stop asked for before the loop began ends
  // it at once (only a new wake of the device thread clears it).
  ready = true;
  loopFinished = false;
  idle_ = std::chrono::milliseconds(0);
}

bool TcpClient::beforeWait(std::chrono::milliseconds sinceLast) {
  const bool waiting = queuesWaiting();
  if (!ready) {
    idle_ += sinceLast;
    if (idle_ > std::chrono::seconds(settings_.protocolTimeoutSeconds.load())) {
      // No reply came: the request in flight is given up (its waiters
      // time out on their own) and the next request may go. Counted also
      // when nothing else waits, or a lost reply would hold the loop open
      // for good.
      dropUnansweredRequest();
      ready = true;
      idle_ = std::chrono::milliseconds(0);
    }
  }
  const bool wantWrite = ready && waiting;
  if (wantWrite) idle_ = std::chrono::milliseconds(0);
  return wantWrite;
}

bool TcpClient::afterWait(const platform::TcpSocket::Readiness& readiness, std::span<std::uint8_t> readBuffer) {
  if (readiness.error) return false;
  if (readiness.readable) {
    const long count = socket_.receive(readBuffer);
    if (count <= 0) return false;  // closed by the device, or a read error
    processReceived(readBuffer.first(static_cast<std::size_t>(count)));
  }
  if (readiness.writable && ready) sendNext();
  std::lock_guard<std::mutex> lock(queueLock_);
  const bool nothingLeft = outstandingIds_.empty() && priorityQueue_.empty() && normalQueue_.empty();
  return !nothingLeft || keepOpen;
}

void TcpClient::finishLoop() {
  endLoop();
  loopFinished = true;
  --activeRuns_;  // the last touch of this object
}

void TcpClient::processReceived(std::span<const std::uint8_t> bytes) {
  assembler_.append(bytes);
  AP_MSG_HEADER header;
  std::vector<std::uint8_t> message;
  while (assembler_.next(header, message) == ChannelStreamAssembler::Step::message) {
    handleMessage(header, message);
  }
}

void TcpClient::handleMessage(const AP_MSG_HEADER& header, std::span<const std::uint8_t> message) {
  if (header.operation != ApOperation::reply) {
    std::lock_guard<std::mutex> lock(queueLock_);
    if (!outstandingIds_.empty()) outstandingIds_.pop_front();
    ready = true;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    const auto it = std::find(outstandingIds_.begin(), outstandingIds_.end(), header.requestId);
    if (it == outstandingIds_.end()) return;  // answered before, or never asked
    outstandingIds_.erase(it);
  }
  // Handlers queue and send themselves, so no lock is held while they run.
  if (const ReplyHandler* handler = handlers_.find(header.group, header.commandId);
      handler != nullptr && !stop) {
    (*handler)(header, message, *this);
  }
  // The login exchange (group 0) decides itself when the channel is free.
  if (header.group != ApGroup::login) ready = true;
}

void TcpClient::purge() {
  std::lock_guard<std::mutex> lock(queueLock_);
  for (auto it = normalQueue_.begin(); it != normalQueue_.end();) {
    if (it->noLogin) {
      ++it;
      continue;
    }
    removeOutstanding(it->requestId);
    it = normalQueue_.erase(it);
  }
  for (const QueueEntry& entry : priorityQueue_) removeOutstanding(entry.requestId);
  priorityQueue_.clear();
}

void TcpClient::dropUnansweredRequest() {
  std::lock_guard<std::mutex> lock(queueLock_);
  if (lastSentId_) removeOutstanding(*lastSentId_);
  lastSentId_.reset();
}

// The loop's end leaves `stop` alone: a wake that came while the loop ran
// asked for another pass, which a stop set here would cancel. The
// connection is closed; the next pass connects again, to the address of
// the moment.
void TcpClient::endLoop() {
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    priorityQueue_.clear();
    normalQueue_.clear();
    outstandingIds_.clear();
    lastSentId_.reset();
    socket_.close();
  }
  assembler_.clear();
  if (ZIVDevice* record = device.load(); record != nullptr) record->linkState = 0;
}

void TcpClient::retarget(const std::string& newHost) {
  std::lock_guard<std::mutex> lock(hostLock_);
  host_ = newHost;
}

// --- Results ----------------------------------------------------------------

std::optional<AP_CMD_RESULT> TcpClient::result(std::uint32_t requestId) const {
  std::lock_guard<std::mutex> lock(resultsLock_);
  const auto it = results_.find(requestId);
  if (it == results_.end()) return std::nullopt;
  return it->second;
}

void TcpClient::forget(std::uint32_t requestId) {
  std::lock_guard<std::mutex> lock(resultsLock_);
  results_.erase(requestId);
}

void TcpClient::storeResult(std::uint32_t requestId, std::uint8_t status, std::uint16_t command,
                            std::string text) {
  std::lock_guard<std::mutex> lock(resultsLock_);
  results_[requestId] = AP_CMD_RESULT{status, command, std::move(text)};
}

// --- Inspection -------------------------------------------------------------

std::uint32_t TcpClient::nextRequestId() const {
  std::lock_guard<std::mutex> lock(queueLock_);
  return nextRequestId_;
}

std::vector<std::uint32_t> TcpClient::outstandingIds() const {
  std::lock_guard<std::mutex> lock(queueLock_);
  return {outstandingIds_.begin(), outstandingIds_.end()};
}

std::size_t TcpClient::priorityQueueSize() const {
  std::lock_guard<std::mutex> lock(queueLock_);
  return priorityQueue_.size();
}

std::size_t TcpClient::normalQueueSize() const {
  std::lock_guard<std::mutex> lock(queueLock_);
  return normalQueue_.size();
}
