#include "ui/controls/ResampledImages.h"

#include <cmath>
#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>

namespace ui {
namespace {

// Fractions of a pixel are told apart to 1/256 of a pixel: closer positions share an entry.
constexpr double kPhaseSteps = 256;

struct Key {
  cairo_surface_t* image;
  double sx, sy;
  int phaseX, phaseY;
  friend bool operator==(const Key&, const Key&) = default;
};

struct KeyHash {
  size_t operator()(const Key& k) const {
    size_t h = std::hash<const void*>{}(k.image);
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<double>{}(k.sx));
    mix(std::hash<double>{}(k.sy));
    mix(static_cast<size_t>(k.phaseX) * 257 + static_cast<size_t>(k.phaseY));
    return h;
  }
};

struct Entry {
  Key key;
  cairo_surface_t* pixels;  // resampled, a one-pixel margin round the image's footprint
  size_t count;             // pixels held
};

}  // namespace

struct ResampledImages::State {
  // Frames are drawn by several threads at once: every use of the cache holds this.
  mutable std::mutex mutex;
  std::list<Entry> entries;  // most recently used first
  std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index;
  size_t budget = 4'000'000;
  size_t pixels = 0;
  size_t hits = 0, misses = 0;

  void drop(std::list<Entry>::iterator it) {
    index.erase(it->key);
    pixels -= it->count;
    cairo_surface_destroy(it->key.image);
    cairo_surface_destroy(it->pixels);
    entries.erase(it);
  }
  void trim() {
    while (pixels > budget && !entries.empty()) drop(std::prev(entries.end()));
  }
};

ResampledImages& ResampledImages::shared() {
  static ResampledImages cache;
  return cache;
}

ResampledImages::ResampledImages() : state_(new State) {}

ResampledImages::~ResampledImages() {
  clear();  // takes the lock itself
  delete state_;
}

void ResampledImages::clear() {
  std::lock_guard lock(state_->mutex);
  while (!state_->entries.empty()) state_->drop(state_->entries.begin());
  state_->hits = state_->misses = 0;
}

void ResampledImages::setBudget(size_t pixels) {
  std::lock_guard lock(state_->mutex);
  state_->budget = pixels;
  state_->trim();
}

size_t ResampledImages::entryCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->entries.size();
}
size_t ResampledImages::pixelCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->pixels;
}
size_t ResampledImages::hits() const {
  std::lock_guard lock(state_->mutex);
  return state_->hits;
}
size_t ResampledImages::misses() const {
  std::lock_guard lock(state_->mutex);
  return state_->misses;
}

bool ResampledImages::paint(cairo_t* cr, cairo_surface_t* image, bool asMask) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // Enlarged images are cached too: drawn straight, the filter samples them at points that
  // Cairo works out, in fixed point, from the origin of the image drawn into, so that a part of
  // the screen drawn into an image of its own would differ from a whole redraw by a step; the
  // stored copy is painted on whole pixels, the same from any origin.
  if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0)) return false;
  const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
  if (width <= 0 || height <= 0) return false;
  const double baseX = std::floor(m.x0), baseY = std::floor(m.y0);
  const int phaseX = static_cast<int>(std::lround((m.x0 - baseX) * kPhaseSteps));
  const int phaseY = static_cast<int>(std::lround((m.y0 - baseY) * kPhaseSteps));
  const Key key{image, m.xx, m.yy, phaseX, phaseY};
  State& s = *state_;
  // The entry's pixels are held by a reference of this draw's own, so that another thread may
  // drop the entry while they are painted.
  std::unique_lock lock(s.mutex);

  cairo_surface_t* pixels = nullptr;
  if (auto found = s.index.find(key); found != s.index.end()) {
    s.entries.splice(s.entries.begin(), s.entries, found->second);
    pixels = cairo_surface_reference(found->second->pixels);
    ++s.hits;
  } else {
    // The footprint of the filtered image, with a pixel of margin on each side for the filter's
    // reach.
    const double fx = phaseX / kPhaseSteps, fy = phaseY / kPhaseSteps;
    const int w = static_cast<int>(std::ceil(fx + width * m.xx)) + 2;
    const int h = static_cast<int>(std::ceil(fy + height * m.yy)) + 2;
    const size_t count = size_t(w) * size_t(h);
    if (count > s.budget) return false;
    pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(pixels) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(pixels);
      return false;
    }
    cairo_t* resample = cairo_create(pixels);
    cairo_translate(resample, 1 + fx, 1 + fy);
    cairo_scale(resample, m.xx, m.yy);
    cairo_set_source_surface(resample, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(resample), CAIRO_FILTER_GOOD);
    cairo_set_operator(resample, CAIRO_OPERATOR_SOURCE);
    cairo_paint(resample);
    cairo_destroy(resample);
    cairo_surface_flush(pixels);
    s.entries.push_front({{cairo_surface_reference(image), m.xx, m.yy, phaseX, phaseY}, pixels, count});
    s.index.emplace(s.entries.front().key, s.entries.begin());
    s.pixels += count;
    ++s.misses;
    s.trim();
    if (s.index.find(key) == s.index.end()) return false;  // larger than what the budget leaves
    cairo_surface_reference(pixels);
  }
  lock.unlock();

  cairo_save(cr);
  cairo_identity_matrix(cr);
  if (asMask) {
    cairo_mask_surface(cr, pixels, baseX - 1, baseY - 1);
  } else {
    cairo_set_source_surface(cr, pixels, baseX - 1, baseY - 1);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
  }
  cairo_restore(cr);
  cairo_surface_destroy(pixels);
  return true;
}

}  // namespace ui
