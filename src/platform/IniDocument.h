#pragma once

// A small INI file held in memory: read it, look values up by section and
// key, set values, and write it back whole by replacing the old file, so
// that a crash or a full disk leaves the old or the new content, never a
// mixture and never nothing.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/Result.h"

namespace platform {

class IniDocument {
 public:
  enum class LoadStatus { loaded, absent, unreadable };

  IniDocument();
  ~IniDocument();
  IniDocument(const IniDocument&) = delete;
  IniDocument& operator=(const IniDocument&) = delete;

  // Replaces the content with the file's. An absent file gives an empty
  // document; one that cannot be read, an empty one and `unreadable`.
  LoadStatus load(const std::filesystem::path& file);
  void clear();

  bool hasSection(const std::string& section) const;
  std::optional<std::string> value(const std::string& section, const std::string& key) const;

  // A failure, and nothing changed, when a name or the value could change
  // the file's structure: a line break or a NUL anywhere, a "]" in a
  // section name, a "=" in a key, or an empty section or key name.
  Result setValue(const std::string& section, const std::string& key, const std::string& value);

  // The file's text; platform::replaceFileContents writes it in place.
  ResultOf<std::string> format() const;

 private:
  struct Content;
  std::unique_ptr<Content> content_;
};

}  // namespace platform
