#include "ui/controls/TextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <atomic>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "ui/controls/GlyphRuns.h"

namespace ui {
namespace {

struct Key {
  std::string text;
  TextStyle style;
  double width;  // < 0: no limit
};

// A key that borrows its text and style, for looking entries up without copying the text; the
// owning Key is only built when an entry is added.
struct KeyView {
  std::string_view text;
  const TextStyle& style;
  double width;
  KeyView(std::string_view text, const TextStyle& style, double width) : text(text), style(style), width(width) {}
  // Implicit, so that stored keys compare and hash through the same code as looked-up ones.
  KeyView(const Key& key) : KeyView(key.text, key.style, key.width) {}
  friend bool operator==(const KeyView& a, const KeyView& b) {
    return a.text == b.text && a.style == b.style && a.width == b.width;
  }
};

struct KeyHash {
  using is_transparent = void;
  size_t operator()(const KeyView& k) const {
    size_t h = std::hash<std::string_view>{}(k.text);
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>{}(k.style.font.familyName()));
    mix(std::hash<double>{}(k.style.font.pointSize()));
    mix(static_cast<size_t>(k.style.font.weight()));
    mix(static_cast<size_t>(k.style.numberOfLines));
    mix(static_cast<size_t>(k.style.lineBreakMode));
    mix(static_cast<size_t>(k.style.alignment));
    mix(std::hash<double>{}(k.width));
    return h;
  }
};

struct KeyEqual {
  using is_transparent = void;
  bool operator()(const KeyView& a, const KeyView& b) const { return a == b; }
};

// Hashing and comparing strings and string views alike, so that a string_view finds a string key.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct Entry {
  Key key;
  PangoLayout* layout;
  Size size;        // measured, rounded up
  double usedHeight;  // exact height of the lines shown, in points
  size_t bytes = 0;   // estimated memory of the entry
  // Whether every line runs left to right from the left edge and none is ellipsized, the widest
  // line's width (Pango units), the number of lines, and whether the text has no long run without
  // a break (laid out with a limit, it is then laid out as it stands): such a layout is the one
  // any limit from its widest line up to its own gives.
  bool leftLines = false;
  int widestLine = 0;
  int lines = 0;
  bool noLongRuns = false;
  // The lines as glyphs, made when the entry is first drawn (glyphsMade), for drawing without
  // the lock; null when Pango must draw them. Shared, so that a draw in progress keeps them
  // while the entry is evicted.
  std::shared_ptr<const GlyphRuns> glyphs;
  bool glyphsMade = false;
};

// What a layout holds per byte of its text (glyph strings, log attributes, lines), measured as
// the growth of the resident set over a few hundred long texts, and what any entry costs besides.
constexpr size_t kLayoutBytesPerTextByte = 64;
constexpr size_t kEntryOverheadBytes = 2048;
size_t estimatedBytes(const Key& key) { return kEntryOverheadBytes + kLayoutBytesPerTextByte * key.text.size(); }

// Process-wide Pango state and the cache. One mutex guards both, since Pango objects are not
// safe to share between threads.
class Cache {
 public:
  // Runs of more characters than this that offer no line break get break opportunities when the
  // text is laid out at a width (see build).
  static constexpr size_t kLongRun = 32;

  static Cache& shared() {
    // Never destroyed: Pango and fontconfig may already be torn down at exit.
    static Cache* cache = new Cache;
    return *cache;
  }

  std::mutex mutex;

  // Returns the entry for (text, style, width), laying it out on a miss. Caller holds the mutex.
  Entry& get(std::string_view text, const TextStyle& style, double width) {
    if (auto it = index_.find(KeyView(text, style, width)); it != index_.end()) {
      ++stats_.hits;
      entries_.splice(entries_.begin(), entries_, it->second);
      return *it->second;
    }
    ++stats_.misses;
    Entry entry = build(Key{std::string(text), style, width});
    entry.bytes = estimatedBytes(entry.key);
    bytes_ += entry.bytes;
    entries_.push_front(std::move(entry));
    index_.emplace(entries_.front().key, entries_.begin());
    if (width >= 0) {
      const KeyView any = anyWidth(entries_.front().key);
      latest_.erase(any);
      latest_.emplace(any, entries_.begin());
    }
    trim();
    return entries_.front();
  }

