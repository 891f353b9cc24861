/*
 * Keeps one process-wide list of bundles, compared by path without trailing slashes, and resolves
 * resource names to files inside a bundle's folder. The list functions take the registry mutex,
 * while each bundle guards its own lookup cache with a second one, so a slow disk check does not
 * hold up registration. Shared pointers let a bundle outlive its removal from the list.
 */
#include "ui/controls/Bundle.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "ui/core/Log.h"

namespace ui {
namespace {

struct Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<Bundle>> bundles;
};

Registry& registry() {
  static Registry r;
  return r;
}

// The size test keeps the root: "/" stays "/", while "a//" becomes "a".
std::string normalised(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string Bundle::mainBundlePath() {
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !program.has_parent_path()) return {};
  return program.parent_path().string();
}

Bundle::Bundle(std::string path) : path_(normalised(std::move(path))) {}

std::shared_ptr<Bundle> Bundle::create(const std::string& path) { return std::make_shared<Bundle>(path); }

std::vector<std::shared_ptr<Bundle>> Bundle::allFrameworks() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.bundles;
}

std::shared_ptr<Bundle> Bundle::registerFramework(const std::string& path) {
  std::string key = normalised(path);
  Registry& r = registry();
  // The search and the insertion share one lock, so two threads registering the same path get the
  // same bundle.
  std::lock_guard lock(r.mutex);
  for (const auto& bundle : r.bundles)
    if (bundle->path() == key) return bundle;
  r.bundles.push_back(std::make_shared<Bundle>(key));
  return r.bundles.back();
}

void Bundle::unregisterFramework(const std::string& path) {
  std::string key = normalised(path);
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.bundles, [&key](const std::shared_ptr<Bundle>& b) { return b->path() == key; });
}

void Bundle::clearFrameworks() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.bundles.clear();
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type) const {
  if (name.empty()) return std::nullopt;
  std::filesystem::path relative(name);
  if (relative.is_absolute() ||
      std::any_of(relative.begin(), relative.end(), [](const std::filesystem::path& part) { return part == ".."; })) {
    log::debug("bundle: resource name '{}' leaves the bundle", name);
    return std::nullopt;
  }
  std::string file = name;
  // "icon" with type "png" or ".png" gives "icon.png", so both spellings share one cache entry.
  if (!type.empty()) file += (type.front() == '.' ? "" : ".") + type;
  // Held through the disk check, so threads asking for the same name at once do not both look.
  std::lock_guard lock(lookupsMutex_);
  if (auto known = lookups_.find(file); known != lookups_.end()) return known->second;
  std::string full = path_ + "/" + file;
  std::error_code ec;
  std::optional<std::string> found;
  if (std::filesystem::is_regular_file(full, ec)) found = std::move(full);
  lookups_.emplace(std::move(file), found);
  return found;
}

}  // namespace ui
