// The snapshot assertion itself: recording, matching within tolerance, catching real changes
// and leaving the evidence behind. Everything happens in a temporary folder.
#include "tests/support/Snapshot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/testing/StateReset.h"

namespace {

namespace fs = std::filesystem;
using kiv::testing::compareImages;
using kiv::testing::matchesSnapshot;
using kiv::testing::SnapshotOptions;
using ui::Color;
using ui::render::Surface;

// Gives every test a folder named after itself, so tests running side by side don't share files,
// and a small scene of a blue box on white. record() stores the scene as the reference; a test
// then alters the scene and compares again.
class SnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::resetMainQueue();
    ui::testing::resetNotificationCenter();
    dir = fs::temp_directory_path() /
          ("kiv-snapshot-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Files left by an interrupted run could pass for a reference or for fresh evidence, so the
    // folder is cleared before the test as well as after it.
    fs::remove_all(dir);
    options.referenceDir = (dir / "refs").string();
    options.outputDir = (dir / "out").string();
    // Folders and mode are set outright here. The environment test uses default options instead,
    // so that the variables decide.
    options.record = false;

    scene = ui::View::create();
    scene->setFrame({0, 0, 60, 40});
    scene->setBackgroundColor(Color::white());
    box = ui::View::create();
    box->setFrame({10, 10, 12, 12});
    box->setBackgroundColor(Color::blue());
    scene->addSubview(box);
  }
  void TearDown() override { fs::remove_all(dir); }

  ::testing::AssertionResult record() {
    // Works on a copy, so the comparisons that follow with options don't record over the
    // reference.
    SnapshotOptions recording = options;
    recording.record = true;
    return matchesSnapshot(*scene, "suite", "scene", recording);
  }

  fs::path dir;
  SnapshotOptions options;
  std::shared_ptr<ui::View> scene, box;
};

TEST_F(SnapshotTest, RecordingWritesTheReferenceAndLaterRunsMatchIt) {
  EXPECT_TRUE(record());
  const fs::path reference = dir / "refs" / "suite" / "scene.png";
  ASSERT_TRUE(fs::exists(reference));
  EXPECT_EQ(ui::render::readPng(reference.string()).width(), 120);  // default scale 2
  EXPECT_TRUE(matchesSnapshot(*scene, "suite", "scene", options));
  // A match leaves no diff image behind.
  EXPECT_FALSE(fs::exists(dir / "out" / "suite" / "scene.diff.png"));
}

TEST_F(SnapshotTest, MovedViewFailsAndLeavesActualAndDiffImages) {
  ASSERT_TRUE(record());
  // At scale 2 the box covered x 20 to 43 and now covers 24 to 47. Pixels 21 and 46 are more than
  // one pixel away from the box's other position, so a one-pixel tolerance doesn't hide them,
  // while x 30 is blue in both.
  box->setFrame({12, 10, 12, 12});  // two points to the right
  const auto result = matchesSnapshot(*scene, "suite", "scene", options);
  ASSERT_FALSE(result);
  const fs::path actual = dir / "out" / "suite" / "scene.actual.png";
  const fs::path diff = dir / "out" / "suite" / "scene.diff.png";
  EXPECT_THAT(result.message(), ::testing::HasSubstr(actual.string()));
  EXPECT_THAT(result.message(), ::testing::HasSubstr(diff.string()));
  EXPECT_THAT(result.message(), ::testing::HasSubstr("View"));  // the view tree is in the message
  ASSERT_TRUE(fs::exists(actual));
  const Surface diffImage = ui::render::readPng(diff.string());
  ASSERT_TRUE(diffImage);
  // Red where the box's left edge was uncovered and where its new right edge is, faded elsewhere.
  EXPECT_EQ(diffImage.colorAt(21, 30), Color::red());
  EXPECT_EQ(diffImage.colorAt(46, 30), Color::red());
  EXPECT_NE(diffImage.colorAt(100, 60), Color::red());
  EXPECT_NE(diffImage.colorAt(30, 30), Color::red());

  // Putting the view back makes it pass and clears the old evidence.
  box->setFrame({10, 10, 12, 12});
  EXPECT_TRUE(matchesSnapshot(*scene, "suite", "scene", options));
  EXPECT_FALSE(fs::exists(actual));
  EXPECT_FALSE(fs::exists(diff));
}

