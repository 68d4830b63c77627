#pragma once

#include "platform/speech_platform.h"

#include <memory>
#include <string>
#include <variant>

namespace dictate::device {

// An open microphone, mono float samples. Every call may block on the device or its server;
// one thread at a time uses it. Releasing it closes the device.
class CaptureDevice {
 public:
  virtual ~CaptureDevice() = default;
  virtual AudioFormat format() const = 0;
  virtual Failure start() = 0;
  // Reads up to `frames` frames into `into` after start(), waiting for them a few tens of
  // milliseconds at most: how many came (possibly 0), or why the device stopped delivering.
  virtual std::variant<size_t, std::string> read(float* into, size_t frames) = 0;
};

// The sound server's default source when a PulseAudio-protocol server is reachable; null
// otherwise.
std::unique_ptr<CaptureDevice> openPulseCapture(unsigned rate);
// ALSA's default capture device; null when it cannot be opened with this rate.
std::unique_ptr<CaptureDevice> openAlsaCapture(unsigned rate);

}  // namespace dictate::device
