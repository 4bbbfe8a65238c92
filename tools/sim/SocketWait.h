#pragma once

// Waiting for room in a socket's send queue, for senders that must not drop.

#include <chrono>

// Returns when the socket can take a datagram or the time-out has passed.
void waitWritable(int socketHandle, std::chrono::milliseconds timeout);