  // The entry for (text, style, width) if there is one (a hit, as get counts it), else null.
  // Caller holds the mutex.
  Entry* find(std::string_view text, const TextStyle& style, double width) {
    auto it = index_.find(KeyView(text, style, width));
    if (it == index_.end()) return nullptr;
    ++stats_.hits;
    entries_.splice(entries_.begin(), entries_, it->second);
    return &*it->second;
  }

  // For drawing at `width` (a limit): the entry for (text, style, width), or else one of the
  // text laid out without a limit or with a greater one (the latest) whose lines all fit within
  // `width` and run from the left edge; wrapping at `width` gives the same lines (no line is
  // longer, and none could take more), so that layout draws what one laid out at `width` draws.
  // Caller holds the mutex.
  Entry& getForDrawing(std::string_view text, const TextStyle& style, double width) {
    if (width >= 0 && index_.find(KeyView(text, style, width)) == index_.end()) {
      const int limit = static_cast<int>(std::lround(width * PANGO_SCALE));
      auto serves = [&](const Entry& e) { return e.leftLines && e.widestLine <= limit; };
      auto take = [&](std::list<Entry>::iterator it) -> Entry& {
        ++stats_.hits;
        entries_.splice(entries_.begin(), entries_, it);
        return *it;
      };
      if (auto it = latest_.find(KeyView(text, style, kAnyWidth));
          it != latest_.end() && it->second->key.width >= width && serves(*it->second))
        return take(it->second);
      // Without a limit nothing is wrapped, ellipsized or given breaks: it serves when its
      // paragraphs are lines within the limit, no more of them than may show.
      if (auto it = index_.find(KeyView(text, style, -1)); it != index_.end()) {
        Entry& e = *it->second;
        if (serves(e) && e.noLongRuns && (style.numberOfLines <= 0 || e.lines <= style.numberOfLines))
          return take(it->second);
      }
    }
    return get(text, style, width);
  }

  // The glyphs `entry` is drawn from, made on its first draw; null when Pango must draw it (see
  // GlyphRuns::fromLayout) or glyph drawing is off. The entry is the most recent one: making its
  // glyphs adds their memory and may evict others, never it. Caller holds the mutex.
  std::shared_ptr<const GlyphRuns> glyphsFor(Entry& entry) {
    if (!drawsGlyphs_) return nullptr;
    if (!entry.glyphsMade) {
      entry.glyphsMade = true;
      entry.glyphs = GlyphRuns::fromLayout(entry.layout);
      if (entry.glyphs) {
        const size_t extra = entry.glyphs->bytes();
        entry.bytes += extra;
        bytes_ += extra;
        std::shared_ptr<const GlyphRuns> glyphs = entry.glyphs;
        trim();
        return glyphs;
      }
    }
    return entry.glyphs;
  }
  void setDrawsGlyphs(bool on) { drawsGlyphs_ = on; }
  bool drawsGlyphs() const { return drawsGlyphs_; }
  void countDraw(bool withGlyphs) { ++(withGlyphs ? stats_.glyphDraws : stats_.pangoDraws); }
  // Counted without the mutex: draws from glyphs end after it is let go.
  void countGlyphDraw(GlyphRuns::Drawn drawn) {
    switch (drawn) {
      case GlyphRuns::Drawn::composited: ++composited_; break;
      case GlyphRuns::Drawn::byCairoClip: ++cairoForClip_; break;
      case GlyphRuns::Drawn::byCairoColour: ++cairoForColour_; break;
      case GlyphRuns::Drawn::byCairo: ++cairoForOther_; break;
    }
  }

