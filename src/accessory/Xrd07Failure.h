#pragma once

// The accessory link's failures: the id is the number of the text the user
// sees, the detail goes to the link's errorText.

namespace Xrd07Failure {
constexpr int writeConnect = 224;
constexpr int readConnect = 225;
constexpr int openPort = 226;
constexpr int flushPort = 227;
constexpr int lineSettings = 228;
constexpr int timeouts = 230;
constexpr int sendDataTag = 233;
constexpr int readDataTag = 234;
constexpr int sendReset = 235;
constexpr int receiveReset = 236;
constexpr int invalidReset = 237;
constexpr int xmodemRead = 251;
constexpr int openFile = 252;
constexpr int fileChecksum = 253;
constexpr int readFile = 254;
constexpr int writeFile = 255;
constexpr int uncompress = 258;
constexpr int compress = 259;
constexpr int xmodemWrite = 260;
constexpr int frameTooLarge = 262;
}  // namespace Xrd07Failure
