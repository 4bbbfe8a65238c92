/*
 * Turns the words after assign-ip into AssignIpOptions. The loop takes assign-ip's own options,
 * hands --search-ip on as the device commands' --ip, and passes every other word to
 * parseDeviceCommandOptions. The checks then run in a fixed order, and the first failure ends the
 * parse: the device options, the combination of ways, the addresses, and, for --start with named
 * MACs, whether the numbering fits. Each step returns an error text, where empty means valid, so
 * the caller only ever sees the first problem.
 */
#include "cli/AssignIpOptions.h"

#include "cli/CliArguments.h"
#include "common/StringTable.h"
#include "operations/AssignAddressRules.h"

namespace {

// An option of assign-ip's own at args[i]; false when it is none.
bool takeAssignOption(const std::vector<std::string>& args, std::size_t& i, AssignIpOptions& options,
                      std::string& error) {
  std::string value;
  // Each address option is tried in turn; the first one that takeValue takes at args[i] is stored,
  // and the search ends there.
  const std::pair<const char*, std::optional<std::string>*> addresses[] = {
      {"--ip", &options.ip},         {"--start", &options.start}, {"--mask", &options.mask},
      {"--gateway", &options.gateway}, {"--dns1", &options.dns1},   {"--dns2", &options.dns2}};
  for (const auto& [name, field] : addresses) {
    if (!takeValue(args, i, name, value, error)) continue;
    // A repeated option is reported only when no error is pending, so the first problem found
    // stays the one returned; the later value still overwrites the earlier one.
    if (field->has_value() && error.empty()) error = std::string(name) + " is given twice";
    *field = value;
    return true;
  }
  if (takeValue(args, i, "--plan", value, error)) {
    // An empty --plan value is refused; the path is stored either way, and the error stops the
    // caller's loop.
    if (error.empty() && value.empty()) error = "--plan needs a file";
    options.plan = value;
  } else if (args[i] == "--dhcp") {
    options.dhcp = true;
  } else if (args[i] == "--dry-run") {
    options.dryRun = true;
  } else {
    // Not one of assign-ip's options, so the caller passes the word on to the device options.
    return false;
  }
  return true;
}

// --ip and --start must hold a usable address; the other four may also be empty, which clears the
// device's value.
std::string checkAddresses(const AssignIpOptions& options) {
  const std::pair<const char*, const std::optional<std::string>*> required[] = {{"--ip", &options.ip},
                                                                                {"--start", &options.start}};
  for (const auto& [name, field] : required) {
    if (*field && !isValidAssignAddress(**field)) return std::string(name) + " '" + **field + "' is not a valid address";
  }
  const std::pair<const char*, const std::optional<std::string>*> optional[] = {
      {"--mask", &options.mask}, {"--gateway", &options.gateway}, {"--dns1", &options.dns1}, {"--dns2", &options.dns2}};
  for (const auto& [name, field] : optional) {
    if (*field && !isValidOptionalAddress(**field)) {
      return std::string(name) + " '" + **field + "' is not a valid address (an empty one clears the value)";
    }
  }
  return "";
}

std::string checkCombination(const AssignIpOptions& options) {
  // Counts the ways given, and exactly one is allowed: --ip with --dhcp makes 2 and is refused,
  // and so is none at all.
  const int ways = (options.ip ? 1 : 0) + (options.start ? 1 : 0) + (options.dhcp ? 1 : 0) + (options.plan ? 1 : 0);
  if (ways != 1) return "assign-ip needs exactly one of --ip, --start, --dhcp and --plan";
  if (options.dryRun && !options.plan) return "--dry-run goes with --plan";
  const bool addressesGiven = options.mask || options.gateway || options.dns1 || options.dns2;
  if (addressesGiven && !options.ip && !options.start) {
    return "--mask, --gateway, --dns1 and --dns2 go with --ip or --start (a plan has its own columns)";
  }
  // --ip is a single address, so it needs exactly one --mac and no --all; two --mac words give two
  // MACs and are refused.
  if (options.ip && (options.device.all || options.device.macs.size() != 1)) {
    return "--ip gives one device its address: name it with one --mac (for several, --start)";
  }
  return "";
}

}  // namespace

std::string parseAssignIpOptions(const std::vector<std::string>& args, AssignIpOptions& options) {
  options.device.command = "assign-ip";
  std::vector<std::string> deviceArgs;
  std::string error;
  // The loop stops at the first error, so the words after it are never read.
  for (std::size_t i = 0; i < args.size() && error.empty(); ++i) {
    std::string value;
    if (takeValue(args, i, "--search-ip", value, error)) {
      // Here --ip is the new address: the search of one address is spelt
      // apart and handed on as the device commands' --ip.
      deviceArgs.insert(deviceArgs.end(), {"--ip", value});
    } else if (!takeAssignOption(args, i, options, error)) {
      deviceArgs.push_back(args[i]);
    }
  }
  if (!error.empty()) return error;
  if (options.plan) {
    for (const std::string& arg : deviceArgs) {
      // A plan chooses its own devices, so --all and --mac are refused here in both spellings,
      // --mac M and --mac=M, the second matched by its prefix.
      if (arg == "--all" || arg == "--mac" || arg.rfind("--mac=", 0) == 0) {
        return "--plan names the devices itself: no --mac or --all";
      }
    }
    // Every device found is looked at: those the plan does not name are listed too.
    deviceArgs.push_back("--all");
  }
  // The device options must be parsed before checkCombination, which reads device.all and
  // device.macs.
  error = parseDeviceCommandOptions(deviceArgs, options.device);
  if (!error.empty()) return error;
  if (error = checkCombination(options); !error.empty()) return error;
  if (error = checkAddresses(options); !error.empty()) return error;
  // With --all the number of devices is known only after the search, so only named MACs are
  // checked here against the numbering from --start.
  if (options.start && !options.device.all) {
    const SequentialAddresses numbering = sequentialAddresses(*options.start, options.device.macs.size());
    if (numbering.refusal == NumberingRefusal::notEnough) return stringResource(StringId::ipsNotEnough);
    if (numbering.refusal == NumberingRefusal::invalidStart) return stringResource(StringId::ipInvalid);
  }
  return "";
}

// One fixed block of help lines for assign-ip.
std::string assignIpUsageText() {
  return "  assign-ip       gives the devices new addresses, as the Assign IP dialogs\n"
         "                  (search one address with --search-ip A, a range with\n"
         "                  --range A-B; --ip is the new address here):\n"
         "                  --mac M --ip A [--mask M] [--gateway G] [--dns1 D] [--dns2 D]\n"
         "                    one device, static; the options not given keep the values\n"
         "                    the device has (an empty value clears one)\n"
         "                  (--mac M... | --all) --start A [--mask ...]\n"
         "                    numbered from A in MAC order of --all, else in the order\n"
         "                    given (\"IPs are not enough.\" when they pass .254)\n"
         "                  (--mac M... | --all) --dhcp\n"
         "                  --plan FILE.csv [--dry-run]\n"
         "                    an address plan: header mac,ip,mask,gateway,dns1,dns2,dhcp,\n"
         "                    dhcp ENABLE or DISABLE (empty: DISABLE; with ENABLE the\n"
         "                    address columns may be empty and are not sent); prints\n"
         "                    per device what it has and what would change (devices\n"
         "                    missing or not in the plan too); without --dry-run sends\n"
         "                    one request to each device that differs. A malformed line\n"
         "                    is refused with its number before anything is sent\n"
         "                  Per device: MAC, old address, new address, OK or Fail.\n"
         "                  Devices that share an address are served one at a time.\n";
}
