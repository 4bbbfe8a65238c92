// `ziv-cli assign-ip --plan FILE [--dry-run]`: an address plan against the
// devices found. Every line is checked before anything is sent; then each
// planned device is compared with what it has, and without --dry-run each
// one that differs gets one request (devices sharing an address one at a
// time, as in the multi-device dialog).

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "cli/AssignIpCommand.h"
#include "cli/AssignIpMessages.h"
#include "cli/AssignIpOutput.h"
#include "cli/AssignPlan.h"
#include "cli/CliSession.h"
#include "cli/PasswordSource.h"
#include "device/ZIVDevice.h"
#include "operations/AssignmentRun.h"
#include "platform/FileStart.h"

namespace {

using Guard = platform::LockWithEntryCounter::Guard;

// A plan is a few lines per device; anything much larger is no plan.
constexpr std::size_t kLargestPlan = 1024 * 1024;

// Asks for one byte more than kLargestPlan, so a file past the limit shows up as too long without
// being read in full. Each failure is reported on err and becomes exit status 2 in
// runAssignPlanCommand, before any session starts.
bool readPlan(const std::filesystem::path& path, std::vector<PlannedAddresses>& plan, std::ostream& err) {
  const auto bytes = platform::readFileStart(path, kLargestPlan + 1);
  if (!bytes) {
    err << "ziv-cli: cannot read the plan " << path << std::endl;
    return false;
  }
  if (bytes->size() > kLargestPlan) {
    err << "ziv-cli: the plan " << path << " is larger than " << kLargestPlan << " bytes" << std::endl;
    return false;
  }
  platform::ResultOf<AssignPlan> parsed = parseAssignPlan(std::string(bytes->begin(), bytes->end()));
  if (!parsed) {
    err << "ziv-cli: " << path.string() << " " << parsed.reason() << "; nothing was sent" << std::endl;
    return false;
  }
  plan = std::move(parsed).value();
  return true;
}

// What the device has: the basic query after the login, else (locked) the
// search reply, whose DHCP state is unknown.
LiveAddresses liveOf(const ZIVDevice& record) {
  // With loginState 1 the values come from the query results under resultsLock, keyed netDev1|
  // plus a name, and a missing key gives an empty string; otherwise the search reply is copied
  // under infoLock. dhcp stays unknown unless the query said exactly ENABLE or DISABLE, so a
  // device that is not logged in always lists dhcp among its changes.
  LiveAddresses live;
  if (record.loginState == 1) {
    Guard guard(record.resultsLock);
    const auto value = [&record](const char* key) {
      const auto found = record.queryValues.find(std::string("netDev1|") + key);
      return found == record.queryValues.end() ? std::string() : found->second;
    };
    live = {value("ipv4Addr"), value("ipv4Mask"), value("ipv4GateWay"), value("ipv4dns1"), value("ipv4dns2"), {}};
    if (const std::string dhcp = value("dhcp"); dhcp == "ENABLE" || dhcp == "DISABLE") live.dhcp = dhcp == "ENABLE";
    return live;
  }
  Guard guard(record.infoLock);
  return {record.deviceIp, record.netMask, record.gateway, record.dns1, record.dns2, {}};
}

std::string presentAddress(const ZIVDevice& record) {
  Guard guard(record.infoLock);
  return record.deviceIp;
}

std::string macOf(const ZIVDevice& record) {
  Guard guard(record.infoLock);
  return record.macAddr;
}


// Puts commas between the names and none at the ends: ip and dns2 give ip,dns2.
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

// One planned device that was found.
struct PlannedDevice {
  // The index of the device's line in report_, which compare fills before the login.
  std::size_t reportRow;
  ZIVDevice* record;
  // Points into the plan the caller holds, which has to outlive the run.
  const PlannedAddresses* planned;
};

// Runs one plan against the devices. run starts the session, reads the password, searches,
// compares, logs in, reads what each device has and applies the differences. Once the search has
// run, finish prints report_ whichever way the run ends. report_ holds one line per plan row and
// then one per unplanned device, and the later steps update those lines by index.
class PlanRun {
 public:
  PlanRun(const AssignIpOptions& options, std::ostream& out, std::ostream& err)
      : options_(options), out_(out), err_(err), session_(options.device, err) {}

  int run(const std::vector<PlannedAddresses>& plan);

 private:
  // The login password, as for every device command; false when the file
  // cannot be read.
  bool loginPassword(std::optional<std::string>& password);
  // Rows for the planned devices, found or not, and for the devices the
  // plan does not name, which leave the table before the login.
  std::vector<PlannedDevice> compare(const std::vector<PlannedAddresses>& plan);
  void apply(const std::vector<PlannedDevice>& changing);
  int finish(int status);

