#pragma once

// ziv-cli credentials list|set|delete: the device credential list
// (custom.dat) edited without a display, with the list dialog's checks. A
// management start: the utility password opens the list.
//   list                      the entries' address, MAC and user, never a password
//   set --mac M|* [--ip A]    the entry of M (* the default) takes the password
//                             of --device-password-file FILE or ZIV_DEVICE_PASSWORD
//   delete --mac M            the entry of M; the default entry stays

#include <ostream>
#include <string>
#include <vector>

// `args` follow "credentials". Exit status 0, 1 when refused or failed, 2
// for an invalid command line.
int runCredentialsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

std::string credentialsUsageText();
