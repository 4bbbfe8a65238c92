/*
 * Tests the controller behind the column-choice dialog. load reads the saved column set file, or,
 * when there is none or it is empty, takes the list captions minus the leading "No." column. show
 * fills the pool of unchosen labels from a map of known labels. The selection calls then move
 * labels between the chosen and available lists. Each test uses the fixture's controller, which
 * points at a file in a fresh temporary folder, and a recording sink that keeps the exact warning
 * and notice texts shown to the user.
 */
#include "app/CustomizeListController.h"

#include <gtest/gtest.h>

#include "support/RecordingMessageSink.h"

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/ColumnSetFile.h"
#include "common/MessageSink.h"
#include "support/TempFolder.h"

using testing_support::readFile;
using testing_support::TempFolder;

namespace {

using Labels = std::vector<std::string>;

using CollectingSink = testing_support::RecordingMessageSink;

// Reduces the items to their labels, in order, so that a whole list can be compared in one
// EXPECT_EQ.
Labels labelsOf(const std::vector<SelectableLabel>& items) {
  Labels labels;
  for (const SelectableLabel& item : items) labels.push_back(item.label);
  return labels;
}

// Returns the indices of the selected items in ascending order; for example, flags false, true,
// false give {1}.
std::vector<int> selectedOf(const std::vector<SelectableLabel>& items) {
  std::vector<int> indices;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].selected) indices.push_back(static_cast<int>(i));
  }
  return indices;
}

// These are the captions as the device list shows them. The leading "No." is never a choosable
// field, so kDefaultLabels is the same list without it.
const Labels kDefaultCaptions = {"No.", "Model name", "IP address", "Device MAC address",
                                 "Subnet mask", "Firmware version"};
const Labels kDefaultLabels = {"Model name", "IP address", "Device MAC address", "Subnet mask",
                               "Firmware version"};

class CustomizeListControllerTest : public ::testing::Test {
 protected:
  // The set file sits in the temp folder under the name the controller itself uses, so tests can
  // write or read it directly.
  std::filesystem::path clist() const { return folder.path() / ColumnSetFile::kFileName; }
  // Binary mode keeps "\r\n" and "\n" exactly as given, so the line-end test sees the bytes it
  // wrote.
  void writeClist(const std::string& content) { std::ofstream(clist(), std::ios::binary) << content; }

  // Member order matters here: folder is built before controller, whose initialiser calls clist()
  // and so needs folder's path.
  TempFolder folder{"clist"};
  CollectingSink sink;
  CustomizeListController controller{clist(), sink};
  // These are the labels offered by show. Only the keys are compared in these tests, and the map
  // keeps them in key order.
  const std::map<std::string, int> known = {
      {"Channel", 7}, {"Device name", 20}, {"IP address", 15}, {"Model name", 12}, {"SSID", 29}};
};

TEST_F(CustomizeListControllerTest, WithoutClistTheChosenSetComesFromTheListColumns) {
  controller.load(kDefaultCaptions);
  EXPECT_EQ(controller.chosenLabels(), kDefaultLabels);
  controller.show(known);
  // Model name and IP address are already chosen, so only the other three remain, in the map's
  // order.
  EXPECT_EQ(labelsOf(controller.available()), (Labels{"Channel", "Device name", "SSID"}));

  // A list of one column offers nothing.
  CustomizeListController bare(folder.path() / "none", sink);
  bare.load({"No."});
  EXPECT_TRUE(bare.chosen().empty());
  EXPECT_TRUE(bare.firstShowColumns().empty());
}

TEST_F(CustomizeListControllerTest, ClistIsReadWithEitherLineEndAndWrittenWithCrLf) {
  // Mixed line ends and a missing final line end still give three labels.
  writeClist("SSID\r\nChannel\nDevice name");
  controller.load(kDefaultCaptions);
  EXPECT_EQ(controller.chosenLabels(), (Labels{"SSID", "Channel", "Device name"}));
  EXPECT_TRUE(controller.confirm());
  // Every label, the last one included, is written with CRLF.
  EXPECT_EQ(readFile(clist()), "SSID\r\nChannel\r\nDevice name\r\n");

  // An empty file leaves the set to the list columns.
  writeClist("");
  // A fresh controller is used so that nothing chosen earlier carries over.
  CustomizeListController again(clist(), sink);
  again.load(kDefaultCaptions);
  EXPECT_EQ(again.chosenLabels(), kDefaultLabels);
}

