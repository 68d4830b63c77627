#pragma once
// Test support for the compositors' display servers: applications started and stopped by pid, a
// native window of the test's own with a known picture, and AT-SPI reads of the sample
// application.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/value.h"

namespace platform::linux_desktop::testing {

// Paths given on the command line.
struct Fixtures {
  std::string sampleApp;
};
Fixtures& fixtures();

bool eventually(const std::function<bool()>& condition, double seconds = 10);

// A program running until the object goes away, with variables added to the environment.
class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env);
  ~Process();
  pid_t pid = 0;
};

// A native toplevel of the test process: its left half red, its right half blue, at whatever
// size the compositor gives it. Drawn again on every configure; events are handled on a thread.
class PatternWindow {
 public:
  static constexpr uint32_t left = 0xffff0000, right = 0xff0000ff;
  explicit PatternWindow(const std::string& title);
  ~PatternWindow();
  bool shown() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// The sample application's widgets over AT-SPI.
namespace atspi {
// The text of the first single-line entry of the process's application.
std::optional<std::string> entryText(pid_t pid);
// Whether a label of the application shows the text.
bool labelShown(pid_t pid, const std::string& text);
// Gives the entry the application's keyboard focus.
bool focusEntry(pid_t pid);
// The extents of the push button with the name, relative to the toolkit's window (a native
// client does not know where it is), and the origin of the window's content in those
// coordinates (past a client-side shadow).
struct ButtonPlace {
  Rect button;
  Point content;
};
std::optional<ButtonPlace> buttonPlace(pid_t pid, const std::string& name);
}  // namespace atspi

}  // namespace platform::linux_desktop::testing
