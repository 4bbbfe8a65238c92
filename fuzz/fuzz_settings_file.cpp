// Any bytes as the settings file, read from a memory file: what the document
// finds in it survives the document's own text (what saving writes), and the
// settings read from it stay in their ranges whatever the file says.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "MemoryFile.h"
#include "app/AppSettings.h"
#include "platform/HostEntryRule.h"
#include "platform/IniDocument.h"
#include "platform/SettingsStore.h"

namespace {
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The section and key names the text may hold, as "[name]" and "key=" lines;
// the document is asked about each, so no name of its own is needed.
std::vector<std::pair<std::string, std::string>> namesIn(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> names{{"", ""}};
  std::string section;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of(std::string_view("\r\n\0", 3));
    const std::string_view line = trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.starts_with('[')) {
      const std::size_t close = line.find(']');
      section = std::string(trimmed(line.substr(1, close == std::string_view::npos ? line.npos : close - 1)));
      names.emplace_back(section, "");
    } else if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
      names.emplace_back(section, std::string(trimmed(line.substr(0, equals))));
    }
  }
  return names;
}

void checkSettings(const std::filesystem::path& path, const platform::IniDocument& document) {
  const char* const section = platform::SettingsStore::kSectionName;
  platform::SettingsStore store(path);
  if (store.keyExists() != document.hasSection(section)) __builtin_trap();
  AppSettings settings;
  if (settings.load(store) != document.hasSection(section)) __builtin_trap();
  if (store.isOpen()) __builtin_trap();
  (void)AppSettings::readSearchOnStart(store);

  if (settings.watchIntervalSeconds < 1 || settings.watchIntervalSeconds > AppSettings::kLongestWatchIntervalSeconds) {
    __builtin_trap();
  }
  if (settings.webDeadlineSeconds < 1 || settings.webDeadlineSeconds > AppSettings::kLongestWebDeadlineSeconds) {
    __builtin_trap();
  }
  if (settings.xrd07.line.baud <= 0 || settings.xrd07.unlockSequence.size() != 5) __builtin_trap();
  // A list is taken whole or not at all.
  if (!settings.hostEntryAllow.empty()) {
    const auto text = document.value(section, AppSettings::kHostEntryAllowName);
    if (!text || platform::parseIpv4NetworkList(*text) != settings.hostEntryAllow) __builtin_trap();
  }
  for (const platform::Ipv4Network& network : settings.hostEntryAllow) {
    if (network.prefixLength < 0 || network.prefixLength > 32) __builtin_trap();
    if (platform::parseIpv4Network(platform::formatIpv4Network(network)) != network) __builtin_trap();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const MemoryFile file(bytes);
  platform::IniDocument document;
  if (document.load(file.path()) != platform::IniDocument::LoadStatus::loaded) __builtin_trap();

  platform::ResultOf<std::string> formatted = document.format();
  if (!formatted) __builtin_trap();
  const std::string text = std::move(formatted).value();
  const MemoryFile written(text);
  platform::IniDocument reread;
  if (reread.load(written.path()) != platform::IniDocument::LoadStatus::loaded) __builtin_trap();
  // Asked both ways, so the text neither loses nor invents a name. The
  // nameless part (keys before any "[...]", or "[]") is written without a
  // header line, so when it has no keys it is not written at all; no name
  // the program uses is empty.
  for (const std::string_view source : {bytes, std::string_view(text)}) {
    for (const auto& [section, key] : namesIn(source)) {
      if (!section.empty() && document.hasSection(section) != reread.hasSection(section)) __builtin_trap();
      if (document.value(section, key) != reread.value(section, key)) __builtin_trap();
    }
  }

  checkSettings(file.path(), document);
  return 0;
}
