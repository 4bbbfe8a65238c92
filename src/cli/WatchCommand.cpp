/*
 * Runs broadcast searches back to back and reports each round's differences as JSON lines until a
 * search comes back incomplete. runWatchLoop calls searchOnce, reads the registry's table rows
 * through foundDevices, and passes them to NetworkWatch::update. Each change it returns is
 * formatted by watchChangeLine, which uses deviceFields for both the current and the previous
 * state. The NetworkWatch lives for the whole loop, so each round is compared with the one before
 * it.
 */
#include "cli/WatchCommand.h"

#include <nlohmann/json.hpp>

#include "app/ProgramRuntime.h"
#include "cli/DeviceListOutput.h"
#include "discovery/NetworkWatch.h"
#include "cli/BroadcastSearchRun.h"
#include "registry/DeviceRegistry.h"

namespace {

nlohmann::ordered_json deviceFields(const WatchedDevice& device) {
  nlohmann::ordered_json fields{{"macAddr", device.macAddr},
                                {"deviceIp", device.deviceIp},
                                {"modelName", device.modelName},
                                {"firmwareVersion", device.firmwareVersion}};
  // loginState is optional: when it is empty the key is left out rather than written as null.
  if (device.loginState) fields["loginState"] = *device.loginState;
  return fields;
}

std::vector<WatchedDevice> foundDevices(DeviceRegistry& manager) {
  std::vector<WatchedDevice> devices;
  for (const CliDeviceRow& row : mainTableRows(manager, false)) {
    devices.push_back({row.search.macAddr, row.search.deviceIp, row.search.modelName, row.search.firmwareVersion,
                       row.loginState});
  }
  return devices;
}

// One broadcast search that listens for the whole interval; false when a
// stop signal cut it short (its results are then incomplete).
bool searchOnce(DeviceRegistry& manager, ProgramRuntime& runtime, int intervalSeconds) {
  // The interval is in seconds and the search takes milliseconds, so 30 s becomes a 30000 ms
  // listening window.
  return runBroadcastSearch(manager, runtime, 1, intervalSeconds * 1000, nullptr).complete;
}

}  // namespace

std::string watchChangeLine(const WatchChange& change) {
  nlohmann::ordered_json line{{"event", watchEventName(change.event)}};
  line.update(deviceFields(change.device));
  if (change.event == WatchEvent::changed) {
    nlohmann::ordered_json previous;
    const nlohmann::ordered_json before = deviceFields(change.previous);
    for (const std::string& field : change.changedFields) {
      // previous only gets the names that deviceFields produces, so a changed field outside that
      // set, or a loginState the old record lacked, appears in "changed" but not in "previous".
      if (before.contains(field)) previous[field] = before[field];
    }
    line["changed"] = change.changedFields;
    line["previous"] = previous;
  }
  // The line is compact (-1 indent) and not ASCII-escaped. Invalid UTF-8 in network texts becomes
  // U+FFFD instead of making dump throw.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

int runWatchLoop(const SearchOptions& options, DeviceRegistry& manager, ProgramRuntime& runtime, std::ostream& out,
                 std::ostream& err) {
  NetworkWatch watch;
  err << "ziv-cli: watching, one search every " << options.watchIntervalSeconds << " s" << std::endl;
  // The results of a search cut short never reach watch.update, so a partial round cannot show up
  // as changes.
  while (searchOnce(manager, runtime, options.watchIntervalSeconds)) {
    for (const WatchChange& change : watch.update(foundDevices(manager))) out << watchChangeLine(change) << '\n';
    // Flushed once per round so that a reader at the other end of a pipe gets the lines without
    // waiting for the buffer to fill.
    out << std::flush;
    err << "watch: " << watch.presentCount() << " devices" << std::endl;
  }
  runtime.close();
  return 0;
}
