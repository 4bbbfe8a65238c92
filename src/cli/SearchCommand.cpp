#include "cli/SearchCommand.h"

#include <chrono>
#include <thread>

#include "app/ProgramRuntime.h"
#include "cli/DeviceListOutput.h"
#include "discovery/MessageSink.h"
#include "discovery/SearchController.h"
#include "discovery/SearchManager.h"
#include "platform/ProgramFolder.h"
#include "platform/StopSignal.h"

namespace {

// On the command line a message box is a line on standard error.
class StderrMessageSink : public MessageSink {
 public:
  explicit StderrMessageSink(std::ostream& err) : err_(err) {}
  void warning(std::string_view text) override { err_ << "ziv-cli: warning: " << text << std::endl; }
  void information(std::string_view text) override { err_ << "ziv-cli: " << text << std::endl; }
  bool question(std::string_view text) override {
    err_ << "ziv-cli: " << text << " (answered No)" << std::endl;
    return false;
  }

 private:
  std::ostream& err_;
};

// Waits one timer interval; a stop signal cuts it short.
void waitInterval(int intervalMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(intervalMs);
  while (!platform::stopSignalReceived() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        std::chrono::milliseconds(20), end - std::chrono::steady_clock::now()));
  }
}

}  // namespace

int runSearchCommand(const SearchOptions& options, std::ostream& out, std::ostream& err) {
  const std::filesystem::path programFolder =
      options.dataDir ? *options.dataDir : platform::executableFolder();

  SearchManager manager;
  StderrMessageSink sink(err);
  manager.setMessageSink(&sink);
  ProgramRuntime runtime(manager);
  if (!runtime.start(programFolder)) {
    err << "ziv-cli: " << runtime.startError() << " (" << (programFolder / ProgramRuntime::kLogFolderName).string()
        << ")" << std::endl;
    return 1;
  }
  for (const std::string& problem : runtime.socketProblems()) err << "ziv-cli: " << problem << std::endl;
  if (runtime.searchPortsBusy()) {
    err << "ziv-cli: not searching: the search ports " << ApPort::utilityReceiving << " and "
        << ApPort::utilitySending << " are in use by another program" << std::endl;
    return 3;
  }
  if (runtime.receiving().noSocket) {
    err << "ziv-cli: no network adapter with an IPv4 address: nothing can be found" << std::endl;
  }

  platform::installStopSignalHandlers();
  SearchController controller(manager, runtime.sending(), runtime.receiving(), options.retries,
                              options.intervalMs);
  controller.beginBroadcastSearch();
  controller.show();
  err << "ziv-cli: " << controller.parameterText() << std::endl;
  while (!controller.closed()) {
    waitInterval(controller.timerIntervalMs());
    if (platform::stopSignalReceived()) {
      controller.stop();
      break;
    }
    controller.tick();
    manager.lock();
    const std::size_t found = manager.tableOf(0).size();
    manager.unlock();
    err << "search: " << controller.progress() << "% (tick " << controller.count() << " of "
        << controller.maxCount() << "), " << found << " devices" << std::endl;
  }
  controller.endBroadcastSearch();

  const std::vector<DeviceListRow> rows = mainTableRows(manager);
  manager.activityLog().writeRecord("********",
                                    "Amount of Search Device: " + std::to_string(rows.size()));
  out << formatDeviceList(rows, options.format) << std::flush;
  runtime.close();
  manager.setMessageSink(nullptr);
  return 0;
}
