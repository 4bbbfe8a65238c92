// ziv-sim: emulates ZIV devices for the tests, the benchmarks and the demo.

#include <iostream>
#include <string>
#include <vector>

#include "AccessorySim.h"
#include "DeviceSet.h"
#include "LogSender.h"
#include "SimOptions.h"
#include "SimServer.h"
#include "platform/StopSignal.h"

namespace {

// Exit status 1 marks a failure after the arguments were accepted (the server, the accessory or
// the log sender could not do its work); 2 marks arguments or a device list that could not be
// used.
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

int serve(const SimOptions& options) {
  DeviceSet devices;
  // Either builds devices from the generate settings or reads them from the JSON file; either
  // failure is reported with exit status 2, like bad arguments.
  const bool loaded = options.generateDevices ? devices.generate(options.generate)
                                              : devices.loadJsonFile(options.devicesFile);
  if (!loaded) {
    std::cerr << "ziv-sim: " << devices.error() << '\n';
    return exitUsage;
  }
  // Handlers go in before the server starts, so run can poll stopSignalReceived to learn when to
  // return.
  platform::installStopSignalHandlers();
  SimServer server(devices.devices(),
                   {options.addAddressesInterface, options.replySpread, options.verbose, options.recordFile,
                    options.webRecordFile});
  std::string error;
  if (!server.start(error)) {
    std::cerr << "ziv-sim: " << error << '\n';
    return exitFailure;
  }
  // std::endl flushes, so a process reading this pipe sees "ready" as soon as the server has
  // started.
  std::cout << "ready" << std::endl;
  server.run(platform::stopSignalReceived);
  // Counts are read after run returns, once serving has ended.
  const auto& stats = server.searchResponder().stats();
  // Search counts print even without --verbose when any reply failed, so lost replies always show.
  if (options.verbose || stats.repliesFailed > 0) {
    std::cerr << "ziv-sim: " << stats.requests << " search requests, " << stats.ignored
              << " other datagrams, " << stats.repliesSent << " replies sent, "
              << stats.repliesFailed << " replies failed\n";
  }
  if (options.verbose) {
    const auto& channel = server.commandChannel().stats();
    std::cerr << "ziv-sim: " << channel.accepted << " command connections, " << channel.requests
              << " requests, " << channel.replies << " replies, " << channel.refused
              << " without login, " << channel.unknown << " not served, " << channel.brokenStreams
              << " broken streams, " << channel.reboots << " reboots\n";
  }
  return 0;
}

int sendLog(const SimOptions& options) {
  LogSender sender;
  if (!sender.send(options.log)) {
    std::cerr << "ziv-sim: " << sender.error() << '\n';
    return exitFailure;
  }
  return 0;
}

// Gets the arguments after the leading "xrd07" and has its own option parser and usage text.
int runAccessory(const std::vector<std::string>& arguments) {
  AccessorySimOptions options;
  std::string error;
  if (!parseAccessorySimOptions(arguments, options, error)) {
    std::cerr << "ziv-sim: " << error << '\n' << accessorySimUsage();
    return exitUsage;
  }
  platform::installStopSignalHandlers();
  AccessorySim accessory(options);
  if (!accessory.start(error)) {
    std::cerr << "ziv-sim: " << error << '\n';
    return exitFailure;
  }
  std::cout << "ready" << std::endl;
  accessory.runUntilSignal();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // Checked before parseSimOptions, so the accessory's arguments never reach the device
  // simulator's parser.
  if (!arguments.empty() && arguments.front() == "xrd07") {
    return runAccessory(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
  }
  SimOptions options;
  std::string error;
  if (!parseSimOptions(arguments, options, error)) {
    std::cerr << "ziv-sim: " << error << "\n(ziv-sim --help shows the usage)\n";
    return exitUsage;
  }
  switch (options.command) {
    case SimCommand::help:
      std::cout << simUsageText();
      return 0;
    case SimCommand::version:
      std::cout << simVersionText();
      return 0;
    case SimCommand::sendLog:
      return sendLog(options);
    case SimCommand::serve:
      return serve(options);
  }
  // Reached only when options.command matches none of the cases above.
  return exitUsage;
}
