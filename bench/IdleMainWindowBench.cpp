// What the desktop program costs while nobody touches it: the main window
// shown with twenty devices listed, one selected and its information page in
// the panel, the three UDP threads running in a private network namespace,
// and the event loop left to itself. Reports the CPU time of the whole
// process and of the window thread as shares of the wall-clock time.
//
// On the offscreen platform by default; run under xvfb-run with
// QT_QPA_PLATFORM=xcb to include a real X server's share of the drawing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <time.h>
#include <string>

#include "app/AppSettings.h"
#include "app/ProgramRuntime.h"
#include "device/ZIVDevice.h"
#include "discovery/SearchManager.h"
#include "gui/QtDispatcher.h"
#include "gui/app/DeviceListModel.h"
#include "gui/app/DeviceListView.h"
#include "gui/app/TAppForm.h"
#include "platform/DesktopOpener.h"
#include "platform/SettingsStore.h"
#include "support/DeviceReplies.h"
#include "support/NetnsLab.h"
#include "support/RecordingMessageSink.h"
#include "support/TempFolder.h"

namespace {

constexpr int kDevices = 20;

QApplication& application() {
  static int argc = 1;
  static char name[] = "ziv_benchmarks";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication* app = new QApplication(argc, argv);  // lives to process exit
  return *app;
}

// A page like a wireless client's: two tabs, a nested group, a signal
// picture, a choice list.
Page statusPage(int device) {
  Page page;
  page.title = "ZIV-W5200 status";
  page.tabs = {"Overview", "Wireless"};
  page.groupsOfTab["Overview"] = {{0, "System"}};
  page.groupsOfTab["Wireless"] = {{1, "Radio"}, {1, "Link"}};
  page.entriesOfGroup["System"] = {"System",
                                   {{2, "Device name", "client-" + std::to_string(device)},
                                    {2, "Uptime", "3 days 04:12:55"},
                                    {2, "Firmware", "V2.0.5 build 44"}}};
  page.entriesOfGroup["Radio"] = {"Radio",
                                  {{2, "Channel", "6"},
                                   {3, "Signal", "3"},
                                   {2, "Signal strength (dBm)", "-40"},
                                   {7, "SSID", "ZIV-PLANT-A\nZIV-PLANT-B\n"}}};
  page.entriesOfGroup["Link"] = {"Link", {{2, "Associated AP", "00-1C-5A-10-00-01"}, {2, "Rate", "54 Mbps"}}};
  return page;
}

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void BM_IdleMainWindowCpuShare(benchmark::State& state) {
  using testing_support::NetnsLab;
  std::string why;
  if (!NetnsLab::available(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  application();
  NetnsLab lab;
  const std::string utility = lab.addNamespace("iu");
  const std::string peer = lab.addNamespace("ip");
  lab.connect(utility, "eth0", "198.18.0.1/16", peer, "eth0", "198.18.0.2/16");
  NetnsLab::Inside inside(utility);  // this thread and the UDP threads it starts

  testing_support::TempFolder folder("idle-bench");
  SearchManager manager;
  testing_support::RecordingMessageSink messages;
  ProgramRuntime runtime(manager);
  if (const platform::Result started = runtime.start(folder.path()); !started) {
    state.SkipWithError(started.reason().c_str());
    return;
  }
  platform::SettingsStore store(folder.path() / "ZIVSearch.ini");
  AppSettings settings;
  platform::DesktopOpener opener("true");
  QtDispatcher dispatcher;
  for (int n = 1; n <= kDevices; ++n) {
    char mac[18];
    std::snprintf(mac, sizeof mac, "00-1C-5A-00-00-%02X", n);
    manager.replyIntake(device_replies::reply(mac, "198.18.1." + std::to_string(n)),
                        device_replies::header(static_cast<std::uint8_t>(n), 1), 0);
    ZIVDevice* record = manager.find(mac, DeviceTableId::main);
    record->loginState = n % 3 == 0 ? 0 : 1;
    platform::LockWithEntryCounter::Guard info(record->infoLock);
    record->dynaInfo = statusPage(n);
  }

  TAppForm form({manager, runtime, settings, store, opener, messages, dispatcher, folder.path(), false, true, {},
                 "", {}, {}});
  form.UpdateListActionExecute();
  form.show();
  form.deviceList()->selectRow(3);
  form.DynaFormUpdateActionExecute();
  QApplication::processEvents();

  const auto idleFor = std::chrono::milliseconds(state.range(0));
  double processSeconds = 0;
  double windowSeconds = 0;
  double wallSeconds = 0;
  for (auto _ : state) {
    const std::clock_t processBefore = std::clock();
    const double windowBefore = threadCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    QEventLoop idle;
    QTimer::singleShot(idleFor, &idle, &QEventLoop::quit);
    idle.exec();
    processSeconds += static_cast<double>(std::clock() - processBefore) / CLOCKS_PER_SEC;
    windowSeconds += threadCpuSeconds() - windowBefore;
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  }
  state.counters["process_cpu_percent"] = 100.0 * processSeconds / wallSeconds;
  state.counters["window_thread_cpu_percent"] = 100.0 * windowSeconds / wallSeconds;
  form.close();
}
BENCHMARK(BM_IdleMainWindowCpuShare)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