TEST_F(SnapshotTest, MissingViewAndRecolouredViewFail) {
  ASSERT_TRUE(record());
  // Blue falls from 255 to 204 with the shape unchanged, so this failure depends on colour alone.
  box->setBackgroundColor(Color::rgba(0, 0, 0.8));
  EXPECT_FALSE(matchesSnapshot(*scene, "suite", "scene", options));
  box->setHidden(true);
  EXPECT_FALSE(matchesSnapshot(*scene, "suite", "scene", options));
}

TEST_F(SnapshotTest, SizeChangeFails) {
  ASSERT_TRUE(record());
  // One more point of width is two more pixels, hence 122 against 120 in the message.
  scene->setFrame({0, 0, 61, 40});
  const auto result = matchesSnapshot(*scene, "suite", "scene", options);
  EXPECT_FALSE(result);
  EXPECT_THAT(result.message(), ::testing::HasSubstr("122 x 80 px, reference 120 x 80 px"));
}

TEST_F(SnapshotTest, MissingReferenceFailsUnlessRecording) {
  const auto result = matchesSnapshot(*scene, "suite", "never-recorded", options);
  EXPECT_FALSE(result);
  EXPECT_THAT(result.message(), ::testing::HasSubstr("KIV_RECORD_SNAPSHOTS=1"));
  // The picture is written even though there is nothing to compare it with, so it can be looked at
  // before recording.
  EXPECT_TRUE(fs::exists(dir / "out" / "suite" / "never-recorded.actual.png"));
}

