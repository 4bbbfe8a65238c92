/*
 * Reads the rows of one stepped statement. The constructor takes a statement already on its first
 * row or at its end, next steps on, and the value getters find a column by name, return the
 * caller's null value for SQL NULL and otherwise copy the value out. An owned statement is
 * finalised in finish or on a step error; a borrowed one is only let go, and after a failed step
 * it is reset.
 */
#include "management/CppSQLite3Query.h"

#include <sqlite3.h>

#include <cstring>
#include <utility>

#include "management/CppSQLite3Exception.h"

// The column count is read once here; columnIndex and columnType check against it.
CppSQLite3Query::CppSQLite3Query(sqlite3* connection, sqlite3_stmt* statement, bool atEnd, bool ownsStatement)
    : connection_(connection),
      statement_(statement),
      atEnd_(atEnd),
      columnCount_(statement != nullptr ? sqlite3_column_count(statement) : 0),
      ownsStatement_(ownsStatement) {}

CppSQLite3Query::~CppSQLite3Query() {
  try {
    finish();
  } catch (const CppSQLite3Exception&) {
    // The statement is gone either way; a destructor has nobody to tell.
  }
}

// The moved-from query keeps no statement, so its destructor neither finalises nor steps it.
CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : connection_(other.connection_),
      statement_(std::exchange(other.statement_, nullptr)),
      atEnd_(other.atEnd_),
      columnCount_(other.columnCount_),
      ownsStatement_(other.ownsStatement_) {}

bool CppSQLite3Query::atEnd() const {
  checkStatement();
  return atEnd_;
}

void CppSQLite3Query::next() {
  checkStatement();
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_DONE) {
    atEnd_ = true;
  } else if (result == SQLITE_ROW) {
    atEnd_ = false;
  } else {
    failStep();
  }
}

int CppSQLite3Query::columnIndex(const char* name) const {
  checkStatement();
  if (name != nullptr) {
    // Linear search by exact, case-sensitive name; the first column with that name wins.
    for (int index = 0; index < columnCount_; ++index) {
      const char* column = sqlite3_column_name(statement_, index);
      if (column != nullptr && std::strcmp(column, name) == 0) return index;
    }
  }
  throw CppSQLite3Exception(CppSQLite3Exception::kAccessError, "Invalid field name requested");
}

int CppSQLite3Query::columnType(int index) const {
  checkStatement();
  if (index < 0 || index >= columnCount_) {
    throw CppSQLite3Exception(CppSQLite3Exception::kAccessError, "Invalid field index requested");
  }
  return sqlite3_column_type(statement_, index);
}

int CppSQLite3Query::intValue(const char* name, int nullValue) const {
  const int index = columnIndex(name);
  // Checked before conversion, because sqlite3_column_int would turn NULL into 0.
  if (columnType(index) == SQLITE_NULL) return nullValue;
  return sqlite3_column_int(statement_, index);
}

std::string CppSQLite3Query::textValue(const char* name, const std::string& nullValue) const {
  const int index = columnIndex(name);
  if (columnType(index) == SQLITE_NULL) return nullValue;
  const unsigned char* text = sqlite3_column_text(statement_, index);
  // The length is asked for after the text so that it matches the text conversion; embedded zero
  // bytes are kept.
  const int length = sqlite3_column_bytes(statement_, index);
  if (text == nullptr) return nullValue;
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

std::vector<std::uint8_t> CppSQLite3Query::blobValue(const char* name,
                                                     const std::vector<std::uint8_t>& nullValue) const {
  const int index = columnIndex(name);
  if (columnType(index) == SQLITE_NULL) return nullValue;
  const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, index));
  const int length = sqlite3_column_bytes(statement_, index);
  // The library gives no pointer for a zero-length blob, so such a value reads as empty rather
  // than as nullValue.
  if (bytes == nullptr) return {};
  return std::vector<std::uint8_t>(bytes, bytes + length);
}

void CppSQLite3Query::finish() {
  if (statement_ == nullptr) return;
  sqlite3_stmt* statement = std::exchange(statement_, nullptr);
  // A borrowed statement is only let go here.
  if (!ownsStatement_) return;
  const int result = sqlite3_finalize(statement);
  if (result != SQLITE_OK) throw CppSQLite3Exception(result, sqlite3_errmsg(connection_));
}

void CppSQLite3Query::checkStatement() const {
  if (statement_ == nullptr) {
    throw CppSQLite3Exception(CppSQLite3Exception::kAccessError, "Null Virtual Machine pointer");
  }
}

void CppSQLite3Query::failStep() {
  sqlite3_stmt* statement = std::exchange(statement_, nullptr);
  // A borrowed statement belongs to its CppSQLite3Statement, which finalises
  // it; here it is only made ready to run again.
  const int result = ownsStatement_ ? sqlite3_finalize(statement) : sqlite3_reset(statement);
  // The statement pointer is already cleared, so any later call on this query throws the access
  // error.
  throw CppSQLite3Exception(result, sqlite3_errmsg(connection_));
}
