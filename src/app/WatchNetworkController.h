#pragma once

// "Watch network": the desktop program searches by broadcast in the
// background, one pass per interval, and keeps the main list up to date
// without emptying it. A device that appears gets a row, drawn marked; a
// device whose address, model or firmware changes has its row filled again;
// one that has stopped answering (NetworkWatch::kMissedSearchesForStopped
// passes in a row) keeps its row, greyed. Each change is one activity log
// record. The window's timer calls tick() once a second, on the window
// thread, and not while another command's window is open: that command
// uses the search threads itself.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "discovery/NetworkWatch.h"

class MainWindowView;
class DeviceRegistry;
class SearchThreadControl;

class WatchNetworkController {
 public:
  // The search request goes out as a pass begins and once more at this
  // tick: a lost datagram costs no device. Each is one request, so nothing
  // is left sending while another command's window holds the ticks back.
  static constexpr int kSecondRequestTick = 2;
  static constexpr int kShortestIntervalSeconds = kSecondRequestTick + 1;

  // A pass lasts `intervalSeconds` ticks (at least kShortestIntervalSeconds).
  WatchNetworkController(DeviceRegistry& manager, SearchThreadControl& sending, MainWindowView& view,
                         int intervalSeconds);
  WatchNetworkController(const WatchNetworkController&) = delete;
  WatchNetworkController& operator=(const WatchNetworkController&) = delete;

  // The devices of the main table are what the watch starts from (they make
  // no records); the first pass begins.
  void start();
  // No more passes; the list keeps its rows and marks.
  void stop();
  bool running() const { return running_; }
  int intervalSeconds() const { return intervalTicks_; }

  // After a search (or anything else that rebuilt the list from the main
  // table): what the table holds now is what the watch knows, and the pass
  // under way starts again.
  void rebaseline();

  // One second: the second request at kSecondRequestTick; at the end of the
  // interval the devices that answered the pass are compared with what the
  // watch knows, each change reaches the list and the log, and the next
  // pass begins.
  void tick();

  // The devices that have answered the pass under way so far.
  std::vector<WatchedDevice> answeredSoFar() const { return tableDevices(true); }

  // The activity log's text for a change; device texts are escaped.
  static std::string recordText(const WatchChange& change);

 private:
  void beginPass();
  void endPass();
  // The main table's devices: all of them, or only those with a reply
  // since the pass began. Under the table lock.
  std::vector<WatchedDevice> tableDevices(bool answeredOnly) const;
  void show(const WatchChange& change);

  DeviceRegistry& manager_;
  SearchThreadControl& sending_;
  MainWindowView& view_;
  const int intervalTicks_;
  NetworkWatch watch_;
  // MAC text -> the record's reply count when the pass began.
  std::map<std::string, std::uint64_t, std::less<>> repliesAtPassStart_;
  int ticksInPass_ = 0;
  bool running_ = false;
};
