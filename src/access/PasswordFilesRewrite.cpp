#include "access/PasswordFilesRewrite.h"

#include <optional>

#include "access/DeviceCredentials.h"
#include "access/UtilityPasswordFile.h"

PasswordFilesRewrite rewritePasswordFiles(const UtilityPasswordFile& passwordFile,
                                          const std::filesystem::path& credentialFile, const std::string& oldPassword,
                                          const std::string& newPassword, const platform::RenameStep& rename) {
  PasswordFilesRewrite rewrite;
  const std::optional<std::string> keyContent = passwordFile.contentFor(newPassword);
  if (!keyContent) {
    rewrite.error = "A password has at most 32 characters.";
    return rewrite;
  }
  std::vector<platform::FileReplacement> files{{passwordFile.path(), *keyContent}};

  CarriedCredentials carried = readCredentialsToCarry(credentialFile, passwordFile.key(), oldPassword);
  if (!carried.readable) {
    rewrite.error = "cannot read " + credentialFile.string();
    return rewrite;
  }
  if (carried.fileExists) {
    const std::optional<std::string> listContent =
        formatCredentialEntries(passwordFile.key(), newPassword, carried.entries);
    if (!listContent) {
      rewrite.error = "cannot format " + credentialFile.string();
      return rewrite;
    }
    files.push_back({credentialFile, *listContent});
  }

  if (!platform::replaceFilesTogether(files, rewrite.error, rename)) return rewrite;
  rewrite.replaced = true;
  rewrite.entriesNotKept = std::move(carried.notCarried);
  return rewrite;
}