  // The number of grapheme clusters in `text` (valid UTF-8), counted once per text. These counts
  // are kept apart from the layouts: they neither take layout slots nor count in the statistics.
  // Caller holds the mutex.
  size_t characterCount(std::string_view text) {
    if (auto it = characterCounts_.find(text); it != characterCounts_.end()) return it->second;
    const size_t count = countCharacters(text);
    // The same few texts are asked for over and over; once as many are kept as layouts may be,
    // or their texts take a share of the layouts' memory, start afresh.
    if (characterCounts_.size() >= capacity_ || countBytes_ + text.size() > byteCapacity_ / kLayoutBytesPerTextByte) {
      characterCounts_.clear();
      countBytes_ = 0;
    }
    characterCounts_.emplace(std::string(text), count);
    countBytes_ += text.size();
    return count;
  }

  void setCapacity(size_t capacity) {
    capacity_ = capacity < 1 ? 1 : capacity;
    trim();
  }
  size_t capacity() const { return capacity_; }
  void setByteCapacity(size_t bytes) {
    byteCapacity_ = bytes;
    trim();
  }
  size_t byteCapacity() const { return byteCapacity_; }
  size_t bytes() const { return bytes_; }
  size_t size() const { return entries_.size(); }
  void clear() {
    for (auto& e : entries_) g_object_unref(e.layout);
    entries_.clear();
    index_.clear();
    latest_.clear();
    characterCounts_.clear();
    bytes_ = 0;
    countBytes_ = 0;
  }
  TextLayout::Stats stats() const {
    TextLayout::Stats out = stats_;
    out.composited = composited_;
    out.cairoForClip = cairoForClip_;
    out.cairoForColour = cairoForColour_;
    out.cairoForOther = cairoForOther_;
    return out;
  }

 private:
  Cache() {
    fontMap_ = pango_cairo_font_map_new();
    context_ = pango_font_map_create_context(fontMap_);
    // Metrics independent of the device: no hinting, so measuring and drawing at any scale agree.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context_, 72);
  }

  // The entry just added (the front) always stays: its caller is about to use it.
  void trim() {
    while (entries_.size() > capacity_ || (bytes_ > byteCapacity_ && entries_.size() > 1)) {
      Entry& last = entries_.back();
      bytes_ -= last.bytes;
      index_.erase(last.key);
      if (auto it = latest_.find(anyWidth(last.key)); it != latest_.end() && &*it->second == &last) latest_.erase(it);
      g_object_unref(last.layout);
      entries_.pop_back();
    }
  }

  // `text` (valid UTF-8) with a zero-width space before each character after the first of every
  // run of more than kLongRun characters that offers no line break; empty when there is no such
  // run. Characters stay whole: the spaces go only between grapheme clusters.
  static std::string withBreaksInLongRuns(std::string_view text) {
    // Cheap test first: a run of kLongRun characters holds at least as many bytes with no space.
    if (longestRun(text) <= kLongRun) return {};

    const glong chars = g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
    std::vector<PangoLogAttr> attrs(static_cast<size_t>(chars) + 1);
    pango_get_log_attrs(text.data(), static_cast<int>(text.size()), -1, pango_language_get_default(), attrs.data(),
                        static_cast<int>(attrs.size()));
    // Where each run between break opportunities starts, and whether it is long.
    std::vector<bool> inLongRun(static_cast<size_t>(chars), false);
    size_t runStart = 0;
    auto closeRun = [&](size_t end) {
      if (end - runStart > kLongRun) std::fill(inLongRun.begin() + static_cast<std::ptrdiff_t>(runStart) + 1,
                                               inLongRun.begin() + static_cast<std::ptrdiff_t>(end), true);
      runStart = end;
    };
    for (size_t i = 1; i < static_cast<size_t>(chars); ++i)
      if (attrs[i].is_line_break || attrs[i].is_white) closeRun(i);
    closeRun(static_cast<size_t>(chars));

    static constexpr std::string_view kZeroWidthSpace = "\xE2\x80\x8B";  // U+200B
    std::string out;
    out.reserve(text.size() + text.size() / 2 * kZeroWidthSpace.size());
    const char* p = text.data();
    for (size_t i = 0; i < static_cast<size_t>(chars); ++i) {
      const char* next = g_utf8_next_char(p);
      if (inLongRun[i] && attrs[i].is_cursor_position) out += kZeroWidthSpace;
      out.append(p, static_cast<size_t>(next - p));
      p = next;
    }
    return out;
  }

