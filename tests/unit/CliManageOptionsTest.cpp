// The command line of `ziv-cli manage`.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/ManageOptions.h"

// parseManageOptions returns the error text, with "" for a valid line. --data-dir may come before
// the subject. "-1" after --parent is read as a value, not an option. A --cycles with no value
// gets the same message as a bad value. --cycles, --duration and --metrics are refused outside
// run. --metrics takes a bare port or ADDR:PORT, and a port out of range is refused.
TEST(CliManageOptionsTest, CommandLinesAreReadOrRefusedWithTheReason) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // "" for a valid line
  };
  const std::vector<Case> cases = {
      {{"run", "--cycles", "2"}, ""},
      {{"--data-dir", "/tmp/x", "run", "--duration", "30"}, ""},
      {{"groups", "add", "Plant", "--parent", "-1"}, ""},
      {{"ranges", "--format", "json"}, ""},
      {{}, "manage needs one of: run, groups, ranges, policies, devices, settings"},
      {{"windows"}, "unknown manage subject 'windows'"},
      {{"run", "--cycles", "0"}, "--cycles needs a whole number of at least 1"},
      {{"run", "--cycles", "2x"}, "--cycles needs a whole number of at least 1"},
      {{"run", "--cycles"}, "--cycles needs a whole number of at least 1"},
      {{"run", "--cycles", "2", "--duration", "5"}, "--cycles and --duration exclude each other"},
      {{"groups", "--cycles", "2"}, "--cycles and --duration belong to manage run"},
      {{"run", "now"}, "manage run takes no arguments"},
      {{"ranges", "--format", "xml"}, "--format is table, json or csv"},
      {{"ranges", "--verbose"}, "unknown option '--verbose'"},
      {{"run", "--metrics", "9187"}, ""},
      {{"run", "--metrics", "198.18.0.1:9187"}, ""},
      {{"run", "--metrics", "metrics"}, "--metrics takes ADDR:PORT or PORT, not 'metrics'"},
      {{"run", "--metrics", "127.0.0.1:99999"}, "--metrics takes ADDR:PORT or PORT, not '127.0.0.1:99999'"},
      {{"ranges", "--metrics", "9187"}, "--metrics belongs to manage run"},
      {{"devices", "add", "00-11-22-33-44-55", "1.2.3.4", "--group", "-3"},
       "--group needs a whole number of at least -2"},
  };
  // A fresh ManageOptions for each case, so fields set by one line cannot carry into the next.
  for (const Case& entry : cases) {
    ManageOptions options;
    std::string line;
    // The arguments are joined with spaces only so that a failure prints the whole line.
    for (const auto& arg : entry.args) line += arg + " ";
    EXPECT_EQ(parseManageOptions(entry.args, options), entry.error) << line;
  }
}

// Options may stand between the subject and action words. Plain words after the subject gather in
// action in order. An option that takes a value consumes the next word, so csv and /run/pw never
// reach action.
TEST(CliManageOptionsTest, OptionsMayStandAnywhereAroundTheSubjectAndItsAction) {
  ManageOptions options;
  ASSERT_EQ(parseManageOptions({"policies", "--disabled", "add-name", "--format", "csv", "GATE", "4",
                                "--utility-password-file", "/run/pw"},
                               options),
            "");
  EXPECT_EQ(options.subject, "policies");
  EXPECT_EQ(options.action, (std::vector<std::string>{"add-name", "GATE", "4"}));
  EXPECT_TRUE(options.disabled);
  EXPECT_EQ(options.format, ListFormat::csv);
  ASSERT_TRUE(options.utilityPasswordFile);
  EXPECT_EQ(options.utilityPasswordFile->string(), "/run/pw");
}
