#include "platform/linux/wayland/session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "xdg-output-unstable-v1-client-protocol.h"

namespace platform::linux_desktop::wayland {
namespace {

void logicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
  static_cast<Output*>(data)->logical.origin = Point{double(x), double(y)};
}
void logicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
  static_cast<Output*>(data)->logical.size = Size{double(width), double(height)};
}
void outputDone(void*, zxdg_output_v1*) {}
void outputName(void* data, zxdg_output_v1*, const char* name) { static_cast<Output*>(data)->name = name; }
void outputDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener xdgOutputListener{logicalPosition, logicalSize, outputDone, outputName,
                                                outputDescription};

}  // namespace

void Session::global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  auto* s = static_cast<Session*>(data);
  auto bind = [&](const wl_interface* wanted, uint32_t upTo) {
    return wl_registry_bind(registry, name, wanted, std::min(version, upTo));
  };
  const std::string i = interface;
  s->globals_.push_back(Global{name, i, version});
  if (i == wl_shm_interface.name && s->shm_ == nullptr) {
    s->shm_ = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  } else if (i == wl_seat_interface.name && s->seat_ == nullptr) {
    s->seat_ = static_cast<wl_seat*>(bind(&wl_seat_interface, 1));
    static const wl_seat_listener seatListener{capabilities, nullptr};
    wl_seat_add_listener(s->seat_, &seatListener, s);
  } else if (i == wl_output_interface.name) {
    Output& output = s->outputs_.emplace_back();
    output.output = static_cast<wl_output*>(bind(&wl_output_interface, 1));
    output.globalName = name;
    // One plugged in during the run; the first ones are described once the manager is known.
    if (s->xdgOutputManager_ != nullptr) s->describe(output);
  } else if (i == zxdg_output_manager_v1_interface.name) {
    s->xdgOutputManager_ = static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 2));
  }
}

// An output unplugged during the run is dropped; the objects of other globals stay.
void Session::globalRemove(void* data, wl_registry*, uint32_t name) {
  auto* s = static_cast<Session*>(data);
  std::erase_if(s->globals_, [&](const Global& g) { return g.name == name; });
  auto gone =
      std::find_if(s->outputs_.begin(), s->outputs_.end(), [&](const Output& o) { return o.globalName == name; });
  if (gone == s->outputs_.end()) return;
  if (gone->xdgOutput != nullptr) zxdg_output_v1_destroy(gone->xdgOutput);
  wl_output_destroy(gone->output);
  s->outputs_.erase(gone);
}

void Session::capabilities(void* data, wl_seat*, uint32_t capabilities) {
  static_cast<Session*>(data)->seatCapabilities_ = capabilities;
}

void Session::describe(Output& output) {
  output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputManager_, output.output);
  zxdg_output_v1_add_listener(output.xdgOutput, &xdgOutputListener, &output);
}

std::unique_ptr<Session> Session::connect(double seconds) {
  const auto deadline = deadlineIn(seconds);
  std::unique_ptr<Session> s(new Session);
  s->display_ = wl_display_connect(nullptr);
  if (s->display_ == nullptr) return nullptr;
  static const wl_registry_listener listener{global, globalRemove};
  s->registry_ = wl_display_get_registry(s->display_);
  wl_registry_add_listener(s->registry_, &listener, s.get());
  if (!s->roundTrip(deadline)) return nullptr;
  // Without xdg-output the outputs' places stay unknown (empty). The seat tells its devices on
  // this second round trip too.
  if (s->xdgOutputManager_ != nullptr)
    for (Output& output : s->outputs_) s->describe(output);
  if (!s->roundTrip(deadline)) return nullptr;
  return s;
}

void* Session::bind(const wl_interface& interface, uint32_t upTo, uint32_t least) {
  for (const Global& g : globals_)
    if (g.interface == interface.name && g.version >= least)
      return wl_registry_bind(registry_, g.name, &interface, std::min(g.version, upTo));
  return nullptr;
}

