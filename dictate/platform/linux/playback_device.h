#pragma once

#include <cstddef>
#include <memory>
#include <optional>

namespace dictate::device {

// An open output for float samples. Every call may block on the device or its server; one
// thread at a time uses it. Releasing it stops the sound and closes the device.
class PlaybackDevice {
 public:
  virtual ~PlaybackDevice() = default;
  // Queues interleaved frames, waiting for room; false once the device has failed.
  virtual bool write(const float* samples, size_t frames) = 0;
  // Seconds of queued sound not yet heard; none once the device has failed.
  virtual std::optional<double> pending() = 0;
};

// The sound server's default sink when a PulseAudio-protocol server is reachable; null
// otherwise.
std::unique_ptr<PlaybackDevice> openPulsePlayback(unsigned rate, unsigned channels);
// ALSA's default playback device; null when it cannot be opened with these parameters.
std::unique_ptr<PlaybackDevice> openAlsaPlayback(unsigned rate, unsigned channels);

}  // namespace dictate::device
