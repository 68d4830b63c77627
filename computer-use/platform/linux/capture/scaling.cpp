#include "platform/linux/capture/scaling.h"

#include <cairo.h>

#include <memory>

namespace platform::linux_desktop {
namespace {

using Surface = std::shared_ptr<cairo_surface_t>;

Surface owned(cairo_surface_t* surface) {
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return Surface(surface, cairo_surface_destroy);
}

cairo_format_t formatOf(const Pixels& pixels) { return pixels.alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24; }

// A surface drawing on the pixels, which outlive it.
Surface surfaceOn(const Pixels& pixels) {
  return owned(cairo_image_surface_create_for_data(const_cast<unsigned char*>(pixels.data), formatOf(pixels),
                                                   pixels.width, pixels.height, pixels.stride));
}

Pixels pixelsOf(const Surface& surface, bool alpha) {
  return Pixels{cairo_image_surface_get_width(surface.get()),  cairo_image_surface_get_height(surface.get()),
                cairo_image_surface_get_stride(surface.get()), alpha,
                cairo_image_surface_get_data(surface.get()),   surface};
}

Surface drawn(cairo_surface_t* source, int width, int height, double scaleX, double scaleY, cairo_filter_t filter) {
  Surface target = owned(cairo_image_surface_create(cairo_image_surface_get_format(source), width, height));
  if (!target) return nullptr;
  cairo_t* cr = cairo_create(target.get());
  cairo_scale(cr, scaleX, scaleY);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  cairo_pattern_set_filter(pattern, filter);
  // Keeps the edges from fading to transparent.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  const bool painted = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_flush(target.get());
  return painted ? target : nullptr;
}

}  // namespace

std::optional<Pixels> scaledPixels(const Pixels& pixels, int width, int height) {
  if (pixels.data == nullptr || width <= 0 || height <= 0) return std::nullopt;
  if (pixels.width == width && pixels.height == height) return pixels;
  Surface current = surfaceOn(pixels);
  auto widthOf = [](const Surface& s) { return cairo_image_surface_get_width(s.get()); };
  auto heightOf = [](const Surface& s) { return cairo_image_surface_get_height(s.get()); };
  // Halving first: bilinear sampling at exactly half the scale averages each 2x2 block, and
  // its fast path is several times quicker than cairo's box convolution over a large shrink.
  // A side of one pixel halves no more.
  auto half = [](int length) { return (length + 1) / 2; };
  while (current && widthOf(current) > 1 && heightOf(current) > 1 && half(widthOf(current)) >= width &&
         half(heightOf(current)) >= height)
    current = drawn(current.get(), half(widthOf(current)), half(heightOf(current)), 0.5, 0.5, CAIRO_FILTER_BILINEAR);
  if (!current) return std::nullopt;
  // GOOD averages the source pixels of what shrinking is left, and interpolates when growing.
  if (widthOf(current) != width || heightOf(current) != height)
    current = drawn(current.get(), width, height, static_cast<double>(width) / widthOf(current),
                    static_cast<double>(height) / heightOf(current), CAIRO_FILTER_GOOD);
  if (!current) return std::nullopt;
  return pixelsOf(current, pixels.alpha);
}

}  // namespace platform::linux_desktop
