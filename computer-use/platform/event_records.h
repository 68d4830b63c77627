#pragma once
// What the core writes into the private event channel and a backend that stands in for the
// private framework reads back: the records of "SLPSPostEventRecordTo" and the numbers of the
// integer fields of posted events.

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/byte_layout.h"

namespace platform {

// The 248-byte record of "SLPSPostEventRecordTo"; every byte not named here is 0.
namespace FocusRecord {
inline constexpr size_t size = 248;
inline constexpr size_t lengthOffset = 4;
inline constexpr size_t kindOffset = 8;
inline constexpr uint8_t kind = 13;
inline constexpr uint8_t kindKeyDown = 1;
inline constexpr uint8_t kindKeyUp = 2;
inline constexpr ByteRange windowIdRange{60, 64};  // little-endian
inline constexpr size_t markerOffset = 138;
inline constexpr uint8_t gained = 1;
inline constexpr uint8_t lost = 2;
inline constexpr size_t keyFlagOffset = 58;
inline constexpr uint8_t keyFlag = 0x10;
inline constexpr ByteRange keyMaskRange{32, 48};
}  // namespace FocusRecord

using EventRecord = std::array<uint8_t, FocusRecord::size>;

// Integer fields of a posted mouse event.
namespace EventField {
inline constexpr uint32_t gesturePhase = 0;
inline constexpr uint32_t clickState = 1;
inline constexpr uint32_t buttonNumber = 3;
inline constexpr uint32_t subtype = 7;
inline constexpr uint32_t targetPid = 40;
inline constexpr uint32_t windowNumber = 51;
inline constexpr uint32_t clickGroup = 58;
inline constexpr uint32_t windowUnderPointer = 91;
inline constexpr uint32_t windowThatCanHandle = 92;
}  // namespace EventField

}  // namespace platform
