/*
 * Plays the desktop's workspace for tests, using fields the test sets. apps holds the running
 * applications in the order they were added, and frontmostPid names the front one. activate,
 * awaitWindowManager and the open calls change or report state only as those fields allow. Several
 * calls are written to the shared call log, so a test can check that they happened and in what
 * order.
 */
#include "platform/scripted/workspace.h"

#include <utility>

namespace platform::scripted {

RunningApplication& ScriptedWorkspace::add(int32_t pid, std::string name, std::string bundleId,
                                           ActivationPolicy policy) {
  RunningApplication app;
  app.processIdentifier = pid;
  // An empty name or bundle identifier leaves that field none rather than an empty string.
  if (!name.empty()) app.localizedName = std::move(name);
  if (!bundleId.empty()) app.bundleIdentifier = std::move(bundleId);
  app.activationPolicy = policy;
  apps.push_back(app);
  // The returned reference points into the vector and holds only until the next add, because
  // push_back may reallocate.
  return apps.back();
}

std::vector<RunningApplication> ScriptedWorkspace::runningApplications() {
  log_.add("runningApplications");
  return apps;
}

std::optional<RunningApplication> ScriptedWorkspace::runningApplication(int32_t pid) {
  for (const auto& a : apps)
    if (a.processIdentifier == pid) return a;
  return std::nullopt;
}

std::optional<RunningApplication> ScriptedWorkspace::frontmostApplication() {
  // A frontmost pid with no matching app also gives none, through runningApplication.
  if (!frontmostPid) return std::nullopt;
  return runningApplication(*frontmostPid);
}

bool ScriptedWorkspace::awaitWindowManager(double) {
  // A pending frontmost change takes effect here only once: exchange clears it, so a second wait
  // leaves frontmostPid alone. The wait never sleeps and always reports success.
  if (frontmostPidAfterWindowManager) frontmostPid = *std::exchange(frontmostPidAfterWindowManager, std::nullopt);
  return true;
}

void ScriptedWorkspace::activate(const RunningApplication& application) {
  log_.add("activate " + std::to_string(application.processIdentifier));
  // With activationWorks false the call is still logged, but the front application stays as it
  // was.
  if (activationWorks) frontmostPid = application.processIdentifier;
}

std::optional<std::string> ScriptedWorkspace::urlForApplication(const std::string& bundleIdentifier) {
  auto it = installedBundles.find(bundleIdentifier);
  if (it == installedBundles.end()) return std::nullopt;
  return it->second;
}

void ScriptedWorkspace::openApplication(const std::string& bundlePath, bool activates, OpenCompletion completion) {
  log_.add("openApplication " + bundlePath + (activates ? " activates" : " background"));
  // Without openOutcome the completion is never called, like a launch that never completes. When
  // it is set, the completion runs at once on the caller's thread.
  if (openOutcome) completion(*openOutcome);
}

void ScriptedWorkspace::openURLs(const std::vector<std::string>& urls, const std::string& bundlePath, bool activates,
                                 OpenCompletion completion) {
  std::string call = "openURLs";
  for (const auto& u : urls) call += " " + u;
  log_.add(call + " with " + bundlePath + (activates ? " activates" : " background"));
  if (openOutcome) completion(*openOutcome);
}

}  // namespace platform::scripted
