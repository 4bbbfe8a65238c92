/*
 * Gathers the distinct long options named anywhere in a text, by pattern.
 */
#include "delivery/HelpOptions.h"

#include <regex>

namespace delivery {

std::set<std::string> longOptionsIn(const std::string& text) {
  // A final letter or digit is required, so "--help." yields "--help".
  static const std::regex option("--[a-z][a-z0-9-]*[a-z0-9]");
  std::set<std::string> options;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
    options.insert(it->str());
  }
  return options;
}

}  // namespace delivery
