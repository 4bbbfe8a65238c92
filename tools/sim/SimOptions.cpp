/*
 * Parses the simulator's command line into SimOptions in two stages: a table for the chosen
 * command maps each option name to a handler that checks and stores its value, then a check over
 * the set of names given enforces which options may go together. A first argument of "send-log"
 * selects the log sender's table; anything else is the serve command. --help and --version end
 * parsing at once. The usage text takes its defaults from the same constants the device data use.
 */
#include "SimOptions.h"

#include <charconv>
#include <functional>
#include <map>
#include <set>

#include "Ipv4Address.h"
#include "version/ProjectVersion.h"

namespace {

// An option's value handler: false with `error` set.
using ValueHandler = std::function<bool(const std::string& value, std::string& error)>;

// takesValue false marks a flag, whose handler is called with an empty value.
struct OptionSpec {
  bool takesValue = true;
  ValueHandler handle;
};

// Accepts only plain decimal text wholly inside minimum..maximum; empty text, a leading '-',
// trailing characters or overflow all give one message naming the range, e.g. --count 0 gives:
// --count wants a number from 1 to 16777215, not "0".
bool parseNumber(const std::string& name, const std::string& text, unsigned long minimum,
                 unsigned long maximum, unsigned long& value, std::string& error) {
  unsigned long parsed = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (text.empty() || text.front() == '-' || status != std::errc{} ||
      end != text.data() + text.size() || parsed < minimum || parsed > maximum) {
    error = name + " wants a number from " + std::to_string(minimum) + " to " +
            std::to_string(maximum) + ", not \"" + text + "\"";
    return false;
  }
  value = parsed;
  return true;
}

ValueHandler numberInto(const std::string& name, unsigned long minimum, unsigned long maximum,
                        const std::function<void(unsigned long)>& store) {
  // Captures name, range and store by value, so the handler stays usable after this call returns;
  // store runs only once the value has passed its check, leaving the target untouched on error.
  return [=](const std::string& text, std::string& error) {
    unsigned long value = 0;
    if (!parseNumber(name, text, minimum, maximum, value, error)) return false;
    store(value);
    return true;
  };
}

// "Every K-th device": 1 is every device.
ValueHandler everyInto(const std::string& name, std::size_t& target) {
  // Uses the same upper bound as --count, so K can be as large as any generated device count; 1
  // selects every device.
  return numberInto(name, 1, 0xFFFFFF, [&target](unsigned long v) { target = v; });
}

ValueHandler textInto(std::string& target) {
  // Any text is accepted, even an empty one; checkServe rejects empty file and interface names
  // afterwards.
  return [&target](const std::string& text, std::string&) {
    target = text;
    return true;
  };
}

ValueHandler addressInto(const std::string& name, std::string& target) {
  return [name, &target](const std::string& text, std::string& error) {
    // The parsed address only decides acceptance; the text is stored exactly as given.
    if (!parseIpv4(text)) {
      error = name + " wants a dotted IPv4 address, not \"" + text + "\"";
      return false;
    }
    target = text;
    return true;
  };
}

// The handlers keep references into options, so the returned table may only be used while options
// lives, as parseSimOptions does.
std::map<std::string, OptionSpec> serveOptions(SimOptions& options) {
  DeviceGenerateOptions& generate = options.generate;
  // Options with no check of their own here, such as --net, --model and --password, are stored as
  // text without inspection.
  return {
      {"--devices", {true, textInto(options.devicesFile)}},
      {"--count", {true, numberInto("--count", 1, 0xFFFFFF, [&](unsigned long v) { generate.count = v; })}},
      {"--net", {true, textInto(generate.network)}},
      {"--first-address", {true, addressInto("--first-address", generate.firstAddress)}},
      {"--model", {true, textInto(generate.modelName)}},
      {"--firmware", {true, textInto(generate.firmwareVersion)}},
      {"--broadcast-every",
       {true, numberInto("--broadcast-every", 1, 0xFFFFFF,
                         [&](unsigned long v) { generate.broadcastEvery = v; })}},
      {"--password", {true, textInto(generate.password)}},
      {"--refuse-login-every", {true, everyInto("--refuse-login-every", generate.refuseLoginEvery)}},
      {"--no-answer-every", {true, everyInto("--no-answer-every", generate.noAnswerEvery)}},
      {"--split-replies-every",
       {true, everyInto("--split-replies-every", generate.splitRepliesEvery)}},
      {"--garbage-every", {true, everyInto("--garbage-every", generate.garbageEvery)}},
      {"--reply-delay-ms",
       {true, numberInto("--reply-delay-ms", 0, maxReplyDelayMs,
                         [&](unsigned long v) { generate.replyDelay = std::chrono::milliseconds(v); })}},
      {"--reply-delay-every", {true, everyInto("--reply-delay-every", generate.replyDelayEvery)}},
      {"--reboot-seconds",
       {true, numberInto("--reboot-seconds", 0, maxRebootSeconds,
                         [&](unsigned long v) { generate.rebootTime = std::chrono::seconds(v); })}},
      {"--add-addresses", {true, textInto(options.addAddressesInterface)}},
      {"--reply-spread-ms",
       {true, numberInto("--reply-spread-ms", 0, 60000,
                         [&](unsigned long v) { options.replySpread = std::chrono::milliseconds(v); })}},
      {"--record-commands", {true, textInto(options.recordFile)}},
      {"--record-web", {true, textInto(options.webRecordFile)}},
      {"--verbose", {false, [&](const std::string&, std::string&) {
                       options.verbose = true;
                       return true;
                     }}},
  };
}

// Options left out keep the defaults SimOptions gives them, since parseSimOptions resets options
// before building this table.
std::map<std::string, OptionSpec> sendLogOptions(SimOptions& options) {
  LogSendOptions& log = options.log;
  return {
      {"--to", {true, addressInto("--to", log.to)}},
      {"--from", {true, addressInto("--from", log.from)}},
      {"--port", {true, numberInto("--port", 1, 65535, [&](unsigned long v) {
                    // The handler's range of 1 to 65535 makes this cast lossless.
                    log.port = static_cast<std::uint16_t>(v);
                  })}},
      {"--text", {true, textInto(log.text)}},
      {"--count", {true, numberInto("--count", 1, 1000000, [&](unsigned long v) {
                     log.count = static_cast<unsigned>(v);
                   })}},
  };
}

// Works on the names given rather than on values, apart from the empty-name checks, and the first
// failing check sets the error. Example: --count 5 without --net fails with "--count needs --net
// A.B.C.D/P"; --devices f --model x fails naming --model.
bool checkServe(const SimOptions& options, const std::set<std::string>& given, std::string& error) {
  const bool fromFile = given.contains("--devices");
  const bool generated = given.contains("--count");
  // Equal means both sources were given or neither was.
  if (fromFile == generated) {
    error = "give either --devices FILE or --count N with --net A.B.C.D/P";
    return false;
  }
  if (generated && !given.contains("--net")) {
    error = "--count needs --net A.B.C.D/P";
    return false;
  }
  // These are the generation options of serveOptions; one added there has to be added here to be
  // refused alongside --devices.
  if (fromFile) {
    for (const char* name :
         {"--net", "--first-address", "--model", "--firmware", "--broadcast-every", "--password",
          "--refuse-login-every", "--no-answer-every", "--split-replies-every", "--garbage-every",
          "--reply-delay-ms", "--reply-delay-every", "--reboot-seconds"}) {
      if (given.contains(name)) {
        error = std::string(name) + " applies to generated devices (--count) only";
        return false;
      }
    }
  }
  // --reply-delay-ms alone delays every generated device; --reply-delay-every only narrows that
  // set, so it means nothing on its own.
  if (given.contains("--reply-delay-every") && !given.contains("--reply-delay-ms")) {
    error = "--reply-delay-every needs --reply-delay-ms";
    return false;
  }
  // An empty value can come from the "=" form such as --record-web=, or from an empty following
  // argument.
  if (given.contains("--record-web") && options.webRecordFile.empty()) {
    error = "--record-web wants a file name";
    return false;
  }
  if (given.contains("--record-commands") && options.recordFile.empty()) {
    error = "--record-commands wants a file name";
    return false;
  }
  if (given.contains("--add-addresses") && options.addAddressesInterface.empty()) {
    error = "--add-addresses wants an interface name";
    return false;
  }
  return true;
}

// --from, --port and --count may be left at their defaults.
bool checkSendLog(const std::set<std::string>& given, std::string& error) {
  if (!given.contains("--to")) {
    error = "send-log needs --to ADDRESS";
    return false;
  }
  if (!given.contains("--text")) {
    error = "send-log needs --text TEXT";
    return false;
  }
  return true;
}

}  // namespace

