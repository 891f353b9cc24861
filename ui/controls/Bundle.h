#pragma once
// Loaded framework bundles (the platform's NSBundle allFrameworks) and resource lookup. A bundle
// is a folder; the process keeps the list of registered framework bundles in registration order.
// The kit registers its own bundle (a folder named Kiv_UIKit_iOS.framework); tests register,
// unregister and clear bundles to produce "no bundle" and "missing resource" situations.
// The registry is guarded by a mutex.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ui {

class Bundle {
 public:
  // A bundle for the folder at `path` (not registered). Trailing slashes are dropped.
  static std::shared_ptr<Bundle> create(const std::string& path);

  // The registered framework bundles, in registration order.
  static std::vector<std::shared_ptr<Bundle>> allFrameworks();
  // Registers the folder at `path` and returns its bundle; a path already registered keeps its
  // place and its bundle. The folder need not exist (lookups in it then find nothing).
  static std::shared_ptr<Bundle> registerFramework(const std::string& path);
  // Removes the bundle with that path; unknown paths are ignored.
  static void unregisterFramework(const std::string& path);
  static void clearFrameworks();

  // The folder the running program's executable is in (the platform's main bundle path), from
  // /proc/self/exe; empty when it cannot be read. The toolkit and the kit are static libraries,
  // so an installed program finds their data from here: <prefix>/bin -> <prefix>/share.
  static std::string mainBundlePath();

  const std::string& path() const { return path_; }  // the bundle path
  // path/name.type when that regular file exists (path/name when type is empty), else none.
  // Names that are empty or contain ".." path components find nothing. A bundle's contents are
  // taken not to change while it is loaded (as the platform's bundles do): each file name is
  // looked up on disk once, and the answer, found or not, is kept.
  std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;

  explicit Bundle(std::string path);

 private:
  std::string path_;
  mutable std::mutex lookupsMutex_;
  mutable std::unordered_map<std::string, std::optional<std::string>> lookups_;  // file name -> path
};

}  // namespace ui
