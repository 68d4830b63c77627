/*
 * Answers symbol lookups from a map the test fills, and the provide methods fill it with functions
 * that log and record what they are called with. Those functions capture this, so the object must
 * outlive every function handed out. The remote-token function reads a pid and an element id from
 * the token bytes and moves the scripted system clocks on with every call.
 */
#include "platform/scripted/private_framework.h"

namespace platform::scripted {
namespace {

// Reads bytes [begin, end) as little-endian, taking the highest byte first; bytes past the end of
// the vector count as zero, so {42, 0, 0, 0} over [0, 4) gives 42, and so does the short token
// {42}.
uint64_t littleEndian(const std::vector<uint8_t>& bytes, size_t begin, size_t end) {
  uint64_t v = 0;
  for (size_t i = end; i > begin; --i) v = (v << 8) | (i - 1 < bytes.size() ? bytes[i - 1] : 0);
  return v;
}

}  // namespace

// The framework path is ignored; a name not in symbols gives an empty std::any.
std::any ScriptedPrivateFramework::symbol(const std::string&, const std::string& name) {
  log_.add("symbol " + name);
  auto it = symbols.find(name);
  return it == symbols.end() ? std::any() : it->second;
}

void ScriptedPrivateFramework::provideEventChannel() {
  symbols["SLPSPostEventRecordTo"] =
      PrivateFunction::PostEventRecordTo([this](const ProcessSerialNumber& psn, const EventRecord& bytes) {
        log_.add("postEventRecord " + std::to_string(psn.lowLongOfPSN) + " kind " +
                 std::to_string(bytes[FocusRecord::kindOffset]));
        // Every record succeeds with 0 and is kept in posting order.
        records.push_back({psn, bytes});
        return int32_t{0};
      });
  symbols["SLEventPostToPid"] = PrivateFunction::EventPostToPid([this](int32_t pid, const CGEvent& event) {
    log_.add("postEvent " + std::to_string(pid) + " type " + std::to_string(event.type));
    posted.emplace_back(pid, event);
  });
  symbols["SLEventSetIntegerValueField"] =
      PrivateFunction::EventSetIntegerValueField([this](CGEvent& event, uint32_t field, int64_t value) {
        log_.add("setField " + std::to_string(field) + " " + std::to_string(value));
        event.fields.emplace_back(field, value);
      });
  symbols["CGEventSetWindowLocation"] = PrivateFunction::EventSetWindowLocation([this](CGEvent& event, Point p) {
    log_.add("setWindowLocation");
    event.windowLocation = p;
  });
}

void ScriptedPrivateFramework::provideSpaces() {
  symbols["CGSMainConnectionID"] = PrivateFunction::MainConnectionID([this] {
    log_.add("mainConnectionID");
    return int32_t{1};
  });
  symbols["CGSCopySpacesForWindows"] = PrivateFunction::CopySpacesForWindows(
      [this](int32_t connection, int32_t mask, const Value& windows) -> std::optional<Value> {
        const Array* ids = windows.get<Array>();
        // Only a one-element array holding an int64 gets an answer; any other shape logs "?" and
        // answers none.
        const int64_t* id = ids && ids->size() == 1 ? (*ids)[0].get<int64_t>() : nullptr;
        log_.add("copySpaces " + std::to_string(connection) + " " + std::to_string(mask) + " " +
                 (id ? std::to_string(*id) : "?"));
        if (!id) return std::nullopt;
        auto it = spaces.find(static_cast<uint32_t>(*id));
        // A known window answers its stored optional, which may itself be none.
        return it == spaces.end() ? std::optional<Value>(Value(Array{})) : it->second;
      });
}

void ScriptedPrivateFramework::provideRemoteTokens() {
  symbols["_AXUIElementCreateWithRemoteToken"] =
      PrivateFunction::CreateWithRemoteToken([this](const std::vector<uint8_t>& token) {
        ++remoteTokenCalls;
        lastToken = token;
        // Both clocks move before the lookup, on hits and misses alike.
        system_.now += remoteTokenCallSeconds;
        system_.monotonic += remoteTokenCallSeconds;
        // The pid is bytes 0 to 3 and the element id bytes 12 to 19, so pid 42 with id 7 needs the
        // key {42, 7}; a miss answers an empty handle.
        auto pid = static_cast<int32_t>(littleEndian(token, 0, 4));
        auto it = remoteElements.find({pid, littleEndian(token, 12, 20)});
        return it == remoteElements.end() ? AXUIElement() : it->second;
      });
}

}  // namespace platform::scripted
