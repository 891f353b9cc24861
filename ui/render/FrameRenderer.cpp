#include "ui/render/FrameRenderer.h"

#include <algorithm>
#include <initializer_list>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <span>
#include <string_view>

#include "ui/controls/ActivityIndicator.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Label.h"
#include "ui/controls/Switch.h"
#include "ui/controls/TextView.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"
#include "ui/render/Drawing.h"
#include "ui/render/RasterPool.h"

namespace ui::render {
namespace {

// A running 64-bit digest (the splitmix finaliser over each word added).
class Digest {
 public:
  Digest& add(uint64_t word) {
    uint64_t z = state_ + 0x9e3779b97f4a7c15ULL + word;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    state_ = z ^ (z >> 31);
    return *this;
  }
  Digest& add(double value) { return add(std::bit_cast<uint64_t>(value == 0 ? 0.0 : value)); }
  Digest& add(int value) { return add(static_cast<uint64_t>(static_cast<int64_t>(value))); }
  Digest& add(bool value) { return add(uint64_t{value}); }
  Digest& add(const void* pointer) { return add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer))); }
  Digest& add(std::string_view text) { return add(uint64_t{std::hash<std::string_view>{}(text)}).add(uint64_t{text.size()}); }
  Digest& add(const Rect& r) { return add(r.x()).add(r.y()).add(r.width()).add(r.height()); }
  Digest& add(const Color& c) { return add(c.r).add(c.g).add(c.b).add(c.a); }
  Digest& add(const std::optional<Color>& c) { return c ? add(true).add(*c) : add(false); }
  Digest& add(const EdgeInsets& e) { return add(e.top).add(e.left).add(e.bottom).add(e.right); }
  Digest& add(const TextStyle& s) {
    return add(std::string_view(s.font.familyName()))
        .add(s.font.pointSize())
        .add(static_cast<int>(s.font.weight()))
        .add(s.numberOfLines)
        .add(static_cast<int>(s.lineBreakMode))
        .add(static_cast<int>(s.alignment));
  }
  uint64_t value() const { return state_; }

 private:
  uint64_t state_ = 0x6a09e667f3bcc908ULL;
};

