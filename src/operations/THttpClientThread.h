#pragma once

// The worker of one configuration transfer run: the run's jobs, one after
// the other, each a web login, the export into the jobs' folder or the
// import of the jobs' file, and (for an
// export) the logout. "Stop" sets the queued devices' transferOp to 0, and
// runJob skips those. Ending the worker (terminate) ends the running job's
// exchange within a second (that job fails as "stopped") and cancels the
// queued ones. Of two records that would export into one file, only the
// first does; the second fails with the reason.

#include <set>
#include <string>

#include "config_transfer/HttpClient.h"
#include "platform/WorkerThread.h"

class DeviceRegistry;
struct ConfigTransferJobs;
class ZIVDevice;

class THttpClientThread : public platform::WorkerThread {
 public:
  THttpClientThread(DeviceRegistry& manager, ConfigTransferJobs& jobs, WebClientContext context);
  ~THttpClientThread() override;

  // Set before start(): two of the selected devices share one IP address,
  // so each job steers its connections with the device's host entries.
  bool routeMode = false;

  // One device's job by its transferOp (2 import, 3 export, 0 nothing);
  // transferOp is 0 afterwards.
  void runJob(ZIVDevice& device);
  bool exportJob(ZIVDevice& device);
  bool importJob(ZIVDevice& device);

 protected:
  void Execute() override;

 private:
  // Before a job's first request: our entries for the device made anew.
  void steerTo(ZIVDevice& device);
  void releaseRoute(ZIVDevice& device);
  std::string jobPath();

  DeviceRegistry& manager_;
  ConfigTransferJobs& jobs_;
  WebClientContext context_;
  // The export files this run has taken up: a forged record naming another
  // device's MAC must not overwrite the file of that device's export.
  std::set<std::string> exportFiles_;
};
