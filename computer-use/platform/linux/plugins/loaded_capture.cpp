#include "platform/linux/plugins/loaded_capture.h"

#include <functional>
#include <mutex>

#include "platform/linux/display/display_server.h"
#include "platform/linux/plugins/loading.h"

namespace platform::linux_desktop {
namespace {

class PixelsImage : public ImageObject {
 public:
  explicit PixelsImage(Pixels pixels) : pixels_(std::move(pixels)) {}
  int width() const override { return pixels_.width; }
  int height() const override { return pixels_.height; }
  const Pixels& pixels() const { return pixels_; }

 private:
  Pixels pixels_;
};

const Pixels* pixelsOf(const Image& image) {
  const auto* ours = dynamic_cast<const PixelsImage*>(image.get());
  return ours ? &ours->pixels() : nullptr;
}

Image imageOf(std::optional<Pixels> pixels) {
  return pixels ? std::make_shared<const PixelsImage>(std::move(*pixels)) : nullptr;
}

class PluginCapture : public Capture {
 public:
  explicit PluginCapture(std::function<const CaptureFunctions*()> load) : load_(std::move(load)) {}

  void prepare() override {
    functions();
    displayServer().prepareCapture();
  }

  // The image is captured on a thread of its own beside the window's resolution, and then scaled
  // and encoded: the plugin is loaded there too, rather than by the first encode after the
  // resolution.
  Image windowImage(uint32_t windowId, const std::string&, double timeoutSeconds) override {
    Image image = imageOf(displayServer().windowPixels(windowId, timeoutSeconds));
    if (image) functions();
    return image;
  }

  Image scaled(const Image& image, int width, int height) override {
    const Pixels* pixels = pixelsOf(image);
    if (pixels == nullptr) return nullptr;
    if (pixels->width == width && pixels->height == height) return image;
    const CaptureFunctions* f = functions();
    return f ? imageOf(f->scaled(*pixels, width, height)) : nullptr;
  }

  bool writePNG(const Image& image, const std::string& path) override {
    const Pixels* pixels = pixelsOf(image);
    const CaptureFunctions* f = pixels ? functions() : nullptr;
    return f && f->writePNG(*pixels, path);
  }

 private:
  const CaptureFunctions* functions() {
    std::call_once(once_, [this] { functions_ = load_(); });
    return functions_;
  }

  std::function<const CaptureFunctions*()> load_;
  std::once_flag once_;
  const CaptureFunctions* functions_ = nullptr;
};

}  // namespace

// The plugin stays loaded for the life of the process: the images it made may outlive any caller.
std::unique_ptr<Capture> makeLoadedCapture() {
  return std::make_unique<PluginCapture>([] {
    auto entry = reinterpret_cast<CapturePluginEntry>(pluginEntry(capturePluginName, capturePluginEntryName));
    return entry ? entry() : nullptr;
  });
}

std::unique_ptr<Capture> makeCapture(const CaptureFunctions& functions) {
  return std::make_unique<PluginCapture>([&functions] { return &functions; });
}

}  // namespace platform::linux_desktop
