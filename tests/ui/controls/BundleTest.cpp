/*
 * Checks how frameworks enter and leave a shared static list, and how a bundle turns a resource
 * name and extension into a file path. The helpers walk the whole route: scan the registered
 * frameworks by path suffix, ask the match for a png, then load an image from that path, with null
 * when a step fails. The list is cleared before and after each test, since registrations would
 * otherwise carry over to the next one.
 */
#include "ui/controls/Bundle.h"

#include <gtest/gtest.h>

#include "tests/ui/controls/TempPng.h"
#include "ui/controls/Image.h"

namespace ui {
namespace {

// Finds the first framework whose path ends with `suffix`, as the kit looks for its bundle.
std::shared_ptr<Bundle> findFramework(const std::string& suffix) {
  for (const auto& b : Bundle::allFrameworks()) {
    const auto& p = b->path();
    // The size check has to come first: for a path shorter than the suffix, the unsigned
    // subtraction would wrap round to a huge offset.
    if (p.size() >= suffix.size() && p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0) return b;
  }
  return nullptr;
}

std::shared_ptr<Image> loadNamed(const std::string& name) {
  auto bundle = findFramework("Kiv_UIKit_iOS.framework");
  if (!bundle) return nullptr;
  auto path = bundle->pathForResource(name, "png");
  return path ? Image::fromFile(*path) : nullptr;
}

class BundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Bundle::clearFrameworks();
    // The framework is created on disk but not registered here, so a test can show that a folder
    // outside the list is not found.
    std::filesystem::create_directories(dir.path() / "Kiv_UIKit_iOS.framework");
    frameworkPath = dir.file("Kiv_UIKit_iOS.framework");
    testing::writePng(frameworkPath + "/users.png", 8, 8);
  }
  void TearDown() override { Bundle::clearFrameworks(); }
  testing::TempDir dir;
  std::string frameworkPath;
};

TEST_F(BundleTest, NoBundleFoundYieldsNoImage) {
  Bundle::registerFramework(dir.file("Other.framework"));
  EXPECT_EQ(findFramework("Kiv_UIKit_iOS.framework"), nullptr);
  EXPECT_EQ(loadNamed("users"), nullptr);
}

TEST_F(BundleTest, BundleFoundButImageMissingYieldsNoImage) {
  Bundle::registerFramework(frameworkPath);
  EXPECT_NE(loadNamed("users"), nullptr);
  EXPECT_EQ(loadNamed("raiseHand"), nullptr);
  EXPECT_EQ(Bundle::allFrameworks().front()->pathForResource("raiseHand", "png"), std::nullopt);
}

TEST_F(BundleTest, FrameworksKeepRegistrationOrderWithoutDuplicates) {
  auto a = Bundle::registerFramework(dir.file("A.framework"));
  auto k = Bundle::registerFramework(frameworkPath + "/");  // the trailing slash is dropped
  auto again = Bundle::registerFramework(dir.file("A.framework"));
  EXPECT_EQ(a, again);
  auto all = Bundle::allFrameworks();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], a);
  EXPECT_EQ(all[1]->path(), frameworkPath);
  Bundle::unregisterFramework(dir.file("A.framework"));
  // Unregistering a path that is not in the list changes nothing.
  Bundle::unregisterFramework(dir.file("Unknown.framework"));
  ASSERT_EQ(Bundle::allFrameworks().size(), 1u);
  EXPECT_EQ(Bundle::allFrameworks()[0], k);
}

TEST_F(BundleTest, LookupFindsOnlyFilesInsideTheBundle) {
  auto bundle = Bundle::registerFramework(frameworkPath);
  testing::writePng(dir.file("outside.png"), 2, 2);
  // A directory whose name matches the request must not be taken for a resource.
  std::filesystem::create_directories(frameworkPath + "/folder.png");
  EXPECT_EQ(bundle->pathForResource("users", "png"), frameworkPath + "/users.png");
  EXPECT_EQ(bundle->pathForResource("users.png", ""), frameworkPath + "/users.png");
  EXPECT_EQ(bundle->pathForResource("../outside", "png"), std::nullopt);
  EXPECT_EQ(bundle->pathForResource("folder", "png"), std::nullopt);
  EXPECT_EQ(bundle->pathForResource("", "png"), std::nullopt);
}

// A loaded bundle is read once per file name; a bundle made afresh for the folder reads it again.
TEST_F(BundleTest, LookupsAreKeptForTheBundlesLifetime) {
  auto bundle = Bundle::create(frameworkPath);
  ASSERT_EQ(bundle->pathForResource("users", "png"), frameworkPath + "/users.png");
  EXPECT_EQ(bundle->pathForResource("late", "png"), std::nullopt);
  // The folder changes behind the loaded bundle. It goes on giving the path it found for
  // users.png, now deleted, and goes on missing late.png, because the earlier failure is
  // remembered too.
  std::filesystem::remove(frameworkPath + "/users.png");
  testing::writePng(frameworkPath + "/late.png", 2, 2);
  EXPECT_EQ(bundle->pathForResource("users", "png"), frameworkPath + "/users.png");
  EXPECT_EQ(bundle->pathForResource("late", "png"), std::nullopt);
  auto fresh = Bundle::create(frameworkPath);
  EXPECT_EQ(fresh->pathForResource("users", "png"), std::nullopt);
  EXPECT_EQ(fresh->pathForResource("late", "png"), frameworkPath + "/late.png");
}

}  // namespace
}  // namespace ui
