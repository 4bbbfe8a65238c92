#pragma once

// The processing window's logic, without the window: "Please wait..." with
// a progress bar while the window's one-second timer waits for one of three
// things, up to a number of ticks. Mode 0 waits for the result of one
// request (an IP assignment), mode 1 for devices to log in (the unlock),
// mode 2 for a worker's done flag (the accessory transfer).

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

class MessageSink;
class ZIVDevice;

enum class ProcessMode : std::uint8_t { setResult = 0, unlocks = 1, workerDone = 2 };

class ProcessController {
 public:
  static constexpr int kTimerIntervalMs = 1000;
  static constexpr int kProgressStep = 10;

  // Mode 0: the result of `requestId` on the record's channel.
  static ProcessController forSetResult(ZIVDevice& record, std::uint32_t requestId, int tickLimit);
  // Mode 1: every record of `devices` logged in.
  static ProcessController forUnlocks(std::vector<ZIVDevice*> devices, int tickLimit);
  // Mode 2: `*workerDone` set; without a worker (null) the wait ends at once.
  static ProcessController forWorker(const std::atomic<bool>* workerDone, int tickLimit);

  // One timer tick (see the .cpp); the messages go to `messages`.
  void tick(MessageSink& messages);

  ProcessMode mode() const { return mode_; }
  int tickLimit() const { return tickLimit_; }
  int ticks() const { return ticks_; }
  int progress() const { return progress_; }
  // The window hides itself before its closing message.
  bool visible() const { return visible_; }
  bool ended() const { return result_.has_value(); }
  // The window's modal result: true OK, false No; none while it runs.
  std::optional<bool> result() const { return result_; }
  // Mode 2 records -1 when the tick limit ended the wait.
  int outcome() const { return outcome_; }
  // Mode 1: the devices found not logged in at some tick, each once, in
  // the order found.
  const std::vector<ZIVDevice*>& stillLocked() const { return stillLocked_; }

 private:
  ProcessController(ProcessMode mode, int tickLimit) : mode_(mode), tickLimit_(tickLimit) {}
  // The mode's own check; true when it ended the wait.
  bool checkSetResult(MessageSink& messages);
  bool checkUnlocks(MessageSink& messages);
  bool checkWorker();
  void end(bool ok);

  ProcessMode mode_;
  int tickLimit_;
  ZIVDevice* record_ = nullptr;
  std::uint32_t requestId_ = 0;
  std::vector<ZIVDevice*> devices_;
  const std::atomic<bool>* workerDone_ = nullptr;

  int ticks_ = 0;
  int progress_ = 0;
  bool visible_ = true;
  int outcome_ = 0;
  std::optional<bool> result_;
  std::vector<ZIVDevice*> stillLocked_;
};
