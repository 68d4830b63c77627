#include "platform/linux/capture/scaling.h"

#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace platform::linux_desktop {
namespace {

using Image = std::shared_ptr<pixman_image_t>;

Image owned(pixman_image_t* image) { return image ? Image(image, pixman_image_unref) : nullptr; }

pixman_format_code_t formatOf(const Pixels& pixels) { return pixels.alpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8; }

// An image reading the pixels, which outlive it.
Image imageOn(const Pixels& pixels) {
  auto* data = reinterpret_cast<uint32_t*>(const_cast<unsigned char*>(pixels.data));
  return owned(pixman_image_create_bits(formatOf(pixels), pixels.width, pixels.height, data, pixels.stride));
}

int widthOf(const Image& image) { return pixman_image_get_width(image.get()); }
int heightOf(const Image& image) { return pixman_image_get_height(image.get()); }

Pixels pixelsOf(const Image& image, bool alpha) {
  return Pixels{widthOf(image),
                heightOf(image),
                pixman_image_get_stride(image.get()),
                alpha,
                reinterpret_cast<const unsigned char*>(pixman_image_get_data(image.get())),
                image};
}

// The source drawn into a new image of width x height, each destination pixel covering
// `scaleX` x `scaleY` source pixels. Shrinking by more than a third averages every source pixel a
// destination pixel covers (box kernels); else, and when growing, bilinear sampling.
Image drawn(const Image& source, int width, int height, double scaleX, double scaleY) {
  Image target = owned(pixman_image_create_bits(pixman_image_get_format(source.get()), width, height, nullptr, 0));
  if (!target) return nullptr;
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(scaleX), pixman_double_to_fixed(scaleY));
  pixman_image_set_transform(source.get(), &transform);
  // Keeps the edges from fading to transparent.
  pixman_image_set_repeat(source.get(), PIXMAN_REPEAT_PAD);
  constexpr double averagedFrom = 4.0 / 3.0;
  if (scaleX < averagedFrom && scaleY < averagedFrom) {
    pixman_image_set_filter(source.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
  } else {
    int count = 0;
    pixman_fixed_t* parameters = pixman_filter_create_separable_convolution(
        &count, pixman_double_to_fixed(std::max(scaleX, 1.0)), pixman_double_to_fixed(std::max(scaleY, 1.0)),
        PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 2, 2);
    const bool set = parameters != nullptr &&
                     pixman_image_set_filter(source.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, parameters, count);
    std::free(parameters);
    if (!set) return nullptr;
  }
  pixman_image_composite32(PIXMAN_OP_SRC, source.get(), nullptr, target.get(), 0, 0, 0, 0, 0, 0, width, height);
  return target;
}

}  // namespace

std::optional<Pixels> scaledPixels(const Pixels& pixels, int width, int height) {
  if (pixels.data == nullptr || width <= 0 || height <= 0) return std::nullopt;
  if (pixels.width == width && pixels.height == height) return pixels;
  Image current = imageOn(pixels);
  // Halving first: bilinear sampling at exactly half the scale averages each 2x2 block, and its
  // fast path is several times quicker than a box convolution over a large shrink. A side of one
  // pixel halves no more.
  auto half = [](int length) { return (length + 1) / 2; };
  while (current && widthOf(current) > 1 && heightOf(current) > 1 && half(widthOf(current)) >= width &&
         half(heightOf(current)) >= height)
    current = drawn(current, half(widthOf(current)), half(heightOf(current)), 2.0, 2.0);
  if (current && (widthOf(current) != width || heightOf(current) != height))
    current = drawn(current, width, height, static_cast<double>(widthOf(current)) / width,
                    static_cast<double>(heightOf(current)) / height);
  if (!current) return std::nullopt;
  return pixelsOf(current, pixels.alpha);
}

}  // namespace platform::linux_desktop
