/*
 * Rewrites key.dat and custom.dat together for a new utility password. The new key.dat content and
 * the list, read under the old password and formatted under the new one, are built first; only
 * then does replaceFilesTogether swap both files. The sections that could not be carried over are
 * returned on success.
 */
#include "access/PasswordFilesRewrite.h"

#include <optional>

#include "access/DeviceCredentials.h"
#include "access/UtilityPasswordFile.h"

platform::ResultOf<EntriesNotKept> rewritePasswordFiles(const UtilityPasswordFile& passwordFile,
                                                        const std::filesystem::path& credentialFile,
                                                        const std::string& oldPassword, const std::string& newPassword,
                                                        const platform::RenameStep& rename) {
  using Rewrite = platform::ResultOf<EntriesNotKept>;
  const std::optional<std::string> keyContent = passwordFile.contentFor(newPassword);
  // contentFor gives none for a password it cannot store, and this is checked before any file is
  // read.
  if (!keyContent) {
    return Rewrite::failure("A password has at most 32 characters.");
  }
  std::vector<platform::FileReplacement> files{{passwordFile.path(), *keyContent}};

  CarriedCredentials carried = readCredentialsToCarry(credentialFile, passwordFile.key(), oldPassword);
  // A list that exists but cannot be read stops the change before either file is touched.
  if (!carried.readable) {
    return Rewrite::failure("cannot read " + credentialFile.string());
  }
  // Without an existing list only key.dat is in the set, so custom.dat is not created.
  if (carried.fileExists) {
    const std::optional<std::string> listContent =
        formatCredentialEntries(passwordFile.key(), newPassword, carried.entries);
    if (!listContent) {
      return Rewrite::failure("cannot format " + credentialFile.string());
    }
    files.push_back({credentialFile, *listContent});
  }

  // A failed replacement returns its own reason, and the dropped entries are reported only after
  // both files have been replaced.
  if (const platform::Result replaced = platform::replaceFilesTogether(files, rename); !replaced) return replaced;
  return std::move(carried.notCarried);
}
