#pragma once
// Internal to ui/render: the one drawing walk that renderToSurface and FrameRenderer share, so a
// frame redrawn in part gives the pixels a whole redraw gives.
#include <cairo.h>

#include <optional>
#include <vector>

#include "ui/core/Color.h"
#include "ui/core/View.h"

namespace ui::render::detail {

// Everything outside a translucency group's subtree that decides the group's image: the
// transformation and the clip (device pixels, as rectangles) it is drawn under, the device offset
// of the image it is drawn into and the rounded clips put off above it (each: its matrix,
// rectangle and radius). Two groups of one unchanged
// subtree with equal keys hold the same pixels.
struct GroupKey {
  cairo_matrix_t matrix{};
  std::vector<cairo_rectangle_t> clip;
  std::vector<double> context;  // the device offset, then the rounded clips
  bool operator==(const GroupKey& other) const;
};

// Lets a walk skip subtrees: enter() is called for every view that would be drawn (not hidden,
// alpha at least 0.01), in drawing order, before anything of it is drawn; false skips the view
// and everything below it.
class DrawFilter {
 public:
  virtual bool enter(const View& view) = 0;
  // Device pixels that hold everything `view` and its subtree draw (after enter() let it in), so
  // that its translucency group is no larger; nothing when unknown.
  virtual std::optional<cairo_rectangle_int_t> groupPixels(const View& view) = 0;
  // Whether what `view` draws itself (background, content, border), after enter() let it in,
  // can show; false when an opaque view drawn later covers it. Its subviews are walked anyway.
  virtual bool ownShows(const View& view) = 0;
  // The device pixels outside which its background cannot show (opaque views drawn later cover
  // the rest), when they are fewer than its area's; nothing when unknown or not fewer.
  virtual std::optional<std::vector<cairo_rectangle_int_t>> backgroundPixels(const View& view) = 0;
  // For a view drawn as a translucency group (after enter() let it in): whether its group's image
  // may be kept for later frames.
  virtual bool keepsGroup(const View& view) = 0;
  // A kept image of its group under `key` (its subtree draws the same as when it was kept), or
  // null: then the subtree is drawn, and groupDrawn() told of the image.
  virtual cairo_pattern_t* keptGroup(const View& view, const GroupKey& key) = 0;
  virtual void groupDrawn(const View& view, const GroupKey& key, cairo_pattern_t* group) = 0;
  // The subtree of `view` was not walked (its kept image was painted).
  virtual void skipSubtree(const View& view) = 0;

 protected:
  ~DrawFilter() = default;
};

// The colour drawn behind a view's content, with the per-state and selection rules applied.
std::optional<Color> backgroundOf(const View& view);

// Draws `view` and its subtree into `cr` (user space in points, the view's superview's content
// coordinates; the root is drawn at the origin).
void drawView(cairo_t* cr, const View& view, double time, bool isRoot, DrawFilter* filter);

}  // namespace ui::render::detail
