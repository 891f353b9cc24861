#pragma once
// Draws successive frames of one view tree into a kept image, redrawing only what changed since
// the frame before: the damaged region.
//
//   ui::render::FrameRenderer renderer;
//   const auto& frame = renderer.render(*window, {.scale = 2});  // first frame: drawn whole
//   label->setText("new");
//   renderer.render(*window, {.scale = 2});                      // redraws the label's pixels
//
// Each frame the renderer walks the tree once and notes, for every view that is drawn, the area
// it covers on the root (its presentation frame at the frame's time, cut by clipping ancestors)
// and a digest of everything that decides its pixels: position and size, bounds origin, the
// alpha of it and its ancestors, background, corner radius, clipping, border, and its own content (a label's text, font and colour; the image an image view
// shows at that time and its tint; a switch's thumb; a spinner's angle; a text view's text).
// A view whose digest or area changed damages its old and its new area, one whose content alone
// changed the part its content covers (a spinner's spokes, not its whole bounds); a view that
// appeared or went away damages its area; views drawn before too that changed their order among
// their siblings damage their superview's whole subtree. Views that draw their own content (drawsContent, as video does)
// are drawn again when their contentVersion changes (a video tile: when it shows a new picture);
// those that give none change with time and are drawn again every frame.
//
// The damaged region, rounded out to whole pixels, is cleared and drawn again through the same
// walk as renderToSurface, each of its rectangles into an image of its own over the kept pixels
// (not through a clip, which Cairo composites along antialiased edges a step apart from a whole
// redraw). A rectangle's side never cuts through a curved or slanted edge (a rounded corner, a
// switch, a spinner's spokes, what a view draws itself): the rectangles such an edge's pixels
// straddle are joined into one round them. Subtrees that lie outside a rectangle are skipped, and so are
// subtrees under a large opaque view drawn after them (an opaque background, no corner radius,
// no translucency or rounded clip above it), whose changes damage nothing either; under such a
// view the image is not cleared first, and a square background on whole pixels is not filled. The result is
// the image renderToSurface gives for that frame. A view is assumed to draw within its bounds
// (a switch within its standard size): the platform's views do.
//
// A view whose kept pixels are known to be right somewhere else has them moved instead: a square
// opaque clipping view scrolled by whole pixels (its content that stays in view), and an opaque
// square view that only moved by whole pixels, unchanged with everything it draws inside it (a
// panel sliding in: what it brings into the image and what it uncovers are drawn). Where the move
// is not whole pixels at the frame's scale, the view is drawn.
//
// The frame is drawn whole when it is the first, when the size, scale or background changes,
// after invalidate(), or when the damage covers most of the image anyway.
//
// A frame that draws many pixels (drawn whole, or a large damaged region) is drawn by several
// threads at once: its rectangles are cut into horizontal bands of about the same number of
// pixels, along rows that cross no curved or slanted edge, and each band is drawn like a damaged
// rectangle, into an image of its own; the calling thread draws bands too and returns when all
// are drawn, so the view tree does not change under them. The pixels are those one thread draws.
// Small damage is drawn on the calling thread alone.
//
// A view that fades (its alpha below 1 and changed since the frame before) keeps the image of its
// translucency group, one per rectangle or band it was drawn in; the next frame, when nothing in
// its subtree changed but the alpha it inherits (the same digests leaving that out, the same
// areas, nothing drawn that changes with time alone), the group is drawn under the same
// transformation, clip and rounded clips, and the opaque views over it are the same, the kept
// image is composited at the new alpha instead of the subtree being drawn again. A kept image is
// dropped the first frame its view does not fade or is not drawn, or its subtree changed; all
// kept images together hold at most two images' worth of pixels (more are not kept). Kept images
// are read while bands are drawn and filled in only on the calling thread after them. What the walk reaches while drawing only
// reads views (their presentation values at the frame's time, their content) and the shared
// caches it uses are guarded.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/core/Geometry.h"
#include "ui/core/View.h"
#include "ui/render/Drawing.h"
#include "ui/render/Renderer.h"

namespace ui::render {

class FrameRenderer {
 public:
  FrameRenderer() = default;
  ~FrameRenderer();
  FrameRenderer(const FrameRenderer&) = delete;
  FrameRenderer& operator=(const FrameRenderer&) = delete;

  // Brings the kept image up to date with `view` at options.time (now() when not given) and
  // returns it. The surface is the renderer's own: it stays valid until the next render, and a
  // caller that draws over it must say where with addDamage before the next one.
  const Surface& render(const View& view, const RenderOptions& options = {});

  // Marks a rectangle (points, in the root view's coordinates) to be drawn again next frame.
  void addDamage(const Rect& rect);
  // Says that the kept image holds, in this rectangle, pixels the caller painted opaque over the
  // last frame and paints again over the next one (a keyboard picture): nothing under it need be
  // drawn again for it, but where a scroll moves those pixels out of it they are drawn again.
  void addCover(const Rect& rect);
  // The next frame is drawn whole.
  void invalidate();

