#pragma once
// Fixed-layout byte blocks that private window-server calls take (the platform's layout helpers).

#include "platform/byte_layout.h"

namespace dorv {

using platform::ByteRange;
using platform::writeLittleEndian;

}  // namespace dorv
