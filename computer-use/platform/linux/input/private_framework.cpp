#include "platform/linux/input/private_framework.h"

#include "platform/linux/backends.h"
#include "platform/linux/x11/event_delivery.h"
#include "platform/linux/x11/client_windows.h"

namespace platform::linux_desktop {
namespace {

class LinuxPrivateFramework : public PrivateFramework {
 public:
  std::any symbol(const std::string&, const std::string& name) override {
    if (name == "SLPSPostEventRecordTo")
      return PrivateFunction::PostEventRecordTo(
          [](const ProcessSerialNumber& psn, const EventRecord& record) {
            postEventRecord(psn, record);
            return int32_t{0};
          });
    if (name == "SLEventPostToPid")
      return PrivateFunction::EventPostToPid(
          [](int32_t pid, const CGEvent& event) { postEvent(pid, event); });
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

void postEventRecord(const ProcessSerialNumber& psn, const EventRecord& record) {
  const auto window = static_cast<Window>(readLittleEndian(record, FocusRecord::windowIdRange));
  const uint8_t kind = record[FocusRecord::kindOffset];
  if (kind == FocusRecord::kind) {
    const uint8_t marker = record[FocusRecord::markerOffset];
    if (marker == FocusRecord::gained || marker == FocusRecord::lost)
      postFocusChange(window, marker == FocusRecord::gained);
  } else if (kind == FocusRecord::kindKeyDown) {
    setKeyWindow(static_cast<int32_t>(psn.lowLongOfPSN), window);
  }
}

std::unique_ptr<PrivateFramework> makePrivateFramework() {
  return std::make_unique<LinuxPrivateFramework>();
}

}  // namespace platform::linux_desktop
