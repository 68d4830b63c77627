/*
 * Wraps libsoxr for interleaved 32-bit float audio. make() builds one high-quality resampler for a
 * rate pair, and convert() pushes each buffer through that same resampler, so filter state carries
 * between calls.
 */
#include "platform/linux/soxr_converter.h"

namespace dictate::device {

std::shared_ptr<Converter> SoxrConverter::make(AudioFormat from, AudioFormat to) {
  // soxr_create takes a single channel count, so a change in channel count cannot be expressed and
  // is refused.
  if (from.channels != to.channels || !(from.sampleRate > 0) || !(to.sampleRate > 0)) return nullptr;
  soxr_error_t error = nullptr;
  soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  soxr_t soxr = soxr_create(from.sampleRate, to.sampleRate, from.channels, &error, &io, &quality, nullptr);
  if (error) return nullptr;
  return std::make_shared<SoxrConverter>(soxr);
}

bool SoxrConverter::convert(const AudioBuffer& input, AudioBuffer& output) {
  // The output is sized to its full capacity for soxr to write into, then trimmed to the frames
  // produced, or emptied on error, as Converter::convert requires.
  output.samples.resize(size_t(output.frameCapacity) * output.format.channels);
  size_t consumed = 0;
  size_t produced = 0;
  soxr_error_t error = soxr_process(soxr_, input.samples.data(), input.frameLength(), &consumed, output.samples.data(),
                                    output.frameCapacity, &produced);
  output.samples.resize(error ? 0 : produced * output.format.channels);
  return !error;
}

}  // namespace dictate::device
