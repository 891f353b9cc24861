#pragma once
// What the received audio of one remote publisher sounds like: the null output that stands in
// for a loudspeaker on machines without one. The streaming thread adds each decoded buffer;
// anyone may read the figures.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kiv::janus {

class AudioMeter {
 public:
  // Interleaved signed 16-bit samples of one decoded buffer.
  void add(const std::int16_t* samples, size_t count);

  std::uint64_t buffers() const { return buffers_.load(); }
  std::uint64_t samples() const { return samples_.load(); }
  // The RMS of the latest buffer, 0 (silence) to 1 (full scale).
  double level() const { return level_.load(); }

 private:
  std::atomic<std::uint64_t> buffers_{0};
  std::atomic<std::uint64_t> samples_{0};
  std::atomic<double> level_{0};
};

}  // namespace kiv::janus