  // How many threads draw a frame (the calling one among them; 1: the calling thread alone).
  // 0, as at first, takes RasterPool::defaultThreads() (KIV_RASTER_THREADS, else the machine's
  // hardware threads up to 4). RenderOptions::rasterThreads, when given, wins for its frame.
  void setRasterThreads(int threads) { rasterThreads_ = std::max(0, threads); }
  int rasterThreads() const;
  // Frames that draw fewer pixels than this are drawn on the calling thread alone: waking the
  // other threads (tens of microseconds on a busy machine) and walking the tree once a band cost
  // more than they save there, since plain fills are bound by memory, not by the core, and text
  // is drawn one thread at a time (Cairo's glyph cache is the process's). A sixth of a scale-3
  // phone screen.
  static constexpr long kParallelPixels = 500'000;
  void setParallelPixels(long pixels) { parallelPixels_ = std::max(0L, pixels); }
  long parallelPixels() const { return parallelPixels_; }

  // What the last render drew: the damaged pixel rectangles (empty when nothing changed), the
  // number of views drawn, and whether it drew the whole image.
  struct FrameStats {
    std::vector<cairo_rectangle_int_t> damage;
    long damagedPixels = 0;
    int viewsDrawn = 0;
    int viewsOnScreen = 0;
    bool whole = false;
    // Pixels moved rather than drawn (a scrolled view's content that stayed in view, or the
    // image of an opaque view that only moved, by whole pixels); they changed too. Empty when
    // nothing moved.
    cairo_rectangle_int_t moved{0, 0, 0, 0};
    // The rectangles drawn, each into an image of its own (the damage, cut into bands where
    // several threads drew it), and the threads that drew them.
    size_t parts = 0;
    int threads = 1;
    // Translucency groups painted from the image kept from the frame before (their views count
    // as drawn).
    int groupsPainted = 0;
  };
  const FrameStats& lastFrame() const { return stats_; }

  // One view as the last walk saw it (for the damage comparison and the culling of the redraw).
  struct Node {
    const View* view = nullptr;
    Rect area;          // what the view itself covers on the root, clipped
    Rect contentArea;   // the part of it that its own content changes (within area)
    Rect subtreeArea;   // the union of the areas of the view and everything drawn below it
    uint32_t count = 1;  // this node and the nodes of its subtree, which follow it
    uint64_t digest = 0;   // everything but the view's own content
    uint64_t content = 0;  // its own content
    bool opaque = false;   // its background covers its area whole
    // For scrolling: the view's placement on the root, the clip its ancestors put on it, its
    // bounds origin, and a digest of its own state without them.
    Rect placed;
    std::optional<Rect> clip;
    Point origin;
    uint64_t local = 0;
    bool scrollable = false;  // clips to its bounds, opaque, square, borderless
    // Where it draws curved or slanted edges: an area (a switch, a spinner's spokes, what the
    // view draws itself), and the side of the squares at its corners that a corner radius rounds.
    Rect curved;
    double corner = 0;
    // Opaque but for its rounded corners: its background covers whole the pixels between its
    // upper and lower corners (this band, clipped; empty for other views).
    Rect coveredBand;
    // The node of the view's superview (kNoParent for the root).
    static constexpr uint32_t kNoParent = UINT32_MAX;
    uint32_t parent = kNoParent;
    // For keeping translucency groups: the digest without the alpha of the view and of its
    // ancestors, the view's own alpha, and whether it draws something that changes with time
    // alone (its own content without a version).
    uint64_t shape = 0;
    double alpha = 1;
    bool timeless = true;
  };
  // The kept image of a fading view's translucency group (one per rectangle drawn in).
  struct KeptGroup {
    detail::GroupKey key;
    std::shared_ptr<cairo_pattern_t> image;
    long bytes = 0;
  };
  // A large opaque view: what is drawn before it inside these pixels does not show.
  struct Occluder {
    size_t index = 0;  // its node
    cairo_rectangle_int_t pixels{};
  };

 private:
  Surface surface_;
  double scale_ = 0;
  std::optional<Color> background_;
  bool invalid_ = true;
  std::vector<Node> nodes_;  // the last frame's walk, in drawing order
  std::unordered_map<const View*, uint32_t> index_;  // node of each view in nodes_
  std::vector<Occluder> occluders_;  // the last frame's
  std::vector<Rect> pending_;  // damage added from outside
  std::vector<Rect> covers_;   // pixels painted over from outside
  FrameStats stats_;
  int rasterThreads_ = 0;
  long parallelPixels_ = kParallelPixels;
  std::unordered_map<const View*, std::vector<KeptGroup>> kept_;
  long keptBytes_ = 0;
  uint64_t occluderDigest_ = 0;  // the last frame's occluders
};

}  // namespace ui::render
