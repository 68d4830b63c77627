/*
 * Captures one window through KWin's ScreenShot2 interface. captureCall builds a CaptureWindow
 * request that carries the window handle, an options vardict and the write end of a non-blocking
 * pipe, and captureWindow sends it on the session bus. The reply's results vardict is parsed and
 * checked by imageInfo. Then readAll takes stride × height bytes from the pipe's read end before
 * the deadline. Plain ARGB32 is premultiplied in place, and the buffer is handed out as Pixels
 * that share ownership of it.
 */
#include "platform/linux/kwin/screenshot.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform::linux_desktop::kwin {
namespace {

using compositor::Message;
using compositor::methodCall;
using compositor::remainingMillis;

constexpr const char* service = "org.kde.KWin.ScreenShot2";
constexpr const char* path = "/org/kde/KWin/ScreenShot2";
constexpr const char* interface = "org.kde.KWin.ScreenShot2";
// Only an error reply with this name sets Screenshot::refused; any other error gives the same
// empty result with refused left false.
constexpr const char* notAuthorised = "org.kde.KWin.ScreenShot2.Error.NoAuthorized";

// QImage's formats that KWin hands out for windows.
namespace QImageFormat {
// imageInfo accepts only these three values; a reply with any other format yields no image.
inline constexpr uint32_t rgb32 = 4;
inline constexpr uint32_t argb32 = 5;
inline constexpr uint32_t argb32Premultiplied = 6;
}  // namespace QImageFormat

// Larger than any window of a real layout: a reply beyond it is not believed.
constexpr uint32_t largestSide = 32768;

// Closes the descriptor when it leaves scope; -1 means there is nothing to close.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// Appends one {sv} entry holding a boolean variant. The && chain stops at the first libdbus step
// that fails and returns false.
bool appendOption(DBusMessageIter& options, const char* key, bool value) {
  DBusMessageIter entry, variant;
  // libdbus reads a BOOLEAN through a dbus_bool_t, so the C++ bool is converted first.
  dbus_bool_t b = value ? TRUE : FALSE;
  return dbus_message_iter_open_container(&options, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) &&
         dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key) &&
         dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING, &variant) &&
         dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &b) &&
         dbus_message_iter_close_container(&entry, &variant) && dbus_message_iter_close_container(&options, &entry);
}

// The frame alone (decoration in, shadow out) where KWin knows these options; older ones give
// the window's surface.
Message captureCall(const std::string& handle, int writeEnd) {
  Message request = methodCall(service, path, interface, "CaptureWindow");
  if (!request) return nullptr;
  DBusMessageIter arguments, options;
  // Appending a STRING takes the address of a const char*, hence this local pointer.
  const char* h = handle.c_str();
  dbus_message_iter_init_append(request.get(), &arguments);
  // The arguments go in the order handle string, options a{sv}, Unix fd; if any append fails, no
  // request is returned.
  if (!dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &h) ||
      !dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &options) ||
      !appendOption(options, "include-decoration", true) || !appendOption(options, "include-shadow", false) ||
      !appendOption(options, "include-cursor", false) || !appendOption(options, "native-resolution", false) ||
      !dbus_message_iter_close_container(&arguments, &options) ||
      !dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UNIX_FD, &writeEnd))
    return nullptr;
  return request;
}

// Zero means the key was absent from the reply, and imageInfo rejects a zero width or height.
struct ImageInfo {
  uint32_t width = 0, height = 0, stride = 0, format = 0;
};

