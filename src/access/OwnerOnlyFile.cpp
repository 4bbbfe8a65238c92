#include "access/OwnerOnlyFile.h"

#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

bool replaceOwnerOnlyFile(const fs::path& path, std::span<const std::uint8_t> bytes, std::string& error) {
  const fs::path temporary = fs::path(path).concat(".new");
  std::error_code code;
  fs::remove(temporary, code);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot create " + temporary.string();
      return false;
    }
    // Narrow the permissions before any secret byte is written.
    fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, code);
    if (code) {
      error = "cannot restrict " + temporary.string() + ": " + code.message();
      out.close();
      fs::remove(temporary, code);
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      error = "cannot write " + temporary.string();
      out.close();
      fs::remove(temporary, code);
      return false;
    }
  }
  fs::rename(temporary, path, code);
  if (code) {
    error = "cannot replace " + path.string() + ": " + code.message();
    fs::remove(temporary, code);
    return false;
  }
  error.clear();
  return true;
}

std::optional<std::vector<std::uint8_t>> readFileStart(const fs::path& path, std::size_t limit) {
  // A folder opens like a file on Linux but gives no bytes: that is unreadable, not empty.
  std::error_code code;
  if (!fs::is_regular_file(path, code)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes(limit);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}
