#pragma once

// The program's settings key ("Software\BRELLIC\ZIVSearch\" on the original
// platform) as an INI file with one section. Same value names, same
// "key exists / value missing" meaning: the key exists when the file holds
// the section, a value exists when the section holds its name.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/Result.h"

namespace platform {

class SettingsStore {
 public:
  static constexpr const char* kSectionName = "ZIVSearch";

  // $XDG_CONFIG_HOME/BRELLIC/ZIVSearch.ini, or $HOME/.config/BRELLIC/ZIVSearch.ini
  // when XDG_CONFIG_HOME is unset or not absolute. Empty when neither is known.
  static std::filesystem::path defaultPath();

  explicit SettingsStore(std::filesystem::path file);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  const std::filesystem::path& path() const { return file_; }

  // Reads the file. False ("the key cannot be opened") when the file is
  // absent, unreadable or has no settings section.
  bool openForReading();
  // Reads the file when it exists and creates the key when absent: the
  // folder, and the file with an empty section. A failure when that cannot
  // be done; nothing is open then.
  Result openForWriting();
  // Whether the file holds the settings section; opens nothing.
  bool keyExists() const;
  bool isOpen() const { return open_; }
  void close();

  // A value of the open key; nothing when the key is not open, the value is
  // absent or its text is not of the type asked for.
  std::optional<int> readInteger(const std::string& name) const;
  std::optional<bool> readBool(const std::string& name) const;
  std::optional<std::string> readText(const std::string& name) const;
  bool valueExists(const std::string& name) const;

  // Changes the open key in memory; save() writes them. False when the key
  // is not open for writing.
  bool writeInteger(const std::string& name, int value);
  bool writeBool(const std::string& name, bool value);

  // Writes the key to the file at once: a temporary file in the same folder,
  // owner-only, synced, then renamed over the old file, so that a crash
  // leaves the old or the new settings, never half of them.
  Result save();

 private:
  struct Content;

  Result load(bool mustHaveSection);
  Result writeFile(const std::string& text);

  std::filesystem::path file_;
  std::unique_ptr<Content> content_;
  bool open_ = false;
  bool writable_ = false;
};

}  // namespace platform
