#pragma once

// What the polling cycle relies on before it polls: the managed device
// table holds no device of the main table, and every managed device has a
// command channel and the password it logs in with.

class DeviceRegistry;
struct DeviceCredentials;

// Removes (after stopping its device work) every managed device whose MAC
// text is also in the main table; gives every other one its channel when
// it has none and, until its device thread has started, its password from
// `credentials` (the default one without them). In a search-only start the password is empty and the dynamic
// information is asked for at once.
void prepareManagedDevices(DeviceRegistry& manager, const DeviceCredentials* credentials, bool searchOnly);
