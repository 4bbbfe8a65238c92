#include "config_transfer/WebSequences.h"

#include "config_transfer/TransferStatus.h"
#include "config_transfer/WebAnswers.h"

namespace {

bool fail(ZIVDevice& device, const HttpClient& client, std::uint8_t status) {
  device.transferStatus = status;
  device.transferError = client.errorText;
  device.transferErrorCode = client.errorCode;
  return false;
}

}  // namespace

bool webLogin(ZIVDevice& device, const WebClientContext& context) {
  HttpClient client(&device, context);
  device.transferDone = false;
  if (!client.clearCookie()) {
    client.setError("Clear cookie fail, code=", client.errorCode);
    return fail(device, client, TransferStatus::clearCookieFailed);
  }
  if (!client.getNonce()) return fail(device, client, TransferStatus::nonceFailed);
  if (!nonceAccepted(device.webText)) return fail(device, client, TransferStatus::receiveFailed);
  if (!client.makeDigest()) return fail(device, client, TransferStatus::digestFailed);
  if (!client.setCookie()) return fail(device, client, TransferStatus::setCookieFailed);
  if (!client.doLogin()) return fail(device, client, TransferStatus::doLoginFailed);
  if (!client.checkLogin()) return fail(device, client, TransferStatus::loginFailed);
  device.transferDone = true;
  return true;
}

bool webLogout(ZIVDevice& device, const WebClientContext& context) {
  HttpClient client(&device, context);
  device.transferDone = false;
  if (!client.logout()) return fail(device, client, TransferStatus::logoutFailed);
  device.transferDone = true;
  return true;
}
