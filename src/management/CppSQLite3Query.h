#pragma once

// A cursor over the rows of a SELECT. A query made by the connection owns
// its statement and finalises it when finished; one made from a prepared
// statement only reads it.

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class CppSQLite3Query {
 public:
  CppSQLite3Query(sqlite3* connection, sqlite3_stmt* statement, bool atEnd, bool ownsStatement);
  ~CppSQLite3Query();
  CppSQLite3Query(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query& operator=(CppSQLite3Query&& other) = delete;
  CppSQLite3Query(const CppSQLite3Query&) = delete;
  CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;

  bool atEnd() const;
  void next();

  // The first column named exactly `name`.
  int columnIndex(const char* name) const;
  // The storage class (SQLITE_INTEGER .. SQLITE_NULL) of the current row's column.
  int columnType(int index) const;
  int intValue(const char* name, int nullValue) const;
  std::string textValue(const char* name, const std::string& nullValue) const;
  // The bytes of a BLOB column; `nullValue` when it is NULL.
  std::vector<std::uint8_t> blobValue(const char* name, const std::vector<std::uint8_t>& nullValue) const;

  // Finalises an owned statement; a non-zero result throws.
  void finish();

 private:
  void checkStatement() const;
  // After a failed step: finalises (owned) or resets (borrowed) the
  // statement, forgets it and throws.
  [[noreturn]] void failStep();

  sqlite3* connection_;
  sqlite3_stmt* statement_;
  bool atEnd_;
  int columnCount_;
  bool ownsStatement_;
};
