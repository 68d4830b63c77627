#pragma once
// Integer fields of a posted mouse event and the gesture phases stored in them.

#include <cstdint>

#include "platform/event_records.h"

namespace dorv {

namespace EventField = platform::EventField;

namespace GesturePhase {
inline constexpr int64_t primerDown = 1;
inline constexpr int64_t move = 2;
inline constexpr int64_t primerUp = 2;
inline constexpr int64_t target = 3;
}  // namespace GesturePhase

}  // namespace dorv
