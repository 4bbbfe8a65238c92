/*
 * Runs the configuration file's export and import for one device. Each run uses a fresh HttpClient
 * built from the shared context and marks the device's transferOp and transferDone along the way.
 * An import is upload, confirmation, a check of the confirmation page, then a restart. A failure
 * at any point stops the run there and leaves its status through failTransfer.
 */
#include "config_transfer/TransferSteps.h"

#include <cerrno>

#include "config_transfer/TransferStatus.h"
#include "config_transfer/WebAnswers.h"
#include "platform/FileStart.h"
#include "platform/MacAddress.h"

std::string exportFileName(const ZIVDevice& device) {
  return platform::formatMacText(device.deviceID) + "-config.ini";
}

bool exportToFile(ZIVDevice& device, const std::filesystem::path& file, const WebClientContext& context) {
  HttpClient client(&device, context);
  device.transferDone = false;
  device.transferOp = 3;
  if (!client.downloadConfig(file)) return client.failTransfer(TransferStatus::failed);
  device.transferDone = true;
  return true;
}

bool exportToFolder(ZIVDevice& device, const std::filesystem::path& folder, const WebClientContext& context) {
  return exportToFile(device, folder / exportFileName(device), context);
}

bool importFromFile(ZIVDevice& device, const std::filesystem::path& file, const WebClientContext& context) {
  HttpClient client(&device, context);
  device.transferDone = false;
  device.transferOp = 2;
  // A file that cannot be opened is told apart from a failed upload.
  if (const platform::WholeFile probe = platform::readWholeFile(file, kLargestConfigFile); !probe.opened) {
    client.setError("open file failed", probe.errorCode);
    return client.failTransfer(TransferStatus::fileNotFound);
  }
  if (!client.uploadConfig(file)) return client.failTransfer(TransferStatus::failed);
  // When the confirmation fails, failTransfer runs before clearCookie, so the reason recorded is
  // the confirmation's, not the cookie call's.
  if (!client.confirmImport()) {
    client.failTransfer(TransferStatus::failed);
    client.clearCookie();
    return false;
  }
  // confirmImport left the confirmation page in webText, and it must hold "(Updated)".
  if (!importConfirmed(device.webText)) return client.failTransfer(TransferStatus::failed);
  // The restart also counts when its request failed but lastStatus is 200; with no new status
  // read, that can be the confirmation's 200.
  if (client.restartDevice() || client.lastStatus == 200) {
    device.transferDone = true;
    return true;
  }
  return client.failTransfer(TransferStatus::restartFailed);
}
