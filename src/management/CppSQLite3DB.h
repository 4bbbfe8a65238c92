#pragma once

// One connection to a SQLite database file. Every failure is thrown as a
// CppSQLite3Exception; nothing returns an error code.

#include <string>

#include "management/CppSQLite3Query.h"
#include "management/CppSQLite3Statement.h"

struct sqlite3;

class CppSQLite3DB {
 public:
  // How long the library waits for a database another connection has
  // locked before it gives up.
  static constexpr int kBusyWaitMs = 60000;

  CppSQLite3DB() = default;
  ~CppSQLite3DB();
  CppSQLite3DB(const CppSQLite3DB&) = delete;
  CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;

  // Opens (and, when missing, creates) the file.
  void open(const std::string& path);
  // Does nothing when already closed.
  void close();
  bool isOpen() const { return connection_ != nullptr; }

  // Runs one or more statements without rows; the rows changed by the last.
  int executeUpdate(const std::string& sql);
  // The first row is already stepped to; atEnd() at once when there is none.
  CppSQLite3Query executeQuery(const std::string& sql);
  CppSQLite3Statement prepare(const std::string& sql);

 private:
  void checkOpen() const;

  sqlite3* connection_ = nullptr;
  int busyWait_ = kBusyWaitMs;
};
