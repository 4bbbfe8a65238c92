#pragma once

// One broadcast search on the command line, run to its end: the search
// window's logic ticked at its interval until it closes, or until a stop
// signal ends it. Every command that searches by broadcast runs it.

#include <ostream>
#include <string>

class DeviceRegistry;
class ProgramRuntime;

struct BroadcastSearchOutcome {
  // False when a stop signal cut the search short: what it found is then
  // incomplete.
  bool complete = true;
  // What the search window would say when nothing answered; empty otherwise.
  std::string noReplyNotice;
};

// `retries` searches `intervalMs` apart. With `progress`, the parameters and
// one line per tick (percentage, tick, devices found) go there.
BroadcastSearchOutcome runBroadcastSearch(DeviceRegistry& registry, ProgramRuntime& runtime, int retries,
                                          int intervalMs, std::ostream* progress);
