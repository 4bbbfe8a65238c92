#include "operations/RefreshAction.h"

#include "device/TcpClient.h"
#include "device/ZIVDevice.h"
#include "operations/QueryInfoThreadDyna.h"
#include "operations/RefreshAllThread.h"

namespace {

// Shows the window while the worker runs, then ends the worker; the window
// is let go before it is destroyed, so a late window-thread call of the
// worker finds nothing.
void runModally(platform::WorkerThread& worker, QueryWaitWindow& window, WaitWindowRef& ref) {
  // A worker that could not start would never close the window.
  if (worker.start()) window.showModal();
  worker.stopAndWait();
  ref.release();
}

}  // namespace

RefreshAction::RefreshAction(DeviceRegistry& manager, WindowThreadDispatcher& dispatcher, MessageSink& messages,
                             WaitWindowFactory createWaitWindow)
    : manager_(manager), dispatcher_(dispatcher), messages_(messages),
      createWaitWindow_(std::move(createWaitWindow)) {}

void RefreshAction::refresh(ZIVDevice& record) {
  std::unique_ptr<QueryWaitWindow> window = createWaitWindow_();
  WaitWindowRef ref(*window);
  auto worker = std::make_unique<QueryInfoThreadDyna>(&record, ref, manager_, dispatcher_, messages_);
  runModally(*worker, *window, ref);
  worker.reset();
  window.reset();

  platform::LockWithEntryCounter::Guard guard(record.sendLock);
  if (record.channel) record.channel->stop = true;
}

void RefreshAction::refreshAll() {
  std::unique_ptr<QueryWaitWindow> window = createWaitWindow_();
  WaitWindowRef ref(*window);
  auto worker = std::make_unique<RefreshAllThread>(ref, manager_, dispatcher_);
  runModally(*worker, *window, ref);
  worker.reset();
  window.reset();
}
