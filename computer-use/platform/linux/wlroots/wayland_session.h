#pragma once
// A connection to the session's Wayland display with the globals the backend uses: shared
// memory, the seat, the outputs with their place in the layout, screencopy and the virtual
// pointer and keyboard managers. Every wait is bounded; a connection is used by one thread at
// a time.

#include <wayland-client.h>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/value.h"

struct zwlr_screencopy_manager_v1;
struct zwlr_virtual_pointer_manager_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace platform::linux_desktop::wayland {

using Clock = std::chrono::steady_clock;

Clock::time_point deadlineIn(double seconds);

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

  wl_display* display() const { return display_; }
  wl_shm* shm() const { return shm_; }
  wl_seat* seat() const { return seat_; }
  zwlr_screencopy_manager_v1* screencopy() const { return screencopy_; }
  uint32_t screencopyVersion() const { return screencopyVersion_; }
  zwlr_virtual_pointer_manager_v1* pointerManager() const { return pointerManager_; }
  zwp_virtual_keyboard_manager_v1* keyboardManager() const { return keyboardManager_; }
  // Each stays at its address while it is plugged in.
  const std::list<Output>& outputs() const { return outputs_; }
  // The bounding box of every output: the extent of absolute pointer motion.
  Rect layoutBox() const;

 private:
  Session() = default;
  static void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
  static void globalRemove(void* data, wl_registry* registry, uint32_t name);
  // Asks for the output's place in the layout and its name.
  void describe(Output& output);

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_shm* shm_ = nullptr;
  wl_seat* seat_ = nullptr;
  zwlr_screencopy_manager_v1* screencopy_ = nullptr;
  uint32_t screencopyVersion_ = 0;
  zwlr_virtual_pointer_manager_v1* pointerManager_ = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboardManager_ = nullptr;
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
