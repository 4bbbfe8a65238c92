#pragma once

// The multi-device IP dialog's logic, without the window: a grid of the
// selected devices (number, MAC, address, mask, gateway, two DNS servers)
// that can be numbered sequentially from a start address or switched to
// DHCP all at once. OK checks the grid, queues one SET per device and wakes
// the device threads; devices that share an address are left to the
// duplicate-address worker, one at a time. The window's one-second timer
// then collects the results until all are in or the connection time-out
// has passed, and ends with one summary message.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "operations/AssignmentRun.h"

class MessageSink;
class DeviceRegistry;
class ZIVDevice;

enum class AssignGridColumn { number = 0, macAddr, deviceIp, netMask, gateway, dns1, dns2 };
inline constexpr int kAssignGridColumns = 7;

struct AssignGridRow {
  std::string cells[kAssignGridColumns];
  AssignOutcome outcome = AssignOutcome::notSent;

  std::string& cell(AssignGridColumn column) { return cells[static_cast<int>(column)]; }
  const std::string& cell(AssignGridColumn column) const { return cells[static_cast<int>(column)]; }
};

class MultiAssignIpController {
 public:
  using StartOrWake = std::function<void(ZIVDevice&)>;
  static constexpr int kTimerIntervalMs = 1000;

  // The grid's column titles: "No" and messages 151, 152, 153, 154, 168, 169.
  static std::string columnTitle(AssignGridColumn column);

  // One row per record of `selected` (the list's selection, in list order),
  // filled from the record. The wait for results is bounded by the
  // connection time-out ("con_t") of the manager's device settings, as it
  // is when OK is pressed. `startOrWake` starts or wakes a record's device
  // thread; empty: the operations' device thread. The records are borrowed
  // and must outlive the controller.
  MultiAssignIpController(DeviceRegistry& manager, std::vector<ZIVDevice*> selected, StartOrWake startOrWake = {});
  // Ends the duplicate-address worker (within one of its steps).
  ~MultiAssignIpController();
  MultiAssignIpController(const MultiAssignIpController&) = delete;
  MultiAssignIpController& operator=(const MultiAssignIpController&) = delete;

  // --- Settings options ---
  // "Static IP address" (checked at start) and "DHCP for all": each
  // unchecks the other; static enables the numbering and the grid.
  void rbIPClick();
  void rbDhcpClick();
  bool staticIp() const { return staticIp_; }
  bool gridEnabled() const { return staticIp_; }
  // "Assign IP sequentially, start from" and its address.
  void setSequential(bool on) { sequential_ = on; }
  bool sequential() const { return sequential_; }
  void setStartAddress(std::string address) { startAddress_ = std::move(address); }
  const std::string& startAddress() const { return startAddress_; }

  // --- The grid ---
  const std::vector<AssignGridRow>& rows() const { return rows_; }
  // An edit of one cell; the number and MAC columns are fixed and keep
  // their text (false).
  bool setCell(std::size_t row, AssignGridColumn column, std::string text);

  // "OK", ignored (false) while the timer runs. False after a refusal,
  // which is shown as a warning with nothing sent; true once the requests
  // are queued and the timer runs.
  bool ok(MessageSink& messages);
  // One timer tick: marks the answered rows "(OK!)" or "(Fail!)", and once
  // every request is answered or con_t ticks have passed, says how it went
  // and asks whether to search; the window then closes.
  void tick(MessageSink& messages);

  bool timerRunning() const { return timerRunning_; }
  bool closed() const { return closed_; }
  // The user answered Yes to "Search device?": the main window searches
  // once this dialog is gone.
  bool searchRequested() const { return searchRequested_; }
  int ticks() const { return ticks_; }
  std::size_t requestCount() const { return run_ ? run_->targets().size() : 0; }
  // Requests answered by now, ticked or not.
  std::size_t answeredCount() const { return run_ ? run_->answeredCount() : 0; }
  // The records the duplicate-address worker serves, in its order; empty
  // before OK.
  std::vector<ZIVDevice*> duplicates() const;
  // The worker, once OK has started it.
  const AssignSameIPThread* duplicateWorker() const { return run_ ? run_->duplicateWorker() : nullptr; }

 private:
  // The numbering and the cells of a static assignment; false after the
  // refusal's warning. `numbered` gets the addresses of the numbering.
  bool checkGrid(MessageSink& messages, std::vector<std::string>& numbered) const;
  // Queues every row's request; the numbered addresses go into the grid.
  void send(const std::vector<std::string>& numbered);
  // The first cell that is not a valid address, as "title: text is not
  // valid.", or empty.
  std::string firstInvalidCell() const;
  // Rows whose address, as the grid shows it or as the device has it now,
  // is also another row's: those devices can be reached one at a time only.
  std::vector<bool> duplicateRows() const;
  ZIVDevice* recordOfRow(std::size_t row) const;
  // Marks the rows whose answers came, once each.
  void markAnswers();
  void finish(MessageSink& messages);

  DeviceRegistry& manager_;
  std::vector<ZIVDevice*> selected_;
  int connectTimeoutSeconds_ = 0;
  StartOrWake startOrWake_;

  bool staticIp_ = true;
  bool sequential_ = false;
  std::string startAddress_ = "0.0.0.0";
  std::vector<AssignGridRow> rows_;

  std::unique_ptr<AssignmentRun> run_;
  std::vector<std::size_t> rowOfTarget_;
  bool timerRunning_ = false;
  bool closed_ = false;
  bool searchRequested_ = false;
  int ticks_ = 0;
};
