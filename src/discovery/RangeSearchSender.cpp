/*
 * Wraps a registry into a sender whose every call builds a fresh search command for the given
 * targets and sends it on all adapters.
 */
#include "discovery/RangeSearchSender.h"

#include "discovery/SearchCmd.h"
#include "protocol/ApMessage.h"
#include "registry/DeviceRegistry.h"

RangeSearchSender rangeSearchSender(DeviceRegistry& registry) {
  return [&registry](const std::vector<std::string>& targets) {
    SearchCmd command(ApPort::utilitySending, ApPort::deviceSearch);
    command.setAddressList(targets);
    command.sendOnAllAdapters(registry.adapterList(), {&registry.managementMode, &registry.stopListSend});
  };
}