Rect intersection(const Rect& a, const Rect& b) {
  const double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
  const double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect unite(const Rect& a, const Rect& b) {
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  const double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
  const double x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
  return {x0, y0, x1 - x0, y1 - y0};
}

// The whole pixels a rectangle of points touches (an edge within rounding of a pixel boundary
// covers too little of the pixel beyond to change it).
cairo_rectangle_int_t toPixels(const Rect& r, double scale) {
  const int x0 = static_cast<int>(std::floor(r.minX() * scale + 1e-6));
  const int y0 = static_cast<int>(std::floor(r.minY() * scale + 1e-6));
  const int x1 = static_cast<int>(std::ceil(r.maxX() * scale - 1e-6));
  const int y1 = static_cast<int>(std::ceil(r.maxY() * scale - 1e-6));
  return {x0, y0, x1 - x0, y1 - y0};
}

// The pixels an opaque view's background covers whole.
cairo_rectangle_int_t interiorPixels(const Rect& r, double scale) {
  const int x0 = static_cast<int>(std::ceil(r.minX() * scale - 1e-6));
  const int y0 = static_cast<int>(std::ceil(r.minY() * scale - 1e-6));
  const int x1 = static_cast<int>(std::floor(r.maxX() * scale + 1e-6));
  const int y1 = static_cast<int>(std::floor(r.maxY() * scale + 1e-6));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

bool inside(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b) {
  return a.x >= b.x && a.y >= b.y && a.x + a.width <= b.x + b.width && a.y + a.height <= b.y + b.height;
}

bool overlap(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b) {
  return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 && a.x < b.x + b.width && b.x < a.x + a.width &&
         a.y < b.y + b.height && b.y < a.y + a.height;
}

// The digest of a view's own content.
void addContent(Digest& d, const View& view, double time) {
  if (auto* label = dynamic_cast<const Label*>(&view)) {
    d.add(std::string_view(label->text())).add(label->textStyle()).add(label->textColor());
  } else if (auto* imageView = dynamic_cast<const ImageView*>(&view)) {
    auto image = imageView->imageAt(time);
    d.add(static_cast<const void*>(image.get())).add(static_cast<int>(imageView->contentMode()));
    if (image && image->isTemplate()) d.add(imageView->tintColor());
  } else if (auto* control = dynamic_cast<const Switch*>(&view)) {
    d.add(control->thumbPosition(time)).add(control->onTintColor()).add(control->thumbTintColor());
  } else if (auto* spinner = dynamic_cast<const ActivityIndicator*>(&view)) {
    d.add(spinner->angleAt(time)).add(spinner->color());
  } else if (auto* textView = dynamic_cast<const TextView*>(&view)) {
    d.add(std::string_view(textView->text()))
        .add(textView->textStyle())
        .add(textView->textColor())
        .add(textView->contentInset());
  }
  // Content drawn by the view itself (video) changes with its version where it gives one, else
  // it is taken to change with time.
  if (view.drawsContent()) {
    if (auto version = view.contentVersion(time)) {
      d.add(true).add(*version);
    } else {
      d.add(false).add(time);
    }
  }
}

// The walk that notes every drawn view; it follows detail::drawView's order and skips exactly
// what that skips.
struct Walk {
  double time;
  std::vector<FrameRenderer::Node>& nodes;

  void visit(const View& view, bool isRoot, Point parentContent, const std::optional<Rect>& clip, bool roundClip,
             double outerAlpha, uint32_t parentNode, const View* parent) {
    if (view.isHidden()) return;
    const double alpha = std::min(1.0, view.presentationAlpha(time));
    if (alpha < 0.01) return;
    const Rect frame = view.presentationFrame(time);
    const Point origin = view.presentationBounds(time).origin;
    const Rect placed = isRoot ? Rect{0, 0, frame.width(), frame.height()} : frame.offset(parentContent.x, parentContent.y);

    Rect drawn = placed;
    const bool isSwitch = dynamic_cast<const Switch*>(&view) != nullptr;
    if (isSwitch) {
      // A switch is drawn at its standard size whatever its bounds, its knob's shadow a little
      // beyond.
      drawn = unite(drawn, Rect{placed.origin, Switch::kStandardSize}.inset(-2, -2));
    }
    const Rect area = clip ? intersection(drawn, *clip) : drawn;

    // A spinner's spokes turn within a square of its natural size at its centre; the rest of
    // its bounds stays as it was.
    Rect contentArea = area;
    if (auto* spinner = dynamic_cast<const ActivityIndicator*>(&view)) {
      const Size natural = spinner->intrinsicContentSize();
      const double side = std::min({natural.width, placed.width(), placed.height()}) + 2;
      const Rect spokes{placed.midX() - side / 2, placed.midY() - side / 2, side, side};
      contentArea = clip ? intersection(spokes, *clip) : spokes;
    }

    const double total = outerAlpha * alpha;
    Digest shape;
    shape.add(&view).add(parent).add(placed).add(origin.x).add(origin.y);
    if (clip) shape.add(*clip);
    shape.add(detail::backgroundOf(view)).add(view.cornerRadius()).add(view.clipsToBounds());
    shape.add(view.borderWidth()).add(view.borderColor());
    Digest d;
    d.add(shape.value()).add(alpha).add(total);
    Digest content;
    addContent(content, view, time);

    const size_t index = nodes.size();
    // Opaque: its background covers its area whole (no corners, no translucency on the way,
    // no rounded clip above it), so what was drawn before it there does not show.
    const auto background = detail::backgroundOf(view);
    const bool opaque = total >= 1 && background && background->a >= 1 && view.cornerRadius() <= 0 && !roundClip;
    Digest local;
    local.add(&view).add(parent).add(frame.width()).add(frame.height()).add(alpha).add(total);
    local.add(background).add(view.cornerRadius()).add(view.clipsToBounds()).add(view.borderWidth()).add(view.borderColor());
    const bool scrollable = opaque && view.clipsToBounds() && view.borderWidth() <= 0;
    // Where it draws curved or slanted edges: all of a switch, a spinner's spokes, what a view
    // draws itself; the corners of a rounded background, border or clip.
    Rect curved;
    if (isSwitch || view.drawsContent()) curved = area;
    if (dynamic_cast<const ActivityIndicator*>(&view)) curved = contentArea;
    const double corner = view.cornerRadius() > 0 ? std::min({view.cornerRadius(), placed.width() / 2, placed.height() / 2}) : 0;
    Rect band;
    if (!opaque && total >= 1 && background && background->a >= 1 && !roundClip && view.cornerRadius() > 0) {
      const double r = std::min(view.cornerRadius(), std::min(placed.width(), placed.height()) / 2);
      band = Rect{placed.x(), placed.y() + r, placed.width(), placed.height() - 2 * r};
      if (clip) band = intersection(band, *clip);
    }
    nodes.push_back({&view, area, contentArea, area, 1, d.value(), content.value(), opaque, placed, clip, origin,
                     local.value(), scrollable, curved, std::max(0.0, corner), band});
    nodes.back().parent = parentNode;
    nodes.back().shape = shape.value();
    nodes.back().alpha = alpha;
    nodes.back().timeless = !(view.drawsContent() && !view.contentVersion(time));
    Rect subtree = area;
    const bool clips = view.clipsToBounds();
    if (!(clips && placed.isEmpty())) {
      std::optional<Rect> inner = clip;
      if (clips) inner = clip ? intersection(*clip, placed) : placed;
      const Point content{placed.x() - origin.x, placed.y() - origin.y};
      for (const auto& subview : view.subviews()) {
        if (!subview) continue;
        const size_t child = nodes.size();
        visit(*subview, false, content, inner, roundClip || (clips && view.cornerRadius() > 0), total,
              static_cast<uint32_t>(index), &view);
        if (nodes.size() > child) subtree = unite(subtree, nodes[child].subtreeArea);
      }
    }
    nodes[index].subtreeArea = subtree;
    nodes[index].count = static_cast<uint32_t>(nodes.size() - index);
  }
};

using Occluder = FrameRenderer::Occluder;

// Only views of at least a fiftieth of the image occlude: few enough to try them all.
std::vector<Occluder> findOccluders(const std::vector<FrameRenderer::Node>& nodes, double scale, int width, int height) {
  std::vector<Occluder> out;
  const long least = long{width} * height / 50;
  for (size_t k = 0; k < nodes.size(); ++k) {
    if (!nodes[k].opaque && nodes[k].coveredBand.isEmpty()) continue;
    const auto px = interiorPixels(nodes[k].opaque ? nodes[k].area : nodes[k].coveredBand, scale);
    if (long{px.width} * px.height >= least) out.push_back({k, px});
  }
  return out;
}

// Whether `pixels`, drawn by node `index` and its subtree of `count` nodes, lie under an
// occluder drawn after all of them.
bool hidden(const std::vector<Occluder>& occluders, size_t index, size_t count, const cairo_rectangle_int_t& pixels) {
  for (const auto& o : occluders)
    if (o.index >= index + count && inside(pixels, o.pixels)) return true;
  return false;
}

// Skips the subtrees that lie outside the damaged region or under an opaque view drawn later,
// following the walk's nodes.
class RegionFilter final : public detail::DrawFilter {
 public:
  RegionFilter(const std::vector<FrameRenderer::Node>& nodes, const std::vector<Occluder>& occluders, double scale)
      : nodes_(nodes), occluders_(occluders), scale_(scale), drawnNodes_(nodes.size(), false) {}

  // Starts a walk that draws the pixels of `box` only (all of them when not given).
  void begin(const std::optional<cairo_rectangle_int_t>& box) {
    box_ = box;
    cursor_ = 0;
    last_ = 0;
    lost_ = false;
  }

  bool enter(const View& view) override {
    if (lost_ || cursor_ >= nodes_.size() || nodes_[cursor_].view != &view) {
      // The tree is not the one walked (a drawing call changed it): draw the rest.
      if (!lost_) log::debug("render: the tree changed while drawing; drawing the rest whole");
      lost_ = true;
      ++drawnOutside_;
      return true;
    }
    const auto& node = nodes_[cursor_];
    if (!shows(cursor_)) {
      cursor_ += node.count;
      return false;
    }
    last_ = cursor_;
    if (!drawnNodes_[cursor_]) {
      drawnNodes_[cursor_] = true;
      ++drawn_;
    }
    ++cursor_;
    return true;
  }
  // Whether the walk draws node k's subtree: it lies in the box and not under a later opaque view.
  bool shows(size_t k) const {
    const auto& node = nodes_[k];
    const cairo_rectangle_int_t r = toPixels(node.subtreeArea, scale_);
    return !(node.subtreeArea.isEmpty() || (box_ && !overlap(*box_, r)) || hidden(occluders_, k, node.count, r));
  }
  bool ownShows(const View& view) override {
    if (lost_ || last_ >= nodes_.size() || nodes_[last_].view != &view) return true;
    // Its border is drawn over its subviews: only a view drawn after them all covers that.
    const auto& node = nodes_[last_];
    const size_t after = view.borderWidth() > 0 ? last_ + node.count : last_ + 1;
    const cairo_rectangle_int_t r = toPixels(node.area, scale_);
    for (const auto& o : occluders_)
      if (o.index >= after && inside(r, o.pixels)) return false;
    return true;
  }
  std::optional<std::vector<cairo_rectangle_int_t>> backgroundPixels(const View& view) override {
    if (lost_ || last_ >= nodes_.size() || nodes_[last_].view != &view) return std::nullopt;
    // Only a square fill on whole pixels: clipped, Cairo rasterises a partly covered edge pixel
    // to a slightly different coverage than it fills it unclipped.
    if (view.cornerRadius() > 0) return std::nullopt;
    const cairo_rectangle_int_t outer = toPixels(nodes_[last_].placed, scale_), inner = interiorPixels(nodes_[last_].placed, scale_);
    if (outer.x != inner.x || outer.y != inner.y || outer.width != inner.width || outer.height != inner.height)
      return std::nullopt;
    const cairo_rectangle_int_t r = toPixels(nodes_[last_].area, scale_);
    cairo_region_t* left = nullptr;
    for (const auto& o : occluders_) {
      if (o.index <= last_ || !overlap(r, o.pixels)) continue;
      if (!left) left = cairo_region_create_rectangle(&r);
      cairo_region_subtract_rectangle(left, &o.pixels);
    }
    if (!left) return std::nullopt;
    std::vector<cairo_rectangle_int_t> out(static_cast<size_t>(cairo_region_num_rectangles(left)));
    for (size_t k = 0; k < out.size(); ++k) cairo_region_get_rectangle(left, static_cast<int>(k), &out[k]);
    cairo_region_destroy(left);
    return out;
  }
  std::optional<cairo_rectangle_int_t> groupPixels(const View& view) override {
    if (lost_ || last_ >= nodes_.size() || nodes_[last_].view != &view) return std::nullopt;
    return toPixels(nodes_[last_].subtreeArea, scale_);
  }
  // Translucency groups: per node, whether its group is kept (kKeep) and whether an image kept
  // in the last frame may be painted for it (kReuse); the images kept so far (only read here).
  static constexpr uint8_t kKeep = 1, kReuse = 2;
  using Kept = std::unordered_map<const View*, std::vector<FrameRenderer::KeptGroup>>;
  void keepGroups(const std::vector<uint8_t>* groups, const Kept* kept) {
    groups_ = groups;
    kept_ = kept;
  }
  bool keepsGroup(const View& view) override {
    if (!groups_ || lost_ || last_ >= nodes_.size() || nodes_[last_].view != &view) return false;
    return (*groups_)[last_] != 0;
  }
  cairo_pattern_t* keptGroup(const View& view, const detail::GroupKey& key) override {
    if (!((*groups_)[last_] & kReuse)) return nullptr;
    auto it = kept_->find(&view);
    if (it == kept_->end()) return nullptr;
    for (size_t k = 0; k < it->second.size(); ++k)
      if (it->second[k].key == key) {
        reused_.emplace_back(&view, k);
        return it->second[k].image.get();
      }
    return nullptr;
  }
  void groupDrawn(const View& view, const detail::GroupKey& key, cairo_pattern_t* group) override {
    long bytes = 0;
    for (const auto& r : key.clip) bytes += std::lround(std::ceil(r.width) * std::ceil(r.height)) * 4;
    fresh_.push_back({&view, {key, std::shared_ptr<cairo_pattern_t>(cairo_pattern_reference(group), cairo_pattern_destroy), bytes}});
  }
  void skipSubtree(const View& view) override {
    if (lost_ || last_ >= nodes_.size() || nodes_[last_].view != &view) return;
    // Its views count as drawn where the walk would have drawn them: they show through the image.
    const size_t end = last_ + nodes_[last_].count;
    for (size_t k = last_ + 1; k < end;) {
      if (!shows(k)) {
        k += nodes_[k].count;
        continue;
      }
      if (!drawnNodes_[k]) {
        drawnNodes_[k] = true;
        ++drawn_;
      }
      ++k;
    }
    cursor_ = end;
  }
  // The kept images painted, and those drawn to keep.
  std::vector<std::pair<const View*, size_t>> reused_;
  std::vector<std::pair<const View*, FrameRenderer::KeptGroup>> fresh_;

  // The views drawn in the walks so far, each counted once.
  int drawn() const { return drawn_ + drawnOutside_; }
  // The same over several filters that drew parts of one frame.
  static int drawn(const std::vector<RegionFilter>& filters) {
    if (filters.empty()) return 0;
    int count = 0;
    for (size_t k = 0; k < filters.front().drawnNodes_.size(); ++k)
      for (const auto& f : filters)
        if (f.drawnNodes_[k]) {
          ++count;
          break;
        }
    for (const auto& f : filters) count += f.drawnOutside_;
    return count;
  }

 private:
  const std::vector<FrameRenderer::Node>& nodes_;
  const std::vector<Occluder>& occluders_;
  double scale_;
  std::optional<cairo_rectangle_int_t> box_;
  const std::vector<uint8_t>* groups_ = nullptr;
  const Kept* kept_ = nullptr;
  size_t cursor_ = 0;
  size_t last_ = 0;  // the node enter() let in last
  bool lost_ = false;
  std::vector<bool> drawnNodes_;
  int drawn_ = 0;
  int drawnOutside_ = 0;  // views of a tree that changed while drawing
};

cairo_rectangle_int_t intersectPixels(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

// A view's pixels moved by whole pixels instead of drawn again: a scrolled view's content that
// stays in view, or the whole image of a view that only moved.
struct Blit {
  size_t now, before;                // its node in this frame's walk and in the last one's
  uint32_t nowCount, beforeCount;    // the sizes of its subtrees there
  Point d;                           // how far its content moved, in points
  int dx, dy;                        // the same in pixels
  Rect visible;                      // its area, in points
  Rect visibleBefore;                // its area in the last frame (the same for a scroll)
  cairo_rectangle_int_t px;          // its area in pixels, within the image
  cairo_rectangle_int_t pxBefore;    // the same in the last frame
  cairo_rectangle_int_t kept{};      // the pixels that receive moved pixels
};

bool samePixels(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool contains(const Rect& outer, const Rect& inner) {
  return inner.isEmpty() || (inner.minX() >= outer.minX() - 1e-9 && inner.minY() >= outer.minY() - 1e-9 &&
                             inner.maxX() <= outer.maxX() + 1e-9 && inner.maxY() <= outer.maxY() + 1e-9);
}

void moveKept(const Surface& surface, const Blit& blit) {
  const auto& r = blit.kept;
  if (r.width <= 0 || r.height <= 0) return;
  // In place, row by row (each row a plain copy of whole pixels): rows are taken in the order
  // that reads every source row before anything is written over it, and memmove copes with a
  // row moved sideways over itself.
  cairo_surface_t* s = surface.get();
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const ptrdiff_t stride = cairo_image_surface_get_stride(s);
  const size_t bytes = static_cast<size_t>(r.width) * 4;
  auto row = [&](int y) {
    std::memmove(data + y * stride + ptrdiff_t{r.x} * 4, data + (y - blit.dy) * stride + ptrdiff_t{r.x - blit.dx} * 4,
                 bytes);
  };
  if (blit.dy > 0) {
    for (int y = r.y + r.height - 1; y >= r.y; --y) row(y);
  } else {
    for (int y = r.y; y < r.y + r.height; ++y) row(y);
  }
  cairo_surface_mark_dirty_rectangle(s, r.x, r.y, r.width, r.height);
}

int pixels(double points, double scale) { return static_cast<int>(std::ceil(points * scale - 1e-6)); }

// The pixel squares where views draw curved or slanted edges (a rounded corner, a switch, a
// spinner's spokes, what a view draws itself), within the image; those under an opaque view
// drawn later are left out.
std::vector<cairo_rectangle_int_t> curvedZones(const std::vector<FrameRenderer::Node>& nodes,
                                               const std::vector<Occluder>& occluders, double scale,
                                               const cairo_rectangle_int_t& image) {
  std::vector<cairo_rectangle_int_t> zones;
  auto add = [&](size_t k, const Rect& r) {
    const Rect zone = nodes[k].clip ? intersection(r, *nodes[k].clip) : r;
    if (zone.isEmpty()) return;
    const cairo_rectangle_int_t px = intersectPixels(toPixels(zone, scale), image);
    if (px.width > 0 && px.height > 0 && !hidden(occluders, k, nodes[k].count, px)) zones.push_back(px);
  };
  for (size_t k = 0; k < nodes.size(); ++k) {
    const auto& n = nodes[k];
    if (!n.curved.isEmpty()) add(k, n.curved);
    if (n.corner > 0) {
      const Rect& p = n.placed;
      const double c = n.corner;
      add(k, {p.minX(), p.minY(), c, c});
      add(k, {p.maxX() - c, p.minY(), c, c});
      add(k, {p.minX(), p.maxY() - c, c, c});
      add(k, {p.maxX() - c, p.maxY() - c, c, c});
    }
  }
  return zones;
}

cairo_rectangle_int_t bounding(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

// The rectangles the damaged region is drawn in, one image each: the region's rectangles, those
// a curved zone straddles joined into one rectangle round them, until each zone lies inside one
// rectangle or outside all. Where a side of the image drawn in crosses a curved or slanted edge,
// Cairo cuts the edge there and rasterises the pixels along it a step apart from the edge drawn
// whole; along straight edges, and inside and outside of shapes, the pixels are the same.
std::vector<cairo_rectangle_int_t> drawingRectangles(cairo_region_t* region,
                                                     const std::vector<cairo_rectangle_int_t>& zones) {
  std::vector<cairo_rectangle_int_t> boxes(static_cast<size_t>(cairo_region_num_rectangles(region)));
  for (size_t k = 0; k < boxes.size(); ++k) cairo_region_get_rectangle(region, static_cast<int>(k), &boxes[k]);
  std::vector<size_t> touched;
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& zone : zones) {
      touched.clear();
      for (size_t k = 0; k < boxes.size(); ++k)
        if (overlap(zone, boxes[k])) touched.push_back(k);
      if (touched.empty() || (touched.size() == 1 && inside(zone, boxes[touched[0]]))) continue;
      cairo_rectangle_int_t joined = zone;
      for (size_t k : touched) joined = bounding(joined, boxes[k]);
      for (size_t j = touched.size(); j-- > 0;) boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(touched[j]));
      boxes.push_back(joined);
      changed = true;
    }
    // A joined rectangle may reach over others: those join it.
    for (size_t a = 0; a < boxes.size(); ++a)
      for (size_t b = a + 1; b < boxes.size(); ++b)
        if (overlap(boxes[a], boxes[b])) {
          boxes[a] = bounding(boxes[a], boxes[b]);
          boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(b));
          b = a;  // look again from the start of the rest
          changed = true;
        }
  }
  return boxes;
}

// A damaged region that covers more than this share of the image is drawn whole: clipping to
// many rectangles then costs more than it saves.
constexpr double kWholeShare = 0.7;

// Bands are no lower than this many rows: each one walks the tree again.
constexpr int kLeastBandRows = 16;
// Bands a thread: what a band costs follows what lies in it (text, images, translucent groups),
// not its pixels alone; with more bands than threads, a thread that drew cheap ones takes more.
constexpr int kBandsPerThread = 3;

// The rows of `r` along which it may be cut: a row y is a cut between the pixel rows y - 1 and
// y, and may not go through a curved zone that reaches into `r` (whose pixels straddle it).
// Returns the forbidden cuts as closed ranges, sorted and joined.
std::vector<std::pair<int, int>> forbiddenCuts(const cairo_rectangle_int_t& r, const std::vector<cairo_rectangle_int_t>& zones) {
  std::vector<std::pair<int, int>> out;
  for (const auto& z : zones) {
    if (!overlap(z, r)) continue;
    const int a = std::max(z.y + 1, r.y + 1), b = std::min(z.y + z.height - 1, r.y + r.height - 1);
    if (a <= b) out.emplace_back(a, b);
  }
  std::sort(out.begin(), out.end());
  std::vector<std::pair<int, int>> joined;
  for (const auto& range : out) {
    if (!joined.empty() && range.first <= joined.back().second + 1)
      joined.back().second = std::max(joined.back().second, range.second);
    else
      joined.push_back(range);
  }
  return joined;
}

// Cuts the rectangles to draw into horizontal bands of about total / bands pixels each (a
// rectangle smaller than that stays whole), never through a curved zone; the largest first, so
// that threads that take them in turn finish together.
std::vector<cairo_rectangle_int_t> cutIntoBands(const std::vector<cairo_rectangle_int_t>& rects,
                                                const std::vector<cairo_rectangle_int_t>& zones, int bands) {
  long total = 0;
  for (const auto& r : rects) total += long{r.width} * r.height;
  const double target = std::max(1.0, static_cast<double>(total) / std::max(1, bands));
  std::vector<cairo_rectangle_int_t> out;
  for (const auto& r : rects) {
    const int pieces = std::clamp(static_cast<int>(std::lround(double(r.width) * r.height / target)), 1,
                                  std::max(1, r.height / kLeastBandRows));
    if (pieces <= 1) {
      out.push_back(r);
      continue;
    }
    const auto forbidden = forbiddenCuts(r, zones);
    const int bottom = r.y + r.height;
    int top = r.y;
    for (int i = 1; i < pieces; ++i) {
      const int want = r.y + static_cast<int>(long{r.height} * i / pieces);
      int cut = want;
      auto it = std::upper_bound(forbidden.begin(), forbidden.end(), std::pair{want, INT32_MAX});
      if (it != forbidden.begin() && std::prev(it)->second >= want) {
        // Inside a forbidden range: the nearer of its ends that leaves rows on both sides.
        const auto& range = *std::prev(it);
        const int above = range.first - 1, below = range.second + 1;
        const bool aboveFits = above > top, belowFits = below < bottom;
        if (aboveFits && (!belowFits || want - above <= below - want))
          cut = above;
        else if (belowFits)
          cut = below;
        else
          continue;
      }
      if (cut <= top || cut >= bottom) continue;
      out.push_back({r.x, top, r.width, cut - top});
      top = cut;
    }
    out.push_back({r.x, top, r.width, bottom - top});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return long{a.width} * a.height > long{b.width} * b.height; });
  return out;
}

}  // namespace