// The results vardict: the raw image's size, row length and QImage format.
std::optional<ImageInfo> imageInfo(DBusMessage* reply) {
  DBusMessageIter top, results;
  if (!dbus_message_iter_init(reply, &top) || dbus_message_iter_get_arg_type(&top) != DBUS_TYPE_ARRAY) return {};
  ImageInfo info;
  std::string type;
  for (dbus_message_iter_recurse(&top, &results); dbus_message_iter_get_arg_type(&results) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(&results)) {
    DBusMessageIter entry, variant;
    dbus_message_iter_recurse(&results, &entry);
    // An entry with a non-string key or a non-variant value is skipped rather than failing the
    // whole reply.
    if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
    const char* key = nullptr;
    dbus_message_iter_get_basic(&entry, &key);
    dbus_message_iter_next(&entry);
    if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT) continue;
    dbus_message_iter_recurse(&entry, &variant);
    const int kind = dbus_message_iter_get_arg_type(&variant);
    // Keys not named here are ignored, and a repeated key keeps its last value.
    if (kind == DBUS_TYPE_STRING && std::strcmp(key, "type") == 0) {
      const char* value = nullptr;
      dbus_message_iter_get_basic(&variant, &value);
      type = value;
    } else if (kind == DBUS_TYPE_UINT32) {
      dbus_uint32_t value = 0;
      dbus_message_iter_get_basic(&variant, &value);
      if (std::strcmp(key, "width") == 0) info.width = value;
      if (std::strcmp(key, "height") == 0) info.height = value;
      if (std::strcmp(key, "stride") == 0) info.stride = value;
      if (std::strcmp(key, "format") == 0) info.format = value;
    }
  }
  // Capping each side at largestSide keeps width × 4 inside uint32_t. For example, a width of 800
  // needs a stride of at least 3200.
  if (type != "raw" || info.width == 0 || info.height == 0 || info.width > largestSide || info.height > largestSide ||
      info.stride < info.width * 4)
    return std::nullopt;
  if (info.format != QImageFormat::rgb32 && info.format != QImageFormat::argb32 &&
      info.format != QImageFormat::argb32Premultiplied)
    return std::nullopt;
  return info;
}

// Everything KWin writes, up to `size` bytes or the end; false past the deadline.
bool readAll(int fd, std::vector<unsigned char>& bytes, size_t size, Clock::time_point deadline) {
  bytes.resize(size);
  size_t done = 0;
  while (done < size) {
    ssize_t n = read(fd, bytes.data() + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    // End of file before size bytes means KWin wrote less than it announced, so the check below
    // fails.
    if (n == 0) break;
    if (errno == EINTR) continue;
    // The pipe is non-blocking, so EAGAIN only means no data yet; the loop waits for more until
    // the deadline, and a timeout or poll error fails.
    if (errno != EAGAIN) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, remainingMillis(deadline)) <= 0) return false;
  }
  return done == size;
}

// 32-bit ARGB in native byte order, as QImage's ARGB32 is: premultiplied in place.
void premultiply(std::vector<unsigned char>& bytes, const ImageInfo& info) {
  // Rows advance by stride, so any padding past width × 4 bytes is left untouched.
  for (uint32_t y = 0; y < info.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(bytes.data() + size_t{y} * info.stride);
    for (uint32_t x = 0; x < info.width; ++x) {
      const uint32_t p = row[x], a = p >> 24;
      // Scaling by 255 changes nothing, so opaque pixels are skipped.
      if (a == 255) continue;
      // Multiplies each channel by alpha/255 and rounds. For example, c = 200 and a = 128 gives
      // (25600 + 127) / 255 = 100, and a = 0 clears the pixel.
      auto scale = [a](uint32_t c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (scale((p >> 16) & 0xff) << 16) | (scale((p >> 8) & 0xff) << 8) | scale(p & 0xff);
    }
  }
}

}  // namespace

Screenshot captureWindow(SessionBus& bus, const std::string& handle, Clock::time_point deadline) {
  Screenshot shot;
  int ends[2];
  // O_NONBLOCK lets readAll wait with poll and its deadline instead of blocking in read.
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return shot;
  Fd readEnd{ends[0]}, writeEnd{ends[1]};
  Message request = captureCall(handle, writeEnd.fd);
  // The message holds a copy of the write end: both go before reading, or the pipe never ends.
  close(writeEnd.fd);
  // Setting -1 keeps the destructor from closing the same number a second time.
  writeEnd.fd = -1;
  if (!request) return shot;
  Message reply = bus.call(request.get(), deadline);
  request.reset();
  if (!reply) return shot;
  if (dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_ERROR) {
    // Both a refusal and any other error return without pixels.
    shot.refused = dbus_message_is_error(reply.get(), notAuthorised);
    return shot;
  }
  auto info = imageInfo(reply.get());
  if (!info) return shot;
  auto bytes = std::make_shared<std::vector<unsigned char>>();
  // For example, a stride of 3200 and a height of 600 means 1,920,000 bytes are expected.
  if (!readAll(readEnd.fd, *bytes, size_t{info->stride} * info->height, deadline)) return shot;
  // After this step an alpha channel is always premultiplied, because RGB32 and premultiplied
  // ARGB32 pass through as they are.
  if (info->format == QImageFormat::argb32) premultiply(*bytes, *info);
  shot.pixels = Pixels{static_cast<int>(info->width),
                       static_cast<int>(info->height),
                       static_cast<int>(info->stride),
                       info->format != QImageFormat::rgb32,
                       bytes->data(),
                       bytes};
  return shot;
}

}  // namespace platform::linux_desktop::kwin
