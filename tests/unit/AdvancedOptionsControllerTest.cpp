/*
 * Tests the dialog controller that edits five numeric settings and a search-on-start flag. The
 * fixture binds the controller to its own AppSettings, settings store and running DeviceSettings.
 * The tests then drive it the way the dialog would: load() fills the edit texts, setText and
 * setSearchOnStart change them, and accept() either refuses at the first bad edit or writes the
 * store. Only after a successful write does accept() copy the new values into both settings
 * objects. Each outcome reports whether to close, whether anything was saved, which edit gets
 * focus and what warning to show.
 */
#include "app/AdvancedOptionsController.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "device/DeviceSettings.h"
#include "platform/SettingsStore.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempFolder;
using Edit = AdvancedOptionsController::Edit;

namespace {

class AdvancedOptionsTest : public ::testing::Test {
 protected:
  // The settings file sits in a subfolder that does not exist yet, so the first write must create
  // it. store_ is built from file_, so file_ must stay declared before store_.
  AdvancedOptionsTest()
      : folder_("advanced-options"), file_(folder_.path() / "BRELLIC" / "ZIVSearch.ini"), store_(file_) {}

  // Edit values are taken as the indexes 0 to kEditCount - 1, in the same order as the array
  // positions. The array therefore has to hold at least kEditCount texts.
  void enter(const std::array<std::string, 5>& texts) {
    for (int edit = 0; edit < AdvancedOptionsController::kEditCount; ++edit) {
      controller_.setText(static_cast<Edit>(edit), texts[edit]);
    }
  }

