#include "kit/settings/KivResources.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "kit/settings/KivSetting.h"
#include "ui/controls/Bundle.h"
#include "ui/controls/Image.h"
#include "ui/core/Log.h"

namespace kiv {

namespace {

struct ResourceState {
  std::mutex mutex;
  std::optional<std::string> directory;  // set by setResourceDirectory
  bool registered = false;               // registration done for the current setting
  std::optional<std::string> registeredPath;
};

ResourceState& state() {
  static ResourceState* s = new ResourceState();  // never destroyed: used until exit
  return *s;
}

// The bundle folder for `dir` (the folder itself or its Kiv_UIKit_iOS.framework child), when it
// exists.
std::optional<std::string> bundleIn(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir.empty()) return std::nullopt;
  const std::string candidate = dir.ends_with(kivBundleName) ? dir : dir + "/" + kivBundleName;
  std::error_code ec;
  if (std::filesystem::is_directory(candidate, ec)) return candidate;
  return std::nullopt;
}

std::optional<std::string> resolveLocked(const ResourceState& s) {
  if (s.directory) return bundleIn(*s.directory);
  if (const char* env = std::getenv("KIV_RESOURCE_DIR"); env && *env) return bundleIn(env);
#ifdef KIV_BUILD_RESOURCE_DIR
  if (auto found = bundleIn(KIV_BUILD_RESOURCE_DIR)) return found;
#endif
#ifdef KIV_INSTALL_RESOURCE_DIR
  if (auto found = bundleIn(KIV_INSTALL_RESOURCE_DIR)) return found;
#endif
  return std::nullopt;
}

void unregisterLocked(ResourceState& s) {
  if (s.registeredPath) ui::Bundle::unregisterFramework(*s.registeredPath);
  s.registeredPath.reset();
  s.registered = false;
}

// Decoded images by file path. Views ask for the same few dozen images over and over (a roster
// row takes eight), and decoding a PNG costs far more than finding it. The kit's image files do
// not change while it runs; another bundle has other paths, so its images are its own.
class DecodedImageCache {
 public:
  std::shared_ptr<ui::Image> load(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(path); it != entries_.end()) return it->second;
    auto image = ui::Image::fromFile(path, kivImageScale);
    if (image) entries_.emplace(path, image);
    return image;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<ui::Image>> entries_;
};

DecodedImageCache& decodedImages() {
  static DecodedImageCache* cache = new DecodedImageCache();  // never destroyed: used until exit
  return *cache;
}

}  // namespace

void setResourceDirectory(std::optional<std::string> path) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  unregisterLocked(s);
  s.directory = std::move(path);
}

std::optional<std::string> resolvedBundlePath() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return resolveLocked(s);
}

void ensureKitBundleRegistered() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (s.registered) return;
  s.registered = true;
  if (auto path = resolveLocked(s)) {
    ui::Bundle::registerFramework(*path);
    s.registeredPath = *path;
    ui::log::debug("kit bundle registered: {}", *path);
  } else {
    ui::log::debug("kit bundle {} not found; views are built without images", kivBundleName);
  }
}

std::shared_ptr<ui::Image> loadImage(const std::string& name) {
  auto bundle = KivSetting::shared().getPath();
  if (!bundle) return nullptr;
  auto path = bundle->pathForResource(name, "png");
  if (!path) {
    ui::log::debug("image \"{}\" is missing from {}", name, bundle->path());
    return nullptr;
  }
  return decodedImages().load(*path);
}

}  // namespace kiv
