/*
 * Backs the grid that assigns addresses to several devices at once. The constructor copies each
 * selected record's address settings into a row, and setCell edits them. ok() validates the grid
 * and hands one target per still-known device to an AssignmentRun. tick() then polls that run each
 * second, marking rows with their outcome until all have answered or the connection time-out
 * passes. rowOfTarget_ ties each target back to its grid row, because rows whose MAC has left the
 * main table send nothing. finish() reports the overall result and asks whether to search again.
 */
#include "operations/MultiAssignIpController.h"

#include "common/MessageSink.h"
#include "common/StringTable.h"
#include "device/ZIVDevice.h"
#include "registry/DeviceRegistry.h"
#include "operations/AssignAddressRules.h"
#include "operations/DeviceTCPThread.h"

namespace {

using Guard = platform::LockWithEntryCounter::Guard;
using Column = AssignGridColumn;

std::string addressOf(const ZIVDevice& record) {
  Guard guard(record.infoLock);
  return record.deviceIp;
}

AssignGridRow rowOf(const ZIVDevice& record, std::size_t index) {
  AssignGridRow row;
  row.cell(Column::number) = std::to_string(index + 1);
  Guard guard(record.infoLock);
  row.cell(Column::macAddr) = record.macAddr;
  row.cell(Column::deviceIp) = record.deviceIp;
  row.cell(Column::netMask) = record.netMask;
  row.cell(Column::gateway) = record.gateway;
  row.cell(Column::dns1) = record.dns1;
  row.cell(Column::dns2) = record.dns2;
  return row;
}

}  // namespace

std::string MultiAssignIpController::columnTitle(AssignGridColumn column) {
  switch (column) {
    case Column::number:
      return "No";
    case Column::macAddr:
      return stringResource(StringId::macAddressTitle);
    case Column::deviceIp:
      return stringResource(StringId::ipAddressTitle);
    case Column::netMask:
      return stringResource(StringId::subnetMaskTitle);
    case Column::gateway:
      return stringResource(StringId::gatewayTitle);
    case Column::dns1:
      return stringResource(StringId::primaryDnsTitle);
    case Column::dns2:
      return stringResource(StringId::secondaryDnsTitle);
  }
  return "";
}

MultiAssignIpController::MultiAssignIpController(DeviceRegistry& manager, std::vector<ZIVDevice*> selected,
                                                 StartOrWake startOrWake)
    : manager_(manager), selected_(std::move(selected)), startOrWake_(std::move(startOrWake)) {
  if (!startOrWake_) startOrWake_ = [&manager](ZIVDevice& record) { startOrWakeDeviceThread(record, manager); };
  // Rows are numbered from 1 in selection order. Later steps find each row's device again by its
  // MAC, not through selected_.
  for (std::size_t i = 0; i < selected_.size(); ++i) rows_.push_back(rowOf(*selected_[i], i));
}

MultiAssignIpController::~MultiAssignIpController() = default;

void MultiAssignIpController::rbIPClick() { staticIp_ = true; }

void MultiAssignIpController::rbDhcpClick() { staticIp_ = false; }

bool MultiAssignIpController::setCell(std::size_t row, AssignGridColumn column, std::string text) {
  // The number column is generated, and the MAC column is the key that recordOfRow looks devices
  // up by, so neither may be edited.
  if (row >= rows_.size() || column == Column::number || column == Column::macAddr) return false;
  rows_[row].cell(column) = std::move(text);
  return true;
}

bool MultiAssignIpController::ok(MessageSink& messages) {
  // Refused while a run's timer is going or after the dialog has closed.
  if (timerRunning_ || closed_) return false;
  // Renumbering strips the "(OK!)" and "(Fail!)" marks left by an earlier run.
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    rows_[i].cell(Column::number) = std::to_string(i + 1);
    rows_[i].outcome = AssignOutcome::notSent;
  }
  std::vector<std::string> numbered;
  if (!checkGrid(messages, numbered)) return false;
  send(numbered);
  timerRunning_ = true;
  return true;
}

bool MultiAssignIpController::checkGrid(MessageSink& messages, std::vector<std::string>& numbered) const {
  // With DHCP nothing is checked and numbered stays empty, so send keeps the addresses shown in
  // the grid.
  if (!staticIp_) return true;
  if (sequential_) {
    SequentialAddresses sequence = sequentialAddresses(startAddress_, rows_.size());
    // A shortage of addresses is reported before an invalid start address.
    if (sequence.refusal == NumberingRefusal::notEnough) {
      messages.warning(stringResource(StringId::ipsNotEnough));
      return false;
    }
    if (sequence.refusal == NumberingRefusal::invalidStart) {
      messages.warning(stringResource(StringId::ipInvalid));
      return false;
    }
    // numbered holds one address per row, indexed by row rather than by target.
    numbered = std::move(sequence.addresses);
  }
  if (const std::string invalid = firstInvalidCell(); !invalid.empty()) {
    messages.warning(invalid);
    return false;
  }
  return true;
}

