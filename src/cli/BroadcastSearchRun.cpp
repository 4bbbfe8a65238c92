/*
 * Runs one broadcast search from the command line. It builds a search controller over the registry
 * and the runtime's sending and receiving sides, starts the search, and ticks it at the
 * controller's own timer interval until the controller closes. Progress goes to the optional
 * stream. The begin, show, tick and end calls come in that order, and the no-reply notice is read
 * only after the search has ended.
 */
#include "cli/BroadcastSearchRun.h"

#include "app/ProgramRuntime.h"
#include "cli/IntervalWait.h"
#include "cli/ProgressLines.h"
#include "discovery/SearchController.h"
#include "registry/DeviceRegistry.h"

BroadcastSearchOutcome runBroadcastSearch(DeviceRegistry& registry, ProgramRuntime& runtime, int retries,
                                          int intervalMs, std::ostream* progress) {
  BroadcastSearchOutcome outcome;
  SearchController controller(registry, runtime.sending(), runtime.receiving(), retries, intervalMs);
  controller.beginBroadcastSearch();
  controller.show();
  // The parameter line is printed once, after show() and before the first tick.
  if (progress != nullptr) *progress << "ziv-cli: " << controller.parameterText() << std::endl;
  const ProgressLines progressLines;
  std::size_t shownDevices = 0;
  while (!controller.closed()) {
    // A false wait means the interval was cut short. The controller is stopped and the outcome is
    // marked incomplete, but endBroadcastSearch still runs below.
    if (!waitInterval(controller.timerIntervalMs())) {
      controller.stop();
      outcome.complete = false;
      break;
    }
    controller.tick();
    const std::size_t devices = registry.count(DeviceTableId::main);
    // A line is printed only when showStep allows it, given whether the search has just closed and
    // whether the main table holds more devices than at the last printed line.
    if (progress == nullptr || !progressLines.showStep(controller.closed(), devices > shownDevices)) continue;
    // The count is remembered only when a line is printed, so growth between printed lines is
    // measured from the last line the user saw.
    shownDevices = devices;
    *progress << "search: " << controller.progress() << "% (tick " << controller.count() << " of "
              << controller.maxCount() << "), " << devices << " devices" << std::endl;
  }
  controller.endBroadcastSearch();
  outcome.noReplyNotice = controller.noReplyNotice();
  return outcome;
}
