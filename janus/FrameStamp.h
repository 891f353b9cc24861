#pragma once
// A number written into a picture as a row of black and white blocks along its top edge, and read
// back from a decoded picture: the synthetic camera stamps the wall-clock time of each frame in
// it, so that a receiver can tell how old a frame is when it reaches the screen.
#include <cairo.h>

#include <cstdint>
#include <optional>

namespace kiv::janus {

class VideoFrame;

// The block size for a picture `width` wide (the row of 34 blocks fills most of it).
int stampBlock(int width);
void drawStamp(cairo_t* cr, int width, std::uint32_t value);
// The number, or nothing when the picture carries no readable stamp.
std::optional<std::uint32_t> readStamp(const VideoFrame& frame);
// The wall clock in milliseconds, cut to 32 bits, as stamped.
std::uint32_t stampClock();

}  // namespace kiv::janus
