// How long the management console's list refresh (the one-second tick)
// takes for a large site: 10,000 view records with the top node selected,
// and with a group of 100 of them selected, the list view attached as in
// the console. Also the click in the tree that switches between the two.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "gui/management/ManageDeviceListModel.h"
#include "management/ConsoleDeviceList.h"

namespace {

constexpr int kViews = 10000;
constexpr int kSmallGroup = 7;
constexpr int kSmallGroupSize = 100;

bool ensureApplication() {
  static int argc = 1;
  static char name[] = "ziv_benchmarks";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (QApplication::instance() == nullptr) new QApplication(argc, argv);  // lives to process exit
  return true;
}

// Every 100th record is in the small group, the rest in two others.
updateDeviceInfoThread::ViewMap views() {
  updateDeviceInfoThread::ViewMap all;
  for (int n = 0; n < kViews; ++n) {
    char mac[18];
    char ip[16];
    std::snprintf(mac, sizeof mac, "00-90-E8-%02X-%02X-%02X", (n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF);
    std::snprintf(ip, sizeof ip, "198.18.%d.%d", (n >> 8) & 0xFF, n & 0xFF);
    auto view = std::make_unique<ManageViewDevice>();
    view->modelText = "ZIV-AP-5200";
    view->deviceName = "Device " + std::to_string(n);
    view->ipText = ip;
    view->macText = mac;
    view->signalDbmText = "-" + std::to_string(40 + n % 50);
    view->txRateText = "54M";
    view->statusText = "Active";
    view->groupId = n % (kViews / kSmallGroupSize) == 0 ? kSmallGroup : 4 + n % 2;
    all[mac] = std::move(view);
  }
  return all;
}

struct ConsoleList {
  ConsoleList() : model(list) {
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.horizontalHeader()->setStretchLastSection(true);
    view.resize(860, 560);
    view.show();
  }
  bool application = ensureApplication();  // before the view
  ConsoleDeviceList list;
  ManageDeviceListModel model;
  QTableView view;
};

// A tick of the running console: the rows are listed already and are
// rewritten from the view records.
void BM_ConsoleListRefresh(benchmark::State& state) {
  const int group = static_cast<int>(state.range(0));
  const updateDeviceInfoThread::ViewMap all = views();
  ConsoleList console;
  console.list.refresh(all, group);
  console.view.selectRow(0);
  QApplication::processEvents();
  for (auto _ : state) {
    console.list.refresh(all, group);
    QApplication::processEvents();
  }
  state.counters["rows"] = static_cast<double>(console.list.rows().size());
  state.SetItemsProcessed(state.iterations() * kViews);
}
BENCHMARK(BM_ConsoleListRefresh)->ArgName("group")->Arg(-1)->Arg(kSmallGroup)->Unit(benchmark::kMillisecond);

// A click in the tree from the top node to the small group and back: 9,900
// rows leave the list and come back.
void BM_ConsoleListSwitchTopAndGroup(benchmark::State& state) {
  const updateDeviceInfoThread::ViewMap all = views();
  ConsoleList console;
  console.list.refresh(all, -1);
  for (auto _ : state) {
    console.list.refresh(all, kSmallGroup);
    QApplication::processEvents();
    console.list.refresh(all, -1);
    QApplication::processEvents();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kViews);
}
BENCHMARK(BM_ConsoleListSwitchTopAndGroup)->Unit(benchmark::kMillisecond);

}  // namespace
