// The apps command: the applications a person switches between, with their window counts.

#include "apps/running.h"
#include "apps/windows.h"
#include "cli/commands.h"
#include "core/result.h"
#include "platform/platform.h"

namespace dorv {

void appsCommand() {
  Json apps = Json::array();
  const auto running = platform::workspace().runningApplications();
  const auto windows = windowsByOwner();
  for (const auto& app : running) {
    if (app.activationPolicy != platform::ActivationPolicy::regular) continue;
    auto own = windows.find(app.processIdentifier);
    apps.push_back(appRecord(app, own == windows.end() ? 0 : own->second.size()));
  }
  emit(Json{{"ok", true}, {"apps", std::move(apps)}});
}

}  // namespace dorv
