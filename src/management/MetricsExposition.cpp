#include "management/MetricsExposition.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace {

// A label value must be UTF-8, or Prometheus refuses the whole page: device
// bytes that are not become U+FFFD (the JSON library's replacement, read
// back as text).
std::string validUtf8(const std::string& value) {
  if (std::all_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return value;
  }
  const std::string quoted = nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return nlohmann::json::parse(quoted).get<std::string>();
}

// Label values come from the devices: backslash, quote and line feed would
// break the line.
std::string escapeLabelValue(const std::string& value) {
  std::string escaped;
  for (const char c : value) {
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '"') {
      escaped += "\\\"";
    } else if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// The device's identity: the same labels whatever its status, so that a
// change of status continues its series instead of starting a new one. Left
// open, so that ziv_device_status can add its status label.
std::string openDeviceLabels(const ManagedDeviceState& device) {
  const std::pair<const char*, const std::string*> labels[] = {
      {"mac", &device.macAddr},     {"ip", &device.deviceIp},           {"model", &device.modelName},
      {"group", &device.groupName}, {"firmware", &device.firmwareVersion}};
  std::string text = "{";
  for (const auto& [name, value] : labels) {
    if (text.size() > 1) text += ',';
    text += name;
    text += "=\"";
    text += escapeLabelValue(validUtf8(*value));
    text += '"';
  }
  return text;
}

// Every status a managed device can have, each a series of its own.
constexpr ManagedDeviceStatus kDeviceStatuses[] = {ManagedDeviceStatus::initial, ManagedDeviceStatus::active,
                                                   ManagedDeviceStatus::unreachable};

// The shortest text that reads back as the same number: a timestamp in
// milliseconds stays 1781234567.123.
std::string number(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

void family(std::string& out, const char* name, const char* type, const char* help) {
  out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

}  // namespace

void writeMetricsExposition(const std::vector<ManagedDeviceState>& devices, const ManagementServiceCounters& counters,
                            std::string& out) {
  // Each device's labels are made once: they are most of the page.
  std::vector<std::string> labels;
  labels.reserve(devices.size());
  std::size_t labelBytes = 0;
  for (const ManagedDeviceState& device : devices) {
    labels.push_back(openDeviceLabels(device));
    labelBytes += labels.back().size();
  }
  out.clear();
  out.reserve(labelBytes * 6 + devices.size() * 240 + 4096);
  const auto line = [&out](const char* name, const std::string& openLabels, const std::string& value) {
    out += name;
    out += openLabels;
    out += "} ";
    out += value;
    out += '\n';
  };
  family(out, "ziv_device_up", "gauge", "1 while the managed device answers its polling, else 0.");
  for (std::size_t i = 0; i < devices.size(); ++i) {
    line("ziv_device_up", labels[i], devices[i].status == ManagedDeviceStatus::active ? "1" : "0");
  }
  family(out, "ziv_device_status", "gauge", "1 for the status the managed device has (Initial, Active, Unreachable), else 0.");
  for (std::size_t i = 0; i < devices.size(); ++i) {
    for (const ManagedDeviceStatus status : kDeviceStatuses) {
      line("ziv_device_status", labels[i] + ",status=\"" + managedDeviceStatusText(status) + "\"",
           devices[i].status == status ? "1" : "0");
    }
  }
  family(out, "ziv_device_signal_strength_dbm", "gauge", "Signal strength the managed device reports, in dBm.");
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (devices[i].signalDbm) line("ziv_device_signal_strength_dbm", labels[i], number(*devices[i].signalDbm));
  }
  family(out, "ziv_device_transmission_rate_mbps", "gauge", "Transmission rate the managed device reports, in Mbit/s.");
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (devices[i].transmissionRate) {
      line("ziv_device_transmission_rate_mbps", labels[i], number(*devices[i].transmissionRate));
    }
  }
  const struct {
    const char* name;
    const char* help;
    std::optional<std::uint64_t> value;
  } serviceCounters[] = {
      {"ziv_management_polling_cycles_total", "Polling cycles over the managed devices.", counters.pollingCycles},
      {"ziv_management_range_passes_total", "Passes over the search ranges.", counters.rangePasses},
      {"ziv_management_devices_found_total", "Devices the range passes found.", counters.devicesFound},
      {"ziv_management_status_log_write_failures_total", "Status log records that could not be written.",
       counters.statusLogWriteFailures},
  };
  for (const auto& counter : serviceCounters) {
    if (!counter.value) continue;
    family(out, counter.name, "counter", counter.help);
    out += std::string(counter.name) + " " + std::to_string(*counter.value) + "\n";
  }
  const struct {
    const char* name;
    const char* help;
    std::optional<double> value;
  } serviceGauges[] = {
      {"ziv_management_polling_period_seconds",
       "Seconds the polling thread leaves between the starts of two cycles: the INT_QUERY_INFO_TIME period (3 "
       "outside 1 to 99), or the last cycle's length and the 2 s pause after every cycle where that is longer.",
       counters.pollingGapSeconds},
      {"ziv_management_last_polling_cycle_timestamp_seconds",
       "Unix time at which the last whole polling cycle ended.", counters.lastPollingCycleEndSeconds},
  };
  for (const auto& gauge : serviceGauges) {
    if (!gauge.value) continue;
    family(out, gauge.name, "gauge", gauge.help);
    out += std::string(gauge.name) + " " + number(*gauge.value) + "\n";
  }
}

std::string metricsExposition(const std::vector<ManagedDeviceState>& devices,
                              const ManagementServiceCounters& counters) {
  std::string page;
  writeMetricsExposition(devices, counters, page);
  return page;
}
