/*
 * Checks a metrics page in the text exposition format line by line, returning "line N: why"
 * problems and, when asked, every well-formed sample. TYPE lines fill a map of each family's type.
 * Each sample line is checked against that map, against the set of names already sampled and
 * against the set of name-plus-labels series already seen. HELP lines are only matched against
 * their pattern, and other comments and blank lines are skipped.
 */
#pragma once

// The text exposition format's rules, line by line, for tests of a metrics
// page: each problem as "line N: why"; none when the page is acceptable.
// Header-only.

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

struct ExpositionSample {
  std::string name;
  std::string labels;  // the text between the braces, empty without
  std::string value;
};

inline std::vector<std::string> expositionProblems(const std::string& page,
                                                   std::vector<ExpositionSample>* samples = nullptr) {
  static const std::regex help(R"(# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) (?:[^\\]|\\\\|\\n)*)");
  static const std::regex type(R"(# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (counter|gauge|histogram|summary|untyped))");
  // A sample is a name, optional braces holding comma-separated label="value" pairs with an
  // allowed trailing comma, a value that may be Inf or NaN, and an optional integer timestamp.
  static const std::regex sample(
      R"(([a-zA-Z_:][a-zA-Z0-9_:]*)(?:\{((?:[a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\\n]|\\\\|\\"|\\n)*")(?:,[a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\\n]|\\\\|\\"|\\n)*")*,?)?\})? ([-+]?(?:[0-9]+(?:\.[0-9]*)?(?:[eE][-+]?[0-9]+)?|Inf|NaN))(?: -?[0-9]+)?)");
  std::vector<std::string> problems;
  // This is checked on the whole page, because getline drops the final line feed.
  if (page.empty() || page.back() != '\n') problems.push_back("the page does not end with a line feed");
  std::map<std::string, std::string> types;
  std::set<std::string> sampled;
  std::set<std::string> seriesSeen;
  std::istringstream lines(page);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::string where = "line " + std::to_string(number) + ": ";
    std::smatch match;
    if (line.rfind("# TYPE ", 0) == 0) {
      if (!std::regex_match(line, match, type)) {
        problems.push_back(where + "malformed TYPE: " + line);
      } else if (types.contains(match[1]) || sampled.contains(match[1])) {
        problems.push_back(where + "TYPE after the family's samples or twice: " + line);
      } else {
        types[match[1]] = match[2];
      }
    } else if (line.rfind("# HELP ", 0) == 0) {
      if (!std::regex_match(line, match, help)) problems.push_back(where + "malformed HELP: " + line);
    } else if (line.empty() || line[0] == '#') {
      continue;
    } else if (!std::regex_match(line, match, sample)) {
      problems.push_back(where + "malformed sample: " + line);
    } else {
      const std::string name = match[1];
      // For a name without a TYPE, types[name] adds an empty entry, so the counter check below
      // passes it by.
      if (!types.contains(name)) problems.push_back(where + "sample without a TYPE: " + line);
      // Counter names longer than six characters must end in _total: requests_total passes, and
      // requests_count is flagged.
      if (types[name] == "counter" && name.size() > 6 && name.substr(name.size() - 6) != "_total") {
        problems.push_back(where + "counter not named *_total: " + line);
      }
      // Series are keyed by the name and the raw label text, so x{a="1"} appearing twice is
      // flagged.
      if (!seriesSeen.insert(name + "{" + match[2].str() + "}").second) {
        problems.push_back(where + "series twice: " + line);
      }
      sampled.insert(name);
      // match[2] is empty when the sample has no braces or empty braces.
      if (samples) samples->push_back({name, match[2], match[3]});
    }
  }
  return problems;
}

}  // namespace testing_support
