// The "sending" UDP thread's periodic search on real sockets in private
// network namespaces: how soon the first request arrives after the search
// starts (it should take at most one 200 ms turn), and the gap to the resend
// (the whole-second clock advancing by two: between 1 and 2 s and a turn).
// The tests step the resend by a clock of their own instead.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

#include "discovery/TUdpServer.h"
#include "support/NetnsLab.h"
#include "support/PeerSocket.h"

using namespace std::chrono_literals;
using testing_support::NetnsLab;
using testing_support::PeerSocket;

namespace {

class NoReplies : public UdpDatagramHandler {
 public:
  void searchReply(const AP_MSG_HEADER&, const AP_SEARCH_DATA&, std::uint8_t, unsigned) override {}
  void logDatagram(std::string_view) override {}
  void receiveProblem(std::string_view) override {}
};

void BM_PeriodicSearchStartsAndResends(benchmark::State& state) {
  std::string why;
  if (!NetnsLab::available(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  NetnsLab lab;
  const std::string utility = lab.addNamespace("pu");
  const std::string devices = lab.addNamespace("pd");
  lab.connect(utility, "eth0", "198.18.0.1/16", devices, "eth0", "198.18.0.2/16");
  PeerSocket peer;
  {
    NetnsLab::Inside inside(devices);
    if (!peer.open(ApPort::deviceSearch)) {
      state.SkipWithError("the peer socket did not open");
      return;
    }
  }
  NoReplies handler;
  TUdpServer sending(handler);
  {
    NetnsLab::Inside inside(utility);
    std::vector<platform::AdapterInfo> adapters;
    platform::readAdapterList(adapters);
    sending.open(ApPort::utilitySending, "sending", adapters);
    if (!sending.start()) std::abort();
  }

  double slowestStartMs = 0;
  double shortestGapMs = 1e9;
  double longestGapMs = 0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    sending.update(1);
    const auto first = peer.receive(10s);
    const auto arrived = std::chrono::steady_clock::now();
    const auto second = peer.receive(10s);
    sending.update(0);
    if (!first || !second) {
      state.SkipWithError("no request or no resend");
      break;
    }
    const double startMs = std::chrono::duration<double, std::milli>(arrived - started).count();
    const double gapMs = std::chrono::duration<double, std::milli>(second->kernelTime - first->kernelTime).count();
    state.SetIterationTime(startMs / 1000);
    slowestStartMs = std::max(slowestStartMs, startMs);
    shortestGapMs = std::min(shortestGapMs, gapMs);
    longestGapMs = std::max(longestGapMs, gapMs);
    while (peer.receive(500ms)) {
    }
  }
  state.counters["slowest_start_ms"] = slowestStartMs;
  state.counters["shortest_resend_gap_ms"] = shortestGapMs;
  state.counters["longest_resend_gap_ms"] = longestGapMs;
}
BENCHMARK(BM_PeriodicSearchStartsAndResends)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
