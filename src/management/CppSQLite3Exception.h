#pragma once

// The one error type of the database access classes: a SQLite result code
// (or 1000 for an error these classes find themselves) and the text
// "<code name>[<code>]: <detail>". These classes are the only code of the
// program that throws; the management database catches before anything
// leaves its layer.

#include <exception>
#include <string>
#include <string_view>

class CppSQLite3Exception : public std::exception {
 public:
  // Errors found by the access classes rather than by the library.
  static constexpr int kAccessError = 1000;

  CppSQLite3Exception(int code, std::string_view detail);

  int errorCode() const { return code_; }
  const std::string& errorMessage() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

  // "SQLITE_OK" .. "SQLITE_RANGE" for 0..25, "SQLITE_ROW", "SQLITE_DONE",
  // "CPPSQLITE_ERROR" for 1000, "UNKNOWN_ERROR" for anything else.
  static const char* codeName(int code);

 private:
  int code_;
  std::string message_;
};
