#pragma once
// A contact sheet: several frames laid out in a grid, each scaled down to one column's width and
// captioned underneath, written as one picture (the demo's storyboard).
//
//   ui::render::ContactSheet sheet({.columns = 3});
//   sheet.add(ui::render::renderToSurface(*window, {.scale = 2}), "1. Loading");
//   sheet.addPng("frames/02.png", "2. Joined");
//   sheet.writePng("storyboard.png");
//
// Frames keep their aspect ratio; a row is as tall as its tallest frame plus the caption. Empty
// frames and unreadable files are skipped with a debug line.
#include <optional>
#include <string>
#include <vector>

#include "ui/core/Color.h"
#include "ui/render/Renderer.h"

namespace ui::render {

class ContactSheet {
 public:
  // All sizes are in pixels of the sheet.
  struct Options {
    int columns = 4;                   // at least 1
    double cellWidth = 240;            // a frame is scaled to this width (never enlarged)
    double padding = 16;               // around the sheet and between cells
    double captionHeight = 36;         // room for up to two caption lines
    double captionSize = 12;           // caption font size
    Color background = Color::white(0.94);
    Color captionColor = Color::darkText();
    std::optional<std::string> title{};// a heading above the grid
  };

  ContactSheet();
  explicit ContactSheet(Options options);

  // Adds a frame; false (and nothing added) when the surface is empty.
  bool add(const Surface& frame, std::string caption);
  // Adds the picture in a PNG file; false when it cannot be read.
  bool addPng(const std::string& path, std::string caption);

  size_t size() const { return cells_.size(); }
  bool empty() const { return cells_.empty(); }
  const Options& options() const { return options_; }

  // The sheet as one image; an empty surface when no frame was added.
  Surface render() const;
  bool writePng(const std::string& path) const;

 private:
  struct Cell {
    Surface frame;
    std::string caption;
  };
  Options options_;
  std::vector<Cell> cells_;
};

}  // namespace ui::render
