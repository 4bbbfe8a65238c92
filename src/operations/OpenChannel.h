#pragma once

#include <functional>

class DeviceRegistry;
class TcpClient;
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

// The same opening up to the connect, for a caller that connects without
// blocking: `opened` means the channel is ready to connect (TcpClient's
// beginConnect), and `channel` is then set.
struct ChannelPreparation {
  ChannelOpening outcome = ChannelOpening::stopped;
  TcpClient* channel = nullptr;
};
ChannelPreparation prepareChannel(ZIVDevice& record, DeviceRegistry& manager,
                                  const std::function<bool()>& abandoned = {});

// Points the record's channel at the record's address when it has changed
// (the next connect goes there). Only the worker that runs the channel
// does this, between loops.
void retargetChannel(ZIVDevice& record);

// What a worker does once the channel is open: with search only, the
// device counts as not logged in; otherwise a device not logged in yet is
// greeted and asked for its basic settings and dynamic information.
void startChannelWork(ZIVDevice& record, const DeviceRegistry& manager);
