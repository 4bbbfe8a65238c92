#pragma once

// A prepared statement with "?" parameters, counted from 1. It can run many
// times: bind, execute, and it is reset for the next bindings.

#include <cstdint>
#include <span>
#include <string>

#include "management/CppSQLite3Query.h"

struct sqlite3;
struct sqlite3_stmt;

class CppSQLite3Statement {
 public:
  CppSQLite3Statement(sqlite3* connection, sqlite3_stmt* statement);
  ~CppSQLite3Statement();
  CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
  CppSQLite3Statement& operator=(CppSQLite3Statement&&) = delete;
  CppSQLite3Statement(const CppSQLite3Statement&) = delete;
  CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;

  // The library keeps its own copy of the text or bytes.
  void bindText(int parameter, const std::string& value);
  void bindInt(int parameter, std::int32_t value);
  void bindBlob(int parameter, std::span<const std::uint8_t> value);

  // Steps once; the rows changed, and the statement is reset.
  int executeUpdate();
  // Steps once; the query reads this statement and does not own it.
  CppSQLite3Query executeQuery();
  void reset();
  void finish();

 private:
  void checkReady() const;
  [[noreturn]] void failStep();

  sqlite3* connection_;
  sqlite3_stmt* statement_;
};
