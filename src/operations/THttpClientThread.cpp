/*
 * Runs the jobs of one configuration transfer run on a worker thread. Execute copies the device
 * list under the jobs lock. It then runs each device's job by its transferOp; once the worker is
 * terminated, it cancels the jobs that are still queued instead. Each job marks the device running
 * and reads the jobs' path. In routeMode it steers the device's host entries. It then logs in and
 * exports or imports. A SteeredJob guard releases the route however the job's steps end.
 * exportFiles_ lives as long as the worker, so export file names stay unique across the whole run.
 */
#include "operations/THttpClientThread.h"

#include <functional>
#include <utility>
#include <vector>

#include "config_transfer/TransferStatus.h"
#include "config_transfer/TransferSteps.h"
#include "config_transfer/WebSequences.h"
#include "operations/ConfigTransferJobs.h"
#include "registry/DeviceRegistry.h"
#include "operations/HostEntries.h"

THttpClientThread::THttpClientThread(DeviceRegistry& manager, ConfigTransferJobs& jobs, WebClientContext context)
    : manager_(manager), jobs_(jobs), context_(std::move(context)) {
  setName("http client");
  // Ending the worker ends the running exchange too, within a second.
  context_.stopRequested = [this] { return terminated(); };
}

THttpClientThread::~THttpClientThread() { stopAndWait(); }

void THttpClientThread::Execute() {
  std::vector<ZIVDevice*> jobs;
  {
    platform::LockWithEntryCounter::Guard hold(jobs_.lock);
    // The list is copied so that the lock is not held during the long web exchanges.
    jobs = jobs_.devices;
  }
  for (ZIVDevice* device : jobs) {
    if (!terminated()) {
      runJob(*device);
      continue;
    }
    // The worker ends: what was still queued is cancelled, as "Stop" does.
    if (device->transferOp.exchange(0) == 0) continue;
    std::uint8_t queued = TransferStatus::wait;
    device->transferStatus.compare_exchange_strong(queued, TransferStatus::cancelled);
  }
}

std::string THttpClientThread::jobPath() {
  platform::LockWithEntryCounter::Guard hold(jobs_.lock);
  return jobs_.path;
}

void THttpClientThread::steerTo(ZIVDevice& device) {
  if (!routeMode) return;
  // Removing before installing makes the device's entries anew, even if a previous job left some.
  removeEntries(device, manager_);
  installEntries(device, manager_);
}

void THttpClientThread::releaseRoute(ZIVDevice& device) {
  if (routeMode) removeEntries(device, manager_);
}

void THttpClientThread::runJob(ZIVDevice& device) {
  const auto op = device.transferOp.load();
  // Any non-zero op sets wait. An op other than 2 or 3 runs nothing, but still ends with
  // transferOp at 0.
  if (op != 0) device.transferStatus = TransferStatus::wait;
  if (op == 2) importJob(device);
  if (op == 3) exportJob(device);
  device.transferOp = 0;
}

namespace {

// The entries that steered a job go when it ends, whichever step ended it.
class SteeredJob {
 public:
  explicit SteeredJob(std::function<void()> release) : release_(std::move(release)) {}
  ~SteeredJob() { release_(); }
  SteeredJob(const SteeredJob&) = delete;
  SteeredJob& operator=(const SteeredJob&) = delete;

 private:
  std::function<void()> release_;
};

}  // namespace

bool THttpClientThread::exportJob(ZIVDevice& device) {
  device.transferStatus = TransferStatus::running;
  const std::string folder = jobPath();
  if (folder.empty()) {
    device.transferStatus = TransferStatus::failed;
    return false;
  }
  const std::string file = exportFileName(device);
  // insert reports false when the name is already taken. The second of two records mapping to one
  // file fails here, before any request.
  if (!exportFiles_.insert(file).second) {
    device.transferError = "another device of this run has the same MAC and exported into " + file;
    device.transferErrorCode = 0;
    device.transferStatus = TransferStatus::failed;
    return false;
  }
  // The steps run inside a lambda so that the SteeredJob releases the route before the status is
  // set to success.
  const bool done = [&] {
    steerTo(device);
    const SteeredJob steered([&] { releaseRoute(device); });
    // The logout happens only when both login and export succeed.
    if (!webLogin(device, context_) || !exportToFolder(device, folder, context_)) return false;
    webLogout(device, context_);
    return true;
  }();
  if (done) device.transferStatus = TransferStatus::success;
  return done;
}

bool THttpClientThread::importJob(ZIVDevice& device) {
  device.transferStatus = TransferStatus::running;
  const std::string file = jobPath();
  if (file.empty()) {
    device.transferStatus = TransferStatus::fileNotFound;
    return false;
  }
  // No logout: the device restarts.
  const bool done = [&] {
    steerTo(device);
    const SteeredJob steered([&] { releaseRoute(device); });
    // && stops at a failed login, so no import is tried then.
    return webLogin(device, context_) && importFromFile(device, file, context_);
  }();
  if (done) device.transferStatus = TransferStatus::success;
  return done;
}
