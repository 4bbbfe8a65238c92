/*
 * Runs the web login as a fixed chain on one client: clear the cookie, fetch the nonce, check its
 * length, hash it into the digest, set the cookie, post the form, then check the login. Each step
 * depends on the webText or webDigest left by the one before, so the order cannot change. The
 * first failure maps to its own TransferStatus code.
 */
#include "config_transfer/WebSequences.h"

#include "config_transfer/TransferStatus.h"
#include "config_transfer/WebAnswers.h"

bool webLogin(ZIVDevice& device, const WebClientContext& context) {
  HttpClient client(&device, context);
  device.transferDone = false;
  if (!client.clearCookie()) {
    // The reason text is replaced while the cookie call's code is kept.
    client.setError("Clear cookie fail, code=", client.errorCode);
    return client.failTransfer(TransferStatus::clearCookieFailed);
  }
  if (!client.getNonce()) return client.failTransfer(TransferStatus::nonceFailed);
  if (!nonceAccepted(device.webText)) return client.failTransfer(TransferStatus::receiveFailed);
  if (!client.makeDigest()) return client.failTransfer(TransferStatus::digestFailed);
  if (!client.setCookie()) return client.failTransfer(TransferStatus::setCookieFailed);
  if (!client.doLogin()) return client.failTransfer(TransferStatus::doLoginFailed);
  if (!client.checkLogin()) return client.failTransfer(TransferStatus::loginFailed);
  device.transferDone = true;
  return true;
}

bool webLogout(ZIVDevice& device, const WebClientContext& context) {
  HttpClient client(&device, context);
  device.transferDone = false;
  if (!client.logout()) return client.failTransfer(TransferStatus::logoutFailed);
  device.transferDone = true;
  return true;
}
