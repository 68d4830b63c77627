#include "platform/linux/gnome/shell_extension.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace platform::linux_desktop::gnome {
namespace {

constexpr const char* shellName = "org.gnome.Shell";
constexpr const char* objectPath = "/org/dorv/ComputerUse";
constexpr const char* interface = "org.dorv.ComputerUse.Shell";
// Larger than any window of a real layout: a reply beyond it is not believed.
constexpr int largestSide = 32768;

compositor::Message request(const char* method) {
  return compositor::methodCall(shellName, objectPath, interface, method);
}

// The call's reply when it is a return; none for an error or no answer.
compositor::Message returned(SessionBus& bus, const compositor::Message& call, Clock::time_point deadline) {
  if (!call) return nullptr;
  compositor::Message reply = bus.call(call.get(), deadline);
  return compositor::isReturn(reply) ? std::move(reply) : nullptr;
}

// A reply's one argument of a basic type that is not a string (whose text the reply owns).
template <int type, class T>
std::optional<T> single(SessionBus& bus, const compositor::Message& call, Clock::time_point deadline) {
  compositor::Message reply = returned(bus, call, deadline);
  T value{};
  if (!reply || !dbus_message_get_args(reply.get(), nullptr, type, &value, DBUS_TYPE_INVALID)) return std::nullopt;
  return value;
}

bool appendKeys(DBusMessageIter& arguments, const std::vector<KeyEvent>& events) {
  DBusMessageIter array;
  if (!dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "(ub)", &array)) return false;
  for (const auto& [code, down] : events) {
    DBusMessageIter event;
    const dbus_uint32_t c = code;
    const dbus_bool_t d = down ? TRUE : FALSE;
    if (!dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &event) ||
        !dbus_message_iter_append_basic(&event, DBUS_TYPE_UINT32, &c) ||
        !dbus_message_iter_append_basic(&event, DBUS_TYPE_BOOLEAN, &d) ||
        !dbus_message_iter_close_container(&array, &event))
      return false;
  }
  return dbus_message_iter_close_container(&arguments, &array);
}

bool answeredTrue(SessionBus& bus, const compositor::Message& call, Clock::time_point deadline) {
  return single<DBUS_TYPE_BOOLEAN, dbus_bool_t>(bus, call, deadline).value_or(FALSE) == TRUE;
}

// GdkPixbuf's RGBA bytes, not premultiplied, made premultiplied 32-bit ARGB in native byte order
// in place.
void toPremultipliedArgb(unsigned char* data, int width, int height, int stride) {
  for (int y = 0; y < height; ++y) {
    unsigned char* row = data + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      unsigned char* p = row + x * 4;
      const uint32_t a = p[3];
      auto scale = [a](uint32_t c) { return a == 255 ? c : (c * a + 127) / 255; };
      const uint32_t argb = (a << 24) | (scale(p[0]) << 16) | (scale(p[1]) << 8) | scale(p[2]);
      std::memcpy(p, &argb, 4);
    }
  }
}

}  // namespace

Greeting greet(SessionBus& bus, Clock::time_point deadline) {
  compositor::Message call = request("Version");
  compositor::Message reply = call ? bus.call(call.get(), deadline) : nullptr;
  if (!reply) return Greeting::silent;
  if (dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_ERROR) {
    const char* name = dbus_message_get_error_name(reply.get());
    const std::string error = name != nullptr ? name : "";
    if (error == DBUS_ERROR_ACCESS_DENIED) return Greeting::refused;
    if (error == DBUS_ERROR_UNKNOWN_METHOD || error == DBUS_ERROR_UNKNOWN_OBJECT ||
        error == DBUS_ERROR_UNKNOWN_INTERFACE)
      return Greeting::absent;
    return Greeting::silent;
  }
  dbus_uint32_t version = 0;
  if (!dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_UINT32, &version, DBUS_TYPE_INVALID))
    return Greeting::silent;
  return version == GNOME_EXTENSION_VERSION ? Greeting::served : Greeting::otherVersion;
}

std::optional<std::string> windowsJson(SessionBus& bus, Clock::time_point deadline) {
  compositor::Message reply = returned(bus, request("Windows"), deadline);
  const char* text = nullptr;
  if (!reply || !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID))
    return std::nullopt;
  return std::string(text);
}

uint32_t layoutGroup(SessionBus& bus, Clock::time_point deadline) {
  return single<DBUS_TYPE_UINT32, dbus_uint32_t>(bus, request("LayoutGroup"), deadline).value_or(0);
}

