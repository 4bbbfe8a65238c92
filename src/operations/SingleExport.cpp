/*
 * Runs one device export on a worker thread while the calling thread shows the wait window
 * modally. The worker logs in, exports into the file, logs out, stores the outcome and posts a
 * close of the window to the window thread. runSingleExport stops and joins the worker after the
 * modal loop returns. It reads the outcome only if the worker started; otherwise the result stays
 * exportFailed.
 */
#include "operations/SingleExport.h"

#include <atomic>

#include "common/WindowThreadDispatcher.h"
#include "config_transfer/TransferSteps.h"
#include "config_transfer/WebSequences.h"
#include "device/ZIVDevice.h"
#include "platform/WorkerThread.h"

namespace {

class SingleExportThread : public platform::WorkerThread {
 public:
  SingleExportThread(ZIVDevice& device, std::filesystem::path file, WebClientContext context, WaitWindowRef window,
                     WindowThreadDispatcher& dispatcher)
      : device_(device), file_(std::move(file)), context_(std::move(context)), window_(std::move(window)),
        dispatcher_(dispatcher) {
    setName("config export");
    // Stopping the worker makes the context's exchanges see a stop request.
    context_.stopRequested = [this] { return terminated(); };
  }
  ~SingleExportThread() override { stopAndWait(); }

  SingleExportOutcome outcome() const { return outcome_; }

 protected:
  void Execute() override {
    outcome_ = exportOnce();
    // The posted call captures a copy of the window reference, not `this`.
    WaitWindowRef window = window_;
    dispatcher_.post([window] { window.closeWhenShowing(); });
  }

 private:
  SingleExportOutcome exportOnce() {
    if (!webLogin(device_, context_)) return SingleExportOutcome::loginFailed;
    // The logout follows whether or not the export succeeded, but is skipped when the login
    // failed.
    const bool exported = exportToFile(device_, file_, context_);
    webLogout(device_, context_);
    return exported ? SingleExportOutcome::exported : SingleExportOutcome::exportFailed;
  }

  ZIVDevice& device_;
  std::filesystem::path file_;
  WebClientContext context_;
  WaitWindowRef window_;
  WindowThreadDispatcher& dispatcher_;
  // Atomic because the worker writes it and the calling thread reads it; exportFailed until
  // Execute stores a result.
  std::atomic<SingleExportOutcome> outcome_{SingleExportOutcome::exportFailed};
};

}  // namespace

SingleExportOutcome runSingleExport(ZIVDevice& device, const std::filesystem::path& file,
                                    const WebClientContext& context, QueryWaitWindow& window,
                                    WindowThreadDispatcher& dispatcher) {
  WaitWindowRef ref(window);
  SingleExportOutcome outcome = SingleExportOutcome::exportFailed;
  {
    SingleExportThread worker(device, file, context, ref, dispatcher);
    // A worker that could not start would never close the window.
    const bool started = worker.start().ok();
    if (started) window.showModal();
    // A window closed before the export ended ends its exchange within a second.
    worker.stopAndWait();
    if (started) outcome = worker.outcome();
  }
  ref.release();
  return outcome;
}
