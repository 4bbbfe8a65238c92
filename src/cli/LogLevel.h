#pragma once

// The priority of a line on standard error. When standard error is the
// journal's stream, a line starts with the priority in the form the journal
// reads ("<4>" for a warning); on a terminal or in a file it has no prefix.

#include <string_view>

enum class LogLevel { error = 3, warning = 4, notice = 5, info = 6 };

std::string_view levelPrefix(LogLevel level, bool journal);
