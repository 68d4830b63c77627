#pragma once
// The private event channel: event records and events posted straight to a process, so that
// a background window gets input without the user's front application losing the focus.

#include <array>
#include <cstdint>
#include <optional>

#include "platform/event_records.h"
#include "platform/private_framework.h"

namespace dorv {

namespace FocusRecord = platform::FocusRecord;
using platform::EventRecord;

// Tells a process that its window gained or lost the focus.
EventRecord focusEventRecord(uint32_t windowId, bool gained);
// One half of making a window key: kind is FocusRecord::kindKeyDown, then kindKeyUp.
EventRecord makeKeyRecord(uint32_t windowId, uint8_t kind);

struct SkyLight {
  platform::PrivateFunction::PostEventRecordTo postEventRecord;
  platform::PrivateFunction::EventPostToPid postToPid;
  platform::PrivateFunction::EventSetIntegerValueField setField;
  platform::PrivateFunction::EventSetWindowLocation setWindowLocation;

  // All four functions, or none when any one is missing; resolved once.
  static const std::optional<SkyLight>& shared();

  // Posts one focus record. A process the system does not know gets nothing.
  void focusRecord(int32_t pid, uint32_t windowId, bool gained) const;
  // Posts both make-key records, back to back.
  void makeKey(int32_t pid, uint32_t windowId) const;
};

}  // namespace dorv
