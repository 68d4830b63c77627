// The windows command: an application's windows with their ids, titles, visibility and frames.

#include "apps/running.h"
#include "apps/windows.h"
#include "cli/commands.h"
#include "core/run_state.h"

namespace dorv {

void windowsCommand() {
  if (args.empty()) fail("windows needs an app");
  auto app = resolveApp(args.front());
  Json records = Json::array();
  for (const auto& w : windows(app.processIdentifier)) {
    records.push_back(Json{
        {"id", w.id},
        {"title", w.title},
        {"onScreen", w.onScreen},
        {"frame", Json::array({static_cast<int64_t>(w.frame.origin.x), static_cast<int64_t>(w.frame.origin.y),
                               static_cast<int64_t>(w.frame.size.width), static_cast<int64_t>(w.frame.size.height)})},
    });
  }
  emit(Json{{"ok", true}, {"app", app.localizedName.value_or("")}, {"windows", std::move(records)}});
}

}  // namespace dorv
