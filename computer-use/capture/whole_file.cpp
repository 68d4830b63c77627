#include "capture/whole_file.h"

#include <cctype>
#include <cstdio>

#include "platform/platform.h"

namespace dorv {
namespace {

constexpr const char* temporaryEnding = ".tmp";

// Whether a file name ends the way temporaryPathFor ends one: ".<pid>-<hex>.tmp".
bool isTemporaryName(const std::string& name) {
  const std::string ending = temporaryEnding;
  if (name.size() <= ending.size() || name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
    return false;
  size_t at = name.size() - ending.size();
  const size_t hexEnd = at;
  while (at > 0 && std::isxdigit(static_cast<unsigned char>(name[at - 1]))) --at;
  if (at == hexEnd || at == 0 || name[--at] != '-') return false;
  const size_t pidEnd = at;
  while (at > 0 && std::isdigit(static_cast<unsigned char>(name[at - 1]))) --at;
  return at != pidEnd && at > 0 && name[at - 1] == '.';
}

}  // namespace

std::string temporaryPathFor(const std::string& path) {
  auto& system = platform::system();
  char random[17];
  std::snprintf(random, sizeof random, "%llx", static_cast<unsigned long long>(system.randomNumber()));
  const std::string suffix = "." + std::to_string(system.processId()) + "-" + random + temporaryEnding;
  const size_t nameStart = path.rfind('/') + 1;  // 0 without a slash
  size_t keep = path.size() - nameStart;
  if (keep + suffix.size() > fileNameMaxBytes) {
    keep = fileNameMaxBytes - suffix.size();
    // Cut before a character, not inside one: some file systems take only UTF-8 names.
    while (keep > 0 && (static_cast<unsigned char>(path[nameStart + keep]) & 0xC0) == 0x80) --keep;
  }
  return path.substr(0, nameStart + keep) + suffix;
}

bool replaceWhole(const std::string& path, const std::function<bool(const std::string& temporary)>& write) {
  auto& system = platform::system();
  const std::string temporary = temporaryPathFor(path);
  if (write(temporary) && system.rename(temporary, path)) return true;
  // The name is private to this run: nobody else would ever remove it.
  system.removeFile(temporary);
  return false;
}

void removeStaleTemporaries(const std::string& directory, double olderThanSeconds) {
  auto& system = platform::system();
  const double cutoff = system.timeSince1970() - olderThanSeconds;
  for (const std::string& name : system.directoryEntries(directory)) {
    if (!isTemporaryName(name)) continue;
    const std::string path = directory + "/" + name;
    const auto status = system.fileStatus(path, false);
    if (status.kind == platform::FileKind::regularFile && status.ownedByUser && status.modifiedSince1970 < cutoff)
      system.removeFile(path);
  }
}

}  // namespace dorv
