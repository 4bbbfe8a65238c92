// The bash completion of ziv-cli: commands, options per command, values of
// --format, and every option of ziv-cli --help offered somewhere.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "delivery/HelpOptions.h"
#include "delivery/ShellRun.h"

namespace {

using delivery::runShell;
using delivery::shellWord;

// What bash offers for `line` (the cursor at its end), one word a line.
std::string completionsFor(const std::string& line) {
  // Sets what bash sets before calling a completion function: the words of the line, an empty last
  // word when the line ends in a space, and COMP_CWORD on that last word. For example, "ziv-cli
  // search --format " gives ziv-cli, search, --format and '' with COMP_CWORD 3.
  const std::string script = "source " + shellWord(std::string(ZIV_SOURCE_DIR) + "/resources/completion/ziv-cli") +
                             "\n"
                             "line=" + shellWord(line) +
                             "\n"
                             "read -ra COMP_WORDS <<< \"$line\"\n"
                             "[[ $line == *' ' ]] && COMP_WORDS+=('')\n"
                             "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                             "COMP_LINE=$line; COMP_POINT=${#line}\n"
                             "_ziv_cli\n"
                             "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
  // The script is quoted as one word so that bash -c receives it whole; its output is COMPREPLY,
  // one entry a line.
  return runShell("bash -c " + shellWord(script)).output;
}

// Splitting into a set means order and duplicates in COMPREPLY do not affect comparisons, and
// empty output gives the empty set.
std::set<std::string> words(const std::string& text) {
  std::set<std::string> result;
  std::istringstream stream(text);
  for (std::string word; stream >> word;) result.insert(word);
  return result;
}

TEST(ZivCliCompletion, OffersWhatFitsTheWordsBefore) {
  const struct {
    const char* line;
    std::set<std::string> expected;
  } cases[] = {
      {"ziv-cli se", {"search"}},
      {"ziv-cli re", {"reboot"}},
      {"ziv-cli --v", {"--version"}},
      {"ziv-cli search --fo", {"--format"}},
      {"ziv-cli search --format ", {"table", "json", "csv"}},
      {"ziv-cli search --format j", {"json"}},
      {"ziv-cli reboot --w", {"--wait"}},
      {"ziv-cli search --w", {"--watch"}},  // --wait belongs to reboot only
      {"ziv-cli upgrade --ca", {"--canary"}},
      {"ziv-cli manage ", {"run", "groups", "ranges", "policies", "devices", "settings"}},
      {"ziv-cli password ", {"init", "change"}},
      {"ziv-cli xrd07 read --p", {"--port"}},
      {"ziv-cli search --mac ", {}},  // a value, nothing to offer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(words(completionsFor(c.line)), c.expected);
  }
}

// Takes the union of the top-level option completions and each listed command's long options, then
// requires every long option found in --help to be in it.
TEST(ZivCliCompletion, OffersEveryOptionOfTheHelp) {
  std::set<std::string> offered = words(completionsFor("ziv-cli -"));
  for (const char* command : {"search", "locate", "unlock", "reboot", "upgrade", "export", "import", "assign-ip", "xrd07",
                              "password", "credentials"}) {
    const auto more = words(completionsFor(std::string("ziv-cli ") + command + " --"));
    offered.insert(more.begin(), more.end());
  }
  const auto help = runShell(shellWord(std::string(ZIV_BIN_DIR) + "/ziv-cli") + " --help");
  // A failed --help would yield no options and pass without checking anything, so the test stops
  // here.
  ASSERT_EQ(help.status, 0) << help.output;
  for (const std::string& option : delivery::longOptionsIn(help.output)) {
    EXPECT_TRUE(offered.contains(option)) << option << " is in --help but never completed";
  }
}

}  // namespace
