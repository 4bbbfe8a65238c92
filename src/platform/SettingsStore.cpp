/*
 * Keeps the settings as one section of an INI file, parsed with SimpleIni into a Content held by
 * pointer. load resets the parsed data and reads the file. openForReading requires both file and
 * section, while openForWriting accepts a missing file and creates the section on disk. Reads need
 * open_ and writes need writable_. Writes change memory only until save formats the INI as text
 * and writeFile creates the folder and replaces the file. close drops the parsed data and both
 * flags.
 */
#include "platform/SettingsStore.h"

#include "platform/AtomicFile.h"

// Values are plain ASCII (numbers and true/false): no wide-character
// conversion is needed.
#define SI_NO_CONVERSION
// Header-only: Debian's header keeps the template's code behind this,
// and its library would bring ICU along.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace platform {

// UTF-8, one value per name (a later SetValue replaces it), no multi-line values.
struct SettingsStore::Content {
  CSimpleIniA ini{/*isUtf8*/ true, /*multiKey*/ false, /*multiLine*/ false};
};

namespace {

std::string systemReason(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// Loads `file` into `ini`; a failure when it exists but cannot be read.
Result loadIni(const std::filesystem::path& file, CSimpleIniA& ini, bool& exists) {
  // The reset comes first so that an absent file leaves an empty INI rather than earlier values.
  ini.Reset();
  std::error_code error;
  // A failed check leaves exists false, so the file counts as absent.
  exists = std::filesystem::exists(file, error);
  if (!exists) return Result::success();
  // A folder at the file's name opens like a file but has no usable size.
  if (!std::filesystem::is_regular_file(file, error)) {
    return Result::failure("cannot read " + file.string() + ": not a regular file");
  }
  // A negative result means nothing was loaded; the reason given is whatever errno holds then.
  if (ini.LoadFile(file.c_str()) < 0) return Result::failure(systemReason("cannot read " + file.string(), errno));
  return Result::success();
}

}  // namespace

std::filesystem::path SettingsStore::defaultPath() {
  const std::filesystem::path relative = std::filesystem::path("BRELLIC") / "ZIVSearch.ini";
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored; for example, "cfg" falls through to HOME.
  if (configHome != nullptr && configHome[0] == '/') return std::filesystem::path(configHome) / relative;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / ".config" / relative;
  // An empty path makes load fail with its own message.
  return {};
}

SettingsStore::SettingsStore(std::filesystem::path file)
    : file_(std::move(file)), content_(std::make_unique<Content>()) {}

SettingsStore::~SettingsStore() = default;

Result SettingsStore::load(bool mustHaveSection) {
  // Closing first means a failed load leaves nothing open.
  close();
  bool exists = false;
  if (file_.empty()) return Result::failure("no settings file: neither XDG_CONFIG_HOME nor HOME is set");
  if (Result loaded = loadIni(file_, content_->ini, exists); !loaded) return loaded;
  // Only openForReading demands the file and section; openForWriting accepts both missing.
  if (mustHaveSection && !exists) return Result::failure(file_.string() + " does not exist");
  if (mustHaveSection && !content_->ini.SectionExists(kSectionName)) {
    return Result::failure(file_.string() + " has no [" + std::string(kSectionName) + "] section");
  }
  return Result::success();
}

bool SettingsStore::openForReading() {
  // The failure's message is dropped; callers see only false.
  if (!load(true)) return false;
  open_ = true;
  writable_ = false;
  return true;
}

Result SettingsStore::openForWriting() {
  if (Result loaded = load(false); !loaded) return loaded;
  open_ = true;
  writable_ = true;
  if (!content_->ini.SectionExists(kSectionName)) {
    // A null name and value create the empty section, which is saved at once so the file exists
    // afterwards.
    content_->ini.SetValue(kSectionName, nullptr, nullptr);
    if (Result saved = save(); !saved) {
      // A failed save closes the key, so nothing stays open.
      close();
      return saved;
    }
  }
  return Result::success();
}

bool SettingsStore::keyExists() const {
  // A separate INI is used, so the open key's data is untouched.
  CSimpleIniA ini;
  bool exists = false;
  return !file_.empty() && loadIni(file_, ini, exists) && exists && ini.SectionExists(kSectionName);
}

void SettingsStore::close() {
  content_->ini.Reset();
  open_ = false;
  writable_ = false;
}

bool SettingsStore::valueExists(const std::string& name) const {
  // The nullptr default tells a missing value from an empty one.
  return open_ && content_->ini.GetValue(kSectionName, name.c_str(), nullptr) != nullptr;
}

std::optional<int> SettingsStore::readInteger(const std::string& name) const {
  if (!open_) return std::nullopt;
  const char* text = content_->ini.GetValue(kSectionName, name.c_str(), nullptr);
  if (text == nullptr) return std::nullopt;
  const char* end = text + std::strlen(text);
  int value = 0;
  // The whole text must be a decimal int. "42" gives 42, while "12abc", "", " 5" and "+5" give
  // nothing, as does a value out of int's range.
  const auto [stop, error] = std::from_chars(text, end, value);
  if (error != std::errc() || stop != end || stop == text) return std::nullopt;
  return value;
}

std::optional<std::string> SettingsStore::readText(const std::string& name) const {
  if (!open_) return std::nullopt;
  const char* text = content_->ini.GetValue(kSectionName, name.c_str(), nullptr);
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

std::optional<bool> SettingsStore::readBool(const std::string& name) const {
  if (!open_) return std::nullopt;
  const char* text = content_->ini.GetValue(kSectionName, name.c_str(), nullptr);
  if (text == nullptr) return std::nullopt;
  const std::string value = text;
  // Only these four spellings count and case matters, so "True" or "yes" give nothing.
  if (value == "true" || value == "1") return true;
  if (value == "false" || value == "0") return false;
  return std::nullopt;
}

bool SettingsStore::writeInteger(const std::string& name, int value) {
  if (!writable_) return false;
  // A negative result means SetValue failed; inserting and updating both count as success.
  return content_->ini.SetValue(kSectionName, name.c_str(), std::to_string(value).c_str()) >= 0;
}

bool SettingsStore::writeBool(const std::string& name, bool value) {
  if (!writable_) return false;
  // The value is written as "true" or "false", which readBool reads back.
  return content_->ini.SetValue(kSectionName, name.c_str(), value ? "true" : "false") >= 0;
}

Result SettingsStore::save() {
  if (!writable_) return Result::failure("the settings are not open for writing");
  std::string text;
  if (content_->ini.Save(text) < 0) return Result::failure("cannot format the settings");
  return writeFile(text);
}

Result SettingsStore::writeFile(const std::string& text) {
  const std::filesystem::path folder = file_.parent_path();
  std::error_code error;
  // An existing folder is not an error.
  std::filesystem::create_directories(folder, error);
  if (error) return Result::failure("cannot create " + folder.string() + ": " + error.message());
  return replaceFileContents(file_, text);
}

}  // namespace platform
