// The upgrade window's rules: the "Status" text of every state, when
// "Reboot" may be pressed, and which check boxes survive a click.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "operations/UpgradeRules.h"

namespace {

// Each case pairs a snapshot with the Status text it should give, or nullopt where the row gets no
// text. The cases fix the field order as state, bytes sent, file size, then upgrade progress: {8,
// 999, 1000, 0} gives 999 × 100 / 1000 = 99.9, cut down to 99, and {10, 0, 100, 57} gives
// "Upgrading: 57%".
TEST(UpgradeRulesTest, StatusTextOfEveryState) {
  struct Case {
    UpgradeSnapshot device;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {{0, 0, 100, 0}, std::nullopt},
      {{2, 0, 100, 0}, "Firmware file is not found."},
      {{3, 0, 100, 0}, "Please wait...."},
      {{5, 0, 100, 0}, "Upload timeout."},
      {{6, 0, 100, 0}, "Upgrade timeout."},
      {{7, 0, 100, 0}, "Disable upload"},
      {{8, 0, 100, 0}, "Transmit: 0%"},
      {{8, 999, 1000, 0}, "Transmit: 99%"},  // cut down, never rounded up
      {{8, 1000, 1000, 0}, "Transmit: 100%"},
      // 4 GB - 1: bytesSent x 100 does not fit 32 bits.
      {{8, 0x7FFFFFFFu, 0xFFFFFFFFu, 0}, "Transmit: 49%"},
      {{8, 0, 0, 0}, std::nullopt},  // an empty file never shows percentages
      {{9, 10, 100, 0}, "Transmit: 100%"},
      {{10, 0, 100, 0}, "Upgrading: 0%"},
      {{10, 0, 100, 57}, "Upgrading: 57%"},
      {{11, 0, 100, 100}, "OK"},
      {{12, 0, 100, 0}, "File format error: File length field"},
      {{13, 0, 100, 0}, "File format error."},
      {{14, 0, 100, 0}, "File format error."},
      {{15, 0, 100, 0}, "File format error: Version field"},
      {{16, 0, 100, 0}, "Collision error."},
      {{17, 0, 100, 0}, "Firmware upgrade failed."},
      {{19, 0, 100, 0}, "Connection is terminated."},
      // Said plainly rather than leaving "Please wait...." for ever.
      {{20, 0, 100, 0}, "Data connection failed."},
      {{21, 0, 100, 0}, std::nullopt},
      {{1, 0, 100, 0}, std::nullopt},
      {{4, 0, 100, 0}, std::nullopt},
      {{18, 0, 100, 0}, std::nullopt},
  };
  // The state is traced so a failing case names itself, since several cases share a state.
  for (const Case& item : cases) {
    SCOPED_TRACE(static_cast<int>(item.device.state));
    EXPECT_EQ(upgradeStatusText(item.device), item.text);
  }
}

// Every value a uint8_t state can hold is tried, so a value outside the fourteen listed that
// reports final fails the test. The list holds the failures 2, 5–7, 12–17, 19 and 20, success 11
// and 21, which Cancel sets in the controller test. Waiting, sending and writing (3, 8, 9, 10)
// stay open, and so do 0, 1, 4 and 18.
TEST(UpgradeRulesTest, FinalStatesAreTheFailuresSuccessAndCancel) {
  std::vector<int> finals;
  for (int state = 0; state < 256; ++state) {
    if (upgradeStateFinal(static_cast<std::uint8_t>(state))) finals.push_back(state);
  }
  EXPECT_EQ(finals, (std::vector<int>{2, 5, 6, 7, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21}));
}

// Each case lists (state, checked) pairs and whether Reboot may be pressed. The cases need a
// checked 11 and no item still in 8 or 10. Items in 3 or 9 do not hold Reboot back, a checked
// failure counts for nothing, and an empty list leaves it disabled.
TEST(UpgradeRulesTest, RebootEnablingRule) {
  struct Case {
    const char* name;
    std::vector<UpgradeItemState> items;
    bool enabled;
  };
  const std::vector<Case> cases = {
      {"one success, checked", {{11, true}}, true},
      {"one success, unchecked", {{11, false}}, false},
      {"success and a failure", {{11, true}, {15, false}}, true},
      {"a checked failure does not count", {{15, true}, {11, false}}, false},
      {"another still transmits", {{11, true}, {8, false}}, false},
      {"another still writes", {{11, true}, {10, false}}, false},
      {"file sent, waiting for the size answer", {{11, true}, {9, false}}, true},
      {"waiting for a port", {{11, true}, {3, false}}, true},
      {"only failures", {{7, false}, {19, false}}, false},
      {"empty list", {}, false},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    EXPECT_EQ(rebootEnabled(item.items), item.enabled);
  }
}

// Only a checked state 11 keeps its check after a click. Every other checked state tried here
// loses it: the failure 15, transmitting 8, writing 10, cancelled 21 and 0. An unchecked success
// stays unchecked.
TEST(UpgradeRulesTest, ClickRuleKeepsOnlyCheckedSuccesses) {
  struct Case {
    UpgradeItemState item;
    bool kept;
  };
  const std::vector<Case> cases = {
      {{11, true}, true},   {{11, false}, false}, {{15, true}, false}, {{8, true}, false},
      {{10, true}, false},  {{21, true}, false},  {{0, true}, false},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(static_cast<int>(item.item.state));
    EXPECT_EQ(keepsCheck(item.item), item.kept);
  }
}

}  // namespace
