#include "operations/FirmwareTransfer.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

#include "device/ZIVDevice.h"
#include "registry/DeviceRegistry.h"
#include "platform/TcpSocket.h"
#include "platform/WorkerThread.h"
#include "protocol/FirmwareUpgrade.h"

namespace {

// A stalled data connection is looked at this often for a cancel.
constexpr std::chrono::milliseconds kStallCheck{200};

bool stopAsked(const ZIVDevice& record) {
  return record.firmwareStop || record.upgradeState == UpgradeState::cancelled;
}

// Waits until the socket takes bytes again (or reports the peer gone, which
// the send that follows turns into a failure). False when it stays full for
// the whole `limit`, the wait fails, or a stop is asked for.
bool waitUntilWritable(platform::TcpSocket& socket, const ZIVDevice& record, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (record.firmwareStop) return false;
    const platform::TcpSocket::Readiness readiness = socket.wait(true, kStallCheck);
    if (readiness.error) return false;
    if (readiness.writable || readiness.readable) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

// One chunk: sent with one call, the unsent rest again after the pause until
// none is left. False when a send call fails or sends nothing.
bool sendChunk(platform::TcpSocket& socket, ZIVDevice& record, const FirmwareSendTarget& target,
               std::span<const std::uint8_t> chunk, std::uint32_t& total) {
  while (!chunk.empty()) {
    if (!waitUntilWritable(socket, record, target.connectTimeout)) return false;
    const long sent = socket.send(chunk);
    if (sent <= 0) return false;
    total += static_cast<std::uint32_t>(sent);
    record.bytesSent = total;
    chunk = chunk.subspan(static_cast<std::size_t>(sent));
    std::this_thread::sleep_for(target.pause);
  }
  return true;
}

class FirmwareTransferThread : public platform::WorkerThread {
 public:
  FirmwareTransferThread(DeviceRegistry& manager, ZIVDevice& record, FirmwareSendTarget target)
      : manager_(manager), record_(record), target_(std::move(target)) {
    setName("firmware-send");
  }
  ~FirmwareTransferThread() override { stopAndWait(); }

 protected:
  void Execute() override {
    record_.upgradeState = UpgradeState::transmitting;
    target_.pause = firmwareChunkPause(manager_.count(DeviceTableId::main));
    FWSend(record_, target_);
  }

 private:
  DeviceRegistry& manager_;
  ZIVDevice& record_;
  FirmwareSendTarget target_;
};

}  // namespace

void FWSend(ZIVDevice& record, const FirmwareSendTarget& target) {
  const auto failWith = [&record](std::uint8_t state) {
    // A cancel that cut the work short keeps its own state.
    if (record.upgradeState != UpgradeState::cancelled) record.upgradeState = state;
  };
  // Not a blocking connect: a silent device must not hold the thread for
  // minutes, and a cancel must end the attempt.
  platform::TcpSocket socket;
  if (!socket.connect(target.address, target.dataPort, target.connectTimeout, &record.firmwareStop)) {
    failWith(UpgradeState::connectFailed);
    return;
  }
  std::ifstream file(target.path, std::ios::binary);
  if (!file) {
    failWith(UpgradeState::fileNotFound);
    socket.close();
    return;
  }
  std::vector<std::uint8_t> buffer(kFirmwareChunkSize);
  std::uint32_t total = 0;
  bool allSent = false;
  while (!stopAsked(record)) {
    file.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    const auto count = static_cast<std::size_t>(file.gcount());
    if (count == 0) {
      allSent = true;
      break;
    }
    if (!sendChunk(socket, record, target, std::span(buffer).first(count), total)) {
      if (!record.firmwareStop) failWith(UpgradeState::connectionBroken);
      break;
    }
  }
  if (allSent && record.upgradeState != UpgradeState::cancelled) record.upgradeState = UpgradeState::fileSent;
  socket.close();
}

void startFirmwareTransfer(DeviceRegistry& manager, const std::string& firmwarePath, ZIVDevice& record) {
  std::lock_guard<std::mutex> hold(record.firmwareThreadLock);
  if (record.firmwareThread != nullptr && !record.firmwareThread->finished()) return;
  // Only a device waiting for its port starts: a grant after Cancel, or one
  // answering a repeated request of a device already past waiting, must not
  // start sending (again).
  if (record.upgradeState != UpgradeState::waitingForPort) return;
  record.firmwareThread.reset();
  record.bytesSent = 0;
  record.upgradeState = UpgradeState::starting;
  record.receivedSize = 0;
  record.upgradeProgress = 0;
  record.firmwareStop = false;

  FirmwareSendTarget target;
  target.path = firmwarePath;
  {
    platform::LockWithEntryCounter::Guard info(record.infoLock);
    target.address = record.deviceIp;
  }
  target.dataPort = record.dataPort;
  target.connectTimeout = std::chrono::seconds(manager.deviceSettings().connectTimeoutSeconds.load());
  auto thread = std::make_unique<FirmwareTransferThread>(manager, record, std::move(target));
  if (!thread->start()) {
    record.upgradeState = UpgradeState::connectFailed;
    return;
  }
  record.firmwareThread = std::move(thread);
}

FirmwareFileCheck checkFirmwareFile(const std::filesystem::path& path) {
  FirmwareFileCheck check;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return check;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return check;
  if (!firmwareSizeFits(size)) {
    check.status = FirmwareFileCheck::Status::tooLarge;
    return check;
  }
  check.status = FirmwareFileCheck::Status::ok;
  check.size = static_cast<std::uint32_t>(size);
  return check;
}