  static size_t countCharacters(std::string_view text) {
    glong chars = g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
    std::vector<PangoLogAttr> attrs(static_cast<size_t>(chars) + 1);
    pango_get_log_attrs(text.data(), static_cast<int>(text.size()), -1, pango_language_get_default(), attrs.data(),
                        static_cast<int>(attrs.size()));
    size_t count = 0;
    for (glong i = 1; i <= chars; ++i)
      if (attrs[static_cast<size_t>(i)].is_cursor_position) ++count;
    return count;
  }

  Entry build(Key key) {
    const TextStyle& style = key.style;
    PangoLayout* layout = pango_layout_new(context_);
    PangoFontDescription* desc = style.font.newPangoDescription();
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    // Word wrapping of a long run without a break opportunity costs Pango time quadratic in the
    // run's length; the same run with a break allowed at each of its characters wraps the same
    // way in linear time.
    const std::string broken =
        key.width >= 0 && style.lineBreakMode != LineBreakMode::byCharWrapping ? withBreaksInLongRuns(key.text) : std::string();
    const std::string& shown = broken.empty() ? key.text : broken;
    pango_layout_set_text(layout, shown.data(), static_cast<int>(shown.size()));

    const bool truncating = style.lineBreakMode == LineBreakMode::byTruncatingHead ||
                            style.lineBreakMode == LineBreakMode::byTruncatingMiddle ||
                            style.lineBreakMode == LineBreakMode::byTruncatingTail;
    if (key.width >= 0) {
      pango_layout_set_width(layout, static_cast<int>(std::lround(key.width * PANGO_SCALE)));
      pango_layout_set_wrap(layout,
                            style.lineBreakMode == LineBreakMode::byCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
      if (truncating && style.numberOfLines > 0) {
        pango_layout_set_ellipsize(layout, style.lineBreakMode == LineBreakMode::byTruncatingHead     ? PANGO_ELLIPSIZE_START
                                           : style.lineBreakMode == LineBreakMode::byTruncatingMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                                                        : PANGO_ELLIPSIZE_END);
        pango_layout_set_height(layout, -style.numberOfLines);
      }
    }
    switch (style.alignment) {
      case TextAlignment::natural:
        pango_layout_set_auto_dir(layout, TRUE);
        pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
        break;
      case TextAlignment::left:
        pango_layout_set_auto_dir(layout, FALSE);
        pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
        break;
      case TextAlignment::center:
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        break;
      case TextAlignment::right:
        pango_layout_set_auto_dir(layout, FALSE);
        pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
        break;
    }

    // Only the first numberOfLines lines count (Pango limits lines per paragraph, a label limits
    // them for the whole text).
    double maxWidth = 0, bottom = 0;
    bool leftLines = style.alignment == TextAlignment::natural || style.alignment == TextAlignment::left;
    int widestLine = 0, lines = 0;
    if (!key.text.empty()) {
      PangoLayoutIter* it = pango_layout_get_iter(layout);
      int line = 0;
      do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        if (style.numberOfLines <= 0 || line < style.numberOfLines) {
          maxWidth = std::max(maxWidth, static_cast<double>(logical.width) / PANGO_SCALE);
          bottom = static_cast<double>(logical.y + logical.height) / PANGO_SCALE;
        }
        leftLines = leftLines && logical.x == 0 &&
                    pango_layout_iter_get_line_readonly(it)->resolved_dir == PANGO_DIRECTION_LTR;
        widestLine = std::max(widestLine, logical.width);
        ++line;
      } while (pango_layout_iter_next_line(it));
      pango_layout_iter_free(it);
      leftLines = leftLines && !pango_layout_is_ellipsized(layout);
      lines = line;
    }
    auto up = [](double v) { return std::ceil(v - 1e-6); };
    Size size = key.text.empty() ? Size{} : Size{up(maxWidth), up(bottom)};
    const bool noLongRuns = longestRun(key.text) <= kLongRun;
    return Entry{std::move(key), layout, size, bottom, 0, leftLines, widestLine, lines, noLongRuns, nullptr, false};
  }

