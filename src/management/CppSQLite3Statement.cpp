/*
 * Wraps one prepared statement so it can be bound and run many times. Every bind and execute first
 * checks that both handles are set, and any non-OK result becomes a CppSQLite3Exception.
 * executeUpdate resets after a finished step, while executeQuery hands the live statement to a
 * query that does not own it. finish nulls the handle before finalising, so later calls and the
 * destructor do nothing.
 */
#include "management/CppSQLite3Statement.h"

#include <sqlite3.h>

#include <utility>

#include "management/CppSQLite3Exception.h"

CppSQLite3Statement::CppSQLite3Statement(sqlite3* connection, sqlite3_stmt* statement)
    : connection_(connection), statement_(statement) {}

CppSQLite3Statement::~CppSQLite3Statement() {
  try {
    finish();
  } catch (const CppSQLite3Exception&) {
    // Finalised either way; a destructor has nobody to tell.
  }
}

CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept
    : connection_(other.connection_), statement_(std::exchange(other.statement_, nullptr)) {}

void CppSQLite3Statement::bindText(int parameter, const std::string& value) {
  checkReady();
  // A length of -1 makes SQLite read up to the first zero byte, so any text after an embedded zero
  // is not bound.
  const int result = sqlite3_bind_text(statement_, parameter, value.c_str(), -1, SQLITE_TRANSIENT);
  if (result != SQLITE_OK) throw CppSQLite3Exception(result, "Error binding string param");
}

void CppSQLite3Statement::bindInt(int parameter, std::int32_t value) {
  checkReady();
  const int result = sqlite3_bind_int(statement_, parameter, value);
  if (result != SQLITE_OK) throw CppSQLite3Exception(result, "Error binding int param");
}

void CppSQLite3Statement::bindBlob(int parameter, std::span<const std::uint8_t> value) {
  checkReady();
  const int result =
      sqlite3_bind_blob(statement_, parameter, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  if (result != SQLITE_OK) throw CppSQLite3Exception(result, "Error binding blob param");
}

int CppSQLite3Statement::executeUpdate() {
  checkReady();
  const int result = sqlite3_step(statement_);
  if (result != SQLITE_DONE) failStep();
  // The count is taken from the connection: it reports the rows changed by the most recent insert,
  // update or delete on it.
  const int changed = sqlite3_changes(connection_);
  reset();
  return changed;
}

CppSQLite3Query CppSQLite3Statement::executeQuery() {
  checkReady();
  const int result = sqlite3_step(statement_);
  // Neither query owns the statement, so this object must outlive it, and the query advances the
  // same handle that later bindings use.
  if (result == SQLITE_DONE) return CppSQLite3Query(connection_, statement_, true, false);
  if (result == SQLITE_ROW) return CppSQLite3Query(connection_, statement_, false, false);
  failStep();
}

void CppSQLite3Statement::reset() {
  if (statement_ == nullptr) return;
  const int result = sqlite3_reset(statement_);
  if (result != SQLITE_OK) throw CppSQLite3Exception(result, sqlite3_errmsg(connection_));
}

void CppSQLite3Statement::finish() {
  if (statement_ == nullptr) return;
  const int result = sqlite3_finalize(std::exchange(statement_, nullptr));
  if (result != SQLITE_OK) throw CppSQLite3Exception(result, sqlite3_errmsg(connection_));
}

void CppSQLite3Statement::checkReady() const {
  if (connection_ == nullptr) throw CppSQLite3Exception(CppSQLite3Exception::kAccessError, "Database not open");
  if (statement_ == nullptr) {
    throw CppSQLite3Exception(CppSQLite3Exception::kAccessError, "Null Virtual Machine pointer");
  }
}

void CppSQLite3Statement::failStep() {
  // After a failed step, reset returns that step's error code, which the exception carries along
  // with the connection's message.
  const int result = sqlite3_reset(statement_);
  throw CppSQLite3Exception(result, sqlite3_errmsg(connection_));
}