bool parseSimOptions(const std::vector<std::string>& arguments, SimOptions& options,
                     std::string& error) {
  // Starts from defaults, so nothing from an earlier parse survives.
  options = SimOptions{};
  std::size_t next = 0;
  // "send-log" counts only as the first argument; anywhere later it is reported as an unexpected
  // argument.
  if (!arguments.empty() && arguments.front() == "send-log") {
    options.command = SimCommand::sendLog;
    next = 1;
  }
  // Built after the reset above, so the handlers' references point at the fresh values.
  const auto knownOptions =
      options.command == SimCommand::sendLog ? sendLogOptions(options) : serveOptions(options);
  std::set<std::string> given;
  for (; next < arguments.size(); ++next) {
    const std::string& argument = arguments[next];
    // Help and version win over the arguments after them, but an error in an earlier argument has
    // already returned.
    if (argument == "--help" || argument == "-h") {
      options.command = SimCommand::help;
      return true;
    }
    if (argument == "--version") {
      options.command = SimCommand::version;
      return true;
    }
    // Both --name=value and --name value work; the name ends at the first '=', so --text=a=b
    // stores "a=b".
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const auto option = knownOptions.find(name);
    if (option == knownOptions.end()) {
      // A name starting with '-' is reported as an unknown option, anything else as a stray
      // argument; --foo=1 gives "unknown option --foo".
      error = argument.starts_with("-") ? "unknown option " + name
                                        : "unexpected argument \"" + argument + "\"";
      return false;
    }
    // The set records names, not values, and feeds the combination checks after the loop.
    if (!given.insert(name).second) {
      error = name + " is given twice";
      return false;
    }
    std::string value;
    if (!option->second.takesValue) {
      if (equals != std::string::npos) {
        error = name + " takes no value";
        return false;
      }
    } else if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (next + 1 < arguments.size()) {
      value = arguments[++next];
    } else {
      error = name + " needs a value";
      return false;
    }
    // The handler sets error itself; a failure stops parsing with options partly filled.
    if (!option->second.handle(value, error)) return false;
  }
  if (options.command == SimCommand::sendLog) return checkSendLog(given, error);
  // Set before checkServe, so it reflects --count even when the combination check then fails.
  options.generateDevices = given.contains("--count");
  return checkServe(options, given, error);
}

