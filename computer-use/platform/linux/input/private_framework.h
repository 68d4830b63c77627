#pragma once
// The window-server calls the Linux desktop can stand in for, under their macOS names; the
// framework path is not looked at, nothing is loaded.
//
//   "SLPSPostEventRecordTo"       a focus record (kind 13) → the named window's client is told
//                                 that it gained or lost the focus (DisplayServer::
//                                 sendFocusChange); make-key record 1 → the window becomes the
//                                 one later key events of the process go to; make-key record 2
//                                 completes it and does nothing more; neither raises nor
//                                 activates anything.
//   "SLEventPostToPid"            the event as input of the display server (input/delivery.h)
//   "SLEventSetIntegerValueField" records the field in the event
//   "CGEventSetWindowLocation"    records the window location in the event
//
// Absent, because Linux has nothing like them: "CGSMainConnectionID", "CGSCopySpacesForWindows"
// (AT-SPI lists the windows of every desktop, so windows never need finding elsewhere) and
// "_AXUIElementCreateWithRemoteToken".

#include <memory>

#include "platform/private_framework.h"

namespace platform::linux_desktop {

std::unique_ptr<PrivateFramework> makePrivateFramework();

}  // namespace platform::linux_desktop
