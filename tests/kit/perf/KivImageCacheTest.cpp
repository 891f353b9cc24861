// Images are looked up and decoded once per file and shared, but what a caller gets always
// comes from the bundle that is loaded now.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "kit/settings/KivResources.h"
#include "kit/settings/KivSetting.h"
#include "kit/testing/KivStateReset.h"
#include "ui/controls/Bundle.h"
#include "ui/controls/Image.h"

namespace fs = std::filesystem;

namespace kiv {
namespace {

class KivImageCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Bundle::clearFrameworks();
    kiv::testing::resetSettings();
    const auto committed = resolvedBundlePath();
    ASSERT_TRUE(committed);
    source_ = *committed;
    dir_ = fs::temp_directory_path() / ("kiv-image-cache-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / kivBundleName);
    setResourceDirectory(dir_.string());
  }
  void TearDown() override {
    ui::Bundle::clearFrameworks();
    kiv::testing::resetSettings();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Puts the committed image `from` into the scratch bundle as `as`.png.
  void place(const std::string& from, const std::string& as) {
    fs::copy_file(source_ / (from + ".png"), dir_ / kivBundleName / (as + ".png"), fs::copy_options::overwrite_existing);
  }

  fs::path source_, dir_;
};

TEST_F(KivImageCacheTest, TheSameFileGivesTheSameImage) {
  place("audio-on", "audio-on");
  auto first = loadImage("audio-on");
  ASSERT_TRUE(first);
  EXPECT_EQ(loadImage("audio-on"), first);
  EXPECT_EQ(first->pixelWidth(), 120);
}

TEST_F(KivImageCacheTest, AnotherBundleGivesItsOwnImages) {
  place("audio-on", "icon");  // 40 points
  auto first = loadImage("icon");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size().width, 40);

  const fs::path other = dir_ / "other";
  fs::create_directories(other / kivBundleName);
  fs::copy_file(source_ / "backBtn.png", other / kivBundleName / "icon.png");  // 30 points
  setResourceDirectory(other.string());
  auto second = loadImage("icon");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->size().width, 30);
  EXPECT_EQ(second->path(), (other / kivBundleName / "icon.png").string());
}

TEST_F(KivImageCacheTest, ALoadedBundleIsReadOnceAndAnUnloadedOneGivesNoImage) {
  place("audio-on", "icon");
  auto first = loadImage("icon");
  ASSERT_TRUE(first);
  fs::remove(dir_ / kivBundleName / "icon.png");
  EXPECT_EQ(loadImage("icon"), first) << "a loaded bundle's files are taken not to change";

  ui::Bundle::clearFrameworks();  // the kit's framework is no longer loaded
  EXPECT_FALSE(loadImage("icon"));
}

}  // namespace
}  // namespace kiv