void MultiAssignIpController::send(const std::vector<std::string>& numbered) {
  // Judged on the addresses as they are, before numbering rewrites them.
  const std::vector<bool> duplicate = duplicateRows();
  std::vector<AssignTarget> targets;
  rowOfTarget_.clear();
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    ZIVDevice* record = recordOfRow(row);
    // A row whose MAC is no longer in the main table gets no target. For example, if row 1 of
    // three is gone, rowOfTarget_ becomes {0, 2}.
    if (record == nullptr) continue;
    AssignGridRow& cells = rows_[row];
    if (!numbered.empty()) cells.cell(Column::deviceIp) = numbered[row];
    targets.push_back({record, !staticIp_, cells.cell(Column::deviceIp), cells.cell(Column::netMask),
                       cells.cell(Column::gateway), cells.cell(Column::dns1), cells.cell(Column::dns2),
                       duplicate[row]});
    rowOfTarget_.push_back(row);
  }
  // The time-out is read once, when the run starts.
  connectTimeoutSeconds_ = manager_.deviceSettings().connectTimeoutSeconds;
  ticks_ = 0;
  run_ = std::make_unique<AssignmentRun>(manager_, startOrWake_);
  run_->start(std::move(targets));
  // The first outcomes come straight from start(), before any tick has run.
  for (std::size_t target = 0; target < rowOfTarget_.size(); ++target) {
    rows_[rowOfTarget_[target]].outcome = run_->outcome(target);
  }
}

std::string MultiAssignIpController::firstInvalidCell() const {
  for (const AssignGridRow& row : rows_) {
    // In sequential mode the device address column is not checked, because numbering replaces it.
    if (!sequential_ && !isValidAssignAddress(row.cell(Column::deviceIp))) {
      return columnTitle(Column::deviceIp) + ": " + row.cell(Column::deviceIp) + stringResource(StringId::notValid);
    }
    for (const Column column : {Column::netMask, Column::gateway, Column::dns1, Column::dns2}) {
      if (!isValidOptionalAddress(row.cell(column))) {
        return columnTitle(column) + ": " + row.cell(column) + stringResource(StringId::notValid);
      }
    }
  }
  return "";
}

std::vector<bool> MultiAssignIpController::duplicateRows() const {
  std::vector<std::string> shown;
  std::vector<std::string> present;
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    shown.push_back(rows_[row].cell(Column::deviceIp));
    const ZIVDevice* record = recordOfRow(row);
    present.push_back(record == nullptr ? "" : addressOf(*record));
  }
  // A row is marked duplicate when its address as typed, or the address its device has now, is
  // shared with another row.
  const std::vector<bool> sharedShown = sharedAddresses(shown);
  const std::vector<bool> sharedPresent = sharedAddresses(present);
  std::vector<bool> duplicate(rows_.size());
  for (std::size_t row = 0; row < rows_.size(); ++row) duplicate[row] = sharedShown[row] || sharedPresent[row];
  return duplicate;
}

ZIVDevice* MultiAssignIpController::recordOfRow(std::size_t row) const {
  std::lock_guard hold(manager_);
  return manager_.find(rows_[row].cell(Column::macAddr), DeviceTableId::main);
}

std::vector<ZIVDevice*> MultiAssignIpController::duplicates() const {
  return run_ ? run_->duplicates() : std::vector<ZIVDevice*>{};
}

void MultiAssignIpController::tick(MessageSink& messages) {
  if (!timerRunning_) return;
  timerRunning_ = false;  // stopped while the tick runs
  const bool allAnswered = run_->collect();
  markAnswers();
  // With a 5-second time-out, a run without all answers is given up on the sixth tick.
  if (!allAnswered && ticks_ < connectTimeoutSeconds_) {
    ++ticks_;
    timerRunning_ = true;
    return;
  }
  finish(messages);
}

void MultiAssignIpController::markAnswers() {
  for (std::size_t target = 0; target < rowOfTarget_.size(); ++target) {
    AssignGridRow& row = rows_[rowOfTarget_[target]];
    const AssignOutcome outcome = run_->outcome(target);
    // Only changed outcomes are written. A final outcome is appended to the row number, for
    // example "3 (OK!)".
    if (outcome == row.outcome) continue;
    row.outcome = outcome;
    if (outcome == AssignOutcome::ok || outcome == AssignOutcome::failed) {
      row.cell(Column::number) =
          std::to_string(rowOfTarget_[target] + 1) + (outcome == AssignOutcome::ok ? " (OK!)" : " (Fail!)");
    }
  }
}

void MultiAssignIpController::finish(MessageSink& messages) {
  // Success is read before giveUp. The outcomes are then copied again after it, so the grid shows
  // the run's final state.
  const bool allSucceeded = run_->allSucceeded();
  run_->giveUp();
  for (std::size_t target = 0; target < rowOfTarget_.size(); ++target) {
    rows_[rowOfTarget_[target]].outcome = run_->outcome(target);
  }
  if (allSucceeded) {
    messages.information(stringResource(StringId::assignIpOk));
  } else {
    messages.warning(stringResource(StringId::assignIpFailed));
  }
  // The answer is kept in searchRequested_ for the caller; the dialog closes either way.
  searchRequested_ = messages.questionTitled(stringResource(StringId::searchDeviceQuestion),
                                       stringResource(StringId::searchTitle));
  closed_ = true;
}
