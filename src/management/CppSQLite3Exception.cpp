#include "management/CppSQLite3Exception.h"

#include <array>

namespace {

// The names the library's header gives the primary result codes 0..25. Code
// 26 and up are newer than the set this program names, so they stay unknown.
constexpr std::array<const char*, 26> kPrimaryCodeNames = {
    "SQLITE_OK",       "SQLITE_ERROR",      "SQLITE_INTERNAL", "SQLITE_PERM",     "SQLITE_ABORT",
    "SQLITE_BUSY",     "SQLITE_LOCKED",     "SQLITE_NOMEM",    "SQLITE_READONLY", "SQLITE_INTERRUPT",
    "SQLITE_IOERR",    "SQLITE_CORRUPT",    "SQLITE_NOTFOUND", "SQLITE_FULL",     "SQLITE_CANTOPEN",
    "SQLITE_PROTOCOL", "SQLITE_EMPTY",      "SQLITE_SCHEMA",   "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
    "SQLITE_MISMATCH", "SQLITE_MISUSE",     "SQLITE_NOLFS",    "SQLITE_AUTH",     "SQLITE_FORMAT",
    "SQLITE_RANGE"};

}  // namespace

CppSQLite3Exception::CppSQLite3Exception(int code, std::string_view detail)
    : code_(code), message_(std::string(codeName(code)) + "[" + std::to_string(code) + "]: " + std::string(detail)) {}

const char* CppSQLite3Exception::codeName(int code) {
  if (code >= 0 && code < static_cast<int>(kPrimaryCodeNames.size())) {
    return kPrimaryCodeNames[static_cast<std::size_t>(code)];
  }
  if (code == 100) return "SQLITE_ROW";
  if (code == 101) return "SQLITE_DONE";
  if (code == kAccessError) return "CPPSQLITE_ERROR";
  return "UNKNOWN_ERROR";
}
