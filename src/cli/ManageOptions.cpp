/*
 * Turns the arguments after `manage` into a ManageOptions and returns the first problem as text,
 * or an empty string when they fit together. Options are read in one pass, and each option that
 * takes a value consumes the argument after it. Anything else is collected as a positional: the
 * first names the subject and the rest become the action. Rules that tie options to the subject or
 * to each other are checked only after the whole pass, so where an option stands on the command
 * line does not matter.
 */
#include "cli/ManageOptions.h"

#include <charconv>
#include <set>

#include "cli/MetricsServer.h"

namespace {

// Accepts only text that from_chars parses in full as an int: "12" gives 12, while "12x", "", "+5"
// and values beyond int's range fail. A leading minus is accepted, and the --parent and --group
// bounds depend on that.
bool wholeNumber(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

// Built once on the first call and shared afterwards; the message for a missing subject lists the
// same names, so both must change together.
const std::set<std::string>& subjects() {
  static const std::set<std::string> known = {"run", "groups", "ranges", "policies", "devices", "settings"};
  return known;
}

}  // namespace

std::string parseManageOptions(const std::vector<std::string>& args, ManageOptions& options) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    // Reads the next argument as a number not below `lowest`, stores it and steps past it. On any
    // failure it returns the message and leaves `target` and `i` as they were; for example,
    // `--cycles 0` fails because 0 < 1.
    auto number = [&](std::optional<int>& target, int lowest) -> std::string {
      int value = 0;
      if (!hasValue || !wholeNumber(args[i + 1], value) || value < lowest) {
        return arg + " needs a whole number of at least " + std::to_string(lowest);
      }
      target = value;
      ++i;
      return {};
    };
    std::string error;
    // These four store the next argument as given; for --format the value is consumed before it is
    // checked.
    if (arg == "--data-dir" || arg == "--utility-password-file" || arg == "--format" || arg == "--metrics") {
      if (!hasValue) return arg + " needs a value";
      const std::string& value = args[++i];
      if (arg == "--data-dir") options.dataDir = value;
      if (arg == "--utility-password-file") options.utilityPasswordFile = value;
      if (arg == "--metrics") options.metricsAddress = value;
      if (arg == "--format") {
        if (value == "table") options.format = ListFormat::table;
        else if (value == "json") options.format = ListFormat::json;
        else if (value == "csv") options.format = ListFormat::csv;
        else return "--format is table, json or csv";
      }
    } else if (arg == "--cycles") {
      error = number(options.cycles, 1);
    } else if (arg == "--duration") {
      error = number(options.durationSeconds, 1);
    } else if (arg == "--parent") {
      // The bound admits -1 and refuses anything lower, so `--parent -1` passes and `--parent -2`
      // is refused; --group goes one lower, to -2.
      error = number(options.parentGroup, -1);
    } else if (arg == "--group") {
      error = number(options.group, -2);
    } else if (arg == "--disabled") {
      options.disabled = true;
    } else if (arg.starts_with("--") && arg.size() > 2) {
      return "unknown option '" + arg + "'";
    } else {
      positional.push_back(arg);
    }
    // The first bad option ends parsing, and no later argument is looked at.
    if (!error.empty()) return error;
  }
  if (positional.empty()) return "manage needs one of: run, groups, ranges, policies, devices, settings";
  options.subject = positional.front();
  if (!subjects().contains(options.subject)) return "unknown manage subject '" + options.subject + "'";
  options.action.assign(positional.begin() + 1, positional.end());
  // Checked only here because the subject may follow the option, as in `--cycles 5 run`.
  if (options.cycles && options.durationSeconds) return "--cycles and --duration exclude each other";
  if (options.metricsAddress && options.subject != "run") return "--metrics belongs to manage run";
  // The text is checked for ADDR:PORT or PORT here, so a bad address fails before anything opens.
  if (options.metricsAddress) {
    // Refused before the run opens anything.
    if (const auto listen = parseListenAddress(*options.metricsAddress); !listen) return listen.reason();
  }
  if ((options.cycles || options.durationSeconds) && options.subject != "run") {
    return "--cycles and --duration belong to manage run";
  }
  // run takes no action words, so `manage run now` is refused.
  if (options.subject == "run" && !options.action.empty()) return "manage run takes no arguments";
  return {};
}

std::string manageUsageText() {
  return "  ziv-cli manage run [--cycles N | --duration S] [--metrics [ADDR:]PORT]\n"
         "      the management console without a window: range search, polling, status logs\n"
         "      (Signal/ in the program folder); stores settings and devices at its end or on\n"
         "      SIGINT/SIGTERM. Needs a management start (--utility-password-file FILE or\n"
         "      ZIV_UTILITY_PASSWORD).\n"
         "  ziv-cli manage groups|ranges|policies|devices|settings [--format table|json|csv]\n"
         "  ziv-cli manage groups add NAME [--parent ID] | groups delete ID\n"
         "  ziv-cli manage ranges add START END [--disabled] | ranges delete ID\n"
         "  ziv-cli manage policies add-ip START END GROUP [--disabled] | add-name TEXT GROUP [--disabled]\n"
         "  ziv-cli manage policies delete-ip ID | delete-name ID\n"
         "  ziv-cli manage devices add MAC IP [--group ID] | devices delete MAC   (management start)\n"
         "  ziv-cli manage settings set KEY VALUE\n"
         "  common: [--data-dir DIR] [--utility-password-file FILE]\n";
}
