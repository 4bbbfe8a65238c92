#include "platform/IniDocument.h"

// Values are ASCII text written by this program: no conversion is needed.
#define SI_NO_CONVERSION
// Header-only: Debian's header keeps the template's code behind this,
// and its library would bring ICU along.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <system_error>

namespace platform {

struct IniDocument::Content {
  CSimpleIniA ini{/*isUtf8*/ true, /*multiKey*/ false, /*multiLine*/ false};
};

namespace {

bool breaksLine(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

}  // namespace

IniDocument::IniDocument() : content_(std::make_unique<Content>()) {}

IniDocument::~IniDocument() = default;

IniDocument::LoadStatus IniDocument::load(const std::filesystem::path& file) {
  clear();
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return error ? LoadStatus::unreadable : LoadStatus::absent;
  // A folder or a device at the file's name opens like a file but has no
  // size the reader can use: it is unreadable.
  if (!std::filesystem::is_regular_file(file, error)) return LoadStatus::unreadable;
  if (content_->ini.LoadFile(file.c_str()) < 0) {
    content_->ini.Reset();
    return LoadStatus::unreadable;
  }
  return LoadStatus::loaded;
}

void IniDocument::clear() { content_->ini.Reset(); }

bool IniDocument::hasSection(const std::string& section) const { return content_->ini.SectionExists(section.c_str()); }

std::optional<std::string> IniDocument::value(const std::string& section, const std::string& key) const {
  const char* text = content_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

Result IniDocument::setValue(const std::string& section, const std::string& key, const std::string& value) {
  if (section.empty() || key.empty() || breaksLine(section) || breaksLine(key) || breaksLine(value) ||
      section.find(']') != std::string::npos || key.find('=') != std::string::npos) {
    return Result::failure("a name or value would change the structure of the file");
  }
  if (content_->ini.SetValue(section.c_str(), key.c_str(), value.c_str()) < 0) {
    return Result::failure("cannot hold the value of " + key);
  }
  return Result::success();
}

ResultOf<std::string> IniDocument::format() const {
  std::string text;
  if (content_->ini.Save(text) < 0) return ResultOf<std::string>::failure("cannot format the INI text");
  return text;
}

}  // namespace platform
