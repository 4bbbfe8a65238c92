#pragma once

// Why the last operation on the management database failed: the code and
// text of the CppSQLite3Exception it raised (code 0 and "" after success).

#include <string>

struct DatabaseError {
  int code = 0;
  std::string message;
  // The database file the operation worked on, for messages that name it.
  std::string file;
};
