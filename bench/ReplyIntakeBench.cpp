// How fast the search engine takes search replies into its device table: a
// large site answers a broadcast with thousands of replies in a burst, all
// handed over on the one receiving thread. Each runs five times; the median
// is the figure (a shared two-core machine swings single runs by a third).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "discovery/SearchManager.h"
#include "protocol/ApMessage.h"

namespace {

constexpr int kDevices = 10000;

struct Reply {
  AP_MSG_HEADER header;
  AP_SEARCH_DATA data;
};

std::vector<Reply> distinctReplies() {
  std::vector<Reply> replies(kDevices);
  for (int n = 0; n < kDevices; ++n) {
    char mac[18];
    char ip[16];
    std::snprintf(mac, sizeof mac, "00-90-E8-%02X-%02X-%02X", (n >> 16) & 0xFF, (n >> 8) & 0xFF,
                  n & 0xFF);
    std::snprintf(ip, sizeof ip, "198.18.%d.%d", (n >> 8) & 0xFF, n & 0xFF);
    Reply& reply = replies[static_cast<std::size_t>(n)];
    reply.header.senderMac = {0x00, 0x90, 0xE8, static_cast<std::uint8_t>(n >> 16),
                              static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    reply.header.receiverMac = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
    reply.data.modelName = "ZIV-AP-5200";
    reply.data.deviceIp = ip;
    reply.data.macAddr = mac;
    reply.data.netMask = "255.254.0.0";
    reply.data.gateway = "198.18.0.254";
    reply.data.dns1 = "198.18.0.53";
    reply.data.dns2 = "198.18.1.53";
    reply.data.utilityIp = "198.18.0.1";
    reply.data.firmwareVersion = "1.4.2 Build 13100817";
  }
  return replies;
}

// Every reply creates a record: the first search of a large site.
void BM_ReplyIntakeDistinctDevices(benchmark::State& state) {
  const std::vector<Reply> replies = distinctReplies();
  SearchManager manager;
  for (auto _ : state) {
    for (const Reply& reply : replies) manager.replyIntake(reply.data, reply.header, 0);
    state.PauseTiming();
    manager.clear(DeviceTableId::main);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kDevices);
}
BENCHMARK(BM_ReplyIntakeDistinctDevices)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// Every reply refreshes a known record: the repeated requests of a search,
// one reply per device, adapter and repetition.
void BM_ReplyIntakeKnownDevices(benchmark::State& state) {
  const std::vector<Reply> replies = distinctReplies();
  SearchManager manager;
  for (const Reply& reply : replies) manager.replyIntake(reply.data, reply.header, 0);
  for (auto _ : state) {
    for (const Reply& reply : replies) manager.replyIntake(reply.data, reply.header, 0);
  }
  state.SetItemsProcessed(state.iterations() * kDevices);
}
BENCHMARK(BM_ReplyIntakeKnownDevices)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace
