#include "platform/linux/wlroots/screencopy.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace platform::linux_desktop::wayland {
namespace {

// The formats of shared-memory frames that pixman reads, as wl_shm numbers them.
std::optional<pixman_format_code_t> pixmanFormat(uint32_t shmFormat) {
  switch (shmFormat) {
    case WL_SHM_FORMAT_ARGB8888: return PIXMAN_a8r8g8b8;
    case WL_SHM_FORMAT_XRGB8888: return PIXMAN_x8r8g8b8;
    case WL_SHM_FORMAT_ABGR8888: return PIXMAN_a8b8g8r8;
    case WL_SHM_FORMAT_XBGR8888: return PIXMAN_x8b8g8r8;
    default: return std::nullopt;
  }
}

// One output's part of the rectangle, from its frame's first event to its copy.
struct Part {
  Session* session = nullptr;
  uint32_t version = 0;
  // In layout coordinates.
  int x = 0, y = 0, width = 0, height = 0;
  zwlr_screencopy_frame_v1* frame = nullptr;
  std::optional<uint32_t> format;
  int bufferWidth = 0, bufferHeight = 0, bufferStride = 0;
  std::unique_ptr<ShmBuffer> buffer;
  bool yInverted = false;
  bool ready = false;
  bool failed = false;

  bool finished() const { return ready || failed; }

  void copy() {
    if (buffer || failed) return;
    if (!format) {
      failed = true;
      return;
    }
    buffer = ShmBuffer::create(session->shm(), bufferWidth, bufferHeight, bufferStride, *format);
    if (!buffer) {
      failed = true;
      return;
    }
    zwlr_screencopy_frame_v1_copy(frame, buffer->buffer());
  }
};

void onBuffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width, uint32_t height,
              uint32_t stride) {
  auto* part = static_cast<Part*>(data);
  if (part->format || !pixmanFormat(format)) return;
  part->format = format;
  part->bufferWidth = static_cast<int>(width);
  part->bufferHeight = static_cast<int>(height);
  part->bufferStride = static_cast<int>(stride);
  // Before version 3 nothing says that the list of buffer types is complete.
  if (part->version < 3) part->copy();
}
void onFlags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
  static_cast<Part*>(data)->yInverted = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}
void onReady(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
  static_cast<Part*>(data)->ready = true;
}
void onFailed(void* data, zwlr_screencopy_frame_v1*) { static_cast<Part*>(data)->failed = true; }
void onDamage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void onDmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}
void onBufferDone(void* data, zwlr_screencopy_frame_v1*) { static_cast<Part*>(data)->copy(); }

const zwlr_screencopy_frame_v1_listener frameListener{onBuffer, onFlags,  onReady,     onFailed,
                                                      onDamage, onDmabuf, onBufferDone};

// Draws the part's pixels into the image at its place, scaled from the output's pixels to
// layout points.
void compose(const Part& part, pixman_image_t* image, int originX, int originY) {
  const ShmBuffer& b = *part.buffer;
  pixman_image_t* source = pixman_image_create_bits(*pixmanFormat(b.format), b.width, b.height,
                                                    reinterpret_cast<uint32_t*>(b.data()), b.stride);
  if (source == nullptr) return;
  const double sx = double(b.width) / part.width, sy = double(b.height) / part.height;
  pixman_transform_t transform;
  pixman_transform_init_identity(&transform);
  pixman_transform_scale(&transform, nullptr, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
  if (part.yInverted) {
    pixman_transform_scale(&transform, nullptr, pixman_int_to_fixed(1), pixman_int_to_fixed(-1));
    pixman_transform_translate(&transform, nullptr, 0, pixman_int_to_fixed(b.height));
  }
  pixman_image_set_transform(source, &transform);
  const bool exact = b.width == part.width && b.height == part.height;
  pixman_image_set_filter(source, exact ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
  pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, image, 0, 0, 0, 0, part.x - originX, part.y - originY,
                           part.width, part.height);
  pixman_image_unref(source);
}

}  // namespace

std::unique_ptr<Screencopy> Screencopy::create(Session& session) {
  auto* manager = session.bind<zwlr_screencopy_manager_v1>(zwlr_screencopy_manager_v1_interface, 3);
  if (manager == nullptr) return nullptr;
  std::unique_ptr<Screencopy> screencopy(new Screencopy(session));
  screencopy->manager_ = manager;
  return screencopy;
}

Screencopy::~Screencopy() {
  zwlr_screencopy_manager_v1_destroy(manager_);
  session_.flush();
}

std::optional<Pixels> Screencopy::copyLayoutRect(const Rect& rect, Clock::time_point deadline) {
  Session& session = session_;
  const int x = static_cast<int>(std::lround(rect.origin.x)), y = static_cast<int>(std::lround(rect.origin.y));
  const int width = static_cast<int>(std::lround(rect.size.width));
  const int height = static_cast<int>(std::lround(rect.size.height));
  if (session.shm() == nullptr || width <= 0 || height <= 0) return std::nullopt;

  std::vector<std::unique_ptr<Part>> parts;
  for (const Output& output : session.outputs()) {
    const Rect& o = output.logical;
    const int left = std::max(x, int(o.origin.x)), top = std::max(y, int(o.origin.y));
    const int right = std::min(x + width, int(o.origin.x + o.size.width));
    const int bottom = std::min(y + height, int(o.origin.y + o.size.height));
    if (right <= left || bottom <= top) continue;
    auto part = std::make_unique<Part>();
    part->session = &session;
    part->version = zwlr_screencopy_manager_v1_get_version(manager_);
    part->x = left;
    part->y = top;
    part->width = right - left;
    part->height = bottom - top;
    part->frame = zwlr_screencopy_manager_v1_capture_output_region(manager_, 0, output.output, left - int(o.origin.x),
                                                                   top - int(o.origin.y), part->width, part->height);
    zwlr_screencopy_frame_v1_add_listener(part->frame, &frameListener, part.get());
    parts.push_back(std::move(part));
  }
  const bool copied =
      !parts.empty() &&
      session.dispatchUntil(
          [&] { return std::all_of(parts.begin(), parts.end(), [](const auto& p) { return p->finished(); }); },
          deadline);
  std::optional<Pixels> pixels;
  if (copied && std::none_of(parts.begin(), parts.end(), [](const auto& p) { return p->failed; })) {
    pixman_image_t* image = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, nullptr, 0);
    if (image != nullptr) {
      for (const auto& part : parts) compose(*part, image, x, y);
      pixels = Pixels{width,
                      height,
                      pixman_image_get_stride(image),
                      false,
                      reinterpret_cast<const unsigned char*>(pixman_image_get_data(image)),
                      std::shared_ptr<const void>(image, [](const void* i) {
                        pixman_image_unref(static_cast<pixman_image_t*>(const_cast<void*>(i)));
                      })};
    }
  }
  for (const auto& part : parts) zwlr_screencopy_frame_v1_destroy(part->frame);
  // The buffers go once the compositor is done with them: a frame destroyed before its copy may
  // still be written.
  if (!copied) session.roundTrip(deadlineIn(0.2));
  return pixels;
}

}  // namespace platform::linux_desktop::wayland
