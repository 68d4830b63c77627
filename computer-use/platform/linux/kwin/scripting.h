#pragma once
// KWin scripts run for the run: code inside the compositor is the one way an outside program
// learns KWin's windows and activates one. A script (JavaScript, KWin 5's scripting API) is
// written to a file of the run, loaded over D-Bus (org.kde.KWin /Scripting), run, and hands
// its answer back by calling the run's object on the session bus; it is unloaded afterwards,
// answered or not.

#include <optional>
#include <string>

#include "platform/linux/compositor/session_bus.h"

namespace platform::linux_desktop::kwin {

using compositor::Clock;
using compositor::SessionBus;

// The script's answer: the text the body passed to `answer(text)` (a function the body can
// call, also later, from a signal's handler; the first answer counts). None when KWin did not
// load or run it, or no answer came by the deadline.
std::optional<std::string> runScript(SessionBus& bus, const std::string& body, Clock::time_point deadline);

// Whether KWin's scripting answers a call: it does once it has handled what it was asked before.
bool scriptingAnswers(SessionBus& bus, Clock::time_point deadline);

}  // namespace platform::linux_desktop::kwin
