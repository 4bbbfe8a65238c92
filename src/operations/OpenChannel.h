#pragma once

class SearchManager;
class ZIVDevice;

// The open-channel operation every connection uses: creates the record's
// channel when it has none, points it at the record and clears its stop.
// When the record is already connected it reports failure and does nothing
// else; otherwise it renews the host route and ARP entry for the device and
// connects within `timeoutSeconds`.
bool openChannel(ZIVDevice& record, int timeoutSeconds, SearchManager& manager);
