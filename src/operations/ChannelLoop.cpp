#include "operations/ChannelLoop.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "device/DeviceWorker.h"
#include "device/TcpClient.h"
#include "device/ZIVDevice.h"
#include "operations/OpenChannel.h"
#include "registry/DeviceRegistry.h"

namespace {

using Guard = platform::LockWithEntryCounter::Guard;
constexpr std::uint64_t kWakeId = 0;
constexpr int kMostEventsPerWait = 256;
// Connect deadlines, protocol time-outs and stops are looked at in these
// steps: the wait of a device thread's channel loop.
constexpr auto kTick = TcpClient::kLoopWait;

}  // namespace

// What the record sees of the loop: a wake, a terminate request, and
// whether the last connect failed; it keeps the loop alive.
class ChannelLoopWorker final : public DeviceWorker {
 public:
  ChannelLoopWorker(std::shared_ptr<ChannelLoop> loop, ZIVDevice& record, std::uint64_t id)
      : loop_(std::move(loop)), record_(record), id_(id) {}
  ~ChannelLoopWorker() override {
    requestTerminate();
    loop_->detach(id_);
  }

  void wake() override { loop_->post(id_); }
  void requestTerminate() override {
    terminated = true;
    {
      // Ends a connect or a loop in progress at the loop's next tick.
      Guard guard(record_.sendLock);
      if (record_.channel) record_.channel->stop = true;
    }
    loop_->post(id_);
  }
  bool connectFailed() const override { return failedToConnect; }
  bool ending() const override { return terminated; }

  std::atomic<bool> terminated{false};
  std::atomic<bool> failedToConnect{false};

 private:
  std::shared_ptr<ChannelLoop> loop_;
  ZIVDevice& record_;
  std::uint64_t id_;
};

std::shared_ptr<ChannelLoop> ChannelLoop::create(DeviceRegistry& manager) {
  return std::shared_ptr<ChannelLoop>(new ChannelLoop(manager));
}

ChannelLoop::ChannelLoop(DeviceRegistry& manager)
    : manager_(manager), epoll_(::epoll_create1(EPOLL_CLOEXEC)), readBuffer_(TcpClient::kMaxMessageSize) {
  setName("channel loop");
  if (epoll_ >= 0 && wake_.handle() >= 0) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kWakeId;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_.handle(), &event);
  }
}

ChannelLoop::~ChannelLoop() {
  stop();
  if (epoll_ >= 0) ::close(epoll_);
}

void ChannelLoop::stop() {
  terminate();
  wake_.notify();
  waitFor();
}

platform::ResultOf<std::unique_ptr<DeviceWorker>> ChannelLoop::attach(ZIVDevice& record) {
  if (!started() || ending() || epoll_ < 0) {
    return platform::ResultOf<std::unique_ptr<DeviceWorker>>::failure("the channel loop does not run");
  }
  std::unique_ptr<ChannelLoopWorker> worker;
  {
    // Only queued: the caller may hold the table lock, which the loop may
    // wait for while it holds its own lock (installing host entries). The
    // loop makes the entry when it takes the inbox.
    std::lock_guard hold(inboxLock_);
    const std::uint64_t id = nextId_++;
    worker = std::make_unique<ChannelLoopWorker>(shared_from_this(), record, id);
    arrivals_.push_back({id, &record, worker.get()});
    inbox_.push_back(id);
  }
  wake_.notify();
  return std::unique_ptr<DeviceWorker>(std::move(worker));
}

std::size_t ChannelLoop::activeChannels() const {
  std::lock_guard hold(loopLock_);
  return active_.size();
}

void ChannelLoop::post(std::uint64_t id) {
  {
    std::lock_guard hold(inboxLock_);
    inbox_.push_back(id);
  }
  wake_.notify();
}

void ChannelLoop::detach(std::uint64_t id) {
  {
    // Not taken by the loop yet: it never will be.
    std::lock_guard hold(inboxLock_);
    const auto waiting = std::find_if(arrivals_.begin(), arrivals_.end(),
                                      [id](const Arrival& arrival) { return arrival.id == id; });
    if (waiting != arrivals_.end()) {
      arrivals_.erase(waiting);
      return;
    }
  }
  // The loop takes arrivals under its own lock: once this holds it, the
  // entry is in the map (or already retired).
  std::lock_guard hold(loopLock_);
  const auto found = entries_.find(id);
  if (found != entries_.end()) retire(id, found->second);
}

