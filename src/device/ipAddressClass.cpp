/*
 * Turns dotted address text into four integers and orders two such addresses part by part. Each
 * part comes from leadingInteger, so text that is not an address still gives numbers.
 */
#include "device/ipAddressClass.h"

#include <climits>

namespace {

// Leading decimal digits of `text`; saturates instead of overflowing.
int leadingInteger(std::string_view text) {
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    const int digit = c - '0';
    // Stops before value * 10 + digit could pass INT_MAX. For example, 214748364 followed by 8
    // returns INT_MAX, while followed by 7 it gives exactly 2147483647.
    if (value > (INT_MAX - digit) / 10) return INT_MAX;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

ipAddressClass ipAddressClass::parse(std::string_view text) {
  ipAddressClass address;
  std::string_view rest = text;
  for (int index = 3; index >= 1; --index) {
    const std::size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos) {
      address.parts[static_cast<std::size_t>(index)] = leadingInteger(rest);
      return address;
    }
    address.parts[static_cast<std::size_t>(index)] = leadingInteger(rest.substr(dot + 1));
    rest = rest.substr(0, dot);
  }
  // With more than three dots, the leftover text keeps its dots and only its leading digits count,
  // so "1.2.3.4.5" gives parts 1, 3, 4, 5.
  address.parts[0] = leadingInteger(rest);
  return address;
}

int ipAddressClass::compare(const ipAddressClass& other) const {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] > other.parts[i]) return 1;
    if (parts[i] < other.parts[i]) return -1;
  }
  return 0;
}
