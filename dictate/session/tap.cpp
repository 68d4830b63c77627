/*
 * Meters captured audio and converts it for the analyser. levelValue maps the RMS of the first
 * channel onto a 0 to 100 decibel scale. resample sizes an output buffer from the rate ratio and
 * converts into it. The tap handler emits a level for each buffer and forwards non-empty converted
 * audio, while the loss handler ends the input with a failure.
 */
#include "session/tap.h"

#include "protocol/emitter.h"

#include <algorithm>
#include <cmath>

namespace dictate {

int levelValue(const AudioBuffer& buffer) {
  uint32_t n = buffer.frameLength();
  if (n == 0) return 0;
  float sum = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // Samples are interleaved, so a stride of the channel count visits only the first channel.
    float x = buffer.samples[size_t(i) * buffer.format.channels];
    sum += x * x;
  }
  float rms = std::sqrt(sum / float(n));
  float floor = 1e-7f;
  // A NaN RMS fails the comparison and takes the floor value.
  float r = rms > floor ? rms : floor;  // also catches NaN
  float db = 20.0f * std::log10(r);
  // A constant 0.1 has an RMS of 0.1, which is -20 dB; (−20 + 55) / 45 ≈ 0.778, which rounds to
  // 78.
  double v = (double(db) + 55) / 45;
  // Written as a negated comparison so that negative values and NaN both give 0.
  if (!(v >= 0)) return 0;
  return int(std::lround(std::min(v, 1.0) * 100));
}

std::optional<AudioBuffer> resample(const AudioBuffer& buffer, Converter& converter, AudioFormat format) {
  // 4096 frames from 48 kHz to 16 kHz give 1365.33, truncated to 1365, plus 1024 frames of
  // headroom, which is 2389.
  auto capacity = uint32_t(format.sampleRate / buffer.format.sampleRate * double(buffer.frameLength())) + 1024;
  auto output = AudioBuffer::make(format, capacity);
  if (!output || !converter.convert(buffer, *output)) return std::nullopt;
  return output;
}

TapHandler makeTapHandler(std::shared_ptr<Converter> converter, AudioFormat format, StreamPtr<AudioBuffer> input) {
  return [converter, format, input](const AudioBuffer& buffer) {
    emit({{"type", "level"}, {"value", levelValue(buffer)}});
    auto converted = resample(buffer, *converter, format);
    // The level is emitted even when conversion fails. Empty output is not forwarded, and a null
    // input is skipped.
    if (converted && converted->frameLength() > 0 && input) input->yield(std::move(*converted));
  };
}

LossHandler makeLossHandler(StreamPtr<AudioBuffer> input) {
  return [input](const std::string& description) {
    if (input) input->fail("the microphone was lost: " + description);
  };
}

}  // namespace dictate