  TempFolder folder_;
  fs::path file_;
  platform::SettingsStore store_;
  AppSettings settings_;
  DeviceSettings running_;
  // This is declared last so that settings_, store_ and running_ already exist when the controller
  // takes its references to them.
  AdvancedOptionsController controller_{settings_, store_, running_};
};

TEST_F(AdvancedOptionsTest, LoadShowsTheSettingsAndCreatesTheKey) {
  settings_.retryCount = 3;
  // A protocol timeout of 0 is shown as it stands, even though accept() refuses 0. The edits not
  // set here show AppSettings' defaults.
  settings_.protocolTimeoutSeconds = 0;
  controller_.load();
  EXPECT_EQ(controller_.text(Edit::retryCountEdit), "3");
  EXPECT_EQ(controller_.text(Edit::retryIntervalEdit), "1000");
  EXPECT_EQ(controller_.text(Edit::connectionTimeoutEdit), "10");
  EXPECT_EQ(controller_.text(Edit::upgradeTimeoutEdit), "500");
  EXPECT_EQ(controller_.text(Edit::protocolTimeoutEdit), "0");
  EXPECT_FALSE(controller_.searchOnStart());
  // The key now exists without "protocol_t": the next start reads 200.
  AppSettings nextStart;
  EXPECT_TRUE(nextStart.load(store_));
  EXPECT_EQ(nextStart.protocolTimeoutSeconds, 200);

  // Replacing the file and calling load() again shows that the flag is read from the store on
  // every load, not kept from the first one.
  std::ofstream(file_) << "[ZIVSearch]\nsearch_start = true\n";
  controller_.load();
  EXPECT_TRUE(controller_.searchOnStart());
}

// The texts are given in edit order. focusEdit is the index of the edit that should receive focus,
// and warning is the exact text expected.
struct RefusedCase {
  const char* name;
  std::array<std::string, 5> texts;
  int focusEdit;
  const char* warning;
};

class AdvancedOptionsRefusalTest : public AdvancedOptionsTest, public ::testing::WithParamInterface<RefusedCase> {};

// A refused accept keeps the dialog open and never creates the file. The defaults 5, 200 and 10
// stay in both settings objects.
TEST_P(AdvancedOptionsRefusalTest, TheFirstBadEditStopsWithNothingSaved) {
  const RefusedCase& refused = GetParam();
  enter(refused.texts);
  const auto outcome = controller_.accept();
  EXPECT_FALSE(outcome.close);
  EXPECT_FALSE(outcome.saved);
  EXPECT_EQ(outcome.focusEdit, refused.focusEdit);
  EXPECT_EQ(outcome.warning, refused.warning);
  EXPECT_FALSE(fs::exists(file_));
  EXPECT_EQ(settings_.retryCount, 5);
  EXPECT_EQ(settings_.protocolTimeoutSeconds, 200);
  EXPECT_EQ(running_.connectTimeoutSeconds, 10);
}

// Together these cases fix the number rule: the whole text must be a signed integer that fits an
// int. Empty text, fractions, trailing characters, overflow and "-0" are refused, and so is a
// protocol timeout of 0. Edits are checked in index order, so with edits 1 and 4 both bad, edit 1
// wins.
INSTANTIATE_TEST_SUITE_P(
    Validation, AdvancedOptionsRefusalTest,
    ::testing::Values(
        RefusedCase{"TextAsRetryCount", {"abc", "1000", "10", "500", "200"}, 0, "'abc' is not valid."},
        RefusedCase{"ZeroProtocolTimeoutAfterFourGood", {"5", "1000", "10", "500", "0"}, 4, "'0' is not valid."},
        RefusedCase{"FirstOfTwoBadWins", {"5", "x", "10", "500", "0"}, 1, "'x' is not valid."},
        RefusedCase{"Empty", {"5", "1000", "", "500", "200"}, 2, "'' is not valid."},
        RefusedCase{"Fraction", {"5", "1000", "1.5", "500", "200"}, 2, "'1.5' is not valid."},
        RefusedCase{"TrailingText", {"5", "1000", "10", "500s", "200"}, 3, "'500s' is not valid."},
        RefusedCase{"TooLargeForAnInteger", {"5", "1000", "10", "99999999999", "200"}, 3,
                    "'99999999999' is not valid."},
        RefusedCase{"NegativeZero", {"-0", "1000", "10", "500", "200"}, 0, "'-0' is not valid."}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// The file order shows that search_start is written before protocol_t. A focusEdit of -1 means no
// edit takes focus.
TEST_F(AdvancedOptionsTest, GoodValuesAreSavedInOrderThenTaken) {
  enter({"7", "250", "4", "90", "12"});
  controller_.setSearchOnStart(true);
  const auto outcome = controller_.accept();
  EXPECT_TRUE(outcome.close);
  EXPECT_TRUE(outcome.saved);
  EXPECT_EQ(outcome.focusEdit, -1);
  EXPECT_TRUE(outcome.warning.empty());

  EXPECT_EQ(readFile(file_),
            "[ZIVSearch]\ncnt = 7\nrty = 250\ncon_t = 4\nupg_t = 90\nsearch_start = true\nprotocol_t = 12\n");
  EXPECT_EQ(settings_.retryCount, 7);
  EXPECT_EQ(settings_.retryIntervalMs, 250);
  EXPECT_EQ(settings_.connectionTimeoutSeconds, 4);
  EXPECT_EQ(settings_.upgradeTimeoutSeconds, 90);
  EXPECT_EQ(settings_.protocolTimeoutSeconds, 12);
  EXPECT_EQ(running_.connectTimeoutSeconds, 4);
  EXPECT_EQ(running_.upgradeTimeoutSeconds, 90);
  EXPECT_EQ(running_.protocolTimeoutSeconds, 12);

  AppSettings nextStart;
  ASSERT_TRUE(nextStart.load(store_));
  EXPECT_EQ(nextStart.retryIntervalMs, 250);
  EXPECT_EQ(nextStart.protocolTimeoutSeconds, 12);
  EXPECT_TRUE(AppSettings::readSearchOnStart(store_));
}

TEST_F(AdvancedOptionsTest, NegativeValuesAreAccepted) {
  // A leading sign is accepted on any edit, so "+3" becomes 3. A negative protocol timeout passes,
  // although 0 does not.
  enter({"-1", "-2", "+3", "-4", "-5"});
  const auto outcome = controller_.accept();
  EXPECT_TRUE(outcome.saved);
  EXPECT_EQ(settings_.retryCount, -1);
  EXPECT_EQ(settings_.retryIntervalMs, -2);
  EXPECT_EQ(settings_.connectionTimeoutSeconds, 3);
  EXPECT_EQ(settings_.protocolTimeoutSeconds, -5);
}

TEST_F(AdvancedOptionsTest, AStoreThatCannotBeWrittenChangesNothingAndCloses) {
  // A plain file where the settings folder belongs makes the write fail. accept() still closes,
  // but reports saved as false and leaves both settings objects untouched.
  fs::create_directories(folder_.path());
  std::ofstream(folder_.path() / "BRELLIC") << "a file where the folder should be";
  enter({"7", "250", "4", "90", "12"});
  const auto outcome = controller_.accept();
  EXPECT_TRUE(outcome.close);
  EXPECT_FALSE(outcome.saved);
  EXPECT_FALSE(controller_.saveError().empty());
  EXPECT_EQ(outcome.warning, "The settings cannot be saved: " + controller_.saveError());
  EXPECT_NE(outcome.warning.find((folder_.path() / "BRELLIC").string()), std::string::npos) << outcome.warning;
  EXPECT_EQ(settings_.retryCount, 5);
  EXPECT_EQ(settings_.protocolTimeoutSeconds, 200);
  EXPECT_EQ(running_.connectTimeoutSeconds, 10);
}

}  // namespace