Session::~Session() {
  if (display_ == nullptr) return;
  for (Output& output : outputs_) {
    if (output.xdgOutput != nullptr) zxdg_output_v1_destroy(output.xdgOutput);
    wl_output_destroy(output.output);
  }
  if (xdgOutputManager_ != nullptr) zxdg_output_manager_v1_destroy(xdgOutputManager_);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  if (shm_ != nullptr) wl_shm_destroy(shm_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  wl_display_flush(display_);
  wl_display_disconnect(display_);
}

bool Session::flush() {
  for (;;) {
    if (wl_display_flush(display_) >= 0) return true;
    if (errno != EAGAIN) return false;
    pollfd p{wl_display_get_fd(display_), POLLOUT, 0};
    if (poll(&p, 1, 1000) <= 0) return false;
  }
}

bool Session::dispatchUntil(const std::function<bool()>& done, Clock::time_point deadline) {
  while (!done()) {
    if (wl_display_get_error(display_) != 0) return false;
    while (wl_display_prepare_read(display_) != 0)
      if (wl_display_dispatch_pending(display_) < 0) return false;
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display_);
      return false;
    }
    pollfd p{wl_display_get_fd(display_), POLLIN, 0};
    const int n = poll(&p, 1, remainingMillis(deadline));
    if (n <= 0) {
      wl_display_cancel_read(display_);
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    if (wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0) return false;
  }
  return true;
}

bool Session::roundTrip(Clock::time_point deadline) {
  bool answered = false;
  static const wl_callback_listener listener{[](void* data, wl_callback* callback, uint32_t) {
    *static_cast<bool*>(data) = true;
    wl_callback_destroy(callback);
  }};
  wl_callback* callback = wl_display_sync(display_);
  wl_callback_add_listener(callback, &listener, &answered);
  if (dispatchUntil([&] { return answered; }, deadline)) return true;
  // An answer coming later is dropped with the proxy.
  wl_callback_destroy(callback);
  return false;
}

Rect Session::layoutBox() const {
  if (outputs_.empty()) return {};
  const Rect& first = outputs_.front().logical;
  double left = first.origin.x, top = first.origin.y;
  double right = left + first.size.width, bottom = top + first.size.height;
  for (const Output& o : outputs_) {
    left = std::min(left, o.logical.origin.x);
    top = std::min(top, o.logical.origin.y);
    right = std::max(right, o.logical.origin.x + o.logical.size.width);
    bottom = std::max(bottom, o.logical.origin.y + o.logical.size.height);
  }
  return Rect{{left, top}, {right - left, bottom - top}};
}

int memoryFile(const std::string& bytes) {
  int fd = memfd_create("dorv", MFD_CLOEXEC);
  if (fd < 0) return -1;
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return -1;
    }
    written += static_cast<size_t>(n);
  }
  return fd;
}

std::unique_ptr<ShmBuffer> ShmBuffer::create(wl_shm* shm, int width, int height, int stride, uint32_t format) {
  if (shm == nullptr || width <= 0 || height <= 0 || stride < width * 4) return nullptr;
  std::unique_ptr<ShmBuffer> b(new ShmBuffer);
  b->width = width;
  b->height = height;
  b->stride = stride;
  b->format = format;
  b->size_ = static_cast<size_t>(stride) * static_cast<size_t>(height);
  int fd = memfd_create("dorv-capture", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  if (ftruncate(fd, static_cast<off_t>(b->size_)) != 0) {
    close(fd);
    return nullptr;
  }
  void* data = mmap(nullptr, b->size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  b->data_ = data;
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(b->size_));
  b->buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
  wl_shm_pool_destroy(pool);
  close(fd);
  return b;
}

ShmBuffer::~ShmBuffer() {
  if (buffer_ != nullptr) wl_buffer_destroy(buffer_);
  if (data_ != nullptr) munmap(data_, size_);
}

}  // namespace platform::linux_desktop::wayland
