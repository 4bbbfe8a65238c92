// Builds the delivered management database from its schema text:
//   make-management-database <schema.sql> <output.sqlite>
// The file is written beside the output under a temporary name and renamed
// into place, so an interrupted build never leaves half a database.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Reads the whole file byte for byte. It fails only if the file cannot be opened.
bool readText(const std::filesystem::path& file, std::string& text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  text = content.str();
  return true;
}

bool buildDatabase(const std::filesystem::path& output, const std::string& schema) {
  sqlite3* connection = nullptr;
  // sqlite3_open can return a handle even when it fails, so the message is read from it and it is
  // still closed.
  if (sqlite3_open(output.c_str(), &connection) != SQLITE_OK) {
    std::cerr << "cannot create " << output << ": " << sqlite3_errmsg(connection) << "\n";
    sqlite3_close(connection);
    return false;
  }
  char* error = nullptr;
  // The whole schema commits as one transaction. When sqlite3_exec stops at a failing statement,
  // closing the connection rolls back the open transaction.
  const std::string script = "BEGIN TRANSACTION;\n" + schema + "\nCOMMIT TRANSACTION;\n";
  const bool built = sqlite3_exec(connection, script.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
  if (!built) std::cerr << "schema failed: " << (error != nullptr ? error : "unknown error") << "\n";
  // sqlite3_free accepts null, so this runs on success as well.
  sqlite3_free(error);
  sqlite3_close(connection);
  return built;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make-management-database <schema.sql> <output.sqlite>\n";
    // Exit status 2 means bad usage, and 1 means any failure after that.
    return 2;
  }
  const std::filesystem::path schemaFile = argv[1];
  const std::filesystem::path output = argv[2];
  std::string schema;
  if (!readText(schemaFile, schema)) {
    std::cerr << "cannot read " << schemaFile << "\n";
    return 1;
  }
  // For example, "db.sqlite" is built first as "db.sqlite.part".
  std::filesystem::path partial = output;
  partial += ".part";
  std::error_code ignored;
  // A leftover part file from an earlier run is removed, so that sqlite starts from an empty file
  // rather than adding to the old tables.
  std::filesystem::remove(partial, ignored);
  if (!buildDatabase(partial, schema)) {
    std::filesystem::remove(partial, ignored);
    return 1;
  }
  std::error_code renamed;
  // rename replaces an existing output in one step. On failure the part file is left in place.
  std::filesystem::rename(partial, output, renamed);
  if (renamed) {
    std::cerr << "cannot write " << output << ": " << renamed.message() << "\n";
    return 1;
  }
  return 0;
}