  // The longest run of bytes without a space, tab or line break.
  static size_t longestRun(std::string_view text) {
    size_t run = 0, longest = 0;
    for (char c : text) {
      run = (c == ' ' || c == '\n' || c == '\t') ? 0 : run + 1;
      longest = std::max(longest, run);
    }
    return longest;
  }

  // The key of a text and style at any width (for latest_).
  static constexpr double kAnyWidth = -2;
  static KeyView anyWidth(const Key& key) { return KeyView(key.text, key.style, kAnyWidth); }

  PangoFontMap* fontMap_;
  PangoContext* context_;
  std::list<Entry> entries_;
  std::unordered_map<Key, std::list<Entry>::iterator, KeyHash, KeyEqual> index_;
  // The latest entry of each text and style laid out with a width limit (the key borrows the
  // entry's text and style).
  std::unordered_map<KeyView, std::list<Entry>::iterator, KeyHash, KeyEqual> latest_;
  std::unordered_map<std::string, size_t, TextHash, std::equal_to<>> characterCounts_;
  size_t capacity_ = 1024;
  size_t byteCapacity_ = 32u << 20;
  size_t bytes_ = 0;       // sum of the entries' estimates
  size_t countBytes_ = 0;  // text bytes held by characterCounts_
  TextLayout::Stats stats_;
  std::atomic<size_t> composited_{0}, cairoForClip_{0}, cairoForColour_{0}, cairoForOther_{0};
  bool drawsGlyphs_ = true;
};

// Widths beyond any screen (the platform's "greatest finite magnitude" offers) mean no limit; they
// would also overflow Pango's integer units.
constexpr double kMaxLayoutWidth = 1e6;
double layoutWidth(double maxWidth) { return (maxWidth > 0 && maxWidth <= kMaxLayoutWidth) ? maxWidth : -1; }

// Only repairs when needed, so valid text is not copied twice.
template <class F>
auto withValidText(std::string_view text, F fn) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return fn(text);
  std::string repaired = TextLayout::validUtf8(text);
  return fn(std::string_view(repaired));
}

// Where the layout laid out without a limit, `natural`, must be moved (in Pango units) to be
// drawn as `text` laid out `width` points wide would be; none when that layout could differ.
// It is the same layout when the text is one line, narrower than the width (no wrapping, no
// ellipsis), without the long runs that get break opportunities only at a width, and aligned
// so that the line's place follows from its width alone: Pango then places the line at the
// left, at the right (width less the line's width) or in the middle (half of that, rounded to
// whole points when both are whole), as it does here.
std::optional<int> shiftUnwrapped(const Entry& natural, std::string_view text, const TextStyle& style, double width) {
  if (natural.size.width >= width) return std::nullopt;
  // Paragraph separators (\n, \r, U+0085, U+2028, U+2029) make more lines.
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\r') return std::nullopt;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) return std::nullopt;
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
      return std::nullopt;
  }
  if (style.lineBreakMode != LineBreakMode::byCharWrapping) {
    size_t spaceless = 0;
    for (char c : text) {
      spaceless = (c == ' ' || c == '\t') ? 0 : spaceless + 1;
      if (spaceless > Cache::kLongRun) return std::nullopt;
    }
  }
  PangoLayoutIter* it = pango_layout_get_iter(natural.layout);
  PangoRectangle logical;
  pango_layout_iter_get_line_extents(it, nullptr, &logical);
  const bool oneLine = !pango_layout_iter_next_line(it);
  pango_layout_iter_free(it);
  if (!oneLine || logical.x != 0) return std::nullopt;
  const int layoutWidth = static_cast<int>(std::lround(width * PANGO_SCALE));
  const int lineWidth = logical.width;
  switch (style.alignment) {
    case TextAlignment::left:
      return 0;
    case TextAlignment::right:
      return layoutWidth - lineWidth;
    case TextAlignment::center: {
      int offset = (layoutWidth - lineWidth) / 2;
      if (((layoutWidth | lineWidth) & (PANGO_SCALE - 1)) == 0) offset = PANGO_UNITS_ROUND(offset);
      return offset;
    }
    case TextAlignment::natural:
      return std::nullopt;  // right-to-left text would go to the right
  }
  return std::nullopt;
}

}  // namespace

