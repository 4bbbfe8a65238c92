/*
 * Carries out assign-ip from the command line. CliSession finds and prepares the chosen devices,
 * and each one gets a result row. When none of them is locked, the single-device or multi-device
 * controller is driven as its dialog would be, with the session's wait supplying the timer ticks.
 * The rows are then printed in the requested format. The exit status is the plan command's own,
 * the session's preparation status, 2 when the multi-device controller refuses, 1 when any row
 * failed, and 0 otherwise.
 */
#include "cli/AssignIpCommand.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cli/AssignIpMessages.h"
#include "cli/AssignIpOutput.h"
#include "cli/CliSession.h"
#include "device/DeviceRequests.h"
#include "device/ZIVDevice.h"
#include "operations/AssignIpController.h"
#include "operations/MultiAssignIpController.h"

namespace {

using Guard = platform::LockWithEntryCounter::Guard;
using Column = AssignGridColumn;

// Each row starts with the device's MAC and current address, not ok and with no new address or
// detail. The info lock is held while these are copied.
AssignIpResult resultRowOf(const ZIVDevice& record) {
  Guard guard(record.infoLock);
  return {record.macAddr, record.deviceIp, "", false, ""};
}

// A SET needs a login: as in the desktop program, where Assign IP is
// enabled only while every selected device is logged in, nothing is sent
// when one of the chosen devices is locked.
bool refuseLocked(const std::vector<ZIVDevice*>& chosen, std::vector<AssignIpResult>& rows) {
  // Any loginState other than 1 counts as locked here.
  const bool anyLocked = std::any_of(chosen.begin(), chosen.end(), [](const ZIVDevice* r) { return r->loginState != 1; });
  if (!anyLocked) return false;
  // Every row gets a detail, so the printed table shows which device blocked the others.
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    rows[i].detail = chosen[i]->loginState != 1 ? "locked: the device refused the password; unlock it first"
                                                : "not sent: another chosen device is locked";
  }
  return true;
}

std::string failureDetail(const ZIVDevice& record, std::uint32_t requestId) {
  // Without an answer only the time-out is named. Otherwise each stored set error, read under
  // resultsLock, is appended as "; key: error".
  const auto answer = resultOf(record, requestId);
  if (!answer) return "no answer in time";
  std::string detail = "the device refused the settings";
  Guard guard(record.resultsLock);
  for (const auto& [key, error] : record.setErrors) detail += "; " + key + ": " + error;
  return detail;
}

void assignOne(CliSession& session, const AssignIpOptions& options, ZIVDevice& record, AssignIpResult& row,
               std::ostream& err) {
  AssignIpController assign(record, session.manager());
  // formShow runs first: the search-reply values and the options below are laid over what it fills
  // in.
  assign.formShow();
  // Nobody sees the fields here: what the query missed is not sent as 0.0.0.0.
  assign.takeUnqueriedFromSearchReply();
  AssignIpController::Fields& fields = assign.fields;
  if (options.dhcp) {
    assign.ipConfigSelect(AssignIpController::IpConfig::dhcp);
  } else {
    assign.ipConfigSelect(AssignIpController::IpConfig::staticIp);
    // Without DHCP, options.ip is expected to hold the address.
    fields.address = *options.ip;
  }
  // Only the options given replace field values; the rest keep what the query or the search reply
  // gave.
  if (options.mask) fields.mask = *options.mask;
  if (options.gateway) fields.gateway = *options.gateway;
  if (options.dns1) fields.dns1 = *options.dns1;
  if (options.dns2) fields.dns2 = *options.dns2;
  row.newIp = options.dhcp ? "DHCP" : fields.address;

  AssignIpMessages messages(session.messages());
  std::optional<ProcessController> wait = assign.ok(messages);
  if (!wait) {
    row.detail = "the request could not be queued";
    return;
  }
  err << "assign-ip: " << row.macAddr << ": waiting for the answer" << std::endl;
  // The loop also ends when the session's wait returns false. The result may then be empty and is
  // taken as a failure.
  while (!wait->ended() && session.wait(ProcessController::kTimerIntervalMs)) {
    wait->tick(messages);
    session.printProblems();
  }
  row.ok = wait->result().value_or(false);
  assign.afterWait(row.ok, messages);
  // requestId is read only here, after ok has queued the request.
  row.detail = row.ok ? "assigned" : failureDetail(record, *assign.requestId());
}

