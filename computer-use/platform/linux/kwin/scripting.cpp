#include "platform/linux/kwin/scripting.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace platform::linux_desktop::kwin {
namespace {

using compositor::deadlineIn;
using compositor::isReturn;
using compositor::Message;
using compositor::methodCall;

constexpr const char* kwinService = "org.kde.KWin";
constexpr const char* scriptingPath = "/Scripting";
constexpr const char* scriptingInterface = "org.kde.kwin.Scripting";
constexpr const char* answerInterface = "org.dorv.ComputerUse";
constexpr const char* answerMethod = "Answer";
// A script that never answered is still unloaded, for at most this long past the deadline.
constexpr double unloadLimitSeconds = 0.5;

// Names the script and its answer: unique to this call, and not to be guessed by another
// client of the bus that would answer in KWin's place.
std::string newToken() {
  static std::atomic<unsigned> count{0};
  static const uint64_t secret = [] {
    std::random_device random;
    return (uint64_t{random()} << 32) | random();
  }();
  char token[64];
  std::snprintf(token, sizeof(token), "%d_%u_%016llx", static_cast<int>(getpid()), count++,
                static_cast<unsigned long long>(secret));
  return token;
}

// The script's file, private to the user (KWin runs as the user and reads it when the script
// runs); removed when the object goes.
class ScriptFile {
 public:
  explicit ScriptFile(const std::string& text) {
    std::string pattern = std::string(g_get_user_runtime_dir()) + "/dorv-kwin-XXXXXX.js";
    const int fd = mkstemps(pattern.data(), 3);
    if (fd < 0) return;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    path_ = pattern;
    if (!written) path_.clear();
  }
  ~ScriptFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

Message scriptingCall(SessionBus& bus, const char* method, const char* first, const char* second,
                      Clock::time_point deadline) {
  Message request = methodCall(kwinService, scriptingPath, scriptingInterface, method);
  if (!request) return nullptr;
  bool appended = true;
  if (first != nullptr && second != nullptr)
    appended =
        dbus_message_append_args(request.get(), DBUS_TYPE_STRING, &first, DBUS_TYPE_STRING, &second, DBUS_TYPE_INVALID);
  else if (first != nullptr)
    appended = dbus_message_append_args(request.get(), DBUS_TYPE_STRING, &first, DBUS_TYPE_INVALID);
  return appended ? bus.call(request.get(), deadline) : nullptr;
}

}  // namespace

std::optional<std::string> runScript(SessionBus& bus, const std::string& body, Clock::time_point deadline) {
  const std::string token = newToken();
  // Bus names and the token hold no quote or backslash: they stand in the text as they are.
  const std::string text = "function answer(text) {\n  callDBus(\"" + bus.name() + "\", \"" + SessionBus::objectPath +
                           "\", \"" + answerInterface + "\", \"" + answerMethod + "\", \"" + token +
                           "\", text);\n}\ntry {\n" + body + "\n} catch (error) {\n  answer(\"\");\n}\n";
  ScriptFile file(text);
  if (file.path().empty()) return std::nullopt;

  std::optional<std::string> answer;
  bus.handle([&](DBusMessage* call) {
    if (!dbus_message_is_method_call(call, answerInterface, answerMethod)) return false;
    const char* callToken = nullptr;
    const char* callText = nullptr;
    if (dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &callToken, DBUS_TYPE_STRING, &callText,
                              DBUS_TYPE_INVALID) &&
        token == callToken && !answer)
      answer = callText;
    return true;
  });

  const std::string plugin = "dorv-computer-use-" + token;
  Message loaded = scriptingCall(bus, "loadScript", file.path().c_str(), plugin.c_str(), deadline);
  dbus_int32_t id = -1;
  // KWin 5 numbers a script by how many are loaded: once another client's script was unloaded
  // before a later one, the object of the number is that later script's, or none (while it goes),
  // and the run's script never runs (met within minutes beside another client's scripts). start
  // runs every loaded script not running yet, in under a millisecond.
  if (isReturn(loaded) && dbus_message_get_args(loaded.get(), nullptr, DBUS_TYPE_INT32, &id, DBUS_TYPE_INVALID) &&
      id >= 0 && isReturn(scriptingCall(bus, "start", nullptr, nullptr, deadline)))
    bus.dispatchUntil([&] { return answer.has_value(); }, deadline);
  // Unloaded also when loading seemed to fail: a load answered too late has still happened.
  scriptingCall(bus, "unloadScript", plugin.c_str(), nullptr, std::max(deadline, deadlineIn(unloadLimitSeconds)));
  bus.handle(nullptr);
  return answer;
}

bool scriptingAnswers(SessionBus& bus, Clock::time_point deadline) {
  return isReturn(scriptingCall(bus, "isScriptLoaded", "dorv-computer-use", nullptr, deadline));
}

}  // namespace platform::linux_desktop::kwin