TEST_F(CustomizeListControllerTest, AddMovesTheSelectionReversedAndRemoveMovesBack) {
  controller.load(kDefaultCaptions);
  controller.show(known);
  controller.selectAvailable({0, 2});  // "Channel", "SSID"
  // The selected items go after the existing chosen ones in reverse index order: indices 0 and 2
  // (Channel, SSID) end up as SSID, Channel. None of them stays selected.
  controller.add();
  EXPECT_EQ(controller.chosenLabels(),
            (Labels{"Model name", "IP address", "Device MAC address", "Subnet mask",
                    "Firmware version", "SSID", "Channel"}));
  EXPECT_EQ(labelsOf(controller.available()), Labels{"Device name"});
  EXPECT_TRUE(selectedOf(controller.chosen()).empty());

  controller.selectChosen({1, 6});  // "IP address", "Channel"
  controller.remove();
  // Removed items go to the end of available, also reversed: index 1 (IP address) and index 6
  // (Channel) arrive as Channel, IP address.
  EXPECT_EQ(labelsOf(controller.available()), (Labels{"Device name", "Channel", "IP address"}));
  EXPECT_EQ(controller.chosenLabels(), (Labels{"Model name", "Device MAC address", "Subnet mask",
                                               "Firmware version", "SSID"}));

  controller.selectAvailable({});
  controller.add();  // nothing selected, nothing moves
  EXPECT_EQ(controller.available().size(), 3u);
}

TEST_F(CustomizeListControllerTest, AddAllRemoveAllAndDefault) {
  controller.load(kDefaultCaptions);
  controller.show(known);
  controller.addAll();
  EXPECT_TRUE(controller.available().empty());
  EXPECT_EQ(controller.chosen().size(), 8u);

  controller.removeAll();
  EXPECT_TRUE(controller.chosen().empty());
  EXPECT_EQ(labelsOf(controller.available()),
            (Labels{"Model name", "IP address", "Device MAC address", "Subnet mask",
                    "Firmware version", "Channel", "Device name", "SSID"}));

  // These are indices into the eight available labels: 7 is SSID and 5 is Channel, so add appends
  // SSID, then Channel.
  controller.selectAvailable({7, 5});
  controller.add();
  // The chosen set returns to the caption labels. The leftover available label (Device name) stays
  // ahead of the labels that had been chosen, which follow in their chosen order.
  controller.restoreDefault();
  EXPECT_EQ(controller.chosenLabels(), kDefaultLabels);
  EXPECT_EQ(labelsOf(controller.available()), (Labels{"Device name", "SSID", "Channel"}));
}

TEST_F(CustomizeListControllerTest, UpAndDownMoveOneItemOnly) {
  // Labels missing from the known map are still accepted exactly as read.
  writeClist("A\r\nB\r\nC\r\n");
  controller.load(kDefaultCaptions);

  controller.selectChosen({2});
  // The selection follows the moved item, so two moveUp calls walk C from index 2 to the top.
  controller.moveUp();
  controller.moveUp();
  EXPECT_EQ(controller.chosenLabels(), (Labels{"C", "A", "B"}));
  EXPECT_EQ(selectedOf(controller.chosen()), std::vector<int>{0});
  controller.moveUp();  // first already: nothing
  EXPECT_EQ(controller.chosenLabels(), (Labels{"C", "A", "B"}));

  controller.moveDown();
  EXPECT_EQ(controller.chosenLabels(), (Labels{"A", "C", "B"}));
  EXPECT_EQ(selectedOf(controller.chosen()), std::vector<int>{1});
  controller.selectChosen({2});
  controller.moveDown();  // last already: nothing
  EXPECT_EQ(controller.chosenLabels(), (Labels{"A", "C", "B"}));
  // A move that does nothing at either end shows no notice.
  EXPECT_TRUE(sink.informations.empty());

  // With two items selected, or none, both moves refuse with the same notice and change nothing.
  controller.selectChosen({0, 1});
  controller.moveUp();
  controller.selectChosen({});
  controller.moveDown();
  EXPECT_EQ(controller.chosenLabels(), (Labels{"A", "C", "B"}));
  EXPECT_EQ(sink.informations,
            (std::vector<std::string>{"Please select one item only.", "Please select one item only."}));
}

TEST_F(CustomizeListControllerTest, OkRefusesAnEmptySetAndCancelReloads) {
  writeClist("SSID\r\nChannel\r\n");
  controller.load(kDefaultCaptions);
  controller.show(known);
  // removeAll empties the chosen set in memory only.
  controller.removeAll();
  // confirm refuses to save an empty set: it warns, returns false and leaves the file as it was.
  EXPECT_FALSE(controller.confirm());
  EXPECT_EQ(sink.warnings, std::vector<std::string>{"Please select at least one field."});
  EXPECT_EQ(readFile(clist()), "SSID\r\nChannel\r\n");

  // Cancel drops the unconfirmed change.
  controller.load(kDefaultCaptions);
  EXPECT_EQ(controller.chosenLabels(), (Labels{"SSID", "Channel"}));

  controller.selectChosen({1});
  controller.moveUp();
  EXPECT_TRUE(controller.confirm());
  EXPECT_EQ(readFile(clist()), "Channel\r\nSSID\r\n");
}

TEST_F(CustomizeListControllerTest, FirstShowColumnsUseTheLabelLengths) {
  writeClist("SSD\r\nFirmware version\r\n");
  // An empty caption list is fine here, because the file supplies the set.
  controller.load({});
  // Short labels and the "No" column get the 50 minimum, while the longer "Firmware version" gets
  // a wider column.
  const std::vector<DeviceListColumn> expected = {
      {"No", 50}, {"SSD", 50}, {"Firmware version", 133}};
  EXPECT_EQ(controller.firstShowColumns(), expected);
}

}  // namespace
