#pragma once
// Text measuring and drawing with Pango, shared by labels, buttons, text views and the renderer.
// Text is always plain: it is handed to pango_layout_set_text, never parsed as markup. Invalid
// UTF-8 is repaired (each bad byte becomes U+FFFD) before layout.
//
// Laying out text costs tens to hundreds of microseconds, so layouts are kept in a
// least-recently-used cache keyed by (text, font, width, number of lines, line break mode,
// alignment). The cache is bounded both by its number of entries and by the memory its layouts
// hold (estimated from their texts' lengths), so that a few long texts cannot fill the memory.
// The cache is process-wide and guarded by a mutex, as every Pango call is. Drawing is not: the
// first time an entry is drawn its lines are turned into the glyphs and scaled fonts Cairo draws
// (ui/controls/GlyphRuns.h), kept with the entry, and every draw takes them under the mutex and
// draws them after letting it go, so that drawing does not hold up laying text out or measuring it
// on other threads. (Cairo composites glyphs under a process-wide lock of its own, so threads
// drawing text still take turns there; they take one turn a draw, see draw.) Text Pango must draw
// itself (a glyph no font has, drawn as a box with its code) is drawn by Pango under the mutex.
#include <cairo.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "ui/controls/Font.h"
#include "ui/core/Color.h"
#include "ui/core/Geometry.h"

namespace ui {

// Horizontal alignment of text; natural follows the writing direction of each paragraph
// (left for left-to-right text, right for right-to-left text).
enum class TextAlignment { left, center, right, natural };

enum class LineBreakMode {
  byWordWrapping,
  byCharWrapping,
  byClipping,
  byTruncatingHead,
  byTruncatingTail,
  byTruncatingMiddle,
};

// Where drawn text sits vertically in its rectangle (labels centre, text views start at the top).
enum class TextVerticalAlignment { center, top };

// How a piece of text is laid out.
struct TextStyle {
  Font font;
  int numberOfLines = 1;  // 0 = as many as needed
  LineBreakMode lineBreakMode = LineBreakMode::byTruncatingTail;
  TextAlignment alignment = TextAlignment::natural;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

class TextLayout {
 public:
  // The size the text needs when lines may be at most `maxWidth` points wide (a value <= 0 or
  // infinite means no limit), limited to style.numberOfLines lines. Widths and heights are
  // rounded up to whole points, as the platform's sizeThatFits does. Empty text measures (0, 0).
  static Size measure(std::string_view text, const TextStyle& style, double maxWidth);

  // Draws the text in `rect` (lines wrapped at rect's width, clipped to rect) in `color`, centred
  // vertically or from the top; text taller than the rect starts at its top. Nothing is drawn for
  // empty text or an empty rect.
  static void draw(cairo_t* cr, std::string_view text, const TextStyle& style, Color color, const Rect& rect,
                   TextVerticalAlignment vertical = TextVerticalAlignment::center);

  // The number of user-perceived characters (grapheme clusters) in UTF-8 text. Counts are
  // remembered per text (apart from the layout cache's entries and statistics; clearCache()
  // forgets them too).
  static size_t characterCount(std::string_view text);
  // The length in bytes of `text` without its last user-perceived character.
  static size_t byteLengthWithoutLastCharacter(std::string_view text);
  // `text` with every invalid UTF-8 byte replaced by U+FFFD.
  static std::string validUtf8(std::string_view text);

  // Cache control and statistics (benchmarks and tests).
  static void setCacheCapacity(size_t entries);  // at least 1; evicts as needed
  static size_t cacheCapacity();
  // The memory the cached layouts may hold, in bytes; the most recent layout is kept whatever its
  // size. Evicts as needed.
  static void setCacheByteCapacity(size_t bytes);
  static size_t cacheByteCapacity();
  // The estimated memory the cached layouts hold now.
  static size_t cacheBytes();
  static size_t cacheSize();
  static void clearCache();
  struct Stats {
    size_t hits = 0;
    size_t misses = 0;
    size_t glyphDraws = 0;  // draws from the entry's glyphs, without the lock
    size_t pangoDraws = 0;  // draws by Pango under the lock
    // How the draws from glyphs put them into their targets: composited by pixman from glyph
    // images of the drawing thread's own, or by Cairo one thread at a time (a clip that cuts ink
    // within pixels or is not rectangles, glyphs with colours of their own, anything else pixman
    // would not draw exactly as Cairo does).
    size_t composited = 0;
    size_t cairoForClip = 0;
    size_t cairoForColour = 0;
    size_t cairoForOther = 0;
  };
  static Stats stats();
  // Whether text is drawn from its glyphs (the default) or by Pango under the lock each time (for
  // tests and benchmarks that compare the two; entries made meanwhile get their glyphs when
  // drawn with it on again).
  static void setDrawsGlyphs(bool on);
  static bool drawsGlyphs();
};

}  // namespace ui
