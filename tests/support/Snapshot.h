#pragma once
// Snapshot assertions: render a view to an image and compare it with a reference PNG.
//
//   EXPECT_SNAPSHOT(*label, "ui", "label-centre");
//   EXPECT_SNAPSHOT(*window, "kit", "call-joined", {.scale = 3});   // or an options variable
//
// References live at <reference dir>/<suite>/<name>.png. The reference dir is the option's, else
// the environment's KIV_SNAPSHOT_DIR, else
// tests/snapshots of the source tree this was built from.
//
// Recording: with KIV_RECORD_SNAPSHOTS=1 in the environment (or options.record = true) the
// rendered image is written as the reference and the assertion passes. Otherwise a missing
// reference fails.
//
// On a mismatch the assertion fails, writes <out>/<suite>/<name>.actual.png, .diff.png (the
// differing pixels in red over a faded copy of the actual image) and .reference.png, and names
// them in the message together with the view tree. <out> is options.outputDir, else
// KIV_SNAPSHOT_OUT, else snapshot-failures in the build tree. A passing comparison removes the
// files a previous failure left there.
//
// Tolerance: two pixels match when no channel (premultiplied, 0..255) differs by more than
// channelTolerance, or, with a neighbourhood of n pixels, when each has a match within n pixels
// in the other image. The second rule absorbs anti-aliasing and glyph placement that differ by
// a pixel between font rasterisers, while a view that moved by two pixels or more, or is missing,
// still leaves pixels unmatched. The images match when they have the same size and at most
// maxDifferingFraction of the pixels are unmatched.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

#include "ui/core/Color.h"
#include "ui/core/View.h"
#include "ui/render/Renderer.h"

namespace kiv::testing {

struct SnapshotOptions {
  double scale = 2;
  std::optional<double> time{};                          // main-queue time; now() when not given
  std::optional<ui::Color> background = ui::Color::white();  // behind the view
  int channelTolerance = 16;
  int neighbourhood = 1;
  double maxDifferingFraction = 0.001;
  std::optional<bool> record{};              // else KIV_RECORD_SNAPSHOTS
  std::optional<std::string> referenceDir{}; // else KIV_SNAPSHOT_DIR
  std::optional<std::string> outputDir{};    // else KIV_SNAPSHOT_OUT
};

struct ImageComparison {
  bool sameSize = false;
  size_t differingPixels = 0;  // pixels without a match (every pixel of the larger image when sizes differ)
  size_t totalPixels = 0;
  int maxChannelDifference = 0;  // largest difference between pixels at the same place
  double differingFraction() const {
    return totalPixels ? static_cast<double>(differingPixels) / static_cast<double>(totalPixels) : 0;
  }
};

ImageComparison compareImages(const ui::render::Surface& actual, const ui::render::Surface& reference,
                              int channelTolerance, int neighbourhood);
// The diff picture: unmatched pixels in red, the rest a faded copy of `actual`. It has the size
// of the larger image; where only one image has pixels they count as unmatched.
ui::render::Surface diffImage(const ui::render::Surface& actual, const ui::render::Surface& reference,
                              int channelTolerance, int neighbourhood);

// The directories in use (after options and environment).
std::string snapshotReferenceDir(const SnapshotOptions& options = {});
std::string snapshotOutputDir(const SnapshotOptions& options = {});

::testing::AssertionResult matchesSnapshot(const ui::View& view, const std::string& suite, const std::string& name,
                                           const SnapshotOptions& options = {});
// The same for an image already rendered (a contact sheet, a composed picture). Its scale and
// time options are not used.
::testing::AssertionResult matchesSnapshot(const ui::render::Surface& image, const std::string& suite,
                                           const std::string& name, const SnapshotOptions& options = {});

}  // namespace kiv::testing

#define EXPECT_SNAPSHOT(subject, suite, name, ...) \
  EXPECT_TRUE(::kiv::testing::matchesSnapshot((subject), (suite), (name)__VA_OPT__(, ::kiv::testing::SnapshotOptions(__VA_ARGS__))))
#define ASSERT_SNAPSHOT(subject, suite, name, ...) \
  ASSERT_TRUE(::kiv::testing::matchesSnapshot((subject), (suite), (name)__VA_OPT__(, ::kiv::testing::SnapshotOptions(__VA_ARGS__))))