void ChannelLoop::Execute() {
  if (epoll_ < 0) return;
  std::vector<epoll_event> events(kMostEventsPerWait);
  auto nextTick = Clock::now() + kTick;
  bool anyActive = false;
  while (!terminated()) {
    // With no channel at work there is nothing to tick: the loop sleeps
    // until a worker is attached or woken (an idle program stays idle).
    const auto untilTick = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now());
    const int waitMs = anyActive ? static_cast<int>(std::max<long>(0, untilTick.count())) : -1;
    const int count = ::epoll_wait(epoll_, events.data(), kMostEventsPerWait, waitMs);
    std::lock_guard hold(loopLock_);
    touched_.clear();
    for (int i = 0; i < count; ++i) {
      if (events[i].data.u64 == kWakeId) {
        takeInbox();
      } else {
        handleEvent(events[i].data.u64, events[i].events);
      }
    }
    if (Clock::now() >= nextTick) {
      nextTick = Clock::now() + kTick;
      tick();
    }
    // Advancing may touch entries again (a pass asked for while one ran).
    for (std::size_t i = 0; i < touched_.size(); ++i) advance(touched_[i]);
    // Only this thread makes a channel active; a detach may end one.
    anyActive = !active_.empty();
  }
  std::lock_guard hold(loopLock_);
  while (!entries_.empty()) retire(entries_.begin()->first, entries_.begin()->second);
}

void ChannelLoop::takeInbox() {
  wake_.clear();
  std::vector<std::uint64_t> posted;
  {
    std::lock_guard hold(inboxLock_);
    posted.swap(inbox_);
    for (const Arrival& arrival : arrivals_) {
      Entry& entry = entries_[arrival.id];
      entry.record = arrival.record;
      entry.worker = arrival.worker;
    }
    arrivals_.clear();
  }
  for (const std::uint64_t id : posted) {
    const auto found = entries_.find(id);
    if (found == entries_.end()) continue;
    found->second.wakePending = true;
    touched_.push_back(id);
  }
}

