#pragma once

// The firmware data connection: one transfer thread per record, started by
// the upgrade grant, that sends the file in chunks with a pause after each
// send (FWSend), and the check of a firmware file before an upgrade.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

class DeviceRegistry;
class ZIVDevice;

// What FWSend needs besides the record whose upgradeState and bytesSent it
// writes.
struct FirmwareSendTarget {
  std::string path;           // the ROM file
  std::string address;        // the device, dotted
  std::uint16_t dataPort = 0; // granted by the upgrade request's reply
  std::chrono::milliseconds pause{50};
  // The connect gives up after this ("con_t") rather than hanging.
  std::chrono::seconds connectTimeout{10};
};

// Connects (within the time-out; cancelUpgrade ends the wait), opens the
// file and sends it chunk by chunk; the unsent rest of a partial send goes
// again after the pause. States: 20 connect failed, 2 file missing, 19 a
// send failed (or the device stopped reading for longer than the connect
// time-out), 9 all sent. Ends after the current chunk once upgradeState is
// 21 (cancelled).
void FWSend(ZIVDevice& record, const FirmwareSendTarget& target);

// Start transfer: resets bytesSent, upgradeState, receivedSize and
// upgradeProgress to 0 and starts the record's transfer thread: state 8, the
// pause from the number of devices in the broadcast search table, then FWSend
// with `firmwarePath`, the record's deviceIp and dataPort. A transfer of the
// record still running is left alone.
void startFirmwareTransfer(DeviceRegistry& manager, const std::string& firmwarePath, ZIVDevice& record);

// The file an upgrade is about to send, checked before any request goes out.
struct FirmwareFileCheck {
  enum class Status { ok, missing, tooLarge };
  Status status = Status::missing;
  std::uint32_t size = 0;  // when ok
};
FirmwareFileCheck checkFirmwareFile(const std::filesystem::path& path);
