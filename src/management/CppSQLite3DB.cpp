/*
 * Wraps one sqlite3 connection handle. open replaces any earlier connection; the execute and
 * prepare calls check that a connection is open and turn every non-OK result into a
 * CppSQLite3Exception; close releases the handle through close_v2. Query and statement objects
 * receive the raw connection and statement handles.
 */
#include "management/CppSQLite3DB.h"

#include <sqlite3.h>

#include "management/CppSQLite3Exception.h"

CppSQLite3DB::~CppSQLite3DB() { close(); }

void CppSQLite3DB::open(const std::string& path) {
  // Reopening first drops the current connection, so one object never holds two.
  close();
  sqlite3* connection = nullptr;
  const int result = sqlite3_open(path.c_str(), &connection);
  if (result != SQLITE_OK) {
    // The library hands out a handle even when it fails, for the message.
    const std::string detail = connection != nullptr ? sqlite3_errmsg(connection) : sqlite3_errstr(result);
    sqlite3_close(connection);
    throw CppSQLite3Exception(result, detail);
  }
  connection_ = connection;
  // Applied on every open so that a locked database is waited on for busyWait_ rather than failing
  // at once.
  sqlite3_busy_timeout(connection_, busyWait_);
}

void CppSQLite3DB::close() {
  if (connection_ == nullptr) return;
  // Statements still alive keep the connection as a zombie until they go.
  sqlite3_close_v2(connection_);
  connection_ = nullptr;
}

int CppSQLite3DB::executeUpdate(const std::string& sql) {
  checkOpen();
  char* error = nullptr;
  const int result = sqlite3_exec(connection_, sql.c_str(), nullptr, nullptr, &error);
  if (result != SQLITE_OK) {
    const std::string detail = error != nullptr ? error : "";
    sqlite3_free(error);
    throw CppSQLite3Exception(result, detail);
  }
  // sqlite3_changes counts only the last INSERT, UPDATE or DELETE run.
  return sqlite3_changes(connection_);
}

CppSQLite3Query CppSQLite3DB::executeQuery(const std::string& sql) {
  checkOpen();
  sqlite3_stmt* statement = nullptr;
  const int compiled = sqlite3_prepare_v2(connection_, sql.c_str(), -1, &statement, nullptr);
  if (compiled != SQLITE_OK) throw CppSQLite3Exception(compiled, "");
  const int stepped = sqlite3_step(statement);
  // The third argument tells the query whether it is already past its last row; the last one hands
  // the statement over for the query to finalise.
  if (stepped == SQLITE_DONE) return CppSQLite3Query(connection_, statement, true, true);
  if (stepped == SQLITE_ROW) return CppSQLite3Query(connection_, statement, false, true);
  const int finalised = sqlite3_finalize(statement);
  throw CppSQLite3Exception(finalised, sqlite3_errmsg(connection_));
}

CppSQLite3Statement CppSQLite3DB::prepare(const std::string& sql) {
  checkOpen();
  sqlite3_stmt* statement = nullptr;
  const int result = sqlite3_prepare_v2(connection_, sql.c_str(), -1, &statement, nullptr);
  if (result != SQLITE_OK) throw CppSQLite3Exception(result, "");
  return CppSQLite3Statement(connection_, statement);
}

void CppSQLite3DB::checkOpen() const {
  if (connection_ == nullptr) throw CppSQLite3Exception(CppSQLite3Exception::kAccessError, "Database not open");
}
