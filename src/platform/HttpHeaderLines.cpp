/*
 * Parses HTTP header lines one at a time. A status line replaces the stored status and clears the
 * stored Location, and any other line is checked for a Location header. location() hands that
 * value back only while the last status is 301, 302 or 303.
 */
#include "platform/HttpHeaderLines.h"

#include <cctype>

namespace platform {

namespace {

// Strips whitespace at both ends, CR LF included.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// "HTTP/1.1 302 Found" -> 302; 0 when the line is no status line.
int statusOfLine(std::string_view line) {
  // "HTTP/1.1 302 Found": the first space is at index 8, so rest is "302 Found" and its three
  // digits give 302; "HTTP/1.1 99" gives 0.
  if (!startsWithNoCase(line, "HTTP/")) return 0;
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return 0;
  std::string_view rest = line.substr(space + 1);
  int status = 0;
  std::size_t digits = 0;
  while (digits < rest.size() && digits < 3 && std::isdigit(static_cast<unsigned char>(rest[digits]))) {
    status = status * 10 + (rest[digits] - '0');
    ++digits;
  }
  return digits == 3 && status >= 100 ? status : 0;  // "002" is no status
}

}  // namespace

void HttpHeaderLines::add(std::string_view line) {
  line = trimmed(line);
  if (const int status = statusOfLine(line); status != 0) {
    status_ = status;
    location_.clear();  // a new answer starts
    return;
  }
  constexpr std::string_view name = "Location:";
  // "Location:  /login" stores "/login"; a later Location line in the same answer overwrites it.
  if (startsWithNoCase(line, name)) location_ = std::string(trimmed(line.substr(name.size())));
}

std::string HttpHeaderLines::location() const {
  return status_ == 301 || status_ == 302 || status_ == 303 ? location_ : std::string();
}

}  // namespace platform
