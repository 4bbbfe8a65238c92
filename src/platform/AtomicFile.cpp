#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <system_error>

namespace platform {

namespace {

std::string systemReason(const std::string& what, int error) { return what + ": " + std::strerror(error); }

std::filesystem::path folderOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

bool writeAll(int descriptor, std::string_view content) {
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t count = ::write(descriptor, content.data() + written, content.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(count);
  }
  return true;
}

// The rename is durable only once the folder's entry is on disk; a failure
// here loses nothing that was there before, so it is not reported.
void syncFolder(const std::filesystem::path& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

// Writes `content` to a new owner-only file beside `file` (synced unless
// `sync` says the file need only outlive the process); `temporary` receives
// its path.
bool writeTemporary(const std::filesystem::path& file, std::string_view content, std::string& temporary,
                    std::string& error, FileSync sync = FileSync::toDisk) {
  const std::filesystem::path folder = folderOf(file);
  // mkstemp makes the file owner-only (0600) before any byte is written.
  temporary = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) {
    error = systemReason("cannot create a file in " + folder.string(), errno);
    return false;
  }
  const bool written = writeAll(descriptor, content) && (sync == FileSync::untilBoot || ::fsync(descriptor) == 0);
  const int writeError = errno;
  const bool closed = ::close(descriptor) == 0;
  if (!written || !closed) {
    error = systemReason("cannot write " + temporary, written ? errno : writeError);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

// One file of a replacement together: its new content waits in `temporary`,
// its old one stays reachable as `previous` (a second name of the same file)
// until all files are in place.
struct PreparedFile {
  std::filesystem::path target;
  std::string temporary;
  std::string previous;  // empty when there was no old file
  bool replaced = false;
};

void discard(const std::vector<PreparedFile>& prepared) {
  for (const PreparedFile& file : prepared) {
    if (!file.replaced && !file.temporary.empty()) ::unlink(file.temporary.c_str());
    if (!file.previous.empty()) ::unlink(file.previous.c_str());
  }
}

// Puts back the old content of every file already replaced; says in `error`
// what could not be put back, and where its old content was left.
void rollBack(std::vector<PreparedFile>& prepared, std::string& error) {
  for (auto file = prepared.rbegin(); file != prepared.rend(); ++file) {
    if (!file->replaced) continue;
    const bool restored = file->previous.empty() ? ::unlink(file->target.c_str()) == 0
                                                 : ::rename(file->previous.c_str(), file->target.c_str()) == 0;
    const int failure = errno;
    if (!restored) {
      error += "; " + systemReason(file->target.string() + " could not be put back", failure);
      if (!file->previous.empty()) error += " (its old content is in " + file->previous + ")";
    }
    file->previous.clear();  // in place again, none, or left for the user
  }
}

int systemRename(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str());
}

}  // namespace

Result replaceFileContents(const std::filesystem::path& file, std::string_view content, FileSync sync) {
  std::string temporary;
  std::string error;
  if (!writeTemporary(file, content, temporary, error, sync)) return Result::failure(error);
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    const int failure = errno;
    ::unlink(temporary.c_str());
    return Result::failure(systemReason("cannot replace " + file.string(), failure));
  }
  if (sync == FileSync::toDisk) syncFolder(folderOf(file));
  return Result::success();
}

Result replaceFilesTogether(const std::vector<FileReplacement>& files, const RenameStep& rename) {
  const RenameStep& putInPlace = rename ? rename : RenameStep(systemRename);
  std::string error;
  std::vector<PreparedFile> prepared;
  for (const FileReplacement& replacement : files) {
    PreparedFile file;
    file.target = replacement.file;
    if (!writeTemporary(file.target, replacement.content, file.temporary, error)) {
      discard(prepared);
      return Result::failure(error);
    }
    std::error_code code;
    if (std::filesystem::symlink_status(file.target, code).type() != std::filesystem::file_type::not_found) {
      file.previous = file.temporary + ".previous";
      if (::link(file.target.c_str(), file.previous.c_str()) != 0) {
        const int failure = errno;
        error = systemReason("cannot keep the old " + file.target.string() + " while it is replaced", failure);
        file.previous.clear();
        prepared.push_back(file);
        discard(prepared);
        return Result::failure(error);
      }
    }
    prepared.push_back(file);
  }

  for (PreparedFile& file : prepared) {
    if (putInPlace(file.temporary, file.target) != 0) {
      const int failure = errno;
      error = systemReason("cannot replace " + file.target.string(), failure);
      rollBack(prepared, error);
      discard(prepared);
      return Result::failure(error);
    }
    file.replaced = true;
  }
  discard(prepared);  // the old contents are no longer needed
  std::set<std::filesystem::path> folders;
  for (const PreparedFile& file : prepared) folders.insert(folderOf(file.target));
  for (const std::filesystem::path& folder : folders) syncFolder(folder);
  return Result::success();
}

}  // namespace platform
