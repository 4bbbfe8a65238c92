#pragma once

// A change of the utility password rewrites both files scrambled under it:
// key.dat and the device credential list custom.dat. Both new contents are
// prepared before either file is touched and then replace the old files
// together: when custom.dat cannot be replaced, key.dat gets its old content
// back. Otherwise the old list would later be read under the new password
// and give wrong device passwords without any error.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"

class UtilityPasswordFile;

// The credential list's entries that could not be carried over, each named
// with why (see readCredentialsToCarry); the others were.
using EntriesNotKept = std::vector<std::string>;

// On success both files hold the new password's scrambling; on a failure
// both old files stand. `credentialFile` is read under `oldPassword`; when
// it does not exist it is not created. `rename` as for
// platform::replaceFilesTogether.
platform::ResultOf<EntriesNotKept> rewritePasswordFiles(const UtilityPasswordFile& passwordFile,
                                                        const std::filesystem::path& credentialFile,
                                                        const std::string& oldPassword, const std::string& newPassword,
                                                        const platform::RenameStep& rename = {});
