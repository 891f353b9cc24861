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
  std::optional<std::string> directory;         // set by setResourceDirectory
  std::optional<std::string> packageDirectory;  // set by setPackageResourceDirectory
  bool registered = false;                      // registration done for the current setting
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

std::vector<std::string> searchPathsLocked(const ResourceState& s) {
  if (s.directory) return {*s.directory};
  if (const char* env = std::getenv("KIV_RESOURCE_DIR"); env && *env) return {env};
  std::vector<std::string> paths;
#ifdef KIV_PROGRAM_RESOURCE_DIR
  if (const std::string program = ui::Bundle::mainBundlePath(); !program.empty())
    paths.push_back((std::filesystem::path(program) / KIV_PROGRAM_RESOURCE_DIR).lexically_normal().string());
#endif
  if (s.packageDirectory) paths.push_back(*s.packageDirectory);
#ifdef KIV_INSTALL_RESOURCE_DIR
  paths.push_back(KIV_INSTALL_RESOURCE_DIR);
#endif
#ifdef KIV_BUILD_RESOURCE_DIR
  paths.push_back(KIV_BUILD_RESOURCE_DIR);
#endif
  return paths;
}

std::optional<std::string> resolveLocked(const ResourceState& s) {
  for (const auto& dir : searchPathsLocked(s))
    if (auto found = bundleIn(dir)) return found;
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

void setPackageResourceDirectory(std::optional<std::string> path) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  unregisterLocked(s);
  s.packageDirectory = std::move(path);
}

std::vector<std::string> resourceSearchPaths() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return searchPathsLocked(s);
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
    return;
  }
  std::string tried;
  for (const auto& dir : searchPathsLocked(s)) tried += (tried.empty() ? "" : ", ") + dir;
  ui::log::warn("kit bundle {} not found in {}; the kit's views are built without images (set KIV_RESOURCE_DIR "
                "or call kiv::setResourceDirectory)",
                kivBundleName, tried.empty() ? std::string("(no folder)") : tried);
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