std::string TextLayout::validUtf8(std::string_view text) {
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}

Size TextLayout::measure(std::string_view text, const TextStyle& style, double maxWidth) {
  if (text.empty()) return {};
  return withValidText(text, [&](std::string_view valid) {
    Cache& cache = Cache::shared();
    std::lock_guard lock(cache.mutex);
    return cache.get(valid, style, layoutWidth(maxWidth)).size;
  });
}

void TextLayout::draw(cairo_t* cr, std::string_view text, const TextStyle& style, Color color, const Rect& rect,
                      TextVerticalAlignment vertical) {
  if (!cr || text.empty() || rect.isEmpty()) return;
  withValidText(text, [&](std::string_view valid) {
    Cache& cache = Cache::shared();
    std::unique_lock lock(cache.mutex);
    // A single line that clips is laid out without a width (it must not wrap).
    const bool noWrap = style.numberOfLines == 1 && style.lineBreakMode == LineBreakMode::byClipping;
    const double width = noWrap ? -1 : layoutWidth(rect.width());
    // A text already measured without a limit (a label's natural size) that fits the width it is
    // drawn at is drawn from that layout, shifted as the alignment places it, instead of being
    // laid out again: the lines and glyphs are the same.
    Entry* natural = width >= 0 ? cache.find(valid, style, -1) : nullptr;
    const std::optional<int> shift = natural ? shiftUnwrapped(*natural, valid, style, width) : std::nullopt;
    Entry& entry = shift ? *natural : cache.getForDrawing(valid, style, width);
    const int shiftUnits = shift.value_or(0);
    const double height = entry.usedHeight;
    double y = rect.y();
    if (vertical == TextVerticalAlignment::center && height < rect.height()) y += (rect.height() - height) / 2;
    double x = rect.x();
    if (noWrap && entry.size.width < rect.width()) {
      if (style.alignment == TextAlignment::center) x += (rect.width() - entry.size.width) / 2;
      if (style.alignment == TextAlignment::right) x += rect.width() - entry.size.width;
    }
    // The glyphs are drawn with Cairo and pixman alone, after the lock is let go, so that threads
    // drawing text at once do not wait on each other. A surface that keeps the text with the glyphs (PDF,
    // SVG) is left to Pango, which hands Cairo both.
    const std::shared_ptr<const GlyphRuns> glyphs =
        cairo_surface_has_show_text_glyphs(cairo_get_target(cr)) ? nullptr : cache.glyphsFor(entry);
    cache.countDraw(glyphs != nullptr);
    if (glyphs) lock.unlock();
    cairo_save(cr);
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    // Clipped to the rect, and to the lines shown: those past numberOfLines are laid out but not
    // shown.
    const cairo_rectangle_t clips[2] = {{rect.x(), rect.y(), rect.width(), rect.height()},
                                        {rect.x(), y, rect.width(), height}};
    if (glyphs) {
      cache.countGlyphDraw(glyphs->draw(cr, x, y, shiftUnits, clips, 2));
    } else {
      for (const cairo_rectangle_t& clip : clips) {
        cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
        cairo_clip(cr);
      }
      // Only the lines that reach into the clip are drawn: a tall text on a screen shows a few
      // of its lines, and drawing the others would cost as much as the ones seen.
      double clipTop = 0, clipBottom = 0, unused = 0;
      cairo_clip_extents(cr, &unused, &clipTop, &unused, &clipBottom);
      PangoLayoutIter* it = pango_layout_get_iter(entry.layout);
      do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        const double top = y + static_cast<double>(logical.y) / PANGO_SCALE;
        const double bottom = top + static_cast<double>(logical.height) / PANGO_SCALE;
        if (top > clipBottom) break;
        if (bottom < clipTop) continue;
        cairo_move_to(cr, x + static_cast<double>(logical.x + shiftUnits) / PANGO_SCALE,
                      y + static_cast<double>(pango_layout_iter_get_baseline(it)) / PANGO_SCALE);
        pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(it));
      } while (pango_layout_iter_next_line(it));
      pango_layout_iter_free(it);
    }
    cairo_restore(cr);
  });
}

