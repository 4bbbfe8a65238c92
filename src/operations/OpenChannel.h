#pragma once

#include <functional>

class DeviceRegistry;
class ZIVDevice;

enum class ChannelOpening {
  opened,
  failed,   // refused, timed out, or the record was already connected
  stopped,  // the channel's stop (or `abandoned`) ended the attempt: nobody waits for it
};

// The open-channel operation every connection uses: creates the record's
// channel when it has none and points it at the record. A stop set on the
// channel before this call (only a new wake clears it) or `abandoned`
// reporting true ends it at once, without touching the channel; a stop set
// during the connect ends the connect within one loop wait. When the record
// is already connected it fails and does nothing else; otherwise it renews
// the host route and ARP entry for the device and connects within
// `timeoutSeconds`.
ChannelOpening openChannel(ZIVDevice& record, int timeoutSeconds, DeviceRegistry& manager,
                           const std::function<bool()>& abandoned = {});
