#pragma once
// A laid-out text's lines as Cairo draws them: per line its place in the layout, per run its
// scaled font and where it starts, per glyph its index and offsets. Taken from a PangoLayout
// (under the lock that guards Pango), it draws the same pixels pango_cairo_show_layout_line
// draws, with Cairo and pixman alone, so any number of threads may draw it at once: Cairo's scaled
// fonts are thread-safe and a GlyphRuns is never changed once made.
//
// Cairo 1.16 composites glyphs into image surfaces under one process-wide lock (its glyph
// cache's), so threads drawing text with it take turns. Where the result is the same pixels, the
// glyphs are composited here with pixman instead, from images of each glyph drawn once by Cairo
// on each thread (kept per thread, so that compositing shares no lock): positions rounded as
// Cairo rounds them, the glyphs of a run added into a mask where Cairo would mask them (boxes
// that overlap, a clip between pixels), the colour turned into 16 bits as Cairo turns it.
//
// Positions are kept in Pango units and turned into Cairo's user space at drawing time with the
// same additions, in the same order, as Pango's Cairo renderer makes them, so that every
// coordinate is the same double.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

typedef struct _PangoLayout PangoLayout;

namespace ui {

class GlyphRuns {
 public:
  // The layout's lines as glyphs, or null when Pango must draw them itself: a glyph the font
  // lacks (Pango draws a box with its code), a run with attributes that draw more than glyphs
  // (colours, lines, shapes), vertical text, or a font without a Cairo scaled font. Pango calls:
  // the caller holds the lock that guards Pango.
  static std::shared_ptr<const GlyphRuns> fromLayout(PangoLayout* layout);

  GlyphRuns(const GlyphRuns&) = delete;
  GlyphRuns& operator=(const GlyphRuns&) = delete;
  ~GlyphRuns();

  // How a draw put its glyphs into the target.
  enum class Drawn {
    composited,     // by pixman, from glyph images of this thread's own, without Cairo's lock
    byCairo,        // by cairo_show_glyphs: a target, source, operator or transform it alone draws
    byCairoClip,    // by cairo_show_glyphs: a clip that cuts ink inside pixels, or is not rectangles
    byCairoColour,  // by cairo_show_glyphs: glyphs with colours of their own (emoji)
  };

  // Draws the lines that reach into the clips (user space) with the layout's top left corner at
  // (x, y), each line moved right by `shiftUnits` Pango units, in the source `cr` has, clipped to
  // each of `clips` in turn within the clip `cr` has, as cairo_clip would clip it. Cairo and pixman calls only. Where pixman draws exactly what
  // cairo_show_glyphs draws (an image target, OVER, a solid colour, a scale and a translation,
  // a clip of whole device pixels where glyphs have ink, glyphs of one colour) it composites
  // them itself, so that threads do not take turns at Cairo's process-wide glyph lock; otherwise
  // Cairo draws them, one thread at a time.
  Drawn draw(cairo_t* cr, double x, double y, int shiftUnits, const cairo_rectangle_t* clips, int clipCount) const;

  size_t lineCount() const { return lines_.size(); }
  size_t glyphCount() const { return glyphs_.size(); }
  // The memory this holds, in bytes.
  size_t bytes() const;

 private:
  GlyphRuns() = default;

  bool composite(cairo_t* cr, double x, double y, int shiftUnits, const cairo_rectangle_t* clips, int clipCount,
                 Drawn& why) const;
  // Draws the lines between clipTop and clipBottom with cairo_show_glyphs.
  void showGlyphs(cairo_t* cr, double x, double y, int shiftUnits, double clipTop, double clipBottom) const;
  // Calls visit(line, originX, originY) for each line whose logical extents reach into
  // [clipTop, clipBottom], with Cairo's user-space origin of the line as Pango's renderer takes
  // it; stops and gives false as soon as visit does.
  struct Line;
  template <class Visit>
  bool forEachLineIn(cairo_t* cr, double x, double y, int shiftUnits, double clipTop, double clipBottom,
                     Visit&& visit) const;

  struct Glyph {
    uint32_t index;
    int32_t x;  // from the run's start: the advances before it plus its own offset
    int32_t y;  // its offset from the run's baseline
  };
  struct Run {
    uint32_t font;   // into fonts_
    int32_t x;       // from the line's start
    int32_t y;       // from the line's baseline
    uint32_t begin;  // into glyphs_
    uint32_t end;
  };
  struct Line {
    int32_t x, y, height;  // logical extents in the layout
    int32_t baseline;      // from the layout's top
    uint32_t begin;        // into runs_
    uint32_t end;
  };

  std::vector<Line> lines_;
  std::vector<Run> runs_;
  std::vector<Glyph> glyphs_;
  std::vector<cairo_scaled_font_t*> fonts_;  // one reference each
};

}  // namespace ui
