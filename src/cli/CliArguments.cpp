/*
 * Holds two option-parsing helpers: a strict whole-text integer parse, and a reader that takes an
 * option's value in either its joined or its separate form.
 */
#include "cli/CliArguments.h"

#include <charconv>

bool parseInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // Leading whitespace, a '+' sign or trailing text such as "12x" leaves ptr short of the end or
  // sets an error, so the parse fails.
  return result.ec == std::errc() && result.ptr == end;
}

bool takeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
               std::string& value, std::string& error) {
  const std::string& arg = args[i];
  if (arg.rfind(name + "=", 0) == 0) {
    value = arg.substr(name.size() + 1);
    return true;
  }
  if (arg != name) return false;
  if (i + 1 >= args.size()) {
    error = name + " needs a value";
    // Returns true even though the value is missing, so the caller treats the option as recognised
    // and then checks `error`.
    return true;
  }
  value = args[++i];
  return true;
}
