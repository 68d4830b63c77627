#include "platform/linux/input/private_framework.h"

#include "platform/event_records.h"
#include "platform/linux/display/key_windows.h"
#include "platform/linux/input/delivery.h"

namespace platform::linux_desktop {
namespace {

// What "SLPSPostEventRecordTo" does with one record addressed to a process.
void postEventRecord(const ProcessSerialNumber& psn, const EventRecord& record) {
  const auto window = static_cast<uint32_t>(readLittleEndian(record, FocusRecord::windowIdRange));
  const uint8_t kind = record[FocusRecord::kindOffset];
  if (kind == FocusRecord::kind) {
    const uint8_t marker = record[FocusRecord::markerOffset];
    if (marker == FocusRecord::gained || marker == FocusRecord::lost)
      displayServer().sendFocusChange(window, marker == FocusRecord::gained);
  } else if (kind == FocusRecord::kindKeyDown) {
    setKeyWindow(static_cast<int32_t>(psn.lowLongOfPSN), window);
  }
}

class LinuxPrivateFramework : public PrivateFramework {
 public:
  std::any symbol(const std::string&, const std::string& name) override {
    if (name == "SLPSPostEventRecordTo")
      return PrivateFunction::PostEventRecordTo([](const ProcessSerialNumber& psn, const EventRecord& record) {
        postEventRecord(psn, record);
        return int32_t{0};
      });
    if (name == "SLEventPostToPid")
      return PrivateFunction::EventPostToPid([](int32_t pid, const CGEvent& event) { deliverEvent(pid, event); });
    if (name == "SLEventSetIntegerValueField")
      return PrivateFunction::EventSetIntegerValueField(
          [](CGEvent& event, uint32_t field, int64_t value) { event.fields.emplace_back(field, value); });
    if (name == "CGEventSetWindowLocation")
      return PrivateFunction::EventSetWindowLocation(
          [](CGEvent& event, Point location) { event.windowLocation = location; });
    return {};
  }
};

}  // namespace

std::unique_ptr<PrivateFramework> makePrivateFramework() { return std::make_unique<LinuxPrivateFramework>(); }

}  // namespace platform::linux_desktop
