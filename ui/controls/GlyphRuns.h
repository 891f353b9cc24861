#pragma once
// A laid-out text's lines as Cairo draws them: per line its place in the layout, per run its
// scaled font and where it starts, per glyph its index and offsets. Taken from a PangoLayout
// (under the lock that guards Pango), it draws the same pixels pango_cairo_show_layout_line
// draws, with Cairo alone, so any number of threads may draw it at once: Cairo's scaled fonts are
// thread-safe and a GlyphRuns is never changed once made.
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

  // Draws the lines whose logical extents reach into [clipTop, clipBottom] (user space) with
  // the layout's top left corner at (x, y), each line moved right by `shiftUnits` Pango units, in
  // the source and clip `cr` has. Cairo calls only.
  void draw(cairo_t* cr, double x, double y, int shiftUnits, double clipTop, double clipBottom) const;

  size_t lineCount() const { return lines_.size(); }
  size_t glyphCount() const { return glyphs_.size(); }
  // The memory this holds, in bytes.
  size_t bytes() const;

 private:
  GlyphRuns() = default;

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
