/*
 * Renders a view, or takes an image already rendered, and holds it against a stored PNG. A view is
 * drawn twice, once whole and once by the frame renderer, and both must agree bit for bit before
 * the tolerant comparison starts. That comparison then either records the image as the new
 * reference or counts unmatched pixels and, on failure, leaves pictures for inspection. The count
 * and the red diff picture come from the same pixel walk, so with equal settings they agree on
 * which pixels are unmatched.
 */
#include "tests/support/Snapshot.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string_view>
#include <system_error>

#include "ui/render/FrameRenderer.h"

#ifndef KIV_SNAPSHOT_SOURCE_DIR
// Used when the build defines no directory. Being relative, it resolves against the working
// directory of the test process.
#define KIV_SNAPSHOT_SOURCE_DIR "tests/snapshots"
#endif
#ifndef KIV_SNAPSHOT_BUILD_DIR
#define KIV_SNAPSHOT_BUILD_DIR "snapshot-failures"
#endif

namespace kiv::testing {

namespace fs = std::filesystem;
using ui::render::Surface;

namespace {

// Read-only access to a surface's pixels without a flush per pixel.
class Pixels {
 public:
  // A null surface leaves both sizes at zero, so inside() is false everywhere and at() is never
  // reached by callers that ask first. The pointer is borrowed: the surface must outlive this
  // object.
  explicit Pixels(const Surface& s) {
    if (!s) return;
    cairo_surface_flush(s.get());
    data_ = cairo_image_surface_get_data(s.get());
    stride_ = cairo_image_surface_get_stride(s.get());
    width_ = s.width();
    height_ = s.height();
  }
  int width() const { return width_; }
  int height() const { return height_; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  // No bounds check: call inside() first. The stride counts bytes, so the row offset is added to
  // the byte pointer before the cast to 32-bit pixels.
  uint32_t at(int x, int y) const {
    return reinterpret_cast<const uint32_t*>(data_ + static_cast<ptrdiff_t>(y) * stride_)[x];
  }

 private:
  const unsigned char* data_ = nullptr;
  int stride_ = 0;
  int width_ = 0;
  int height_ = 0;
};

// Takes the largest of the four byte differences, not their sum: 0xff102030 against 0xff142038
// gives 8, from the lowest byte, although another byte differs by 4.
int channelDifference(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff));
    most = std::max(most, d);
  }
  return most;
}

// Whether `value` has a pixel within `radius` of (x, y) in `image` that differs by at most
// `tolerance`.
bool hasMatchNear(uint32_t value, const Pixels& image, int x, int y, int tolerance, int radius) {
  // The window is square and includes the centre, so radius 1 looks at up to 9 pixels; at the
  // image edges positions outside are skipped.
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      if (image.inside(x + dx, y + dy) && channelDifference(value, image.at(x + dx, y + dy)) <= tolerance) return true;
    }
  }
  return false;
}

// Visits every pixel of the larger image with whether it is matched and the difference in place.
template <class Visit>
void comparePixels(const Surface& actual, const Surface& reference, int tolerance, int radius, Visit&& visit) {
  const Pixels a(actual), r(reference);
  const int width = std::max(a.width(), r.width()), height = std::max(a.height(), r.height());
  // Negative settings count as zero, which means an exact match in place.
  tolerance = std::max(0, tolerance);
  radius = std::max(0, radius);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A position that either image lacks is unmatched at full difference, without a search of
      // the neighbourhood.
      if (!a.inside(x, y) || !r.inside(x, y)) {
        visit(x, y, false, 255);
        continue;
      }
      const uint32_t pa = a.at(x, y), pr = r.at(x, y);
      const int d = channelDifference(pa, pr);
      bool matched = d <= tolerance;
      if (!matched && radius > 0) {
        // Both directions are needed. If a thin black line is missing from the actual image, each
        // white actual pixel finds white nearby in the reference, but the black reference pixel
        // finds no black in the actual image, so the loss still shows.
        matched = hasMatchNear(pa, r, x, y, tolerance, radius) && hasMatchNear(pr, a, x, y, tolerance, radius);
      }
      // The difference reported is the one in place even when a neighbour made the match, so a
      // passing comparison can still have a large maximum difference.
      visit(x, y, matched, d);
    }
  }
}

// Only these exact lower-case spellings switch a flag on; unset, empty or "TRUE" counts as off.
bool envFlag(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return false;
  const std::string_view v(value);
  return v == "1" || v == "true" || v == "yes" || v == "on";
}