// One line naming the tool and kProjectVersion, ending in a newline.
std::string simVersionText() { return std::string("ziv-sim ") + kProjectVersion + "\n"; }

std::string simUsageText() {
  // The factory password and reboot time are spliced into the text from their constants, so the
  // documented defaults follow any change to them.
  const std::string password = deviceFactoryPassword;
  const std::string rebootSeconds = std::to_string(defaultRebootTime.count());
  return R"(Usage:
  ziv-sim --devices FILE [serve options]
  ziv-sim --count N --net A.B.C.D/P [--first-address ADDR] [--model NAME]
          [--firmware VERSION] [--broadcast-every K] [serve options]
  ziv-sim send-log --to ADDR [--from ADDR] [--port P] --text TEXT [--count N]
  ziv-sim xrd07 --link PATH [--wrong-reset] [--answer-connect] [--flip-bit]
          [--oversized-length] [--silent-xmodem]
  ziv-sim --help | --version

Emulates ZIV devices: answers search requests on UDP port 5800 for every
device, each reply sent from the device's own address, and serves each
device's command channel on TCP port 5801 of its address (login, QUERY, SET,
DYNA_INFO, LOCATE, REBOOT). Prints "ready" once it serves; SIGTERM or SIGINT
end it.

Devices:
  --devices FILE         JSON: {"devices":[{"macAddr":"00-1C-5A-00-00-01",
                         "deviceIp":"198.18.1.10", "netMask", "gateway", "dns1",
                         "dns2", "modelName", "firmwareVersion",
                         "replyMode":"unicast"|"broadcast",
                         "password":")" + password + R"(", "refuseLogin":false,
                         "noAnswer":false, "replyDelayMs":0,
                         "splitReplies":false, "garbage":false,
                         "rebootSeconds":)" + rebootSeconds + R"(, "values":{"section|key":"value"},
                         "dhcpLease":{"deviceIp", "netMask", "gateway", "dns1",
                         "dns2"},
                         "page":{"title", "tabs":[{"name", "groups":[{"kind",
                         "name", "items":[{"kind", "label", "value"}]}]}]}}]}
  --count N              generate N devices: MAC 00-1C-5A-00-00-01 upwards,
  --net A.B.C.D/P        consecutive addresses in this network,
  --first-address ADDR   starting here (default: the network's first host)
  --model NAME           model name of generated devices
  --firmware VERSION     firmware version of generated devices
  --broadcast-every K    every K-th generated device replies by broadcast

Command channel of generated devices ("every K": every K-th device, 1: all):
  --password PW          login password (default ")" + password + R"(")
  --refuse-login-every K refuse every login
  --no-answer-every K    accept connections, never answer
  --split-replies-every K  write each reply in two segments, 20 ms apart
  --garbage-every K      answer with bytes that are no message
  --reply-delay-ms N     answer N ms late, every device or
  --reply-delay-every K  every K-th one
  --reboot-seconds N     silent this long after REBOOT (default )" + rebootSeconds + R"()

Serve options:
  --add-addresses IF     add every device address as /32 to interface IF
                         first (needs CAP_NET_ADMIN); otherwise the addresses
                         must already be configured
  --reply-spread-ms N    spread the replies to one request over N ms (default 0)
  --record-commands FILE append a line "MAC what" to FILE for everything a
                         device does on its command channel: HELLO, LOGIN
                         accepted|refused, QUERY, DYNA_INFO, SET key=value...,
                         DHCP lease ADDR, LOCATE start|stop, REBOOT, AWAKE (the
                         reboot is over), NAME without login
  --record-web FILE      append one JSON line per request to a device's web
                         server (port 80): mac, event, head, body
  --verbose              log requests and failures on stderr

Command channel: QUERY, SET, LOCATE and REBOOT run only right after an
accepted LOGIN (one login, one request); without it they get no answer.
DYNA_INFO needs no login. A SET of netDev1|ipv4Addr changes what the next
search reply reports; the device then answers on its first and its new
address (the new one is added to IF with --add-addresses). A SET that leaves
netDev1|dhcp ENABLE gives a device with a "dhcpLease" the lease's addresses
(a device without one keeps its addresses). REBOOT closes the
device's connections; for its reboot time it refuses connections and sends
no search replies.

send-log: sends TEXT, exactly its bytes, COUNT times to ADDR, UDP port P
(default 515).

Exit status: 0 after a clean stop, 1 when serving or sending fails,
2 for invalid arguments or device descriptions.
)";
}