FrameRenderer::~FrameRenderer() = default;

void FrameRenderer::addDamage(const Rect& rect) {
  if (!rect.isEmpty()) pending_.push_back(rect);
}

void FrameRenderer::addCover(const Rect& rect) {
  if (!rect.isEmpty()) covers_.push_back(rect);
}

void FrameRenderer::invalidate() { invalid_ = true; }

int FrameRenderer::rasterThreads() const {
  return rasterThreads_ > 0 ? std::min(rasterThreads_, RasterPool::kMaxThreads) : RasterPool::defaultThreads();
}

const Surface& FrameRenderer::render(const View& view, const RenderOptions& options) {
  const double scale = options.scale > 0 ? options.scale : 1;
  const Size size = view.bounds().size;
  const int width = pixels(size.width, scale), height = pixels(size.height, scale);
  stats_ = {};
  if (width <= 0 || height <= 0) {
    log::debug("render: {} has no area ({} x {}); nothing drawn", view.className(), size.width, size.height);
    surface_ = {};
    nodes_.clear();
    index_.clear();
    pending_.clear();
    covers_.clear();
    kept_.clear();
    keptBytes_ = 0;
    invalid_ = true;
    return surface_;
  }
  const double time = options.time.value_or(MainQueue::main().now());

  bool whole = invalid_ || !surface_ || surface_.width() != width || surface_.height() != height || scale != scale_ ||
               options.background != background_;
  if (whole && !(surface_ && surface_.width() == width && surface_.height() == height)) {
    surface_ = Surface::create(width, height);
    if (!surface_) return surface_;
  }

  if (whole) {
    kept_.clear();
    keptBytes_ = 0;
  }
  std::vector<Node> nodes;
  nodes.reserve(nodes_.size() + 16);
  Walk{time, nodes}.visit(view, true, {}, std::nullopt, false, 1.0, Node::kNoParent, nullptr);
  std::vector<Occluder> occluders = findOccluders(nodes, scale, width, height);
  // Fading views: those drawn as a group whose alpha changed since the last frame keep their
  // group's image; where nothing else in the subtree changed, and the opaque views over the
  // frame are the same, last frame's images may be painted.
  Digest occluderDigest;
  for (const auto& o : occluders)
    occluderDigest.add(nodes[o.index].view).add(o.pixels.x).add(o.pixels.y).add(o.pixels.width).add(o.pixels.height);
  const bool sameOccluders = occluderDigest.value() == occluderDigest_;
  occluderDigest_ = occluderDigest.value();
  auto unchanged = [&](const Node& n, const Node& o) {
    return n.view == o.view && n.shape == o.shape && n.content == o.content && n.count == o.count && n.timeless &&
           n.area == o.area && n.subtreeArea == o.subtreeArea;
  };
  std::vector<uint8_t> groups(nodes.size(), 0);
  for (size_t k = 0; k < nodes.size(); ++k) {
    const Node& n = nodes[k];
    if (n.alpha >= 1) continue;
    auto it = index_.find(n.view);
    if (it != index_.end() && nodes_[it->second].alpha == n.alpha) continue;  // not fading
    groups[k] = RegionFilter::kKeep;
    if (it == index_.end() || !sameOccluders || !kept_.contains(n.view)) continue;
    const size_t j = it->second;
    bool same = unchanged(n, nodes_[j]);
    for (size_t i = 1; same && i < n.count; ++i)
      same = unchanged(nodes[k + i], nodes_[j + i]) && nodes[k + i].alpha == nodes_[j + i].alpha;
    if (same) groups[k] |= RegionFilter::kReuse;
  }
  // After drawing: the images painted and those drawn are kept, up to two images' worth; the rest
  // are dropped.
  auto keepGroups = [&](std::span<RegionFilter> filters) {
    decltype(kept_) kept;
    long bytes = 0;
    const long cap = 2L * width * height * 4;
    for (auto& f : filters)
      for (const auto& [v, k] : f.reused_) {
        const KeptGroup& g = kept_.at(v)[k];
        if (bytes + g.bytes > cap) continue;
        bytes += g.bytes;
        kept[v].push_back(g);
      }
    for (auto& f : filters)
      for (auto& [v, g] : f.fresh_) {
        if (bytes + g.bytes > cap) continue;
        bytes += g.bytes;
        kept[v].push_back(std::move(g));
      }
    for (auto& f : filters) stats_.groupsPainted += static_cast<int>(f.reused_.size());
    kept_ = std::move(kept);
    keptBytes_ = bytes;
  };
  stats_.viewsOnScreen = static_cast<int>(nodes.size());

  cairo_region_t* region = cairo_region_create();
  std::vector<cairo_rectangle_int_t> drawn;  // the rectangles drawn, when not whole
  std::optional<Blit> blit;  // at most one scrolled view a frame: the first found
  if (!whole) {
    auto damage = [&](const Rect& r) {
      if (r.isEmpty()) return;
      const cairo_rectangle_int_t px = toPixels(r, scale);
      cairo_region_union_rectangle(region, &px);
    };
    // A view's own pixels under an opaque view drawn after it change nothing on screen.
    auto damageNew = [&](const Rect& r, size_t k) {
      if (!r.isEmpty() && !hidden(occluders, k, nodes[k].count, toPixels(r, scale))) damage(r);
    };
    auto damageOld = [&](const Rect& r, size_t k) {
      if (!r.isEmpty() && !hidden(occluders_, k, nodes_[k].count, toPixels(r, scale))) damage(r);
    };
    // Scrolling: a scrollable view whose bounds origin alone changed, by whole pixels, has its
    // visible pixels moved instead of drawn again; then only what came into view, what changed
    // inside it and what lies over it are drawn. Likewise an opaque view that only moved by whole
    // pixels (a panel sliding), everything it draws within its square, pixel-aligned area: its
    // kept pixels move with it, and what it uncovers or brings into the image is drawn.
    const cairo_rectangle_int_t image{0, 0, width, height};
    for (size_t k = 0; k < nodes.size() && !blit; ++k) {
      const Node& n = nodes[k];
      if (!n.opaque) continue;
      auto it = index_.find(n.view);
      if (it == index_.end()) continue;
      const Node& o = nodes_[it->second];
      if (!o.opaque || o.local != n.local || o.content != n.content) continue;
      const bool scroll = n.scrollable && o.scrollable && o.placed == n.placed && o.clip == n.clip &&
                          o.area == n.area && o.origin != n.origin;
      const bool slide = !scroll && o.origin == n.origin && o.placed.origin != n.placed.origin &&
                         contains(n.area, n.subtreeArea) && contains(o.area, o.subtreeArea);
      if (!scroll && !slide) continue;
      const Point d = scroll ? Point{o.origin.x - n.origin.x, o.origin.y - n.origin.y}
                             : Point{n.placed.x() - o.placed.x(), n.placed.y() - o.placed.y()};
      const double fx = d.x * scale, fy = d.y * scale;
      if (std::abs(fx - std::round(fx)) > 1e-6 || std::abs(fy - std::round(fy)) > 1e-6) continue;
      if (!samePixels(toPixels(n.area, scale), interiorPixels(n.area, scale)) ||
          !samePixels(toPixels(o.area, scale), interiorPixels(o.area, scale)))
        continue;
      const auto px = intersectPixels(toPixels(n.area, scale), image);
      const auto pxBefore = intersectPixels(toPixels(o.area, scale), image);
      const int dx = static_cast<int>(std::lround(fx)), dy = static_cast<int>(std::lround(fy));
      const auto kept = intersectPixels(px, {pxBefore.x + dx, pxBefore.y + dy, pxBefore.width, pxBefore.height});
      if (kept.width <= 0 || kept.height <= 0) continue;
      blit = Blit{k, it->second, n.count, o.count, d, dx, dy, n.area, o.area, px, pxBefore, kept};
    }
    auto inNew = [&](size_t k) { return blit && k > blit->now && k < blit->now + blit->nowCount; };
    auto inOld = [&](size_t k) { return blit && k > blit->before && k < blit->before + blit->beforeCount; };
    auto overNew = [&](size_t k) { return blit && k >= blit->now + blit->nowCount; };
    auto overOld = [&](size_t k) { return blit && k >= blit->before + blit->beforeCount; };
    // Where old pixels inside the scrolled view went.
    auto moved = [&](const Rect& r) {
      if (blit) damage(intersection(intersection(r, blit->visibleBefore).offset(blit->d.x, blit->d.y), blit->visible));
    };
    auto near = [](const Rect& a, const Rect& b) {
      return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9 && std::abs(a.width() - b.width()) < 1e-9 &&
             std::abs(a.height() - b.height()) < 1e-9;
    };
    // A node inside the scrolled view that only moved with its content.
    auto carried = [&](const Node& o, const Node& n) {
      if (o.local != n.local || o.content != n.content || !near(n.placed, o.placed.offset(blit->d.x, blit->d.y)))
        return false;
      // Within the kept pixels a clip cuts the same as before, moved along (no clip cuts nothing).
      const Rect kept = intersection(blit->visible, blit->visibleBefore.offset(blit->d.x, blit->d.y));
      const Rect now = n.clip ? intersection(*n.clip, kept) : kept;
      const Rect before = o.clip ? intersection(o.clip->offset(blit->d.x, blit->d.y), kept) : kept;
      return near(now, before);
    };

    // Stacking: views that were drawn in the last frame too keep their order among their
    // siblings unless one was moved above or below another; then all of that superview's
    // subtree is drawn again. A view that was added or removed damages its own area, in which
    // everything is drawn in the new order, so it leaves its siblings' pixels alone.
    // (lastOld: per node, the old place of its latest child that was drawn before too.)
    std::vector<uint32_t> lastOld(nodes.size(), Node::kNoParent);
    auto restacked = [&](size_t k, size_t j) {
      const uint32_t p = nodes[k].parent;
      if (p == Node::kNoParent) return;
      const bool reordered = lastOld[p] != Node::kNoParent && lastOld[p] > j;
      lastOld[p] = static_cast<uint32_t>(j);
      if (!reordered) return;
      const Node& parent = nodes[p];
      damage(parent.subtreeArea);
      if (auto it = index_.find(parent.view); it != index_.end()) damage(nodes_[it->second].subtreeArea);
    };

    std::vector<bool> seen(nodes_.size(), false);
    for (size_t k = 0; k < nodes.size(); ++k) {
      const Node& node = nodes[k];
      if (overNew(k)) damage(intersection(node.area, blit->visible));  // over pixels that moved
      auto it = index_.find(node.view);
      if (it == index_.end()) {
        damageNew(node.area, k);
        continue;
      }
      const size_t j = it->second;
      const Node& old = nodes_[j];
      seen[j] = true;
      restacked(k, j);
      if (overOld(j)) moved(old.area);
      if (blit && k == blit->now) continue;  // the scrolled view itself: its pixels move
      if (inNew(k) && inOld(j)) {
        if (!carried(old, node)) {
          moved(old.area);
          damageNew(node.area, k);
        }
      } else if (inOld(j)) {
        moved(old.area);
        damageNew(node.area, k);
      } else if (inNew(k)) {
        damageOld(old.area, j);
        damageNew(node.area, k);
      } else if (old.digest != node.digest || old.area != node.area) {
        damageOld(old.area, j);
        damageNew(node.area, k);
      } else if (old.content != node.content) {
        damageOld(old.contentArea, j);
        damageNew(node.contentArea, k);
      }
    }
    for (size_t k = 0; k < nodes_.size(); ++k) {
      if (seen[k]) continue;
      // A view that went away from inside the moved view: its pixels went with the move (a row
      // scrolled out of view and taken away); its old place now holds moved pixels of others,
      // or lies where the move exposed.
      if (inOld(k)) {
        moved(nodes_[k].area);
        continue;
      }
      damageOld(nodes_[k].area, k);
      if (overOld(k)) moved(nodes_[k].area);
    }
    for (const Rect& r : pending_) moved(r);
    for (const Rect& r : covers_) moved(r);
    if (blit) {
      // What came into view, and what the view no longer covers.
      cairo_region_t* exposed = cairo_region_create_rectangle(&blit->px);
      cairo_region_union_rectangle(exposed, &blit->pxBefore);
      cairo_region_subtract_rectangle(exposed, &blit->kept);
      cairo_region_union(region, exposed);
      cairo_region_destroy(exposed);
    }
    for (const Rect& r : pending_) damage(r);
    cairo_region_intersect_rectangle(region, &image);
    if (!cairo_region_is_empty(region)) {
      drawn = drawingRectangles(region, curvedZones(nodes, occluders, scale, image));
      cairo_region_destroy(region);
      region = cairo_region_create_rectangles(drawn.data(), static_cast<int>(drawn.size()));
    }
    long area = 0;
    for (int k = 0, n = cairo_region_num_rectangles(region); k < n; ++k) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(region, k, &r);
      area += long{r.width} * r.height;
    }
    if (area > kWholeShare * width * height) whole = true;
  }
  if (whole) {
    cairo_region_destroy(region);
    const cairo_rectangle_int_t image{0, 0, width, height};
    region = cairo_region_create_rectangle(&image);
    drawn.assign(1, image);
  }
  pending_.clear();
  covers_.clear();

  for (const auto& r : drawn) {
    stats_.damage.push_back(r);
    stats_.damagedPixels += long{r.width} * r.height;
  }
  stats_.whole = whole;

  if (blit && !whole) {
    moveKept(surface_, *blit);
    stats_.moved = blit->kept;
  }
  const int threads = options.rasterThreads > 0 ? std::min(options.rasterThreads, RasterPool::kMaxThreads) : rasterThreads();
  if (!cairo_region_is_empty(region) && threads > 1 && stats_.damagedPixels >= parallelPixels_) {
    // Several threads, each drawing bands of the region into images of their own over the kept
    // pixels, as a damaged rectangle is drawn below; each band is cleared first where no opaque
    // view covers it.
    const cairo_rectangle_int_t image{0, 0, width, height};
    const std::vector<cairo_rectangle_int_t> parts =
        cutIntoBands(stats_.damage, curvedZones(nodes, occluders, scale, image), threads * kBandsPerThread);
    std::vector<RegionFilter> filters(parts.size(), RegionFilter(nodes, occluders, scale));
    for (auto& f : filters) f.keepGroups(&groups, &kept_);
    cairo_surface_flush(surface_.get());
    unsigned char* data = cairo_image_surface_get_data(surface_.get());
    const int stride = cairo_image_surface_get_stride(surface_.get());
    const std::optional<Color> background = options.background;
    RasterPool::shared().run(parts.size(), threads, [&](size_t k) {
      const cairo_rectangle_int_t& r = parts[k];
      cairo_surface_t* part = cairo_image_surface_create_for_data(
          data + static_cast<ptrdiff_t>(r.y) * stride + static_cast<ptrdiff_t>(r.x) * 4, CAIRO_FORMAT_ARGB32, r.width,
          r.height, stride);
      cairo_surface_set_device_offset(part, -r.x, -r.y);
      cairo_t* partCr = cairo_create(part);
      cairo_region_t* clear = cairo_region_create_rectangle(&r);
      for (const auto& o : occluders) cairo_region_subtract_rectangle(clear, &o.pixels);
      if (!cairo_region_is_empty(clear)) {
        cairo_save(partCr);
        for (int j = 0, n = cairo_region_num_rectangles(clear); j < n; ++j) {
          cairo_rectangle_int_t c;
          cairo_region_get_rectangle(clear, j, &c);
          cairo_rectangle(partCr, c.x, c.y, c.width, c.height);
        }
        cairo_clip(partCr);
        if (background) {
          cairo_set_operator(partCr, CAIRO_OPERATOR_SOURCE);
          cairo_set_source_rgba(partCr, background->r, background->g, background->b, background->a);
        } else {
          cairo_set_operator(partCr, CAIRO_OPERATOR_CLEAR);
        }
        cairo_paint(partCr);
        cairo_restore(partCr);
      }
      cairo_region_destroy(clear);
      cairo_scale(partCr, scale, scale);
      filters[k].begin(r);
      detail::drawView(partCr, view, time, true, &filters[k]);
      cairo_destroy(partCr);
      cairo_surface_finish(part);
      cairo_surface_destroy(part);
    });
    cairo_surface_mark_dirty(surface_.get());
    stats_.viewsDrawn = RegionFilter::drawn(filters);
    keepGroups(filters);
    stats_.parts = parts.size();
    stats_.threads = std::min<int>(threads, static_cast<int>(parts.size()));
    cairo_surface_flush(surface_.get());
  } else if (!cairo_region_is_empty(region)) {
    stats_.parts = stats_.damage.size();
    cairo_t* cr = cairo_create(surface_.get());
    // Pixels that an opaque view covers need no clearing first.
    cairo_region_t* clear = cairo_region_copy(region);
    for (const auto& o : occluders) cairo_region_subtract_rectangle(clear, &o.pixels);
    if (!cairo_region_is_empty(clear)) {
      cairo_save(cr);
      cairo_reset_clip(cr);
      for (int k = 0, n = cairo_region_num_rectangles(clear); k < n; ++k) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(clear, k, &r);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
      }
      cairo_clip(cr);
      if (options.background) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, options.background->r, options.background->g, options.background->b,
                              options.background->a);
      } else {
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
      }
      cairo_paint(cr);
      cairo_restore(cr);
    }
    cairo_region_destroy(clear);
    RegionFilter filter(nodes, occluders, scale);
    filter.keepGroups(&groups, &kept_);
    if (whole) {
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      cairo_scale(cr, scale, scale);
      filter.begin(std::nullopt);
      detail::drawView(cr, view, time, true, &filter);
      cairo_destroy(cr);
    } else {
      cairo_destroy(cr);
      // Each damaged rectangle is drawn into an image of its own over the kept pixels, not
      // through a clip: Cairo then rasterises and composites every shape as it does on the
      // whole image (through a clip it takes other paths, whose rounding differs by a step
      // where an antialiased edge meets the clip).
      cairo_surface_flush(surface_.get());
      unsigned char* data = cairo_image_surface_get_data(surface_.get());
      const int stride = cairo_image_surface_get_stride(surface_.get());
      for (const auto& r : stats_.damage) {
        cairo_surface_t* part = cairo_image_surface_create_for_data(
            data + static_cast<ptrdiff_t>(r.y) * stride + static_cast<ptrdiff_t>(r.x) * 4, CAIRO_FORMAT_ARGB32,
            r.width, r.height, stride);
        cairo_surface_set_device_offset(part, -r.x, -r.y);
        cairo_t* partCr = cairo_create(part);
        cairo_scale(partCr, scale, scale);
        filter.begin(r);
        detail::drawView(partCr, view, time, true, &filter);
        cairo_destroy(partCr);
        cairo_surface_finish(part);
        cairo_surface_destroy(part);
      }
      cairo_surface_mark_dirty(surface_.get());
    }
    stats_.viewsDrawn = filter.drawn();
    cairo_surface_flush(surface_.get());
    keepGroups(std::span(&filter, 1));
  } else {
    keepGroups(std::span<RegionFilter>());
  }
  cairo_region_destroy(region);

  nodes_ = std::move(nodes);
  occluders_ = std::move(occluders);
  index_.clear();
  index_.reserve(nodes_.size());
  for (uint32_t k = 0; k < nodes_.size(); ++k) index_.emplace(nodes_[k].view, k);
  scale_ = scale;
  background_ = options.background;
  invalid_ = false;
  return surface_;
}

}  // namespace ui::render
