#include "apps/launch.h"

#include <algorithm>
#include <memory>
#include <semaphore>
#include <string_view>
#include <vector>

#include "apps/running.h"
#include "apps/url.h"

#include "core/result.h"
#include "platform/platform.h"
#include "text/unicode.h"

namespace dorv {
namespace {

// A web address without a host ("", "?q") would open a browser on nothing.
std::optional<std::string> withHTTP(const std::string& s) {
  std::string url = "http://" + s;
  auto parts = parsedURL(url);
  if (!parts || parts->host.empty()) return std::nullopt;
  return url;
}

// "~" and "~/..." under the user's home, "~name" and "~name/..." under that user's; a name
// that is no user stays as written.
std::string expandingTilde(const std::string& path) {
  if (!path.starts_with('~')) return path;
  const size_t slash = path.find('/');
  const std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  const std::string rest = slash == std::string::npos ? "" : path.substr(slash);
  auto& system = platform::system();
  if (user.empty()) return system.homeDirectory() + rest;
  auto home = system.homeDirectoryOf(user);
  return home ? *home + rest : path;
}

std::string joined(const std::string& directory, const std::string& component) {
  return directory.ends_with('/') ? directory + component : directory + "/" + component;
}

// The path read from the directory when relative, without ".", "..", repeated or trailing
// slashes. ".." takes the path as written, not where a link in it leads, as the shell's "cd"
// does.
std::string absolutePath(const std::string& path, const std::string& directory) {
  const std::string full = path.starts_with('/') ? path : joined(directory, path);
  std::vector<std::string_view> components;
  for (size_t start = 0; start < full.size();) {
    const size_t end = std::min(full.find('/', start), full.size());
    const std::string_view component = std::string_view(full).substr(start, end - start);
    if (component == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!component.empty() && component != ".") {
      components.push_back(component);
    }
    start = end + 1;
  }
  std::string absolute;
  for (const auto& component : components) absolute.append("/").append(component);
  if (absolute.empty()) absolute = "/";
  // POSIX leaves the meaning of a leading "//" to the system; three or more are one.
  if (full.find_first_not_of('/') == 2 || full == "//") absolute.insert(0, "/");
  return absolute;
}

struct PendingOpen {
  std::binary_semaphore signal{0};
  platform::OpenOutcome outcome;
};

}  // namespace

std::optional<std::string> applicationURL(const std::string& name) {
  if (auto running = runningApp(name)) return running->bundlePath;
  auto& workspace = platform::workspace();
  if (auto installed = workspace.urlForApplication(name)) return installed;
  // A name is never a path: "../../x" must not find an x bundle outside the directories.
  if (name.find('/') == std::string::npos && name.find("..") == std::string::npos) {
    const std::string bundleName = name + workspace.bundleExtension();
    for (const auto& directory : workspace.applicationDirectories()) {
      std::string path = joined(directory, bundleName);
      if (platform::system().fileExists(path)) return path;
    }
  }
  // People name applications as the menus show them, rarely by their file names.
  for (const auto& installed : workspace.installedApplications())
    for (const auto& shown : installed.names)
      if (displayedNameMatches(shown, name)) return installed.bundlePath;
  return std::nullopt;
}

std::optional<std::string> webURL(const std::string& s) {
  auto parts = parsedURL(s);
  if (!parts) return withHTTP(s);
  // "localhost:8080" parses as the scheme "localhost"; a number after the colon shows a port.
  if (text::beginsWithNumber(std::string_view(s).substr(parts->scheme.size() + 1))) return withHTTP(s);
  return s;
}

std::optional<std::string> targetURL(const std::string& target) {
  // An empty target names no file, not even the current directory, and no web address.
  if (target.empty()) return std::nullopt;
  auto& system = platform::system();
  const std::string path = absolutePath(expandingTilde(target), system.currentDirectory());
  if (!system.fileExists(path) && !target.starts_with('/') && !target.starts_with('~') && !target.starts_with('.'))
    return webURL(target);
  return fileURL(path);
}

std::string lastPathComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<platform::RunningApplication> openInBackground(const std::string& bundlePath,
                                                             const std::optional<std::string>& url) {
  // Shared with the completion, which may still come after the wait has given up.
  auto pending = std::make_shared<PendingOpen>();
  auto completion = [pending](platform::OpenOutcome outcome) {
    pending->outcome = std::move(outcome);
    pending->signal.release();
  };
  auto& workspace = platform::workspace();
  if (url)
    workspace.openURLs({*url}, bundlePath, false, completion);
  else
    workspace.openApplication(bundlePath, false, completion);
  if (!platform::system().wait(pending->signal, openTimeout))
    fail(lastPathComponent(bundlePath) + " didn't answer within " + std::to_string(static_cast<int64_t>(openTimeout)) +
         " seconds");
  if (pending->outcome.error) fail("Couldn't open: " + *pending->outcome.error);
  return pending->outcome.application;
}

}  // namespace dorv
