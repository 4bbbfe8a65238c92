// `ziv-cli manage run` as a plant's service: 1,000, 5,000 and 10,000
// simulated devices in one range, polled every 3 s (INT_QUERY_INFO_TIME).
// Once every device is managed and answers, the service's share of one core
// over a quiet window, its threads, its resident and peak memory, and how
// long a scrape of its metrics page takes. The devices sit behind the
// simulator's end of the link as behind a router, so that the utility keeps
// one neighbour entry and not one per device.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "access/ScramblingKeyFile.h"
#include "access/UtilityPasswordFile.h"
#include "platform/Ipv4Text.h"
#include "support/NetnsLab.h"
#include "support/TempFolder.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kCli = std::string(ZIV_BIN_DIR) + "/ziv-cli";
const std::string kUtilityPassword = "bench-Pw9";
constexpr auto kQuietWindow = 15s;
constexpr auto kLongestSettling = 240s;

// A value of /proc/PID/status ("Threads", "VmRSS" in kB ...); 0 when absent.
long statusValue(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
  }
  return 0;
}

// User and system time of the process so far, in seconds.
double cpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long user = 0;
  unsigned long system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::stoul(field);
    if (i == 15) system = std::stoul(field);
  }
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct Page {
  std::size_t managed = 0;  // series of ziv_device_up
  std::size_t up = 0;       // of them at 1
};

class ServiceLab {
 public:
  explicit ServiceLab(int devices) : devices_(devices) {
    if (!testing_support::NetnsLab::available(problem_)) return;
    problem_.clear();
    lab_ = std::make_unique<testing_support::NetnsLab>();
    utility_ = lab_->addNamespace("mu");
    simulator_ = lab_->addNamespace("md");
    lab_->connect(utility_, "eth0", "198.19.0.1/24", simulator_, "eth0", "198.19.0.2/24");
    lab_->exec(utility_, {"ip", "route", "add", "198.18.0.0/16", "via", "198.19.0.2"});
    sim_ = lab_->spawn(simulator_, {ZIV_SIM_PATH, "--count", std::to_string(devices), "--net", "198.18.0.0/16",
                                    "--first-address", "198.18.1.1", "--add-addresses", "eth0"});
    if (!sim_.waitForLine("ready", 120s)) {
      problem_ = "ziv-sim did not start";
      return;
    }
    ScramblingKeyFile keyFile(data_.path());
    if (!keyFile.loadOrCreate() || !UtilityPasswordFile(data_.path(), keyFile.key()).write(kUtilityPassword)) {
      problem_ = "cannot create the utility password";
      return;
    }
    std::ofstream(passwordFileName()) << kUtilityPassword << "\n";
    // The simulator's devices run from 198.18.1.1 on; the range covers them.
    const std::string last = platform::formatIpv4(*platform::parseIpv4("198.18.1.1") + devices - 1);
    for (const std::vector<std::string>& edit :
         std::vector<std::vector<std::string>>{{"ranges", "add", "198.18.1.1", last},
                                               {"settings", "set", "INT_QUERY_INFO_TIME", "3"}}) {
      std::vector<std::string> args{kCli, "manage"};
      args.insert(args.end(), edit.begin(), edit.end());
      args.insert(args.end(), {"--data-dir", data_.path().string(), "--utility-password-file",
                               passwordFileName().string()});
      std::string output;
      if (lab_->exec(utility_, args, &output) != 0) problem_ = "manage " + edit[0] + ": " + output;
    }
  }

  bool readyFor(benchmark::State& state) const {
    if (!problem_.empty()) state.SkipWithError(problem_.c_str());
    return problem_.empty();
  }

  void startService() {
    const std::string command = "exec " + kCli + " manage run --metrics 127.0.0.1:19100 --data-dir '" +
                                data_.path().string() + "' --utility-password-file '" +
                                passwordFileName().string() + "' 2>'" + (data_.path() / "service.log").string() +
                                "'";
    service_ = lab_->spawn(utility_, {"sh", "-c", command});
  }

