/*
 * Measures each buffer's loudness afresh while the sample and buffer counts accumulate.
 */
#include "janus/AudioMeter.h"

#include <cmath>

namespace kiv::janus {

void AudioMeter::add(const std::int16_t* samples, size_t count) {
  double sum = 0;
  for (size_t i = 0; i < count; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  // The check avoids 0/0 on an empty buffer; a steady 16384 gives 0.5.
  level_.store(count ? std::sqrt(sum / static_cast<double>(count)) / 32768.0 : 0.0);
  samples_.fetch_add(count);
  buffers_.fetch_add(1);
}

}  // namespace kiv::janus