TEST_F(SnapshotTest, EnvironmentChoosesFoldersAndRecordMode) {
  // What ctest gave this process, put back at the end.
  const auto saved = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    // The value is copied into a string because a later setenv may invalidate getenv's pointer.
    // nullopt keeps "not set" apart from "set to empty".
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto savedDir = saved("KIV_SNAPSHOT_DIR"), savedOut = saved("KIV_SNAPSHOT_OUT");
  const auto savedRecord = saved("KIV_RECORD_SNAPSHOTS");
  SnapshotOptions fromEnvironment;
  ::setenv("KIV_SNAPSHOT_DIR", (dir / "env-refs").c_str(), 1);
  ::setenv("KIV_SNAPSHOT_OUT", (dir / "env-out").c_str(), 1);
  ::setenv("KIV_RECORD_SNAPSHOTS", "1", 1);
  EXPECT_EQ(kiv::testing::snapshotReferenceDir(fromEnvironment), (dir / "env-refs").string());
  EXPECT_TRUE(matchesSnapshot(*scene, "suite", "env", fromEnvironment));
  EXPECT_TRUE(fs::exists(dir / "env-refs" / "suite" / "env.png"));
  ::setenv("KIV_RECORD_SNAPSHOTS", "0", 1);
  // With the box hidden the scene no longer matches. If "0" still counted as recording, the call
  // would overwrite the reference and pass, so the failure proves that recording is off.
  box->setHidden(true);
  EXPECT_FALSE(matchesSnapshot(*scene, "suite", "env", fromEnvironment));
  EXPECT_TRUE(fs::exists(dir / "env-out" / "suite" / "env.diff.png"));
  // Environment variables belong to the whole process, so later tests would see the changed ones.
  // The checks above are EXPECT, not ASSERT, because a fatal failure would return before this
  // loop.
  for (const auto& [name, value] : {std::pair{"KIV_SNAPSHOT_DIR", savedDir},
                                    {"KIV_SNAPSHOT_OUT", savedOut},
                                    {"KIV_RECORD_SNAPSHOTS", savedRecord}}) {
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
}

TEST_F(SnapshotTest, NamesThatLeaveTheFolderAreRejected) {
  // Suite and name must each be one plain path component; a parent step, a slash, an absolute path
  // and an empty string are all refused.
  for (const auto& [suite, name] : {std::pair{"../up", "scene"}, {"suite", "a/b"}, {"", "scene"}, {"suite", ""},
                                    {"/abs", "scene"}}) {
    SCOPED_TRACE(std::string(suite) + " / " + name);
    SnapshotOptions recording = options;
    // Recording is on because that is when a bad name would create a file: "../up" under refs
    // would land in dir / "up", which is checked at the end.
    recording.record = true;
    EXPECT_FALSE(matchesSnapshot(*scene, suite, name, recording));
  }
  EXPECT_FALSE(fs::exists(dir / "up"));
}

// --- The comparison rule on synthetic images ---

Surface solid(int w, int h, double grey) {
  Surface s = Surface::create(w, h);
  cairo_t* cr = cairo_create(s.get());
  cairo_set_source_rgb(cr, grey, grey, grey);
  cairo_paint(cr);
  cairo_destroy(cr);
  return s;
}

// Paints into the caller's image although s is const, since the Surface only refers to the cairo
// surface.
void fill(const Surface& s, double x, double y, double w, double h, double grey) {
  cairo_t* cr = cairo_create(s.get());
  cairo_set_source_rgb(cr, grey, grey, grey);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  cairo_destroy(cr);
  // Finishes pending drawing before the pixels are read directly.
  cairo_surface_flush(s.get());
}

TEST(SnapshotComparison, ToleratesRasteriserNoiseButNotRealChanges) {
  // Each case moves, resizes or recolours one bar and says whether the comparison should accept
  // it.
  struct Case {
    const char* what;
    double x, w, grey;  // the changed image's bar (the reference has x 20, w 4, black)
    bool matches;
  };
  // The limit of 16 is per channel: grey 0.05 is about 13 from black and passes, 0.5 is about 128
  // and fails. The radius of 1 lets a pixel match its neighbour: with the bar at 21, column 20
  // finds black next to it, but with the bar at 22 it doesn't.
  const Case cases[] = {
      {"identical", 20, 4, 0.0, true},
      {"slightly lighter (anti-aliasing)", 20, 4, 0.05, true},
      {"one pixel over (glyph placement)", 21, 4, 0.0, true},
      {"one pixel wider", 20, 5, 0.0, true},
      {"two pixels over", 22, 4, 0.0, false},
      {"grey instead of black", 20, 4, 0.5, false},
      {"gone", 20, 0, 0.0, false},
  };
  const Surface reference = solid(64, 16, 1);
  fill(reference, 20, 0, 4, 16, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Surface changed = solid(64, 16, 1);
    fill(changed, c.x, 0, c.w, 16, c.grey);
    const auto result = compareImages(changed, reference, 16, 1);
    EXPECT_TRUE(result.sameSize);
    // Only zero or non-zero matters here; the count is printed for diagnosis.
    EXPECT_EQ(result.differingPixels == 0, c.matches) << result.differingPixels << " differ";
  }
}

TEST(SnapshotComparison, WithoutNeighbourhoodEveryShiftedPixelCounts) {
  const Surface reference = solid(64, 16, 1), shifted = solid(64, 16, 1);
  fill(reference, 20, 0, 4, 16, 0);
  fill(shifted, 21, 0, 4, 16, 0);
  // With radius 0 the shift uncovers column 20 and newly covers column 24, two columns of 16
  // pixels each.
  EXPECT_EQ(compareImages(shifted, reference, 16, 0).differingPixels, 2u * 16);
  EXPECT_EQ(compareImages(shifted, reference, 16, 0).maxChannelDifference, 255);
}

TEST(SnapshotComparison, DifferentSizesCountTheUncoveredPixels) {
  const auto result = compareImages(solid(10, 10, 1), solid(12, 10, 1), 0, 0);
  EXPECT_FALSE(result.sameSize);
  // The total is taken over the larger extent, 12 x 10. Both images are white, so only the two
  // columns missing from the smaller one differ.
  EXPECT_EQ(result.totalPixels, 120u);
  EXPECT_EQ(result.differingPixels, 20u);
}

}  // namespace
