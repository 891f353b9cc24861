/*
 * Checks how the kit finds the folder that holds its images and what its buttons look like when
 * images are missing. A test picks a setting (an explicit directory, the KIV_RESOURCE_DIR variable
 * or a package folder), then asks KivSetting for the bundle or calls loadImage, which sets off the
 * lookup. These settings and the framework registry belong to the whole process, so the fixture
 * clears them before and after each test. The helper that finds the committed bundle also clears
 * the directory setting, so a test calls it before choosing a directory of its own.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/settings/KivResources.h"
#include "kit/settings/KivSetting.h"
#include "kit/testing/KivStateReset.h"
#include "ui/controls/Bundle.h"
#include "ui/controls/Image.h"
#include "ui/core/Log.h"

namespace fs = std::filesystem;

namespace kiv {
namespace {

// A scratch folder removed at the end of the test.
class ScratchDir {
 public:
  // Must be built while a test is running, because current_test_info() is null outside one. The
  // process id, suite and test name keep test programs running side by side apart, but two
  // ScratchDirs in one test would share the same folder.
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("kiv-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    // A run that ended early may have left files under the same name; they would upset tests that
    // count on an empty folder.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchDir() {
    // The overload taking an error code reports a failed removal through ec instead of throwing,
    // which a destructor must not do.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The committed bundle, found the way the kit finds it without any setting.
fs::path committedBundle() {
  // Clears the directory setting as a side effect. The result is the committed bundle only while
  // the variable is unset and no package folder holds a bundle.
  setResourceDirectory(std::nullopt);
  auto path = resolvedBundlePath();
  // An empty path stands for "not found"; callers that copy files from it assert on that first or
  // let the copy fail.
  return path ? fs::path(*path) : fs::path();
}

class KivResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("KIV_RESOURCE_DIR");  // each test chooses its own setting
    // An empty registry lets a test see the moment the kit registers its own bundle.
    ui::Bundle::clearFrameworks();
    kiv::testing::resetSettings();
  }
  void TearDown() override {
    ::unsetenv("KIV_RESOURCE_DIR");
    // Undone here as well as in the test that sets it, because a failed ASSERT leaves that test
    // before its end.
    setPackageResourceDirectory(std::nullopt);
    ui::Bundle::clearFrameworks();
    kiv::testing::resetSettings();
  }
};

// A copy of the committed bundle under `dir` (one image is enough to tell it from the original).
fs::path copyOfTheBundleIn(const fs::path& dir) {
  const fs::path source = committedBundle();
  const fs::path bundle = dir / "Kiv_UIKit_iOS.framework";
  fs::create_directories(bundle);
  // Throws when the source is missing, so a lost bundle fails the test here and not in a later
  // comparison.
  fs::copy_file(source / "audio-on.png", bundle / "audio-on.png");
  return bundle;
}

TEST_F(KivResourcesTest, TheKitBundleIsRegisteredWhenFirstNeeded) {
  EXPECT_TRUE(ui::Bundle::allFrameworks().empty());
  // The first request is what registers the bundle: the registry is empty before this call and
  // holds one entry after it.
  auto bundle = KivSetting::shared().getPath();
  ASSERT_TRUE(bundle);
  EXPECT_TRUE(bundle->path().ends_with("/Kiv_UIKit_iOS.framework"));
  EXPECT_EQ(ui::Bundle::allFrameworks().size(), 1u);
  EXPECT_EQ(KivSetting::shared().getPath(), bundle);
}

TEST_F(KivResourcesTest, GetPathTakesTheFirstMatchingFrameworkOnEveryCall) {
  ScratchDir dir;
  // Registration happens first and the registry is emptied afterwards, so that getPath does not
  // register the bundle again and the search starts from nothing.
  ensureKitBundleRegistered();
  ui::Bundle::clearFrameworks();  // as if the kit's framework were not loaded
  EXPECT_FALSE(KivSetting::shared().getPath());

  const std::string first = (dir.path() / "one/Kiv_UIKit_iOS.framework").string();
  const std::string second = (dir.path() / "two/Kiv_UIKit_iOS.framework").string();
  ui::Bundle::registerFramework((dir.path() / "Other.framework").string());
  // Neither this name nor "Other.framework" may match, though both are registered ahead of the
  // real ones: the last path component has to be the whole framework name.
  ui::Bundle::registerFramework((dir.path() / "Kiv_UIKit_iOS.framework.bak").string());
  ui::Bundle::registerFramework(first);
  ui::Bundle::registerFramework(second);
  ASSERT_TRUE(KivSetting::shared().getPath());
  EXPECT_EQ(KivSetting::shared().getPath()->path(), first);

  ui::Bundle::unregisterFramework(first);  // nothing is cached
  EXPECT_EQ(KivSetting::shared().getPath()->path(), second);
}

TEST_F(KivResourcesTest, WithoutABundleTheDefaultSetsHaveTagsButNoImages) {
  ScratchDir empty;
  // An explicit directory without a bundle ends the search, so the committed bundle does not step
  // in.
  setResourceDirectory(empty.path().string());
  EXPECT_FALSE(KivSetting::shared().getPath());
  EXPECT_FALSE(loadImage("audio-on"));

  // In a lecture a user who is not a moderator gets the top buttons 1, 3, 2.
  KivSetting::shared().updateRoomMode("lecture");
  std::vector<long> tags;
  for (const auto& list : {KivSetting::shared().getBottomOptionList(), KivSetting::shared().getTopOptionList()}) {
    for (const auto& b : list) {
      tags.push_back(b->tag());
      EXPECT_FALSE(b->image(ui::ControlState::normal)) << b->tag();
      EXPECT_FALSE(b->image(ui::ControlState::selected)) << b->tag();
    }
  }
  // The six bottom tags come first, then the three top ones, in the order the lists are walked.
  EXPECT_EQ(tags, (std::vector<long>{1, 2, 3, 4, 6, 5, 1, 3, 2}));
}

TEST_F(KivResourcesTest, AMissingImageLeavesOnlyThatImageOut) {
  // Has to run before setResourceDirectory below, since it resets that setting.
  const fs::path source = committedBundle();
  ASSERT_FALSE(source.empty());
  ScratchDir dir;
  const fs::path bundle = dir.path() / "Kiv_UIKit_iOS.framework";
  fs::create_directories(bundle);
  fs::copy_file(source / "audio-on.png", bundle / "audio-on.png");
  setResourceDirectory(dir.path().string());

  ui::log::ScopedLogCapture capture(ui::log::Level::debug);
  const auto list = KivSetting::shared().getBottomOptionList();
  ASSERT_EQ(list.size(), 6u);
  EXPECT_TRUE(list[0]->image(ui::ControlState::normal));
  EXPECT_FALSE(list[0]->image(ui::ControlState::selected));
  // Starts at 1 because button 0 uses audio-on, the one image that was copied.
  for (size_t i = 1; i < list.size(); ++i) EXPECT_FALSE(list[i]->image(ui::ControlState::normal)) << i;
  EXPECT_TRUE(capture.contains("\"audio-off\" is missing"));
}

TEST_F(KivResourcesTest, ADirectorySettingNamesTheBundleOrItsParent) {
  const fs::path source = committedBundle();
  ASSERT_FALSE(source.empty());
  // The same bundle must come out whether the setting is the framework folder itself or the folder
  // around it.
  for (const fs::path& setting : {source, source.parent_path()}) {
    setResourceDirectory(setting.string());
    ASSERT_TRUE(KivSetting::shared().getPath()) << setting;
    EXPECT_EQ(fs::path(KivSetting::shared().getPath()->path()), source);
  }
}

TEST_F(KivResourcesTest, TheEnvironmentVariableIsUsedAlone) {
  ScratchDir empty;
  ::setenv("KIV_RESOURCE_DIR", empty.path().c_str(), 1);
  setResourceDirectory(std::nullopt);
  EXPECT_FALSE(KivSetting::shared().getPath());  // no fallback to the built-in locations

  const fs::path source = committedBundle();  // (reads the same variable: none)
  EXPECT_TRUE(source.empty());
  ::unsetenv("KIV_RESOURCE_DIR");
  // With the variable gone the very next lookup succeeds, so the earlier failure is not
  // remembered.
  EXPECT_FALSE(committedBundle().empty());
}

// A kit installed with its package: the package's folder is found before the source tree, which
// an installed kit must not depend on.
TEST_F(KivResourcesTest, AnInstalledPackageFolderComesBeforeTheSourceTree) {
  ScratchDir prefix;
  const fs::path bundle = copyOfTheBundleIn(prefix.path() / "share/kiv");
  setPackageResourceDirectory((prefix.path() / "share/kiv").string());
  ASSERT_TRUE(KivSetting::shared().getPath());
  EXPECT_EQ(fs::path(KivSetting::shared().getPath()->path()), bundle);

  // The order: beside the running program, the package, the prefix built for, the source tree.
  const auto paths = resourceSearchPaths();
  // Entries 0 and 1 and the last one are read below, so three is the least that keeps them apart.
  ASSERT_GE(paths.size(), 3u);
  // lexically_normal folds the ".." in the text alone, so the folder need not exist.
  EXPECT_EQ(fs::path(paths[0]), (fs::path(ui::Bundle::mainBundlePath()) / "../share/kiv").lexically_normal());
  EXPECT_EQ(fs::path(paths[1]), prefix.path() / "share/kiv");
  EXPECT_EQ(fs::path(paths.back()).filename(), "resources");

  // A package folder that holds no bundle is passed over.
  setPackageResourceDirectory(prefix.path().string());
  // The bundle lies two levels further down, in share/kiv, and the search does not descend that
  // far.
  ASSERT_TRUE(KivSetting::shared().getPath());
  EXPECT_EQ(fs::path(KivSetting::shared().getPath()->path()), committedBundle());
}

TEST_F(KivResourcesTest, ABundleFoundNowhereIsReportedOnceAsAWarningNamingThePlacesTried) {
  ScratchDir empty;
  const std::string nothing = (empty.path() / "nothing").string();
  ::setenv("KIV_RESOURCE_DIR", nothing.c_str(), 1);
  // Must be in place before the first lookup, since that is the one that writes the warning.
  ui::log::ScopedLogCapture capture(ui::log::Level::warn);
  EXPECT_FALSE(KivSetting::shared().getPath());
  EXPECT_FALSE(loadImage("audio-on"));
  // The third request that needs the bundle, after getPath and loadImage; together they may log
  // one warning.
  KivSetting::shared().getBottomOptionList();
  EXPECT_EQ(capture.count("Kiv_UIKit_iOS.framework not found"), 1u);
  // The ";" directly after the folder shows that no second place was listed.
  EXPECT_TRUE(capture.contains("not found in " + nothing + ";")) << "the variable's folder, alone";

  // Another setting is looked up, and reported, again.
  setResourceDirectory(empty.path().string());
  EXPECT_FALSE(KivSetting::shared().getPath());
  EXPECT_EQ(capture.count("Kiv_UIKit_iOS.framework not found"), 2u);
  EXPECT_TRUE(capture.contains("not found in " + empty.path().string() + ";"));
}

// Every image a view of the kit asks for, at 3 pixels per point for its on-screen size.
TEST_F(KivResourcesTest, EveryNamedImageIsInTheBundleAtThreeTimesItsSize) {
  // Each group pairs image names with their side in points. The names must match the file names
  // letter for letter, unusual spellings included.
  const std::vector<std::pair<std::vector<std::string>, double>> groups = {
      {{"audio-on", "audio-off", "video-on", "video-off", "camera-rotaion", "earpiece", "speaker", "EndCall",
        "groupChat", "earpic", "blueTooth", "users", "more", "notification", "raiseHand", "cancelRaise",
        "finishedRaise", "privatChat", "ani-recording", "animated"},
       40},
      {{"moderator-mute", "moderator-unmute", "recording-on", "recording", "presentorview", "gridview", "backBtn"},
       30},
  };
  for (const auto& [names, points] : groups) {
    for (const auto& name : names) {
      auto image = loadImage(name);
      ASSERT_TRUE(image) << name;
      EXPECT_EQ(image->scale(), 3.0) << name;
      // A 40 point image has to be 120 pixels wide, a 30 point one 90.
      EXPECT_EQ(image->pixelWidth(), static_cast<int>(points * 3)) << name;
      EXPECT_EQ(image->size().width, points) << name;
      EXPECT_EQ(image->size().height, points) << name;
    }
  }
}

}  // namespace
}  // namespace kiv
