#pragma once

// The command channel of one device record: a TCP connection to the device's
// port 5801. Requests get consecutive request ids and wait in two queues; a
// request that needs a login is preceded by a hello exchange; one message is
// in flight at a time; replies are dispatched by group and command id to the
// handlers of a ReplyHandlerTable, which store results per request id.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/TcpSocket.h"
#include "protocol/ApMessage.h"
#include "protocol/ChannelStreamAssembler.h"

class ZIVDevice;
class TcpClient;
struct DeviceSettings;

// What a reply handler leaves for the callers waiting on a request id.
struct AP_CMD_RESULT {
  std::uint8_t status = 0;
  std::uint16_t command = 0;  // the reply's commandId
  std::string text;
};

// A handler gets the reply's header (host order), the whole reply message and
// the channel (from which it reaches the record). It runs on the thread that
// runs the channel.
using ReplyHandler =
    std::function<void(const AP_MSG_HEADER& header, std::span<const std::uint8_t> message, TcpClient& channel)>;

class ReplyHandlerTable {
 public:
  void set(std::uint16_t group, std::uint16_t replyCommandId, ReplyHandler handler);
  const ReplyHandler* find(std::uint16_t group, std::uint16_t replyCommandId) const;

 private:
  std::map<std::pair<std::uint16_t, std::uint16_t>, ReplyHandler> handlers_;
};

class TcpClient {
 public:
  static constexpr std::size_t kMaxMessageSize = 3072;

  // `handlers` and `settings` must outlive the channel; the loop reads the
  // protocol time-out from `settings` as it runs, so a change takes effect
  // on running channels.
  TcpClient(std::string host, std::uint16_t port, const ReplyHandlerTable& handlers,
            const DeviceSettings& settings);
  // Destroy: ends a running loop (stop) and waits for it, polling every
  // 50 ms; queued messages and results go with the object.
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // Connects to host:port within `timeoutSeconds`; keeps the record's
  // linkState and linkResult. Builds the hello message from the record's
  // utilityID and deviceID. Setting `stop` ends a pending attempt within
  // one loop wait (false, linkState back to 0, no failure recorded).
  bool connect(int timeoutSeconds);
  // The last connect ended because of `stop`. The connecting thread only.
  bool connectCancelled() const { return socket_.cancelled(); }

  // The same connect in steps, for an event loop that serves many channels
  // on one thread: begin, wait for socketDescriptor() to turn ready, then
  // finish; or abandon it (ETIMEDOUT, or ECANCELED for a stop, which leaves
  // no failure on the record). The record's linkState and linkResult end as
  // connect() leaves them.
  platform::TcpSocket::ConnectStart beginConnect();
  bool finishConnect();
  void abandonConnect(int errorCode);
  int socketDescriptor() const { return socket_.descriptor(); }

  // Queues a request and returns its request id. Group 0 messages (hello,
  // login) go to the priority queue; with `withLogin` a hello with its own
  // id goes to the priority queue first. `noLogin` lets the request go out
  // even when no login precedes it.
  std::uint32_t enqueue(ApMessage message, bool noLogin, bool withLogin);

  // The run loop on the calling thread, until it ends (see the .cpp). A
  // request that gets no reply within protocol_t is given up, so a loop
  // without keepOpen always ends; `stop` ends it within one loop wait.
  void run();

  // The run loop in steps, for an event loop that waits on the socket
  // itself: beginLoop(); then, while loopGoesOn(), beforeWait() (the time
  // since the last one counts against the request in flight; whether to
  // wait for writability too), a wait of at most kLoopWait, and
  // afterWait() (false when the loop is over); then finishLoop().
  static constexpr std::chrono::milliseconds kLoopWait{200};
  void beginLoop();
  bool loopGoesOn() const { return !stop && socket_.isOpen(); }
  bool beforeWait(std::chrono::milliseconds sinceLast);
  bool afterWait(const platform::TcpSocket::Readiness& readiness, std::span<std::uint8_t> readBuffer);
  void finishLoop();

  std::optional<AP_CMD_RESULT> result(std::uint32_t requestId) const;
  void forget(std::uint32_t requestId);
  void storeResult(std::uint32_t requestId, std::uint8_t status, std::uint16_t command, std::string text);

