/*
 * Encodes a 32-bit number as 34 square blocks and decodes it by sampling the centre of each, where
 * scaling and compression blur least. drawStamp() and readStamp() must agree on stampBlock() and
 * the bit order.
 */
#include "janus/FrameStamp.h"

#include <glib.h>

#include <algorithm>

#include "janus/FrameSlot.h"

namespace kiv::janus {
namespace {

// Two guard blocks (white, black) then 32 bits, most significant first.
constexpr int kGuards = 2;
constexpr int kBits = 32;

bool bright(std::uint32_t bgrx) {
  const int b = bgrx & 0xff, g = (bgrx >> 8) & 0xff, r = (bgrx >> 16) & 0xff;
  return (r * 3 + g * 6 + b) / 10 > 128;
}

}  // namespace

// Width 320 gives blocks of 8 and a row of 272 pixels. Below 240 the block stays at 6, so a
// picture narrower than 204 can't hold the row and readStamp() returns nothing.
int stampBlock(int width) { return std::max(6, width / 40); }

void drawStamp(cairo_t* cr, int width, std::uint32_t value) {
  const int block = stampBlock(width);
  cairo_save(cr);
  for (int i = 0; i < kGuards + kBits; ++i) {
    bool on = i < kGuards ? i == 0 : ((value >> (kBits - 1 - (i - kGuards))) & 1u) != 0;
    cairo_set_source_rgb(cr, on ? 1 : 0, on ? 1 : 0, on ? 1 : 0);
    cairo_rectangle(cr, i * block, 0, block, block);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

std::optional<std::uint32_t> readStamp(const VideoFrame& frame) {
  const int block = stampBlock(frame.width());
  if ((kGuards + kBits) * block > frame.width() || block > frame.height()) return std::nullopt;
  auto at = [&](int i) { return bright(frame.pixel(i * block + block / 2, block / 2)); };
  if (!at(0) || at(1)) return std::nullopt;
  std::uint32_t value = 0;
  for (int i = 0; i < kBits; ++i) value = value << 1 | (at(kGuards + i) ? 1u : 0u);
  return value;
}

// Wraps about every 49.7 days; unsigned subtraction still gives the right age across a wrap.
std::uint32_t stampClock() { return static_cast<std::uint32_t>(g_get_real_time() / 1000); }

}  // namespace kiv::janus
