// Any bytes as a column label (devices name the labels) and as a line of the
// column file: a label's line never holds a line break and reads back as the
// label.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/ColumnSetFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string line = ColumnSetFile::escapeLabel(bytes);
  if (line.find_first_of("\r\n") != std::string::npos) __builtin_trap();
  if (ColumnSetFile::unescapeLabel(line) != bytes) __builtin_trap();
  (void)ColumnSetFile::unescapeLabel(bytes);
  return 0;
}
