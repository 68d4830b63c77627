#pragma once
// Whole-file replacement for files other processes read: written beside the destination,
// then renamed over it.

#include <cstddef>
#include <functional>
#include <string>

namespace dorv {

// The longest file name that file systems take, in bytes.
inline constexpr size_t fileNameMaxBytes = 255;

// The temporary file a run writes before renaming it to the path: beside it (so the rename stays
// on one file system), private to the process and unpredictable, so that no other program can
// plant a file or link at the name beforehand. A name near the length limit keeps only its
// beginning, so that every name a file system takes can be written. Writers create it
// exclusively and remove it when anything fails.
std::string temporaryPathFor(const std::string& path);

// Replaces the file at the path whole: write creates the temporary file it is given, which is
// then renamed over the path. False, with no temporary file left, when either step fails.
bool replaceWhole(const std::string& path, const std::function<bool(const std::string& temporary)>& write);

// Removes the temporary files in the directory that are older than the seconds: those of runs
// killed while writing, which nothing else would ever remove.
void removeStaleTemporaries(const std::string& directory, double olderThanSeconds);

}  // namespace dorv