size_t TextLayout::characterCount(std::string_view text) {
  if (text.empty()) return 0;
  return withValidText(text, [](std::string_view valid) {
    Cache& cache = Cache::shared();
    std::lock_guard lock(cache.mutex);
    return cache.characterCount(valid);
  });
}

size_t TextLayout::byteLengthWithoutLastCharacter(std::string_view text) {
  if (text.empty()) return 0;
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text.size() - 1;
  glong chars = g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
  std::vector<PangoLogAttr> attrs(static_cast<size_t>(chars) + 1);
  pango_get_log_attrs(text.data(), static_cast<int>(text.size()), -1, pango_language_get_default(), attrs.data(),
                      static_cast<int>(attrs.size()));
  glong last = 0;  // the last cursor position before the end, in characters
  for (glong i = chars - 1; i > 0; --i) {
    if (attrs[static_cast<size_t>(i)].is_cursor_position) {
      last = i;
      break;
    }
  }
  const char* p = g_utf8_offset_to_pointer(text.data(), last);
  return static_cast<size_t>(p - text.data());
}

namespace {
// Runs f on the cache under its lock and gives what f gives.
template <class F>
auto withCache(F&& f) {
  Cache& cache = Cache::shared();
  std::lock_guard lock(cache.mutex);
  return f(cache);
}
}  // namespace

void TextLayout::setCacheCapacity(size_t entries) {
  withCache([&](Cache& cache) { cache.setCapacity(entries); });
}

size_t TextLayout::cacheCapacity() {
  return withCache([&](Cache& cache) { return cache.capacity(); });
}

void TextLayout::setCacheByteCapacity(size_t bytes) {
  withCache([&](Cache& cache) { cache.setByteCapacity(bytes); });
}

size_t TextLayout::cacheByteCapacity() {
  return withCache([&](Cache& cache) { return cache.byteCapacity(); });
}

size_t TextLayout::cacheBytes() {
  return withCache([&](Cache& cache) { return cache.bytes(); });
}

size_t TextLayout::cacheSize() {
  return withCache([&](Cache& cache) { return cache.size(); });
}

void TextLayout::clearCache() {
  withCache([&](Cache& cache) { cache.clear(); });
}

void TextLayout::setDrawsGlyphs(bool on) {
  withCache([&](Cache& cache) { cache.setDrawsGlyphs(on); });
}

bool TextLayout::drawsGlyphs() {
  return withCache([&](Cache& cache) { return cache.drawsGlyphs(); });
}

TextLayout::Stats TextLayout::stats() {
  return withCache([&](Cache& cache) { return cache.stats(); });
}

}  // namespace ui
