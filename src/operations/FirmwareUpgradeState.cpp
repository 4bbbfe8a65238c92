/*
 * Registers itself as the registry's firmware upgrade host for its lifetime and hands each
 * transfer start its firmware path.
 */
#include "operations/FirmwareUpgradeState.h"

#include "operations/FirmwareTransfer.h"
#include "registry/DeviceRegistry.h"

FirmwareUpgradeState::FirmwareUpgradeState(DeviceRegistry& registry) : registry_(registry) {
  registry_.setFirmwareUpgradeHost(this);
}

FirmwareUpgradeState::~FirmwareUpgradeState() { registry_.setFirmwareUpgradeHost(nullptr); }

// The qualified name calls the free function, not this member.
void FirmwareUpgradeState::startFirmwareTransfer(ZIVDevice& record) {
  ::startFirmwareTransfer(registry_, firmwarePath, record);
}
