#pragma once
// A connection to the session's Wayland display, shared by the compositors' display servers:
// shared memory, the seat and the outputs with their place in the layout, and any other global
// the compositor offers, bound on request. Every wait is bounded; a connection is used by one
// thread at a time.

#include <wayland-client.h>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/wayland/deadline.h"
#include "platform/value.h"

struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace platform::linux_desktop::wayland {

struct Output {
  wl_output* output = nullptr;
  zxdg_output_v1* xdgOutput = nullptr;
  uint32_t globalName = 0;
  std::string name;
  // Where the output lies in the layout, in layout coordinates.
  Rect logical;
};

class Session {
 public:
  // Connects through libwayland (WAYLAND_DISPLAY in the runtime directory) and learns the
  // globals and the outputs' places; none without a display, or one that did not answer within
  // the seconds.
  static std::unique_ptr<Session> connect(double seconds);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Sends what is queued and waits until the compositor has handled it; false past the
  // deadline or when the connection is lost.
  bool roundTrip(Clock::time_point deadline);
  // Handles events until `done` holds; false past the deadline or when the connection is lost.
  bool dispatchUntil(const std::function<bool()>& done, Clock::time_point deadline);
  // Sends what is queued without waiting for an answer.
  bool flush();

  // The compositor's global of the interface, bound at the highest version it offers up to
  // `upTo`; null when it offers none, or none of version `least` or later. The caller destroys
  // the proxy before the session goes.
  void* bind(const wl_interface& interface, uint32_t upTo, uint32_t least = 1);
  template <class T>
  T* bind(const wl_interface& interface, uint32_t upTo, uint32_t least = 1) {
    return static_cast<T*>(bind(interface, upTo, least));
  }

  wl_display* display() const { return display_; }
  wl_shm* shm() const { return shm_; }
  wl_seat* seat() const { return seat_; }
  // The seat's devices as of the last events handled (wl_seat_capability bits).
  uint32_t seatCapabilities() const { return seatCapabilities_; }
  // Each stays at its address while it is plugged in.
  const std::list<Output>& outputs() const { return outputs_; }
  // The bounding box of every output: the extent of absolute pointer motion.
  Rect layoutBox() const;

 private:
  Session() = default;
  static void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
  static void globalRemove(void* data, wl_registry* registry, uint32_t name);
  static void capabilities(void* data, wl_seat* seat, uint32_t capabilities);
  // Asks for the output's place in the layout and its name.
  void describe(Output& output);

  struct Global {
    uint32_t name = 0;
    std::string interface;
    uint32_t version = 0;
  };

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  std::vector<Global> globals_;
  wl_shm* shm_ = nullptr;
  wl_seat* seat_ = nullptr;
  uint32_t seatCapabilities_ = 0;
  zxdg_output_manager_v1* xdgOutputManager_ = nullptr;
  std::list<Output> outputs_;
};

// A shared-memory buffer of the compositor's format, mapped here.
class ShmBuffer {
 public:
  static std::unique_ptr<ShmBuffer> create(wl_shm* shm, int width, int height, int stride, uint32_t format);
  ~ShmBuffer();
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  wl_buffer* buffer() const { return buffer_; }
  unsigned char* data() const { return static_cast<unsigned char*>(data_); }
  int width = 0, height = 0, stride = 0;
  uint32_t format = 0;

 private:
  ShmBuffer() = default;
  wl_buffer* buffer_ = nullptr;
  void* data_ = nullptr;
  size_t size_ = 0;
};

// A file descriptor of anonymous memory holding the bytes, for what the compositor maps (a
// keymap); -1 when it cannot be made.
int memoryFile(const std::string& bytes);

}  // namespace platform::linux_desktop::wayland
