// `ziv-cli search` names the local adapter each device answered through:
// the program's namespace has two links to the simulator's, so a device
// answers the request of each and shows both adapters.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/TempFolder.h"
#include "support/TwoHostTest.h"

using nlohmann::json;

namespace {

// The command-line binary, found in the directory the build passes in as ZIV_BIN_DIR.
const std::string kCli = std::string(ZIV_BIN_DIR) + "/ziv-cli";

class CliAdapterColumnTest : public testing_support::TwoHostTest {
 protected:
  // A single device in a devices file, so every search expects exactly one row.
  void startDevice() {
    const auto file = data_.path() / "devices.json";
    std::ofstream(file) << json{{"devices",
                                 {{{"macAddr", "00-1C-5A-00-00-10"},
                                   {"deviceIp", "198.18.1.10"},
                                   {"netMask", "255.255.0.0"},
                                   {"replyMode", "unicast"}}}}}
                               .dump();
    startSim({"--devices", file.string()});
  }

  // Runs the search in the program's namespace with two retries 400 ms apart. A nonzero exit fails
  // the test, but the output is still returned for parsing.
  std::string search(const std::string& format) {
    std::string output;
    EXPECT_EQ(lab_.exec(utility_,
                        {kCli, "search", "--format", format, "--retries", "2", "--interval", "400", "--data-dir",
                         data_.path().string()},
                        &output),
              0);
    return output;
  }

  testing_support::TempFolder data_{"cli-adapter"};
};

TEST_F(CliAdapterColumnTest, OneAdapterAndThenTwoAreNamedInEveryFormat) {
  startDevice();
  const json one = json::parse(search("json"));
  ASSERT_EQ(one.size(), 1u) << one.dump(1);
  // With one link the device answers once, and the adapter is named by its interface and local
  // address.
  EXPECT_EQ(one[0]["adapter"], json::array({"eth0 198.18.0.1"}));

  // A second link between the two namespaces: the device hears both requests.
  lab_.connect(utility_, "eth1", "198.19.0.1/24", devices_, "eth1", "198.19.0.2/24");
  const json two = json::parse(search("json"));
  ASSERT_EQ(two.size(), 1u) << two.dump(1);
  // Sorted because the order in which the two adapters are reported is not fixed.
  std::vector<std::string> adapters = two[0]["adapter"].get<std::vector<std::string>>();
  std::sort(adapters.begin(), adapters.end());
  EXPECT_EQ(adapters, (std::vector<std::string>{"eth0 198.18.0.1", "eth1 198.19.0.1"}));

  const std::string csv = search("csv");
  // The header ends at the first CRLF, and the adapter column is its last field.
  const std::string header = csv.substr(0, csv.find("\r\n"));
  EXPECT_EQ(header.substr(header.rfind(',') + 1), "adapter");
  for (const std::string& adapter : adapters) EXPECT_NE(csv.find(adapter), std::string::npos) << csv;

  const std::string table = search("table");
  // The table format uses a capitalised column title.
  EXPECT_NE(table.find("Adapter"), std::string::npos) << table;
  for (const std::string& adapter : adapters) EXPECT_NE(table.find(adapter), std::string::npos) << table;
}

}  // namespace