// A variable that is set but empty counts as unset, so the fallback applies.
std::string envOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : std::string(fallback);
}

// Suite and name become file paths: keep them inside the snapshot folders.
bool safeComponent(const std::string& text, bool allowSlash) {
  // Joining an absolute path with operator/ would discard the snapshot folder on its left, hence
  // no leading slash.
  if (text.empty() || text.front() == '/') return false;
  if (!allowSlash && text.find('/') != std::string::npos) return false;
  // Compares whole path components, so "a..b" passes while "a/../b" does not.
  for (const auto& part : fs::path(text)) {
    if (part == "..") return false;
  }
  return true;
}

// The error_code overload does not throw, and a file that is not there is no error.
void removeIfPresent(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

::testing::AssertionResult compareWithReference(const Surface& image, const std::string& suite,
                                                const std::string& name, const SnapshotOptions& options,
                                                const std::string& context) {
  const std::string label = suite + "/" + name;
  if (!safeComponent(suite, true) || !safeComponent(name, false)) {
    return ::testing::AssertionFailure() << "snapshot \"" << label << "\": suite and name must be relative names";
  }
  if (!image) return ::testing::AssertionFailure() << "snapshot " << label << ": nothing was rendered" << context;

  const fs::path reference = fs::path(snapshotReferenceDir(options)) / suite / (name + ".png");
  const fs::path out = fs::path(snapshotOutputDir(options)) / suite;
  const fs::path actualPath = out / (name + ".actual.png");
  const fs::path diffPath = out / (name + ".diff.png");
  const fs::path referenceCopy = out / (name + ".reference.png");

  // An explicit false in the options overrides the environment. Recording returns before any
  // reference is read, so it also works for a new snapshot.
  if (options.record.value_or(envFlag("KIV_RECORD_SNAPSHOTS"))) {
    if (!ui::render::writePng(image, reference.string())) {
      return ::testing::AssertionFailure() << "snapshot " << label << ": cannot record " << reference;
    }
    return ::testing::AssertionSuccess() << "recorded " << reference;
  }

  const Surface expected = ui::render::readPng(reference.string());
  if (!expected) {
    ui::render::writePng(image, actualPath.string());
    return ::testing::AssertionFailure() << "snapshot " << label << ": no reference at " << reference
                                         << " (record it with KIV_RECORD_SNAPSHOTS=1); actual image: " << actualPath
                                         << context;
  }

  const ImageComparison result =
      compareImages(image, expected, options.channelTolerance, options.neighbourhood);
  // With the default fraction of 0.001, an image of 200 x 100 pixels passes with 20 unmatched
  // pixels and fails with 21.
  if (result.sameSize && result.differingFraction() <= options.maxDifferingFraction) {
    removeIfPresent(actualPath);
    removeIfPresent(diffPath);
    removeIfPresent(referenceCopy);
    return ::testing::AssertionSuccess();
  }

  ui::render::writePng(image, actualPath.string());
  ui::render::writePng(diffImage(image, expected, options.channelTolerance, options.neighbourhood), diffPath.string());
  std::error_code ec;
  // A failed copy is ignored, so the mismatch itself is still what gets reported.
  fs::copy_file(reference, referenceCopy, fs::copy_options::overwrite_existing, ec);

  auto failure = ::testing::AssertionFailure();
  failure << "snapshot " << label << " does not match " << reference << "\n";
  if (!result.sameSize) {
    failure << "  size " << image.width() << " x " << image.height() << " px, reference " << expected.width() << " x "
            << expected.height() << " px\n";
  } else {
    std::ostringstream share;
    share << std::fixed << std::setprecision(3) << 100 * result.differingFraction();
    failure << "  " << result.differingPixels << " of " << result.totalPixels << " pixels (" << share.str()
            << "%) differ by more than " << options.channelTolerance << " (largest difference "
            << result.maxChannelDifference << ")\n";
  }
  failure << "  actual: " << actualPath << "\n  diff:   " << diffPath << context;
  return failure;
}

}  // namespace

// The total covers the bounding size of both images: 10 x 10 against 12 x 8 visits 120 positions,
// of which the 40 outside the shared 10 x 8 area are unmatched.
ImageComparison compareImages(const Surface& actual, const Surface& reference, int channelTolerance,
                              int neighbourhood) {
  ImageComparison result;
  result.sameSize = actual.width() == reference.width() && actual.height() == reference.height();
  comparePixels(actual, reference, channelTolerance, neighbourhood, [&](int, int, bool matched, int difference) {
    ++result.totalPixels;
    if (!matched) ++result.differingPixels;
    result.maxChannelDifference = std::max(result.maxChannelDifference, difference);
  });
  return result;
}