// The multi-device dialog; 2 when it refuses what it was given.
int assignSeveral(CliSession& session, const AssignIpOptions& options, const std::vector<ZIVDevice*>& chosen,
                  std::vector<AssignIpResult>& rows, std::ostream& err) {
  MultiAssignIpController assign(session.manager(), chosen);
  if (options.dhcp) {
    assign.rbDhcpClick();
  } else {
    // The rows' addresses are set through the sequential option, starting at options.start.
    assign.setSequential(true);
    assign.setStartAddress(*options.start);
    for (std::size_t row = 0; row < assign.rows().size(); ++row) {
      if (options.mask) assign.setCell(row, Column::netMask, *options.mask);
      if (options.gateway) assign.setCell(row, Column::gateway, *options.gateway);
      if (options.dns1) assign.setCell(row, Column::dns1, *options.dns1);
      if (options.dns2) assign.setCell(row, Column::dns2, *options.dns2);
    }
  }
  AssignIpMessages messages(session.messages());
  if (!assign.ok(messages)) {
    // When the controller refuses, every row carries its last warning, and nothing was sent.
    for (AssignIpResult& row : rows) row.detail = "not sent: " + messages.lastWarning;
    return 2;
  }
  err << "assign-ip: " << assign.requestCount() << " requests queued, "
      << assign.duplicates().size() << " of them to devices sharing an address" << std::endl;
  while (!assign.closed() && session.wait(MultiAssignIpController::kTimerIntervalMs)) {
    assign.tick(messages);
    session.printProblems();
    // A progress line is printed only while the controller is still open, so none follows the tick
    // that closes it.
    if (!assign.closed()) {
      err << "assign-ip: " << assign.answeredCount() << " of " << assign.requestCount() << " answered" << std::endl;
    }
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const AssignGridRow& row = assign.rows()[i];
    // The new address is read back from each row's device-IP cell after the run.
    rows[i].newIp = options.dhcp ? "DHCP" : row.cell(Column::deviceIp);
    rows[i].ok = row.outcome == AssignOutcome::ok;
    rows[i].detail = assignOutcomeDetail(row.outcome);
  }
  return 0;
}

}  // namespace

int runAssignIpCommand(const AssignIpOptions& options, std::ostream& out, std::ostream& err) {
  // A plan is handled wholly by its own command.
  if (options.plan) return runAssignPlanCommand(options, out, err);
  CliSession session(options.device, err);
  std::vector<ZIVDevice*> chosen;
  // A preparation status returns at once, before any rows are made or printed.
  if (const auto status = session.prepare(chosen, true)) return *status;

  std::vector<AssignIpResult> rows;
  for (const ZIVDevice* record : chosen) rows.push_back(resultRowOf(*record));
  int status = 0;
  if (!refuseLocked(chosen, rows)) {
    // One device: the single-device dialog, unless it is to be numbered.
    if (chosen.size() == 1 && !options.start) {
      assignOne(session, options, *chosen.front(), rows.front(), err);
    } else {
      status = assignSeveral(session, options, chosen, rows, err);
    }
  }
  session.printProblems();
  out << formatAssignIpResults(rows, options.device.format) << std::flush;
  session.close();
  // A refusal's status 2 is returned before the rows are looked at.
  if (status != 0) return status;
  const bool allOk = std::all_of(rows.begin(), rows.end(), [](const AssignIpResult& row) { return row.ok; });
  return allOk ? 0 : 1;
}
