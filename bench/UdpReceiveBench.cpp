// The receive path of the "receiving" UDP thread: replies of ziv-sim's
// devices handled per second, inside a private network namespace.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include "SimulatorLab.h"
#include "discovery/TUdpServer.h"
#include "support/PeerSocket.h"

using namespace std::chrono_literals;
using testing_support::NetnsLab;

namespace {

// Counts search replies and ignores everything else; `replies` is atomic because the receiving
// thread increments it while the benchmark thread resets and polls it.
class CountingHandler : public UdpDatagramHandler {
 public:
  void searchReply(const AP_MSG_HEADER&, const AP_SEARCH_DATA&, std::uint8_t, unsigned) override { ++replies; }
  void logDatagram(std::string_view) override {}
  void receiveProblem(std::string_view) override {}
  std::atomic<std::size_t> replies{0};
};

// One lab per device count, kept for all iterations of that benchmark.
struct ReceiveLab {
  explicit ReceiveLab(int devices)
      : simulator("b", {"--count", std::to_string(devices), "--net", "198.18.64.0/18"}) {
    if (!simulator.problem().empty()) return;
    // The adapter list is read and both sockets are opened while this thread is in the utility
    // namespace, so they use its eth0 at 198.18.0.1.
    NetnsLab::Inside inside(simulator.utility());
    std::vector<platform::AdapterInfo> adapters;
    platform::readAdapterList(adapters);
    receiving.open(ApPort::utilityReceiving, "receiving", adapters);
    receiving.role = 0;
    receiving.receiveEnabled = 1;
    if (!receiving.start()) std::abort();
    requester.open(0, "198.18.0.1");
    // The request names the receiving port, so devices answer to `receiving` rather than to
    // `requester`.
    request = buildSearchRequest("198.18.0.1", ApPort::utilityReceiving, adapters.front().hardwareAddress);
  }

  bench_support::SimulatorLab simulator;
  CountingHandler handler;
  TUdpServer receiving{handler};
  testing_support::PeerSocket requester;
  ApMessage request;
};

void BM_ReceivingThreadTakesSimulatorReplies(benchmark::State& state) {
  const auto devices = static_cast<std::size_t>(state.range(0));
  ReceiveLab lab(static_cast<int>(devices));
  if (!lab.simulator.readyFor(state)) return;
  if (lab.receiving.noSocket) {
    state.SkipWithError("the receiving thread did not start");
    return;
  }
  // Sums, over all iterations, the replies that had not arrived by each iteration's 10 s deadline.
  std::size_t lost = 0;
  for (auto _ : state) {
    // Reset before each broadcast so the count covers only this iteration's replies.
    lab.handler.replies = 0;
    lab.requester.sendTo("255.255.255.255", ApPort::deviceSearch, lab.request);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Polls every 100 µs, so the timed span ends shortly after the last reply or at the deadline.
    while (lab.handler.replies < devices && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(100us);
    }
    lost += devices - lab.handler.replies;
  }
  // Counts every expected reply, lost ones included; for example, 5 iterations with 1,000 devices
  // give 5,000 items.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * devices));
  state.counters["lost"] = static_cast<double>(lost);
}
// Real time is used because the replies are handled on the receiving thread, not on the timed
// thread.
BENCHMARK(BM_ReceivingThreadTakesSimulatorReplies)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
