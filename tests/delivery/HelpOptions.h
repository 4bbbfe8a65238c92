#pragma once

// The long options a program's --help names, for checking that the manual
// pages and the completion keep up with it.

#include <set>
#include <string>

namespace delivery {

// Every "--word" in `text`.
std::set<std::string> longOptionsIn(const std::string& text);

}  // namespace delivery
