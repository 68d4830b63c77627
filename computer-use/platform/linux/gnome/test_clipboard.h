#pragma once
// The user's clipboard in the GNOME tests, set and read by X clients: through Xwayland the shell
// makes an X client's clipboard the session's and serves X clients the session's, with no window
// of theirs to focus.

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <thread>

namespace platform::linux_desktop::testing {

// Holds the clipboard with each type's bytes, served from a thread until the object goes or
// another client takes the clipboard over.
class XClipboard {
 public:
  explicit XClipboard(std::map<std::string, std::string> types);
  ~XClipboard();
  XClipboard(const XClipboard&) = delete;
  XClipboard& operator=(const XClipboard&) = delete;
  // Whether it holds the clipboard still.
  bool owned() const { return owned_; }

  struct Connection;

 private:
  void serve();
  std::map<std::string, std::string> types_;
  Connection* connection_ = nullptr;
  std::atomic<bool> owned_{false};
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

// One type of the session's clipboard, as an X application reads it; "TARGETS" gives the names
// of the types, a line each. None when the owner gave nothing.
std::optional<std::string> readXClipboard(const std::string& target);

}  // namespace platform::linux_desktop::testing
