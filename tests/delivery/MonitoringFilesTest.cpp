// The dashboard and the alert rules delivered for the metrics page: promtool
// accepts the rules and sees each alert fire when and where it should, and
// every metric they or the dashboard query is one the page serves.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "delivery/ShellRun.h"
#include "management/MetricsExposition.h"
#include "support/TempFolder.h"

namespace {

using delivery::runShell;
using delivery::shellWord;
using nlohmann::json;

const std::filesystem::path kMonitoring = std::filesystem::path(ZIV_SOURCE_DIR) / "resources" / "monitoring";
const std::filesystem::path kRules = kMonitoring / "ziv-management-alerts.yml";
const std::filesystem::path kDashboard = kMonitoring / "ziv-management-dashboard.json";
const std::filesystem::path kAlertCases =
    std::filesystem::path(ZIV_SOURCE_DIR) / "tests" / "delivery" / "monitoring" / "ziv-management-alert-cases.yml";

// `make test` fetches promtool into the build tree; one on PATH does too.
const std::string kPromtoolPath = "PATH=" + shellWord(ZIV_TOOLS_DIR) + ":\"$PATH\" ";

bool havePromtool() { return runShell(kPromtoolPath + "command -v promtool").status == 0; }

// Every family the page has when everything is known: a device with all its
// numbers and a service that keeps every counter and gauge.
std::set<std::string> servedMetricNames() {
  ManagedDeviceState device;
  device.macAddr = "00-1C-5A-00-00-01";
  device.deviceIp = "198.18.1.11";
  device.modelName = "ZIV-AP100";
  device.groupName = "Plant 1";
  device.firmwareVersion = "V1.0";
  device.status = ManagedDeviceStatus::active;
  device.signalDbm = -52;
  device.transmissionRate = 54;
  const std::string page = metricsExposition({device}, {1, 1, 1, 1, 3, 1781234567});
  std::set<std::string> names;
  static const std::regex type(R"(# TYPE (\S+) )");
  for (std::sregex_iterator it(page.begin(), page.end(), type), end; it != end; ++it) names.insert((*it)[1]);
  return names;
}

// The names of this program's metrics in a query or a file: PromQL's own
// words, label names and other exporters' metrics do not start with ziv_.
std::set<std::string> zivNames(const std::string& text) {
  static const std::regex name(R"((?:^|[^A-Za-z0-9_:])(ziv_[A-Za-z0-9_:]*))");
  std::set<std::string> names;
  for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it) names.insert((*it)[1]);
  return names;
}

TEST(MonitoringFiles, PromtoolAcceptsTheAlertRules) {
  if (!havePromtool()) GTEST_SKIP() << "no promtool: make test fetches it (scripts/fetch-promtool)";
  const auto run = runShell(kPromtoolPath + "promtool check rules " + shellWord(kRules.string()));
  EXPECT_EQ(run.status, 0) << run.output;
}

// Beside a copy of the rules, since the cases name them by a path of their
// own folder; promtool keeps its scratch database in TMPDIR.
TEST(MonitoringFiles, EachAlertFiresWhenAndWhereItShouldAndNoSooner) {
  if (!havePromtool()) GTEST_SKIP() << "no promtool: make test fetches it (scripts/fetch-promtool)";
  testing_support::TempFolder folder("alert-cases");
  std::filesystem::copy_file(kRules, folder.path() / kRules.filename());
  std::filesystem::copy_file(kAlertCases, folder.path() / kAlertCases.filename());
  const std::string here = shellWord(folder.path().string());
  const auto run = runShell("cd " + here + " && TMPDIR=" + here + " " + kPromtoolPath + "promtool test rules " +
                            shellWord(kAlertCases.filename().string()));
  EXPECT_EQ(run.status, 0) << run.output;
}

TEST(MonitoringFiles, EveryMetricTheyQueryIsServed) {
  const std::set<std::string> served = servedMetricNames();
  const json dashboard = json::parse(testing_support::readFile(kDashboard));

  // What each file queries; the alert cases' series too, or they would
  // prove the alerts on metrics nobody serves.
  struct Source {
    std::string where;
    std::string text;
  };
  std::vector<Source> sources = {{"the alert rules", testing_support::readFile(kRules)},
                                 {"the alert cases", testing_support::readFile(kAlertCases)}};
  std::set<std::string> variables;
  for (const json& variable : dashboard.at("templating").at("list")) {
    variables.insert(variable.at("type").get<std::string>() + " " + variable.at("name").get<std::string>());
    if (variable.at("type") == "query") {
      sources.push_back({"dashboard variable " + variable.at("name").get<std::string>(), variable.at("definition")});
    }
  }
  // The panels filter by these: one missing and they show nothing.
  EXPECT_EQ(variables, (std::set<std::string>{"datasource datasource", "query group"}));
  for (const json& panel : dashboard.at("panels")) {
    const std::string title = panel.at("title");
    // A fixed data source would not exist in another Grafana.
    EXPECT_EQ(panel.at("datasource").at("uid"), "${datasource}") << title;
    ASSERT_FALSE(panel.at("targets").empty()) << title;
    for (const json& target : panel.at("targets")) {
      EXPECT_EQ(target.at("datasource").at("uid"), "${datasource}") << title;
      sources.push_back({"dashboard panel " + title, target.at("expr")});
    }
  }

  for (const Source& source : sources) {
    const std::set<std::string> used = zivNames(source.text);
    EXPECT_FALSE(used.empty()) << source.where << " queries none of the program's metrics";
    for (const std::string& name : used) {
      EXPECT_TRUE(served.contains(name)) << source.where << " uses " << name << ", which the page does not serve";
    }
  }
}

}  // namespace
