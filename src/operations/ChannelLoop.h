#pragma once

// One thread that runs the command channels of many device records: an
// epoll loop over non-blocking sockets, in place of a device thread per
// record, for the thousands of devices a site has (the program runtime
// owns one and hands it to every start-or-wake). Each record
// gets a worker that does what a device thread does, in the same order:
// on a wake it opens the channel, greets and queries a device that is not
// logged in yet, and runs the channel until it has nothing left to do. So
// the device sees the same exchange.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Result.h"
#include "platform/TcpSocket.h"
#include "platform/WakeSignal.h"
#include "platform/WorkerThread.h"

class DeviceRegistry;
class DeviceWorker;
class TcpClient;
class ZIVDevice;
class ChannelLoopWorker;

class ChannelLoop : public platform::WorkerThread, public std::enable_shared_from_this<ChannelLoop> {
 public:
  // Workers keep the loop they belong to: a record may outlive the session
  // that made its worker.
  static std::shared_ptr<ChannelLoop> create(DeviceRegistry& manager);
  ~ChannelLoop() override;

  // Ends the thread; channels that run then are closed and their workers
  // do nothing any more. Returns once the thread has ended.
  void stop();

  // A worker for `record` in this loop. Its first turn comes at once, as a
  // new device thread's does. A failure when the loop does not run.
  platform::ResultOf<std::unique_ptr<DeviceWorker>> attach(ZIVDevice& record);

  // Channels connecting or running now.
  std::size_t activeChannels() const;

 protected:
  void Execute() override;

 private:
  friend class ChannelLoopWorker;
  using Clock = std::chrono::steady_clock;

  struct Entry {
    ZIVDevice* record = nullptr;
    ChannelLoopWorker* worker = nullptr;
    enum class Phase { idle, connecting, running } phase = Phase::idle;
    TcpClient* channel = nullptr;  // while connecting or running
    int watchedDescriptor = -1;    // registered with epoll
    std::uint32_t watchedEvents = 0;
    bool wakePending = true;
    bool ranChannel = false;
    Clock::time_point connectDeadline;
    Clock::time_point lastTurn;
  };

  explicit ChannelLoop(DeviceRegistry& manager);

  // Any thread: the entry's next turn. Used for wakes and terminate requests.
  void post(std::uint64_t id);
  // Any thread but the loop's: the entry goes, its channel ended and let go.
  void detach(std::uint64_t id);

  // The loop's steps; the caller holds loopLock_.
  void takeInbox();
  void handleEvent(std::uint64_t id, std::uint32_t events);
  void tick();
  void advance(std::uint64_t id);
  void serve(std::uint64_t id, Entry& entry);
  void connectFailed(Entry& entry);
  // A connect that was not made: the entry is idle again.
  void endConnect(std::uint64_t id, Entry& entry);
  void opened(std::uint64_t id, Entry& entry);
  void turn(std::uint64_t id, Entry& entry, const platform::TcpSocket::Readiness& readiness);
  void endRun(std::uint64_t id, Entry& entry);
  void retire(std::uint64_t id, Entry& entry);
  void watch(std::uint64_t id, Entry& entry, std::uint32_t events);
  void unwatch(Entry& entry);

  DeviceRegistry& manager_;
  int epoll_ = -1;
  platform::WakeSignal wake_;

  // A worker attached but not taken into the loop yet.
  struct Arrival {
    std::uint64_t id;
    ZIVDevice* record;
    ChannelLoopWorker* worker;
  };

  std::mutex inboxLock_;
  std::vector<std::uint64_t> inbox_;
  std::vector<Arrival> arrivals_;
  std::uint64_t nextId_ = 1;  // under inboxLock_; 0 is the wake signal's

  // Held by the loop while it touches entries and channels, and by a detach
  // of an entry it has taken; never by an attach.
  mutable std::recursive_mutex loopLock_;
  std::unordered_map<std::uint64_t, Entry> entries_;
  std::unordered_set<std::uint64_t> active_;  // connecting or running: ticked
  std::vector<std::uint64_t> touched_;
  std::vector<std::uint8_t> readBuffer_;
};