  // The device has a new address: the next connect goes there. Only the
  // device thread retargets, between loops, so no connection is open.
  void retarget(const std::string& newHost);

  // After a refused login or a reconnect: drop every request that needs a
  // login and every priority entry, with their outstanding ids.
  void purge();

  // For the login handlers, on the loop's thread:
  // sends the last priority entry at once (the LOGIN just queued);
  void sendLastPriorityEntry();
  // sends and removes the front of the normal queue; its command id, or none
  // when the queue was empty or the entry could not be sent.
  std::optional<std::uint16_t> sendFrontNormalEntry();

  std::string host() const;

  // The record this channel serves; cleared by "stop device work" so that no
  // handler touches the record afterwards.
  std::atomic<ZIVDevice*> device{nullptr};
  // Ends a running loop or a pending connect, and keeps the next ones from
  // starting, until a new wake of the device thread clears it: neither the
  // connect nor the loop clears a stop asked for before they began.
  std::atomic<bool> stop{false};
  std::atomic<bool> keepOpen{false};
  std::atomic<bool> ready{true};
  std::atomic<bool> loopFinished{true};

  // Inspection, for tests and diagnostics.
  std::uint32_t nextRequestId() const;
  std::vector<std::uint32_t> outstandingIds() const;
  std::size_t priorityQueueSize() const;
  std::size_t normalQueueSize() const;

 private:
  struct QueueEntry {
    ApMessage message;
    std::uint32_t requestId = 0;
    bool noLogin = false;
    bool isHello = false;  // goes out as helloMessage_, as it is when sent
  };

  // The caller holds queueLock_. Writes the request id and sends the message
  // in one call; false (and the id no longer outstanding, since nothing can
  // answer it) when the message fails its own length check or is a QUERY or
  // SET beyond kMaxQuerySetSize.
  bool sendEntry(QueueEntry& entry);
  // The caller holds queueLock_.
  void removeOutstanding(std::uint32_t requestId);
  // The protocol time-out passed without a reply: the last request sent is
  // no longer waited for.
  void dropUnansweredRequest();
  bool queuesWaiting() const;
  // Step of the loop when the socket is writable and `ready` is set.
  void sendNext();
  void resetLoopState();
  // Both connects end here, telling `record` (may be null).
  bool connectMade(ZIVDevice* record);
  void connectNotMade(ZIVDevice* record);
  void endLoop();
  // Hands the bytes of one read to the assembler and handles every message
  // it completes, in order.
  void processReceived(std::span<const std::uint8_t> bytes);
  void handleMessage(const AP_MSG_HEADER& header, std::span<const std::uint8_t> message);

  // A QUERY or SET is joined into a buffer of this size before sending.
  static constexpr std::size_t kMaxQuerySetSize = 1024;

  const ReplyHandlerTable& handlers_;
  const DeviceSettings& settings_;
  std::uint16_t port_;

  mutable std::mutex hostLock_;
  std::string host_;

  mutable std::mutex queueLock_;  // queues, outstandingIds, nextRequestId, helloMessage, every send
  std::uint32_t nextRequestId_ = 0;
  std::deque<std::uint32_t> outstandingIds_;
  std::vector<QueueEntry> priorityQueue_;  // taken from its end
  std::deque<QueueEntry> normalQueue_;     // taken from its front
  // The last request sent: the one in flight while `ready` is clear.
  std::optional<std::uint32_t> lastSentId_;
  ApMessage helloMessage_;
  // Used by the thread that connects and runs the channel only; sends also
  // hold queueLock_.
  platform::TcpSocket socket_;
  ZIVDevice* connectingRecord_ = nullptr;  // of the stepped connect

  mutable std::mutex resultsLock_;
  std::map<std::uint32_t, AP_CMD_RESULT> results_;

  // Held by run() from start to end. A caller of the steps keeps them on
  // one channel at a time itself (the channel loop's lock).
  std::mutex runLock_;
  std::chrono::milliseconds idle_{0};  // without a reply to the request in flight
  // Threads inside run(), counted until their last touch of this object, so
  // that destruction waits for them.
  std::atomic<int> activeRuns_{0};
  ChannelStreamAssembler assembler_;  // bytes of a message not yet complete
};
