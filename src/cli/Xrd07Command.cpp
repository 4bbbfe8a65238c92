/*
 * Runs the xrd07 subcommand for a backup accessory on a serial port. parseLine splits the
 * arguments into an action, the port and file paths, and leftover options. runXrd07Command sends
 * read and write to runLinkOnly, which moves a file to or from the accessory with no device
 * involved. It sends backup and restore to runWithDevice, which opens a CliSession for exactly one
 * device, logs in to its web interface, and moves the configuration through buffer files in the
 * program folder. Both paths use the AccessoryRoute from routeFor: a factory for the serial link
 * plus a wait loop that keeps ticking the ProcessController.
 */
#include "cli/Xrd07Command.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string_view>
#include <thread>

#include "cli/CliOptions.h"
#include "cli/CliSession.h"
#include "cli/DeviceResultOutput.h"
#include "config_transfer/ConfigBufferFiles.h"
#include "config_transfer/TransferStatus.h"
#include "config_transfer/TransferSteps.h"
#include "config_transfer/WebSequences.h"
#include "common/StringTable.h"
#include "device/ZIVDevice.h"
#include "operations/AccessoryFlows.h"
#include "operations/AccessoryTransfer.h"
#include "common/MessageSink.h"

namespace {

// Exit status for a failed transfer. The device path returns exitStatusOf instead.
constexpr int kExitFailed = 1;
// Exit status for bad arguments, as main uses for its own parse errors.
constexpr int kExitUsage = 2;

// The wait window's accessory mode says nothing itself: the outcome does.
class NullTickMessages : public MessageSink {
 public:
  void warning(std::string_view) override {}
  void information(std::string_view) override {}
  // Answers No to any question asked during the wait.
  bool question(std::string_view) override { return false; }
};

struct Xrd07Line {
  std::string action;
  std::string port;
  std::string out;
  std::string file;
  std::string dataDir;  // read and write: taken, not used
  std::vector<std::string> rest;  // the device command's options
};

// Returns an empty string on success and otherwise the message to show. On error, line may be
// partly filled.
std::string parseLine(const std::vector<std::string>& args, Xrd07Line& line) {
  if (args.empty()) return "xrd07 needs backup, restore, read or write";
  line.action = args.front();
  if (line.action != "backup" && line.action != "restore" && line.action != "read" && line.action != "write") {
    return "xrd07: unknown action '" + line.action + "' (backup, restore, read, write)";
  }
  // read and write use no program folder, but take --data-dir as every
  // command does, so that one wrapper can pass it to all; backup and
  // restore hand it on to their search with the device options.
  const bool linkOnly = line.action == "read" || line.action == "write";
  for (std::size_t i = 1; i < args.size(); ++i) {
    // Only recognised flags consume a value. For backup and restore, --data-dir is not matched
    // here, so it goes into rest with the device options and reaches the search.
    std::string* target = args[i] == "--port"                   ? &line.port
                          : args[i] == "--out"                  ? &line.out
                          : args[i] == "--file"                 ? &line.file
                          : args[i] == "--data-dir" && linkOnly ? &line.dataDir
                                                                : nullptr;
    if (target == nullptr) {
      line.rest.push_back(args[i]);
      continue;
    }
    // A missing or empty value is rejected. A flag given twice keeps its last value.
    if (i + 1 >= args.size() || args[i + 1].empty()) return args[i] + " needs a value";
    *target = args[++i];
  }
  if (line.port.empty()) return "xrd07 " + line.action + " needs --port PATH";
  if (line.action == "read" && line.out.empty()) return "xrd07 read needs --out FILE";
  if (line.action == "write" && line.file.empty()) return "xrd07 write needs --file FILE";
  // read and write take nothing else. For example, "read --port P --out F --mac M" fails on
  // '--mac'.
  if (linkOnly && !line.rest.empty()) {
    return "xrd07 " + line.action + ": unknown argument '" + line.rest.front() + "'";
  }
  return {};
}

AccessoryRoute routeFor(const std::string& port, const Xrd07Settings& settings, std::ostream& err,
                        CliSession* session) {
  AccessoryRoute route;
  // port and settings are captured by value, so the factory stays usable after routeFor returns.
  // Each call builds a new link.
  route.makeLink = [port, settings] { return std::make_unique<Xrd07>(port, settings); };
  // err and session are captured by reference and by pointer, so both must outlive the route. In
  // both callers they are locals that do.
  route.showWait = [&err, session](ProcessController& controller) {
    err << "xrd07: " << stringResource(StringId::accessingXrd07) << '\n';
    NullTickMessages quiet;
    while (!controller.ended()) {
      if (session != nullptr) {
        // When the session's wait returns false, the loop ends without another tick, whether or
        // not the controller has ended.
        if (!session->wait(ProcessController::kTimerIntervalMs)) break;
      } else {
        // Without a session, the loop just sleeps one timer interval between ticks.
        std::this_thread::sleep_for(std::chrono::milliseconds(ProcessController::kTimerIntervalMs));
      }
      controller.tick(quiet);
    }
  };
  return route;
}

int runLinkOnly(const Xrd07Line& line, std::ostream& out, std::ostream& err, const Xrd07Settings& settings) {
  const bool reading = line.action == "read";
  std::string failure;
  const AccessoryRoute route = routeFor(line.port, settings, err, nullptr);
  // read copies the accessory's contents into --out, and write sends --file to the accessory.
  // failure is filled only when the call reports false.
  const bool ok = reading ? importFromAccessory(line.out, route, failure) : writeToAccessory(line.file, route, failure);
  if (!ok) {
    err << "xrd07: " << failure << '\n';
    return kExitFailed;
  }
  out << (reading ? "read " + line.out : "written " + line.file) << '\n';
  return 0;
}

int runWithDevice(const Xrd07Line& line, std::ostream& out, std::ostream& err, const Xrd07Settings& settings) {
  DeviceCommandOptions options;
  std::vector<std::string> args = line.rest;
  if (const std::string error = parseDeviceCommandOptions(args, options); !error.empty()) {
    err << "ziv-cli: " << error << '\n';
    return kExitUsage;
  }
  // Rejects --all and any count of --mac other than one, because one accessory holds one
  // configuration.
  if (options.all || options.macs.size() != 1) {
    err << "ziv-cli: xrd07 " << line.action << " takes exactly one --mac\n";
    return kExitUsage;
  }
  options.command = "xrd07 " + line.action;
  CliSession session(options, err);
  std::vector<ZIVDevice*> chosen;
  // A set status means preparation stopped the command, and that status becomes the exit code.
  if (const auto status = session.prepare(chosen, true)) return *status;
  ZIVDevice& device = *chosen.front();
  // Web login data: the manager's remembered passwords, plus the form's user name and password
  // from the session settings.
  WebClientContext context;
  context.lastGoodPasswords = &session.manager().lastGoodPasswords;
  context.form.userName = session.settings().webUserName;
  context.form.password = session.settings().webFormPassword;
  const AccessoryRoute route = routeFor(line.port, settings, err, &session);

  CliDeviceResult row = resultRowOf(device);
  std::string failure;
  if (line.action == "backup") {
    // The device's configuration goes through a buffer file in the program folder before it is
    // written to the accessory. Only a transfer failure carries failure's text; the other outcomes
    // map to fixed strings.
    switch (exportToAccessory(device, exportBufferFile(session.programFolder()), context, route, failure)) {
      case AccessoryExportOutcome::loginFailed:
        row.detail = stringResource(StringId::webLoginFailed);
        break;
      case AccessoryExportOutcome::exportFailed:
        row.detail = stringResource(StringId::exportFailed);
        break;
      case AccessoryExportOutcome::transferFailed:
        row.detail = failure;
        break;
      case AccessoryExportOutcome::exported:
        row.ok = true;
        row.detail = stringResource(StringId::exportSucceeded);
        break;
    }
  } else {
    // Restore order: read the accessory into the buffer, check for a stop, log in, then import.
    // The device is touched only after the accessory read succeeds and no stop was requested.
    const std::filesystem::path buffer = importBufferFile(session.programFolder());
    if (!importFromAccessory(buffer, route, failure)) {
      row.detail = failure;
    } else if (session.stopRequested()) {
      // Stopped while the accessory was read: the device is left as it was.
      row.detail = stringResource(StringId::transferStatusBase + TransferStatus::cancelled);
    } else if (!webLogin(device, context)) {
      row.detail = stringResource(StringId::webLoginFailed);
    } else if (!importFromFile(device, buffer, context)) {
      // The device's transferStatus is used as an offset into the string table to pick the
      // message.
      row.detail = stringResource(StringId::transferStatusBase + device.transferStatus);
    } else {
      row.ok = true;
      row.detail = "restored; the device restarts";
    }
  }
  // Failures also go to err, so the formatted result on out stays machine-readable.
  if (!row.ok) err << "xrd07: " << row.macAddr << ' ' << row.detail << '\n';
  session.printProblems();
  // The session is closed before the result row is printed.
  session.close();
  out << formatDeviceResults({row}, options.format);
  return exitStatusOf({row});
}

}  // namespace

std::string xrd07UsageText() {
  return "Usage:\n"
         "  ziv-cli xrd07 backup  --port PATH --mac M [device options]\n"
         "  ziv-cli xrd07 restore --port PATH --mac M [device options]\n"
         "  ziv-cli xrd07 read    --port PATH --out FILE [--data-dir DIR]\n"
         "  ziv-cli xrd07 write   --port PATH --file FILE [--data-dir DIR]\n"
         "\n"
         "The XRD-07 backup accessory on the serial port PATH (membership of the group\n"
         "dialout). backup writes the device's configuration onto the accessory, restore\n"
         "imports the accessory's into the device, which restarts; both search and log\n"
         "in first and take the device commands' options (ziv-cli --help). read and\n"
         "write move a configuration between a file and the accessory without a device.\n";
}

// Bad arguments print the message and return 2 without opening a link or a session.
int runXrd07Command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const Xrd07Settings& settings) {
  Xrd07Line line;
  if (const std::string error = parseLine(args, line); !error.empty()) {
    err << "ziv-cli: " << error << '\n';
    return kExitUsage;
  }
  if (line.action == "read" || line.action == "write") return runLinkOnly(line, out, err, settings);
  return runWithDevice(line, out, err, settings);
}
