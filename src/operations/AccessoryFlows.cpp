/*
 * Runs transfers through the accessory. Each one builds an AccessoryTransfer over a fresh link
 * from the route and starts it. The route's showWait then runs the wait controller to its end, and
 * succeeded() decides the outcome. An export wraps this in web login, a download into the buffer
 * file and logout, so the write to the accessory uses the file just downloaded.
 */
#include "operations/AccessoryFlows.h"

#include "config_transfer/TransferSteps.h"
#include "config_transfer/WebSequences.h"
#include "operations/AccessoryTransfer.h"

namespace {

bool runTransfer(const std::filesystem::path& file, std::uint8_t direction, const AccessoryRoute& route,
                 std::string& failureMessage) {
  AccessoryTransfer transfer(route.makeLink(), file, direction);
  // When the worker cannot start, the wait window is never shown, and the message comes from
  // start().
  if (!transfer.start()) {
    failureMessage = transfer.failureMessage();
    return false;
  }
  route.showWait(transfer.wait());
  if (transfer.succeeded()) return true;
  failureMessage = transfer.failureMessage();
  return false;
}

}  // namespace

AccessoryExportOutcome exportToAccessory(ZIVDevice& device, const std::filesystem::path& bufferFile,
                                         const WebClientContext& context, const AccessoryRoute& route,
                                         std::string& failureMessage) {
  if (!webLogin(device, context)) return AccessoryExportOutcome::loginFailed;
  if (!exportToFile(device, bufferFile, context)) return AccessoryExportOutcome::exportFailed;
  // Logout comes after the download and before the transfer; its result is not checked.
  webLogout(device, context);
  if (!runTransfer(bufferFile, Xrd07ProcessThread::kWrite, route, failureMessage)) {
    return AccessoryExportOutcome::transferFailed;
  }
  return AccessoryExportOutcome::exported;
}

bool importFromAccessory(const std::filesystem::path& bufferFile, const AccessoryRoute& route,
                         std::string& failureMessage) {
  return runTransfer(bufferFile, Xrd07ProcessThread::kRead, route, failureMessage);
}

bool writeToAccessory(const std::filesystem::path& file, const AccessoryRoute& route, std::string& failureMessage) {
  return runTransfer(file, Xrd07ProcessThread::kWrite, route, failureMessage);
}
