#include "platform/linux/wayland/test_support.h"

#include <atspi/atspi.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "xdg-shell-client-protocol.h"

extern char** environ;

namespace platform::linux_desktop::testing {

Fixtures& fixtures() {
  static Fixtures f;
  return f;
}

bool eventually(const std::function<bool()>& condition, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

Process::Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (!env.contains(entry.substr(0, entry.find('=')))) environment.push_back(entry);
  }
  for (const auto& [name, value] : env) environment.push_back(name + "=" + value);
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) pid = 0;
}

Process::~Process() {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (!eventually([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, 3)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

struct PatternWindow::State {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* base = nullptr;
  wl_surface* surface = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  wl_buffer* buffer = nullptr;
  int width = 400, height = 300;
  std::atomic<bool> drawn{false};
  int stop[2] = {-1, -1};
  std::thread thread;

  void draw() {
    const int stride = width * 4;
    const size_t size = static_cast<size_t>(stride) * height;
    int fd = memfd_create("pattern", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return;
    auto* pixels = static_cast<uint32_t*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels[y * width + x] = x < width / 2 ? left : right;
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(size));
    if (buffer != nullptr) wl_buffer_destroy(buffer);
    buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage(surface, 0, 0, width, height);
    wl_surface_commit(surface);
    drawn = true;
  }
};

namespace {

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* s = static_cast<PatternWindow::State*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0)
    s->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  else if (std::strcmp(interface, wl_shm_interface.name) == 0)
    s->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
    s->base = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
}
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener{global, globalRemove};

void ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener baseListener{ping};

void surfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  static_cast<PatternWindow::State*>(data)->draw();
}
const xdg_surface_listener surfaceListener{surfaceConfigure};

void toplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
  auto* s = static_cast<PatternWindow::State*>(data);
  if (width > 0) s->width = width;
  if (height > 0) s->height = height;
}
void toplevelClose(void*, xdg_toplevel*) {}
void toplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void toplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener toplevelListener{toplevelConfigure, toplevelClose, toplevelBounds, toplevelCapabilities};

}  // namespace

PatternWindow::PatternWindow(const std::string& title) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.display = wl_display_connect(nullptr);
  if (s.display == nullptr) return;
  s.registry = wl_display_get_registry(s.display);
  wl_registry_add_listener(s.registry, &registryListener, &s);
  wl_display_roundtrip(s.display);
  if (s.compositor == nullptr || s.shm == nullptr || s.base == nullptr) return;
  xdg_wm_base_add_listener(s.base, &baseListener, &s);
  s.surface = wl_compositor_create_surface(s.compositor);
  s.xdgSurface = xdg_wm_base_get_xdg_surface(s.base, s.surface);
  xdg_surface_add_listener(s.xdgSurface, &surfaceListener, &s);
  s.toplevel = xdg_surface_get_toplevel(s.xdgSurface);
  xdg_toplevel_add_listener(s.toplevel, &toplevelListener, &s);
  xdg_toplevel_set_title(s.toplevel, title.c_str());
  xdg_toplevel_set_app_id(s.toplevel, "dorv-pattern");
  wl_surface_commit(s.surface);
  wl_display_flush(s.display);
  if (pipe(s.stop) != 0) return;
  s.thread = std::thread([&s] {
    for (;;) {
      while (wl_display_prepare_read(s.display) != 0) wl_display_dispatch_pending(s.display);
      wl_display_flush(s.display);
      pollfd fds[2] = {{wl_display_get_fd(s.display), POLLIN, 0}, {s.stop[0], POLLIN, 0}};
      poll(fds, 2, -1);
      if (fds[1].revents != 0) {
        wl_display_cancel_read(s.display);
        return;
      }
      if (wl_display_read_events(s.display) < 0 || wl_display_dispatch_pending(s.display) < 0) return;
    }
  });
}

PatternWindow::~PatternWindow() {
  State& s = *state_;
  if (s.thread.joinable()) {
    (void)!write(s.stop[1], "x", 1);
    s.thread.join();
  }
  for (int fd : s.stop)
    if (fd >= 0) close(fd);
  if (s.display == nullptr) return;
  if (s.toplevel != nullptr) xdg_toplevel_destroy(s.toplevel);
  if (s.xdgSurface != nullptr) xdg_surface_destroy(s.xdgSurface);
  if (s.surface != nullptr) wl_surface_destroy(s.surface);
  if (s.buffer != nullptr) wl_buffer_destroy(s.buffer);
  wl_display_roundtrip(s.display);
  wl_display_disconnect(s.display);
}

bool PatternWindow::shown() const { return state_->drawn; }