void ChannelLoop::handleEvent(std::uint64_t id, std::uint32_t events) {
  const auto found = entries_.find(id);
  if (found == entries_.end()) return;  // gone since the wait began
  Entry& entry = found->second;
  if (entry.phase == Entry::Phase::connecting) {
    // The finish closes the socket of a refused connect: it leaves epoll first.
    unwatch(entry);
    if (entry.channel->finishConnect()) {
      opened(id, entry);
    } else {
      connectFailed(entry);
      endConnect(id, entry);
    }
    return;
  }
  if (entry.phase != Entry::Phase::running) return;
  platform::TcpSocket::Readiness readiness;
  // A reset or hang-up counts as readable, so the read that follows sees it.
  readiness.readable = (events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0;
  readiness.writable = (events & EPOLLOUT) != 0;
  turn(id, entry, readiness);
}

void ChannelLoop::tick() {
  const Clock::time_point now = Clock::now();
  const std::vector<std::uint64_t> ticked(active_.begin(), active_.end());
  for (const std::uint64_t id : ticked) {
    const auto found = entries_.find(id);
    if (found == entries_.end()) continue;
    Entry& entry = found->second;
    if (entry.phase == Entry::Phase::connecting) {
      const bool stopped = entry.channel->stop || entry.worker->terminated;
      if (!stopped && now < entry.connectDeadline) continue;
      unwatch(entry);
      // A stop gives up without blaming the device; a time-out is a failure.
      entry.channel->abandonConnect(stopped ? ECANCELED : ETIMEDOUT);
      if (!stopped) connectFailed(entry);
      endConnect(id, entry);
    } else if (entry.phase == Entry::Phase::running) {
      turn(id, entry, {});
    }
  }
}

void ChannelLoop::advance(std::uint64_t id) {
  const auto found = entries_.find(id);
  if (found == entries_.end()) return;
  Entry& entry = found->second;
  if (entry.worker->terminated) {
    retire(id, entry);
    return;
  }
  // A running channel takes new requests by itself; a wake while it runs
  // asks for another pass once it is done, as a device thread's does.
  if (entry.phase == Entry::Phase::running) {
    turn(id, entry, {});
    return;
  }
  if (entry.phase != Entry::Phase::idle || !entry.wakePending) return;
  entry.wakePending = false;
  serve(id, entry);
}

void ChannelLoop::serve(std::uint64_t id, Entry& entry) {
  ZIVDevice& record = *entry.record;
  entry.worker->failedToConnect = false;
  retargetChannel(record);
  const ChannelPreparation prepared =
      prepareChannel(record, manager_, [worker = entry.worker] { return worker->terminated.load(); });
  // Stopped: nobody waits for this pass, and the device is not to blame.
  if (prepared.outcome == ChannelOpening::stopped) return;
  if (prepared.outcome == ChannelOpening::failed) {
    connectFailed(entry);
    return;
  }
  entry.channel = prepared.channel;
  switch (entry.channel->beginConnect()) {
    case platform::TcpSocket::ConnectStart::connected:
      opened(id, entry);
      return;
    case platform::TcpSocket::ConnectStart::failed:
      connectFailed(entry);
      return;
    case platform::TcpSocket::ConnectStart::pending:
      entry.phase = Entry::Phase::connecting;
      entry.connectDeadline = Clock::now() + std::chrono::seconds(manager_.deviceSettings().connectTimeoutSeconds);
      active_.insert(id);
      watch(id, entry, EPOLLIN | EPOLLOUT);
      return;
  }
}

void ChannelLoop::connectFailed(Entry& entry) {
  entry.worker->failedToConnect = true;
  retargetChannel(*entry.record);
  entry.record->loginState = 2;
}

void ChannelLoop::endConnect(std::uint64_t id, Entry& entry) {
  entry.channel = nullptr;
  entry.phase = Entry::Phase::idle;
  active_.erase(id);
  // A wake that came while it connected asked for another pass.
  touched_.push_back(id);
}

void ChannelLoop::opened(std::uint64_t id, Entry& entry) {
  ZIVDevice& record = *entry.record;
  if (entry.ranChannel) retargetChannel(record);
  entry.ranChannel = true;
  startChannelWork(record, manager_);
  entry.channel->beginLoop();
  entry.phase = Entry::Phase::running;
  entry.lastTurn = Clock::now();
  active_.insert(id);
  if (!entry.channel->loopGoesOn()) {
    endRun(id, entry);
    return;
  }
  const bool wantWrite = entry.channel->beforeWait(std::chrono::milliseconds(0));
  watch(id, entry, EPOLLIN | (wantWrite ? EPOLLOUT : 0U));
}

void ChannelLoop::turn(std::uint64_t id, Entry& entry, const platform::TcpSocket::Readiness& readiness) {
  if (entry.channel->afterWait(readiness, readBuffer_) && entry.channel->loopGoesOn()) {
    const Clock::time_point now = Clock::now();
    const bool wantWrite =
        entry.channel->beforeWait(std::chrono::duration_cast<std::chrono::milliseconds>(now - entry.lastTurn));
    entry.lastTurn = now;
    watch(id, entry, EPOLLIN | (wantWrite ? EPOLLOUT : 0U));
    return;
  }
  endRun(id, entry);
}

void ChannelLoop::endRun(std::uint64_t id, Entry& entry) {
  unwatch(entry);
  entry.channel->finishLoop();
  entry.channel = nullptr;
  entry.phase = Entry::Phase::idle;
  active_.erase(id);
  // A wake that came while it ran asked for another pass.
  touched_.push_back(id);
}

void ChannelLoop::retire(std::uint64_t id, Entry& entry) {
  unwatch(entry);
  if (entry.phase == Entry::Phase::connecting) entry.channel->abandonConnect(ECANCELED);
  if (entry.phase == Entry::Phase::running) entry.channel->finishLoop();
  {
    // As a device thread does when it ends: the channel goes with it.
    Guard guard(entry.record->sendLock);
    entry.record->channel.reset();
  }
  active_.erase(id);
  entries_.erase(id);
}

void ChannelLoop::watch(std::uint64_t id, Entry& entry, std::uint32_t events) {
  const int descriptor = entry.channel->socketDescriptor();
  if (entry.watchedDescriptor == descriptor && entry.watchedEvents == events) return;
  epoll_event event{};
  event.events = events;
  event.data.u64 = id;
  const int operation = entry.watchedDescriptor == descriptor ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
  if (entry.watchedDescriptor >= 0 && entry.watchedDescriptor != descriptor) unwatch(entry);
  if (::epoll_ctl(epoll_, operation, descriptor, &event) == 0) {
    entry.watchedDescriptor = descriptor;
    entry.watchedEvents = events;
  }
}

void ChannelLoop::unwatch(Entry& entry) {
  if (entry.watchedDescriptor < 0) return;
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, entry.watchedDescriptor, nullptr);
  entry.watchedDescriptor = -1;
  entry.watchedEvents = 0;
}