std::optional<uint32_t> activate(SessionBus& bus, uint32_t id, uint32_t waitMillis, Clock::time_point deadline) {
  compositor::Message call = request("Activate");
  if (!call ||
      !dbus_message_append_args(call.get(), DBUS_TYPE_UINT32, &id, DBUS_TYPE_UINT32, &waitMillis, DBUS_TYPE_INVALID))
    return std::nullopt;
  return single<DBUS_TYPE_UINT32, dbus_uint32_t>(bus, call, deadline);
}

bool raise(SessionBus& bus, uint32_t id, Clock::time_point deadline) {
  compositor::Message call = request("Raise");
  return call && dbus_message_append_args(call.get(), DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID) &&
         answeredTrue(bus, call, deadline);
}

std::optional<Pixels> capture(SessionBus& bus, uint32_t id, Clock::time_point deadline) {
  const int memory = memfd_create("dorv-window", MFD_CLOEXEC);
  if (memory < 0) return std::nullopt;
  compositor::Message call = request("Capture");
  const bool made = call && dbus_message_append_args(call.get(), DBUS_TYPE_UINT32, &id, DBUS_TYPE_UNIX_FD, &memory,
                                                     DBUS_TYPE_INVALID);
  // The message holds a copy of the descriptor; the shell writes through its own.
  compositor::Message reply = made ? returned(bus, call, deadline) : nullptr;
  call.reset();
  dbus_int32_t width = 0, height = 0, stride = 0;
  struct stat file {};
  const bool sized = reply &&
                     dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_INT32, &width, DBUS_TYPE_INT32, &height,
                                           DBUS_TYPE_INT32, &stride, DBUS_TYPE_INVALID) &&
                     width > 0 && height > 0 && width <= largestSide && height <= largestSide && stride >= width * 4 &&
                     fstat(memory, &file) == 0 && file.st_size >= static_cast<off_t>(stride) * (height - 1) + width * 4;
  // The last row may come without its padding: the file is made to hold whole rows.
  const size_t size = static_cast<size_t>(stride) * height;
  void* address = sized && ftruncate(memory, static_cast<off_t>(size)) == 0
                      ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, memory, 0)
                      : MAP_FAILED;
  close(memory);
  if (address == MAP_FAILED) return std::nullopt;
  std::shared_ptr<const void> mapping(address, [size](const void* a) { munmap(const_cast<void*>(a), size); });
  auto* data = static_cast<unsigned char*>(address);
  toPremultipliedArgb(data, width, height, stride);
  return Pixels{width, height, stride, true, data, std::move(mapping)};
}

bool keys(SessionBus& bus, uint32_t id, const std::vector<KeyEvent>& events, Clock::time_point deadline) {
  compositor::Message call = request("Keys");
  if (!call) return false;
  DBusMessageIter arguments;
  dbus_message_iter_init_append(call.get(), &arguments);
  return dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UINT32, &id) && appendKeys(arguments, events) &&
         answeredTrue(bus, call, deadline);
}

bool pointer(SessionBus& bus, uint32_t id, Point point, uint32_t action, Clock::time_point deadline) {
  compositor::Message call = request("Pointer");
  return call &&
         dbus_message_append_args(call.get(), DBUS_TYPE_UINT32, &id, DBUS_TYPE_DOUBLE, &point.x, DBUS_TYPE_DOUBLE,
                                  &point.y, DBUS_TYPE_UINT32, &action, DBUS_TYPE_INVALID) &&
         answeredTrue(bus, call, deadline);
}

bool commit(SessionBus& bus, uint32_t id, const std::string& text, Clock::time_point deadline) {
  compositor::Message call = request("Commit");
  const char* t = text.c_str();
  return call && dbus_message_append_args(call.get(), DBUS_TYPE_UINT32, &id, DBUS_TYPE_STRING, &t, DBUS_TYPE_INVALID) &&
         answeredTrue(bus, call, deadline);
}

bool paste(SessionBus& bus, uint32_t id, const std::string& text, const std::vector<KeyEvent>& pasteKeys,
           uint32_t waitMillis, Clock::time_point deadline) {
  compositor::Message call = request("Paste");
  if (!call) return false;
  DBusMessageIter arguments;
  dbus_message_iter_init_append(call.get(), &arguments);
  const char* t = text.c_str();
  return dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UINT32, &id) &&
         dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &t) && appendKeys(arguments, pasteKeys) &&
         dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UINT32, &waitMillis) && answeredTrue(bus, call, deadline);
}

}  // namespace platform::linux_desktop::gnome
