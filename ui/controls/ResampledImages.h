#pragma once
// A bounded cache of images resampled to the pixel size and sub-pixel position they are drawn
// at, so an icon drawn at another scale than its own (a @3x icon on a scale-1 or scale-2 screen)
// is filtered once per size instead of on every draw, and an image drawn larger than its pixels
// is filtered the same wherever the image it is drawn into begins (a part of a frame drawn
// apart gives the pixels a whole redraw gives). Entries are found by the image's pixels,
// the device scale on each axis and the fractional part of the device position; the least
// recently used go when the cache holds more than its budget of pixels.
#include <cairo.h>

#include <cstddef>

namespace ui {

class ResampledImages {
 public:
  // The process's cache; any thread may use it (the threads that draw a frame do).
  static ResampledImages& shared();

  // Paints `image` (its pixel (0, 0) at the current user origin, one image pixel per user unit)
  // with the current transformation, as cairo_set_source_surface + paint with the GOOD filter
  // would, or as a mask in the current source when `asMask`. Returns false, drawing nothing,
  // when the transformation is not a plain positive scale and a translation; the
  // caller then draws the image itself.
  bool paint(cairo_t* cr, cairo_surface_t* image, bool asMask);

  // Entries dropped, and the budget in pixels (default 4 million: 16 MB).
  void clear();
  void setBudget(size_t pixels);
  size_t entryCount() const;
  size_t pixelCount() const;
  // Draws that found their entry / that had to resample, since the start or the last clear().
  size_t hits() const;
  size_t misses() const;

  ~ResampledImages();

 private:
  ResampledImages();
  struct State;
  State* state_;
};

}  // namespace ui
