#pragma once
// The accessibility bus: the run's connection to it and the time-limited calls to the
// applications on it.
//
// Every call to an application goes through ask(): it is refused at once for an application
// that already let one call run into the time limit during this run, so a hung application
// costs one time limit per run, not one per element.

#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <chrono>
#include <type_traits>

#include "platform/linux/common/owners.h"

namespace platform::linux_desktop {

// The limit of one D-Bus call to an application, in milliseconds.
inline constexpr int atspiCallLimitMs = 1500;

// Connects to the accessibility bus of the session bus once per run, with the call limit set
// and GLib's logging silenced. False when there is no session bus or no accessibility bus;
// nothing is started then (a process without a session address would otherwise autolaunch a
// private bus that takes over the accessibility socket of the real one). The connection is made
// within atspiSetupLimitSeconds: a bus daemon that accepts and never answers would block it for
// ever; AT-SPI is then left alone for the rest of the run and atspiAnswers() is false.
bool atspiReady();
bool atspiAnswers();

inline constexpr double atspiSetupLimitSeconds = 3.0;

// The bus name of the accessible's application, which tells applications apart; "" when the
// proxy does not know it.
const char* busName(AtspiAccessible* accessible);

// Runs one call to the application of the accessible with an error slot; false when the call
// failed or was refused. A call that took (nearly) the whole time limit marks the application as
// not answering for the rest of the run, unless the call returns true for an answer that came:
// libatspi hides some failures, but a slow answer is still an answer.
template <class F>
bool ask(AtspiAccessible* accessible, F&& call);

// Sends a D-Bus method call to the application of the accessible, through ask(); the reply when
// it came in time with the given signature, else null.
DBusMessagePtr callApplication(AtspiAccessible* accessible, DBusMessagePtr call, const char* signature);

bool answering(AtspiAccessible* accessible);
void noteCallTime(AtspiAccessible* accessible, std::chrono::steady_clock::duration spent);

template <class F>
bool ask(AtspiAccessible* accessible, F&& call) {
  if (accessible == nullptr || !answering(accessible)) return false;
  GError* error = nullptr;
  auto start = std::chrono::steady_clock::now();
  bool answered = false;
  if constexpr (std::is_same_v<decltype(call(&error)), bool>)
    answered = call(&error);
  else
    call(&error);
  if (!answered) noteCallTime(accessible, std::chrono::steady_clock::now() - start);
  if (const GErrorPtr failed(error); failed) return false;
  return answering(accessible);
}

}  // namespace platform::linux_desktop
