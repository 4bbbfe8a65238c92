/*
 * Quotes a field only when it contains a comma, a double quote, CR or LF, doubling inner quotes,
 * so a"b becomes "a""b". csvLine joins the fields with commas and ends each line with CRLF.
 */
#include "common/CsvText.h"

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string result = "\"";
  for (const char c : text) {
    if (c == '"') result += '"';
    result += c;
  }
  return result + "\"";
}

std::string csvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += csvField(fields[i]);
  }
  return line + "\r\n";
}