Surface diffImage(const Surface& actual, const Surface& reference, int channelTolerance, int neighbourhood) {
  const int width = std::max(actual.width(), reference.width());
  const int height = std::max(actual.height(), reference.height());
  Surface diff = Surface::create(width, height);
  if (!diff) return {};
  cairo_t* cr = cairo_create(diff.get());
  // White goes down first so that the actual image at 30% opacity fades towards white instead of
  // staying translucent.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  if (actual) {
    cairo_set_source_surface(cr, actual.get(), 0, 0);
    cairo_paint_with_alpha(cr, 0.3);
  }
  cairo_destroy(cr);
  // Drawing must be finished before the bytes are written directly below.
  cairo_surface_flush(diff.get());

  unsigned char* data = cairo_image_surface_get_data(diff.get());
  const int stride = cairo_image_surface_get_stride(diff.get());
  comparePixels(actual, reference, channelTolerance, neighbourhood, [&](int x, int y, bool matched, int) {
    if (!matched) reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride)[x] = 0xffff0000u;
  });
  // Tells cairo that the pixels changed behind its back, so later use of the surface picks up the
  // red.
  cairo_surface_mark_dirty(diff.get());
  return diff;
}

std::string snapshotReferenceDir(const SnapshotOptions& options) {
  return options.referenceDir.value_or(envOr("KIV_SNAPSHOT_DIR", KIV_SNAPSHOT_SOURCE_DIR));
}

std::string snapshotOutputDir(const SnapshotOptions& options) {
  return options.outputDir.value_or(envOr("KIV_SNAPSHOT_OUT", KIV_SNAPSHOT_BUILD_DIR));
}

::testing::AssertionResult matchesSnapshot(const ui::View& view, const std::string& suite, const std::string& name,
                                           const SnapshotOptions& options) {
  const ui::render::RenderOptions render{.scale = options.scale, .time = options.time, .background = options.background};
  const Surface image = ui::render::renderToSurface(view, render);
  // The frame renderer draws a first frame whole, by its threads, in bands: the same pixels.
  ui::render::FrameRenderer banded;
  banded.setParallelPixels(0);
  const Surface& drawn = banded.render(view, render);
  // -1 marks images that cannot be compared, because one is absent or the sizes differ; 0 lets the
  // pixel count begin.
  long differing = drawn && image && drawn.width() == image.width() && drawn.height() == image.height() ? 0 : -1;
  if (differing == 0) {
    cairo_surface_flush(drawn.get());
    cairo_surface_flush(image.get());
    const unsigned char* a = cairo_image_surface_get_data(drawn.get());
    const unsigned char* b = cairo_image_surface_get_data(image.get());
    // The two strides are kept apart because rows may be padded differently; only width * 4 bytes
    // of each row are compared.
    const int sa = cairo_image_surface_get_stride(drawn.get()), sb = cairo_image_surface_get_stride(image.get());
    for (int y = 0; y < image.height(); ++y) {
      const auto* p = reinterpret_cast<const uint32_t*>(a + ptrdiff_t{y} * sa);
      const auto* q = reinterpret_cast<const uint32_t*>(b + ptrdiff_t{y} * sb);
      // Equal rows are skipped in one step, so pixels are counted only in rows that differ.
      if (std::memcmp(p, q, size_t(image.width()) * 4) == 0) continue;
      for (int x = 0; x < image.width(); ++x) differing += p[x] != q[x];
    }
  }
  // When both renders gave nothing, this falls through and compareWithReference reports it with
  // the view tree.
  if (differing != 0 && (drawn || image))
    return ::testing::AssertionFailure() << suite << "/" << name << ": the frame renderer's " << banded.lastFrame().parts
                                         << " bands differ from a whole redraw in " << differing << " pixels";
  return compareWithReference(image, suite, name, options, "\nview tree:\n" + view.describe());
}

::testing::AssertionResult matchesSnapshot(const Surface& image, const std::string& suite, const std::string& name,
                                           const SnapshotOptions& options) {
  return compareWithReference(image, suite, name, options, "");
}

}  // namespace kiv::testing