  const AssignIpOptions& options_;
  std::ostream& out_;
  std::ostream& err_;
  CliSession session_;
  std::vector<PlanReportRow> report_;
};

bool PlanRun::loginPassword(std::optional<std::string>& password) {
  // When managementStart is true, no password is read and none is passed to the login.
  if (session_.managementStart()) return true;
  std::string text;
  if (!passwordFromFileOrEnvironment(options_.device.devicePasswordFile, "ZIV_DEVICE_PASSWORD", text, err_)) {
    return false;
  }
  // An empty text counts as a password only when a password file was named; otherwise password
  // stays unset.
  if (!text.empty() || options_.device.devicePasswordFile) password = text;
  return true;
}

std::vector<PlannedDevice> PlanRun::compare(const std::vector<PlannedAddresses>& plan) {
  std::vector<ZIVDevice*> found;
  session_.choose(found);
  std::map<std::string, ZIVDevice*> byMac;
  // Found devices are keyed by MAC, and each one a plan row claims is erased, so what remains
  // afterwards are the devices the plan does not name.
  for (ZIVDevice* record : found) byMac[macOf(*record)] = record;

  std::vector<PlannedDevice> planned;
  for (const PlannedAddresses& row : plan) {
    // Each row starts as missing and keeps that result only when no found device has its MAC; run
    // fills in the other columns later.
    PlanReportRow line{row.macAddr, "", describe(row), "missing", "-", "not found by the search"};
    const auto record = byMac.find(row.macAddr);
    if (record != byMac.end()) {
      // report_.size() here is the index that the line pushed below will have.
      planned.push_back({report_.size(), record->second, &row});
      byMac.erase(record);
    }
    report_.push_back(std::move(line));
  }
  // Unplanned devices follow the plan's rows, in MAC order since the map is sorted, and are
  // removed from the main table so the login does not reach them.
  for (const auto& [mac, record] : byMac) {
    report_.push_back({mac, describe(liveOf(*record)), "", "not in plan", "-", "left alone"});
    session_.manager().remove(mac, DeviceTableId::main);
  }
  return planned;
}

void PlanRun::apply(const std::vector<PlannedDevice>& changing) {
  std::vector<std::string> addresses;
  for (const PlannedDevice& device : changing) addresses.push_back(presentAddress(*device.record));
  // Flags, in the order of changing, the devices whose present address sharedAddresses finds among
  // the others; the run serves those one at a time.
  const std::vector<bool> shared = sharedAddresses(addresses);
  std::vector<AssignTarget> targets;
  for (std::size_t i = 0; i < changing.size(); ++i) {
    const PlannedAddresses& plan = *changing[i].planned;
    // targets keeps the order of changing, so run.outcome(i) below belongs to changing[i].
    targets.push_back({changing[i].record, plan.dhcp, plan.ip, plan.mask, plan.gateway, plan.dns1, plan.dns2,
                       shared[i]});
  }
  AssignmentRun run(session_.manager());
  run.start(std::move(targets));
  err_ << "assign-ip: " << changing.size() << " requests queued, " << run.duplicates().size()
       << " of them to devices sharing an address" << std::endl;
  // As the multi-device dialog waits: a pass a second, up to con_t + 1.
  const int longest = session_.manager().deviceSettings().connectTimeoutSeconds;
  // Each pass waits up to one second. With a connect timeout of 5 the loop ends on the sixth pass
  // at the latest, or earlier when collect returns true or the wait returns false.
  for (int ticks = 0; session_.wait(1000); ++ticks) {
    if (run.collect() || ticks >= longest) break;
    session_.printProblems();
  }
  // giveUp is called whatever ended the loop, before the outcomes are read.
  run.giveUp();
  for (std::size_t i = 0; i < changing.size(); ++i) {
    PlanReportRow& line = report_[changing[i].reportRow];
    const AssignOutcome outcome = run.outcome(i);
    // Every outcome except ok counts as Fail, and assignOutcomeDetail says which outcome it was.
    line.result = outcome == AssignOutcome::ok ? "OK" : "Fail";
    line.detail = assignOutcomeDetail(outcome);
  }
}

int PlanRun::run(const std::vector<PlannedAddresses>& plan) {
  // A status from start ends the run before the report is printed or anything is sent.
  if (const auto status = session_.start()) return *status;
  std::optional<std::string> password;
  if (!loginPassword(password)) return 1;
  session_.search();
  if (session_.stopRequested()) return finish(1);
  const std::vector<PlannedDevice> planned = compare(plan);
  // The login is skipped when no planned device was found.
  if (!planned.empty()) session_.loginPass(password);
  if (session_.stopRequested()) return finish(1);

  // complete drops to false when a plan row was not found or a device is not logged in.
  bool complete = planned.size() == plan.size();
  std::vector<PlannedDevice> changing;
  for (const PlannedDevice& device : planned) {
    PlanReportRow& line = report_[device.reportRow];
    const LiveAddresses live = liveOf(*device.record);
    const std::vector<std::string> changes = plannedChanges(*device.planned, live);
    line.live = describe(live);
    line.changes = changes.empty() ? "none" : joined(changes);
    // Without changes the detail says so; with changes it reads would change under --dry-run, and
    // otherwise it stays empty until apply fills it in.
    line.detail = changes.empty() ? "has the plan already" : options_.dryRun ? "would change" : "";
    // A device that is not logged in keeps its comparison but is never sent a request.
    if (device.record->loginState != 1) {
      line.detail = "locked: the device refused the password; unlock it first";
      complete = false;
    } else if (!changes.empty() && !options_.dryRun) {
      changing.push_back(device);
    }
  }
  if (!changing.empty()) apply(changing);
  // Under --dry-run, or when nothing differs, changing is empty and all_of is true, so the status
  // rests on complete alone: a dry run over found, logged-in devices returns 0 even when changes
  // are listed.
  const bool allApplied = std::all_of(changing.begin(), changing.end(), [this](const PlannedDevice& device) {
    return report_[device.reportRow].result == "OK";
  });
  return finish(complete && allApplied ? 0 : 1);
}

int PlanRun::finish(int status) {
  // Problems go to err before the report goes to out, and then the session closes; status is
  // returned unchanged.
  session_.printProblems();
  out_ << formatPlanReport(report_, options_.device.format) << std::flush;
  session_.close();
  return status;
}

}  // namespace

int runAssignPlanCommand(const AssignIpOptions& options, std::ostream& out, std::ostream& err) {
  std::vector<PlannedAddresses> plan;
  // The plan is read and checked before the session starts, so a bad plan returns 2 with nothing
  // sent.
  if (!readPlan(*options.plan, plan, err)) return 2;
  PlanRun run(options, out, err);
  return run.run(plan);
}
