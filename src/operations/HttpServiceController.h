#pragma once

// The transfer progress window's logic, without the window: one row per job
// of a transfer run's jobs with the device's transfer status as
// text, "Stop" while any job is queued or running, "Close" once all have
// ended. The window calls show() once, tick() on its timer (every
// kTimerIntervalMs while timerRunning()), stop() for "Stop" or Esc and
// close() for "Close"; the command line does the same from its loop.

#include <cstdint>
#include <string>
#include <vector>

struct ConfigTransferJobs;
class ZIVDevice;

struct HttpServiceRow {
  ZIVDevice* device = nullptr;  // borrowed: a job of the run
  std::string number;           // "1", "2", ...
  std::string modelName;
  std::string deviceIp;
  std::string macAddr;
  std::string status;
};

class HttpServiceController {
 public:
  static constexpr int kTimerIntervalMs = 1000;
  // The window's modes: the caption follows them.
  static constexpr int kImportMode = 2;
  static constexpr int kExportMode = 3;

  HttpServiceController(ConfigTransferJobs& jobs, int mode);

  // "Config Export" for the export mode, "Http Service" for any other.
  std::string caption() const;

  // The rows of the jobs, each "Wait"; starts the timer and shows "Stop".
  void show();
  // The rows' status texts; "Close" instead of "Stop" and the timer off once
  // no job is queued or running.
  void tick();
  // Every queued job becomes "Cancelled." and leaves the run; the running
  // one finishes and then shows its own outcome.
  void stop();
  // Empties the list; the window closes.
  void close();

  const std::vector<HttpServiceRow>& rows() const { return rows_; }
  bool stopVisible() const { return stopVisible_; }
  bool closeVisible() const { return !stopVisible_; }
  bool timerRunning() const { return timerRunning_; }
  bool closed() const { return closed_; }

 private:
  ConfigTransferJobs& jobs_;
  int mode_;
  std::vector<HttpServiceRow> rows_;
  bool stopVisible_ = true;
  bool timerRunning_ = false;
  bool closed_ = false;
};

// The text the progress window shows for a transfer status code.
std::string transferStatusText(std::uint8_t status);
