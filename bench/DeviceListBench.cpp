// How fast the main device list is rebuilt after a search: the rows made from
// mainTable under its lock (every record's info lock taken once) and one
// model reset, for a large site with the default columns and for a site
// whose user chose twenty information columns.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "discovery/SearchManager.h"
#include "gui/app/DeviceListModel.h"
#include "gui/app/DeviceListPane.h"
#include "gui/app/DeviceListView.h"
#include "protocol/ApMessage.h"

namespace {

constexpr int kUserColumns = 20;

std::string labelOf(int n) { return "Information label " + std::to_string(n); }

// `devices` records in mainTable; with `labels`, each record also carries
// that many dynamic information entries, noted as known labels.
void fill(SearchManager& manager, int devices, int labels) {
  for (int n = 0; n < devices; ++n) {
    char mac[18];
    char ip[16];
    std::snprintf(mac, sizeof mac, "00-90-E8-%02X-%02X-%02X", (n >> 16) & 0xFF, (n >> 8) & 0xFF,
                  n & 0xFF);
    std::snprintf(ip, sizeof ip, "198.18.%d.%d", (n >> 8) & 0xFF, n & 0xFF);
    AP_MSG_HEADER header;
    header.senderMac = {0x00, 0x90, 0xE8, static_cast<std::uint8_t>(n >> 16),
                        static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    AP_SEARCH_DATA data;
    data.modelName = "ZIV-AP-5200";
    data.deviceIp = ip;
    data.macAddr = mac;
    data.netMask = "255.254.0.0";
    data.utilityIp = "198.18.0.1";
    data.firmwareVersion = "1.4.2 Build 13100817";
    manager.replyIntake(data, header, 0);
    if (labels == 0) continue;
    ZIVDevice* record = manager.find(mac, DeviceTableId::main);
    platform::LockWithEntryCounter::Guard info(record->infoLock);
    for (int label = 0; label < labels; ++label) {
      const std::string value = "value " + std::to_string(n) + "/" + std::to_string(label);
      record->infoMap[labelOf(label)] = value;
      manager.knownLabels.note(labelOf(label), value);
    }
  }
}

std::vector<std::string> userLabels() {
  std::vector<std::string> labels;
  for (int n = 0; n < kUserColumns; ++n) labels.push_back(labelOf(n));
  return labels;
}

// The text of the first screenful of rows, as a view asks for it after a reset.
int readFirstPage(const DeviceListModel& model) {
  int characters = 0;
  const int rows = std::min(model.rowCount(), 40);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < model.columnCount(); ++column) {
      characters += static_cast<int>(model.data(model.index(row, column)).toString().size());
    }
  }
  return characters;
}

void BM_DeviceListRebuildDefaultColumns(benchmark::State& state) {
  const int devices = static_cast<int>(state.range(0));
  SearchManager manager;
  fill(manager, devices, 0);
  DeviceListModel model(manager);
  for (auto _ : state) {
    model.rebuildWithDefaultColumns();
    benchmark::DoNotOptimize(readFirstPage(model));
  }
  state.SetItemsProcessed(state.iterations() * devices);
}
BENCHMARK(BM_DeviceListRebuildDefaultColumns)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DeviceListRebuildUserColumns(benchmark::State& state) {
  const int devices = static_cast<int>(state.range(0));
  SearchManager manager;
  // Thirty labels per record, twenty of them shown.
  fill(manager, devices, kUserColumns + 10);
  DeviceListModel model(manager);
  const std::vector<std::string> labels = userLabels();
  for (auto _ : state) {
    model.rebuildWithUserColumns(labels);
    benchmark::DoNotOptimize(readFirstPage(model));
  }
  state.SetItemsProcessed(state.iterations() * devices);
}
BENCHMARK(BM_DeviceListRebuildUserColumns)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same rebuild with the list view attached, as in the main window: the
// view drops its selection, takes the column widths and lays out its header.
void ensureApplication() {
  static int argc = 1;
  static char name[] = "ziv_benchmarks";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (QApplication::instance() == nullptr) new QApplication(argc, argv);  // lives to process exit
}

void BM_DeviceListRebuildWithView(benchmark::State& state) {
  ensureApplication();

  const int devices = static_cast<int>(state.range(0));
  SearchManager manager;
  fill(manager, devices, 0);
  DeviceListModel model(manager);
  DeviceListView view;
  view.resize(800, 600);
  view.setDeviceModel(&model);
  view.show();
  for (auto _ : state) {
    model.rebuildWithDefaultColumns();
    view.selectRow(0);
    QApplication::processEvents();
  }
  state.SetItemsProcessed(state.iterations() * devices);
}
BENCHMARK(BM_DeviceListRebuildWithView)->Arg(10000)->Unit(benchmark::kMillisecond);

// One keystroke in the list's filter field with the view shown: the rows
// matched again, the model reset, the selection of the rows still shown
// restored and the view repainted. The texts alternate between a wide and a
// narrow match, as typing and deleting a character do.
void BM_DeviceListFilterKeystroke(benchmark::State& state) {
  ensureApplication();
  const int devices = static_cast<int>(state.range(0));
  SearchManager manager;
  fill(manager, devices, 0);
  DeviceListModel model(manager);
  auto* view = new DeviceListView;
  DeviceListPane pane(model, *view);
  pane.resize(800, 600);
  view->setDeviceModel(&model);
  model.rebuildWithDefaultColumns();
  pane.show();
  view->selectRows({1, 2, 3});
  const QString texts[] = {"198.18.1", "198.18.1."};
  int keystroke = 0;
  for (auto _ : state) {
    pane.setFilterText(texts[keystroke++ % 2]);
    QApplication::processEvents();
  }
  state.SetItemsProcessed(state.iterations() * devices);
}
BENCHMARK(BM_DeviceListFilterKeystroke)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