  Page scrape() {
    const std::filesystem::path pageFile = data_.path() / "metrics-page.txt";
    lab_->exec(utility_, {"curl", "-s", "-o", pageFile.string(), "--max-time", "10", "http://127.0.0.1:19100/metrics"});
    Page page;
    std::ifstream lines(pageFile);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("ziv_device_up{", 0) == 0) {
        ++page.managed;
        if (line.back() == '1') ++page.up;
      }
    }
    return page;
  }

  // How long a scrape takes the service, as curl times it: the page is
  // thrown away, so that neither this process reading megabytes through a
  // pipe nor a file written is timed.
  double scrapeSeconds() {
    std::string timing;
    lab_->exec(utility_,
               {"curl", "-s", "-o", "/dev/null", "-w", "%{time_total}", "--max-time", "10",
                "http://127.0.0.1:19100/metrics"},
               &timing);
    return std::atof(timing.c_str());
  }

  // The size of every status log, by file name.
  std::map<std::string, std::uintmax_t> statusLogSizes() const {
    std::map<std::string, std::uintmax_t> sizes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(data_.path() / "Signal", error)) {
      sizes[entry.path().filename().string()] = entry.file_size(error);
    }
    return sizes;
  }

  pid_t servicePid() const { return service_.pid(); }
  int expected() const {
    // A range asks .1 to .255 of each third number: the simulator's devices
    // on a .0 address are not asked.
    int expected = 0;
    const std::uint32_t first = *platform::parseIpv4("198.18.1.1");
    for (int n = 0; n < devices_; ++n) expected += ((first + static_cast<std::uint32_t>(n)) & 0xFF) != 0 ? 1 : 0;
    return expected;
  }
  void stopService() { service_.stop(); }

 private:
  std::filesystem::path passwordFileName() const { return data_.path() / "utility-password"; }

  int devices_;
  std::string problem_;
  std::unique_ptr<testing_support::NetnsLab> lab_;
  std::string utility_;
  std::string simulator_;
  testing_support::LabProcess sim_;
  testing_support::LabProcess service_;
  testing_support::TempFolder data_{"manage-bench"};
};

void BM_ManagementServicePolling(benchmark::State& state) {
  const int devices = static_cast<int>(state.range(0));
  ServiceLab lab(devices);
  if (!lab.readyFor(state)) return;
  for (auto _ : state) {
    lab.startService();
    // Settled: every device of the range managed and answering.
    const auto started = Clock::now();
    Page page;
    while (Clock::now() - started < kLongestSettling) {
      std::this_thread::sleep_for(2s);
      page = lab.scrape();
      if (page.up >= static_cast<std::size_t>(lab.expected())) break;
    }
    const double settled = std::chrono::duration<double>(Clock::now() - started).count();
    const double cpuBefore = cpuSeconds(lab.servicePid());
    const auto windowStart = Clock::now();
    const std::map<std::string, std::uintmax_t> logsBefore = lab.statusLogSizes();
    std::this_thread::sleep_for(kQuietWindow);
    const double cpu = cpuSeconds(lab.servicePid()) - cpuBefore;
    // Status logs that got a line in the window.
    std::size_t logsWritten = 0;
    for (const auto& [name, size] : lab.statusLogSizes()) {
      const auto before = logsBefore.find(name);
      logsWritten += before == logsBefore.end() || before->second < size ? 1 : 0;
    }
    const double window = std::chrono::duration<double>(Clock::now() - windowStart).count();
    const Page last = lab.scrape();
    // The middle of three scrapes: one is at the mercy of a busy moment.
    std::vector<double> scrapeSeconds;
    for (int scrape = 0; scrape < 3; ++scrape) scrapeSeconds.push_back(lab.scrapeSeconds());
    std::sort(scrapeSeconds.begin(), scrapeSeconds.end());
    state.counters["managed"] = static_cast<double>(last.managed);
    state.counters["answering"] = static_cast<double>(last.up);
    state.counters["status_logs_written"] = static_cast<double>(logsWritten);
    state.counters["settled_s"] = settled;
    state.counters["core_share"] = cpu / window;
    state.counters["threads"] = static_cast<double>(statusValue(lab.servicePid(), "Threads"));
    state.counters["rss_MiB"] = static_cast<double>(statusValue(lab.servicePid(), "VmRSS")) / 1024.0;
    state.counters["peak_MiB"] = static_cast<double>(statusValue(lab.servicePid(), "VmHWM")) / 1024.0;
    state.counters["metrics_ms"] = scrapeSeconds[1] * 1000.0;
    state.SetIterationTime(settled);
    lab.stopService();
  }
}
BENCHMARK(BM_ManagementServicePolling)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
