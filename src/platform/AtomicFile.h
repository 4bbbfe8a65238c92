#pragma once

// Replacing a file whole, the way files holding settings and secrets must be:
// the new content goes to an owner-only temporary file in the same folder,
// is synced, and is renamed over the old file. A crash or a full disk in the
// middle leaves the old content, never a truncated file.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace platform {

// How far the new content must have gone before the call returns.
enum class FileSync {
  toDisk,     // synced, with the folder entry: survives a power loss
  untilBoot,  // renamed over the old file only: survives the program's crash,
              // for content that a restart of the machine makes void anyway
};

// A failure when the new content could not be put in place; the old file
// is then untouched. The file ends up with mode 0600.
Result replaceFileContents(const std::filesystem::path& file, std::string_view content,
                           FileSync sync = FileSync::toDisk);

struct FileReplacement {
  std::filesystem::path file;
  std::string content;
};

// How a prepared file is put in place: rename(2) semantics, 0 or -1 with
// errno. Tests give one that fails for a chosen file.
using RenameStep = std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)>;

// Replaces several files that must agree with each other (each as
// replaceFileContents does): every new content is written and synced to a
// temporary file first, then they are renamed in place in the given order.
// When one cannot be put in place, those already replaced get their old
// content back (a file that did not exist is removed again), so that all of
// them stay as they were, and the result is a failure. Only a crash
// between two renames can leave the files apart. An empty `rename` is the
// system's.
Result replaceFilesTogether(const std::vector<FileReplacement>& files, const RenameStep& rename = {});

}  // namespace platform