namespace atspi {
namespace {

AtspiAccessible* application(pid_t pid) {
  static bool initialised = atspi_init() >= 0;
  if (!initialised) return nullptr;
  AtspiAccessible* desktop = atspi_get_desktop(0);
  AtspiAccessible* found = nullptr;
  const int count = atspi_accessible_get_child_count(desktop, nullptr);
  for (int i = 0; i < count && found == nullptr; ++i) {
    AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
    if (app == nullptr) continue;
    if (atspi_accessible_get_process_id(app, nullptr) == static_cast<guint>(pid))
      found = app;
    else
      g_object_unref(app);
  }
  g_object_unref(desktop);
  return found;
}

// The first element in pre-order that the test accepts; a new reference.
AtspiAccessible* find(AtspiAccessible* root, const std::function<bool(AtspiAccessible*)>& wanted, int depth = 0) {
  if (depth > 30) return nullptr;
  if (wanted(root)) return static_cast<AtspiAccessible*>(g_object_ref(root));
  const int count = atspi_accessible_get_child_count(root, nullptr);
  for (int i = 0; i < count; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(root, i, nullptr);
    if (child == nullptr) continue;
    AtspiAccessible* found = find(child, wanted, depth + 1);
    g_object_unref(child);
    if (found != nullptr) return found;
  }
  return nullptr;
}

AtspiAccessible* entry(pid_t pid) {
  AtspiAccessible* app = application(pid);
  if (app == nullptr) return nullptr;
  AtspiAccessible* found =
      find(app, [](AtspiAccessible* a) { return atspi_accessible_get_role(a, nullptr) == ATSPI_ROLE_TEXT; });
  g_object_unref(app);
  return found;
}

Rect extents(AtspiAccessible* a) {
  AtspiComponent* component = atspi_accessible_get_component_iface(a);
  if (component == nullptr) return {};
  AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_WINDOW, nullptr);
  g_object_unref(component);
  if (r == nullptr) return {};
  Rect rect{{double(r->x), double(r->y)}, {double(r->width), double(r->height)}};
  g_free(r);
  return rect;
}

}  // namespace

std::optional<std::string> entryText(pid_t pid) {
  AtspiAccessible* e = entry(pid);
  if (e == nullptr) return std::nullopt;
  std::optional<std::string> text;
  if (AtspiText* t = atspi_accessible_get_text_iface(e)) {
    if (gchar* s = atspi_text_get_text(t, 0, -1, nullptr)) {
      text = s;
      g_free(s);
    }
    g_object_unref(t);
  }
  g_object_unref(e);
  return text;
}

bool labelShown(pid_t pid, const std::string& text) {
  AtspiAccessible* app = application(pid);
  if (app == nullptr) return false;
  AtspiAccessible* label = find(app, [&](AtspiAccessible* a) {
    if (atspi_accessible_get_role(a, nullptr) != ATSPI_ROLE_LABEL) return false;
    gchar* n = atspi_accessible_get_name(a, nullptr);
    const bool match = n != nullptr && text == n;
    g_free(n);
    return match;
  });
  g_object_unref(app);
  if (label != nullptr) g_object_unref(label);
  return label != nullptr;
}

bool focusEntry(pid_t pid) {
  AtspiAccessible* e = entry(pid);
  if (e == nullptr) return false;
  AtspiComponent* component = atspi_accessible_get_component_iface(e);
  const bool focused = component != nullptr && atspi_component_grab_focus(component, nullptr);
  if (component != nullptr) g_object_unref(component);
  g_object_unref(e);
  return focused;
}

std::optional<ButtonPlace> buttonPlace(pid_t pid, const std::string& name) {
  AtspiAccessible* app = application(pid);
  if (app == nullptr) return std::nullopt;
  AtspiAccessible* button = find(app, [&](AtspiAccessible* a) {
    if (atspi_accessible_get_role(a, nullptr) != ATSPI_ROLE_PUSH_BUTTON) return false;
    gchar* n = atspi_accessible_get_name(a, nullptr);
    const bool match = n != nullptr && name == n;
    g_free(n);
    return match;
  });
  AtspiAccessible* frame =
      find(app, [](AtspiAccessible* a) { return atspi_accessible_get_role(a, nullptr) == ATSPI_ROLE_FRAME; });
  std::optional<ButtonPlace> place;
  if (button != nullptr && frame != nullptr) {
    // The frame's first child starts where the content does.
    AtspiAccessible* content = atspi_accessible_get_child_at_index(frame, 0, nullptr);
    place = ButtonPlace{extents(button), content != nullptr ? extents(content).origin : Point{}};
    if (content != nullptr) g_object_unref(content);
  }
  for (AtspiAccessible* a : {app, button, frame})
    if (a != nullptr) g_object_unref(a);
  return place;
}

}  // namespace atspi
}  // namespace platform::linux_desktop::testing
