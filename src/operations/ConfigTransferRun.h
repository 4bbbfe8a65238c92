#pragma once

// One run of configuration transfers, as the main window and the command
// line start it: the devices become the run's jobs (queued, with their
// operation) with the path, and the worker runs them. finish() (or the destructor) ends the worker and empties
// the job list, so that no record is left borrowed when the next search
// replaces the table.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config_transfer/HttpClient.h"
#include "operations/ConfigTransferJobs.h"
#include "platform/Result.h"

class DeviceRegistry;
class THttpClientThread;
class ZIVDevice;

namespace TransferOp {
inline constexpr std::uint16_t none = 0;
inline constexpr std::uint16_t importConfig = 2;
inline constexpr std::uint16_t exportConfig = 3;
}  // namespace TransferOp

class ConfigTransferRun {
 public:
  ConfigTransferRun(DeviceRegistry& manager, WebClientContext context);
  ~ConfigTransferRun();
  ConfigTransferRun(const ConfigTransferRun&) = delete;
  ConfigTransferRun& operator=(const ConfigTransferRun&) = delete;

  // `path` is the folder of an export or the file of an import. `routeMode`:
  // two of the selected devices share one IP address. A failure, with the
  // system's reason, when the worker could not start; the jobs then end as
  // "Failed".
  platform::Result start(const std::vector<ZIVDevice*>& devices, std::uint16_t op, const std::string& path,
                         bool routeMode);
  // Ends the running job's exchange within a second (that job fails) and
  // cancels the queued ones. Returns at once.
  void stop();
  // stop(), then waits for the worker and empties the job list.
  void finish();

  // What the progress window shows.
  ConfigTransferJobs& jobs() { return jobs_; }

 private:
  DeviceRegistry& manager_;
  WebClientContext context_;
  ConfigTransferJobs jobs_;
  std::unique_ptr<THttpClientThread> worker_;
};
