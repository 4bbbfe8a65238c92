// `ziv-cli locate`: the locate dialog of the desktop program, held open for
// --seconds; the controller decides what is sent.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliSession.h"
#include "cli/DeviceCommands.h"
#include "cli/DeviceResultOutput.h"
#include "device/DeviceRequests.h"
#include "operations/LocateController.h"

namespace {

// The dialog's warning for one device: said on standard error with its MAC,
// and kept for the device's result.
class DeviceMessages : public MessageSink {
 public:
  DeviceMessages(MessageSink& messages, std::string mac) : messages_(messages), mac_(std::move(mac)) {}
  void warning(std::string_view text) override {
    lastWarning = text;
    messages_.warning(mac_ + ": " + std::string(text));
  }
  void information(std::string_view text) override { messages_.information(mac_ + ": " + std::string(text)); }
  bool question(std::string_view text) override { return messages_.question(mac_ + ": " + std::string(text)); }

  std::string lastWarning;

 private:
  MessageSink& messages_;
  std::string mac_;
};

// One chosen device; a locked one has no controller and keeps its row.
struct Locating {
  ZIVDevice* record = nullptr;
  CliDeviceResult row;
  std::unique_ptr<LocateController> locate;
  std::unique_ptr<DeviceMessages> messages;
};

bool acknowledged(const ZIVDevice& record, const RequestId& request) {
  return request && resultOf(record, *request).has_value();
}

// Once the stop has been sent: OK when the device acknowledged the start
// and the stop.
void judge(Locating& device, int seconds) {
  if (!device.locate) return;
  LocateController& locate = *device.locate;
  CliDeviceResult& row = device.row;
  row.ok = false;
  if (!device.messages->lastWarning.empty()) {
    row.detail = device.messages->lastWarning;
  } else if (!acknowledged(*device.record, locate.startRequest())) {
    row.detail = "the device did not acknowledge the locate signal";
  } else if (!locate.stopRequest()) {
    row.detail = "the locate signal could not be stopped";
  } else if (!acknowledged(*device.record, locate.stopRequest())) {
    row.detail = "the device did not acknowledge the stop of its locate signal";
  } else {
    row.ok = true;
    row.detail = "signalled its position for " + std::to_string(seconds) + " s";
  }
}

bool settled(const Locating& device) {
  if (!device.locate) return true;
  const LocateController& locate = *device.locate;
  if (!device.messages->lastWarning.empty()) return true;
  return acknowledged(*device.record, locate.startRequest()) &&
         (!locate.stopRequest() || acknowledged(*device.record, locate.stopRequest()));
}

}  // namespace

int runLocateCommand(const DeviceCommandOptions& options, std::ostream& out, std::ostream& err) {
  CliSession session(options, err);
  std::vector<ZIVDevice*> chosen;
  if (const auto status = session.prepare(chosen, true)) return *status;

  std::vector<Locating> devices;
  std::size_t locating = 0;
  for (ZIVDevice* record : chosen) {
    Locating device{record, resultRowOf(*record), nullptr, nullptr};
    // The desktop program offers Locate for logged-in devices only.
    if (record->loginState != 1) {
      device.row.detail = "locked: the device refused the password; unlock it first";
    } else {
      device.locate = std::make_unique<LocateController>(*record, session.manager());
      device.messages = std::make_unique<DeviceMessages>(session.messages(), device.row.macAddr);
      device.locate->start();
      ++locating;
    }
    devices.push_back(std::move(device));
  }

  if (locating > 0) {
    err << "locate: " << locating << " devices signal for " << options.locateSeconds << " s" << std::endl;
    for (int second = 1; second <= options.locateSeconds; ++second) {
      if (!session.wait(LocateController::kTimerIntervalMs)) break;
      for (Locating& device : devices) {
        if (device.locate) device.locate->tick(*device.messages);
      }
      session.printProblems();
      err << "locate: " << options.locateSeconds - second << " s left" << std::endl;
    }
    for (Locating& device : devices) {
      if (!device.locate) continue;
      device.locate->ok();
      device.locate->finish();
    }
    // The stops are on their way; wait for their acknowledgements, up to the
    // connection time-out, also after a stop signal: a device must not go
    // on signalling because the program ended first.
    const auto limit = std::chrono::steady_clock::now() +
                       std::chrono::seconds(session.connectTimeoutSeconds());
    while (!std::all_of(devices.begin(), devices.end(), settled) && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  std::vector<CliDeviceResult> rows;
  for (Locating& device : devices) {
    judge(device, options.locateSeconds);
    rows.push_back(device.row);
  }
  out << formatDeviceResults(rows, options.format) << std::flush;
  session.close();
  return exitStatusOf(rows);
}
