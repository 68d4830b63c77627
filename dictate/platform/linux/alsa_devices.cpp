/*
 * Opens the default ALSA device for mono float capture and for interleaved float playback, and
 * wraps each open handle in a class that owns it and drops and closes it when destroyed. Capture
 * is opened non-blocking, so a read waits at most waitMillis and returns zero frames to give its
 * caller the turn. Errors that snd_pcm_recover can repair, such as an overrun, are repaired in
 * place. Playback is opened blocking, and its write keeps going until every frame has been
 * accepted.
 */
#include "platform/linux/capture_device.h"
#include "platform/linux/playback_device.h"

#include <alsa/asoundlib.h>

namespace dictate::device {

namespace {

// Only a request: set_period_size_near may settle on another size.
constexpr snd_pcm_uframes_t capturePeriodFrames = 1024;
// How long a read waits for the device before it gives its caller the turn again.
constexpr int waitMillis = 50;
// The buffer latency given to snd_pcm_set_params, 0.1 s in microseconds.
constexpr unsigned playbackLatencyMicros = 100000;

class AlsaCapture : public CaptureDevice {
 public:
  AlsaCapture(snd_pcm_t* pcm, unsigned rate) : pcm_(pcm), rate_(rate) {}
  ~AlsaCapture() override {
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
  }
  // rate_ is the rate the device accepted in openAlsaCapture, which may differ from the one asked
  // for.
  AudioFormat format() const override { return {double(rate_), 1}; }

  Failure start() override {
    // Prepare comes first so the stream starts afresh; start runs only if prepare succeeded, and
    // the first error is the one reported.
    int error = snd_pcm_prepare(pcm_);
    if (error >= 0) error = snd_pcm_start(pcm_);
    if (error < 0) return std::string("the capture device cannot start: ") + snd_strerror(error);
    return std::nullopt;
  }

  std::variant<size_t, std::string> read(float* into, size_t frames) override {
    // A timeout gives zero frames. A negative wait result falls through to readi, which then
    // reports the error.
    if (snd_pcm_wait(pcm_, waitMillis) == 0) return size_t(0);
    // With one channel, frames is also the number of floats written into the buffer.
    snd_pcm_sframes_t n = snd_pcm_readi(pcm_, into, frames);
    // A non-blocking read with no data yet is not an error.
    if (n == -EAGAIN) return size_t(0);
    if (n >= 0) return size_t(n);
    // The final 1 keeps recovery silent. Errors it cannot repair come back to the caller as text.
    if (int error = snd_pcm_recover(pcm_, int(n), 1); error < 0) return std::string(snd_strerror(error));
    // After an overrun the device is only prepared, and waiting alone would never start it.
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED)
      if (int error = snd_pcm_start(pcm_); error < 0) return std::string(snd_strerror(error));
    // A repaired error still yields zero frames this turn; data comes on a later read.
    return size_t(0);
  }

 private:
  snd_pcm_t* pcm_;
  unsigned rate_;
};

class AlsaPlayback : public PlaybackDevice {
 public:
  AlsaPlayback(snd_pcm_t* pcm, unsigned rate, unsigned channels) : pcm_(pcm), rate_(rate), channels_(channels) {}
  ~AlsaPlayback() override {
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
  }

  // A write may take fewer frames than asked. done counts frames, so the sample offset multiplies
  // by channels: with 2 channels and 300 frames done, the next write starts at samples[600].
  bool write(const float* samples, size_t frames) override {
    for (size_t done = 0; done < frames;) {
      snd_pcm_sframes_t n = snd_pcm_writei(pcm_, samples + done * channels_, frames - done);
      // After a repaired error such as an underrun, the loop retries the same frames; a write of
      // zero frames simply loops again.
      if (n < 0 && snd_pcm_recover(pcm_, int(n), 1) < 0) return false;
      if (n > 0) done += size_t(n);
    }
    return true;
  }

  std::optional<double> pending() override {
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm_, &delay) < 0) return std::nullopt;
    // Queued frames divided by the rate give seconds, for example 4800 frames at 48000 Hz is 0.1
    // s.
    return double(delay) / rate_;
  }

 private:
  snd_pcm_t* pcm_;
  unsigned rate_;
  unsigned channels_;
};

}  // namespace

std::unique_ptr<CaptureDevice> openAlsaCapture(unsigned rate) {
  snd_pcm_t* pcm = nullptr;
  // The non-blocking open is what lets read return zero frames instead of blocking.
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0) return nullptr;
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  unsigned channels = 1;
  snd_pcm_uframes_t period = capturePeriodFrames;
  // Each setter runs only if the ones before it succeeded. The near setters write the accepted
  // values back into rate and period.
  bool ok = snd_pcm_hw_params_any(pcm, hw) >= 0 &&
            snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
            snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_FLOAT_LE) >= 0 &&
            snd_pcm_hw_params_set_channels(pcm, hw, channels) >= 0 &&
            snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr) >= 0 &&
            snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr) >= 0 && snd_pcm_hw_params(pcm, hw) >= 0;
  if (!ok) {
    // No wrapper owns the handle yet, so it is closed here.
    snd_pcm_close(pcm);
    return nullptr;
  }
  return std::make_unique<AlsaCapture>(pcm, rate);
}

std::unique_ptr<PlaybackDevice> openAlsaPlayback(unsigned rate, unsigned channels) {
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
  // The 1 allows ALSA to resample in software, and the latency sets the size of the buffer.
  if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT_LE, SND_PCM_ACCESS_RW_INTERLEAVED, channels, rate, 1,
                         playbackLatencyMicros) < 0) {
    snd_pcm_close(pcm);
    return nullptr;
  }
  return std::make_unique<AlsaPlayback>(pcm, rate, channels);
}

}  // namespace dictate::device
