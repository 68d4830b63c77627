// The screenshot command: the window's image and its numbered element list in one result.

#include <algorithm>
#include <future>
#include <utility>

#include "accessibility/collect.h"
#include "accessibility/window_resolution.h"
#include "activity/record.h"
#include "apps/running.h"
#include "capture/capture.h"
#include "capture/whole_file.h"
#include "cli/commands.h"
#include "cli/startup.h"
#include "core/paths.h"
#include "core/run_state.h"
#include "platform/platform.h"

namespace dorv {
namespace {

// A window the window manager has hidden, or of an application that quit, cannot be captured on
// any system of this kind; only a failure without a visible cause may be a missing permission.
[[noreturn]] void captureFailed(const RunningApplication& app, uint32_t windowId) {
  failIfQuit(app);
  const std::string id = std::to_string(windowId);
  switch (platform::windowServer().hiddenReason(windowId)) {
    case platform::HiddenReason::minimised:
      fail("Window " + id + " is minimised, so it can't be captured. Run `focus` with --window " + id +
           " to restore it, then screenshot again.");
    case platform::HiddenReason::otherDesktop:
      fail("Window " + id + " is on another desktop, so it can't be captured. Run `focus` with --window " + id +
           " to go there, then screenshot again.");
    case platform::HiddenReason::covered:
      fail("Window " + id + " is covered by another window, so it can't be captured. Run `focus` with --window " + id +
           " to bring it to the front, or move the other window away, then screenshot again.");
    case platform::HiddenReason::unknown: break;
  }
  askDorvForPermissionSetup();
  fail("Couldn't capture window " + id +
       ". Screen Recording may not be granted to Dorv; its setup panel is opening. Dorv must be restarted "
       "after that grant.");
}

// The last name of a path.
std::string fileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Whether the path names a file of the activity directory other than the window's own
// screenshot: the rest are the program's and the host's (the live loop's lock, the records, the
// preview frames), and a screenshot written over them would break the preview.
bool takesAnActivityFile(const std::string& path, uint32_t windowId) {
  if (activityDir.empty() || fileName(path) == fileName(screenshotPath(windowId))) return false;
  auto& system = platform::system();
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, std::max<size_t>(slash, 1));
  const auto in = system.fileStatus(directory, true);
  return in.kind == platform::FileKind::directory && in.identity == system.fileStatus(activityDir, true).identity;
}

}  // namespace

void screenshotCommand() {
  auto out = option("--out");
  if (args.empty()) fail("screenshot needs an app");
  // Recording is best-effort, but without --out the image itself goes to the activity directory.
  const bool recording = prepareActivityDir();
  if (!out && !recording)
    fail(activityDir.empty()
             ? "Couldn't write the screenshot: this user has no home folder to keep it in. Give a path to write "
               "with --out, then screenshot again."
             : "Couldn't write the screenshot to " + activityDir +
                   ": that folder or its parent is a link or another user's, and Dorv keeps its files only in a "
                   "private folder of the user. Give a path to write with --out, then screenshot again.");
  if (out && fileName(*out).size() > fileNameMaxBytes)
    fail("The --out file name is " + std::to_string(fileName(*out).size()) + " bytes long; file systems take at most " +
         std::to_string(fileNameMaxBytes) + ". Give a shorter name, then screenshot again.");
  // The capture has an X connection of its own and touches neither the application nor its
  // tree, so it runs beside them: from the start when the window's number is given (a window
  // that turns out not to be the application's ends the run, and its image is never used),
  // else once the window is resolved, prepared meanwhile. The image and the preview frame are
  // then encoded each on a thread of its own while the tree is walked: the walk mostly waits for
  // the application, and the capture and the two encodes are the run's CPU work. The tree is
  // only read, so the image shows the window as the tree describes it.
  const auto policy = std::launch::async | std::launch::deferred;
  std::shared_future<platform::Image> image;
  std::future<void> captureReady;
  if (windowOption)
    image = std::async(policy, captureImage, *windowOption);
  else
    captureReady = prepareCapture();
  auto app = resolveApp(args.front());
  auto [window, info] = axWindow(app, windowOption);
  if (!image.valid()) image = std::async(policy, captureImage, info.id);

  const std::string path = out ? *out : screenshotPath(info.id);
  // Replacing a directory fails anyway; a device node or a link must not be replaced by a file.
  auto& system = platform::system();
  if (out && system.fileExists(path) && !system.isRegularFile(path))
    fail("The --out path " + path + " exists and isn't a regular file. Give the path of a PNG file to write.");
  if (out && takesAnActivityFile(path, info.id))
    fail("The --out path " + path +
         " is in Dorv's activity folder, whose files belong to Dorv's live preview. Give "
         "a path outside " +
         activityDir + ", or leave --out out to keep the screenshot there.");
  // The image and the frame are written under private names and take their places only once
  // the window has been read: a failed screenshot leaves no image at the path and records nothing.
  const std::string stagedImage = temporaryPathFor(path);
  const std::string stagedFrame = temporaryPathFor(framePath(info.id));
  const WindowInfo& shown = info;
  auto encoded = [&](const std::string& to, std::optional<double> maxWidth, bool retina) {
    return std::async(policy, [&, to, maxWidth, retina]() -> std::optional<platform::Size> {
      const platform::Image& captured = image.get();
      if (!captured) return std::nullopt;
      return writeNewImage(captured, shown, to, maxWidth, retina);
    });
  };
  auto written = encoded(stagedImage, std::nullopt, false);
  auto framed = recording ? encoded(stagedFrame, previewMaxWidth, true)
                          : std::async(std::launch::deferred, [] { return std::optional<platform::Size>(); });
  std::optional<platform::Size> size;
  bool frameWritten = false;
  auto awaitWrites = [&, awaited = false]() mutable {
    if (std::exchange(awaited, true)) return;
    size = written.get();
    frameWritten = framed.get().has_value();
  };
  auto removeStaged = [&] {
    awaitWrites();
    if (size) system.removeFile(stagedImage);
    if (frameWritten) system.removeFile(stagedFrame);
  };
  // The writes run on their own threads while the tree is read; a run that fails meanwhile waits
  // for them so that nothing is left behind.
  setBeforeFailure(removeStaged);
  Collection collection = collect(window, app);
  if (!image.get()) captureFailed(app, info.id);
  awaitWrites();
  if (!size || !system.rename(stagedImage, path))
    fail("Couldn't write the screenshot to " + path +
         ". Check that its directory exists and can be written, then screenshot again.");
  setBeforeFailure(nullptr);
  if (frameWritten && !system.rename(stagedFrame, framePath(info.id))) system.removeFile(stagedFrame);
  if (recording) recordActivityAfterFrame(app, info, "screenshot");
  emit(Json{{"ok", true},
            {"app", app.localizedName.value_or("")},
            {"window", info.id},
            {"title", info.title},
            {"png", path},
            {"size", {static_cast<int64_t>(size->width), static_cast<int64_t>(size->height)}},
            {"elements", describe(collection.interactive, info.frame.origin)},
            {"text", collection.texts}});
}

}  // namespace dorv
