// Cost of building and reading the device protocol's messages: the search
// path runs once per device per search, the item codec once per key.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "protocol/ApMessage.h"

namespace {

// Two fixed addresses shared by every benchmark here. The request builders take kLocalMac first,
// and the search reply is built with kDeviceMac first.
const MacAddress kLocalMac{0x02, 0x00, 0x00, 0xAA, 0xBB, 0xCC};
const MacAddress kDeviceMac{0x02, 0x11, 0x22, 0x33, 0x44, 0x55};

void BM_BuildSearchRequest(benchmark::State& state) {
  for (auto _ : state) {
    // DoNotOptimize keeps the built message from being discarded. Without it, the compiler could
    // drop the call and the timing would be empty.
    benchmark::DoNotOptimize(buildSearchRequest("198.18.0.100", ApPort::utilityReceiving, kLocalMac));
  }
  // One item is one message, so the reported rate is messages built per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildSearchRequest);

void BM_BuildQueryOf8Keys(benchmark::State& state) {
  // The eight pairs are built once, outside the loop, so only buildQuery is timed.
  const std::vector<AP_QUERY_PAIR> keys = {
      {"board", "modelName"},   {"board", "serialNo"},    {"netDev1", "ipv4Addr"},
      {"netDev1", "ipv4Mask"},  {"netDev1", "gateway"},   {"netDev1", "dns1"},
      {"netDev1", "dns2"},      {"system", "deviceName"},
  };
  for (auto _ : state) {
    benchmark::DoNotOptimize(buildQuery(kLocalMac, kDeviceMac, keys));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildQueryOf8Keys);

void BM_DecodeSearchReply(benchmark::State& state) {
  AP_SEARCH_DATA data;
  data.modelName = "WAP-3100";
  data.deviceIp = "198.18.0.10";
  data.macAddr = "02-11-22-33-44-55";
  data.netMask = "255.255.0.0";
  data.gateway = "198.18.0.1";
  data.dns1 = "198.18.0.2";
  data.dns2 = "198.18.0.3";
  data.utilityIp = "198.18.0.100";
  data.firmwareVersion = "1.4 Build 21031015";
  // The reply is encoded once here, so the loop times only decoding. The header and result are
  // fresh each iteration, so their construction is part of each measured decode.
  const ApMessage datagram = buildSearchReply(data, kDeviceMac, kLocalMac);
  for (auto _ : state) {
    AP_MSG_HEADER header;
    AP_SEARCH_DATA decoded;
    benchmark::DoNotOptimize(decodeSearchReply(datagram, header, decoded));
    benchmark::DoNotOptimize(decoded);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeSearchReply);

// One item of a query reply: section, key, value and an empty error text.
void BM_ReadLengthPrefixedTexts(benchmark::State& state) {
  ApMessage payload;
  // Eight items of four texts give 32 texts per pass. The fourth text of each item has zero
  // length.
  for (int i = 0; i < 8; ++i) {
    appendLengthPrefixedText(payload, "netDev1");
    appendLengthPrefixedText(payload, "ipv4Addr");
    appendLengthPrefixedText(payload, "198.18.0.10");
    appendLengthPrefixedText(payload, "");
  }
  std::int64_t texts = 0;
  for (auto _ : state) {
    // The loop ends only when readLengthPrefixedText has moved position to the payload's end, one
    // text per call.
    std::size_t position = 0;
    while (position < payload.size()) {
      auto text = readLengthPrefixedText(payload, position);
      benchmark::DoNotOptimize(text);
      ++texts;
    }
  }
  // The counter sums texts over all iterations, for example 32 per iteration.
  state.SetItemsProcessed(texts);
}
BENCHMARK(BM_ReadLengthPrefixedTexts);

}  // namespace
