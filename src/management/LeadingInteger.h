#pragma once

// The number a stored or displayed text starts with: optional blanks and a
// sign, then decimal digits as far as they go ("15 s" is 15, "-3dBm" is -3);
// 0 when there are no digits. Saturates at the 32-bit limits.

#include <string_view>

int leadingInteger(std::string_view text);
