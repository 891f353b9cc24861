#pragma once
// The kit's images and the bundle folder that holds them.
//
// The kit's bundle is a folder named Kiv_UIKit_iOS.framework. The first time the kit needs it
// (KivSetting::getPath), the kit registers it with ui::Bundle as a loaded framework bundle, from
// the first of these that is set:
//   1. the directory given to setResourceDirectory();
//   2. the environment variable KIV_RESOURCE_DIR;
//   3. the install tree, the first of these that holds the bundle: the share/kiv folder beside
//      the running program's folder (<prefix>/bin/app finds <prefix>/share/kiv, wherever the
//      prefix was moved), the folder the installed package named when the host was built
//      (setPackageResourceDirectory), the share/kiv folder of the prefix the kit was built for;
//   4. the build tree: the source tree's resources/ folder.
// A directory may name the bundle folder itself or the folder that contains it. A directory set
// by 1 or 2 is used alone. When the bundle is in none of the places looked in, nothing is
// registered, the kit's views are built without images, and one warning names the places.
// Registration happens once per setting; a test that clears the registered frameworks
// afterwards therefore sees "no bundle".
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Image;
}

namespace kiv {

// The name every kit bundle path ends with.
inline const std::string kivBundleName = "Kiv_UIKit_iOS.framework";
// The scale of the kit's PNG files (drawn at 3 pixels per point).
inline constexpr double kivImageScale = 3.0;

// Replaces the directory the kit's bundle is looked for in (nullopt: back to the environment
// and built-in locations). The bundle registered from an earlier setting is unregistered; the
// new one is registered the next time the kit needs it.
void setResourceDirectory(std::optional<std::string> path);

// The folder an installed package keeps the bundle in (its KivUIKit_RESOURCE_DIR), or none. A
// host built against the package is given it by the package's build flags, and this header
// passes it on before main runs (below); the bundle registered from an earlier setting is
// unregistered, as with setResourceDirectory.
void setPackageResourceDirectory(std::optional<std::string> path);

// The folders the current setting makes the kit look in, in order (the setting's one folder for
// 1 and 2 above).
std::vector<std::string> resourceSearchPaths();

// The bundle folder the current setting points at, or none when it holds no bundle.
std::optional<std::string> resolvedBundlePath();

// Registers the kit's bundle if it has not been registered for the current setting.
void ensureKitBundleRegistered();

// The kit's image of that name: `name`.png in the kit's bundle (KivSetting::getPath), loaded at
// scale 3. Null when there is no bundle, or when the bundle holds no such image (with a debug
// line). The bundle is looked up on every call, so a bundle change is seen at once; the decoded
// pixels of each file are kept and shared (images are immutable).
std::shared_ptr<ui::Image> loadImage(const std::string& name);

}  // namespace kiv

#ifdef KIV_PACKAGE_RESOURCE_DIR
// Defined for the users of an installed Kiv::uikit (its package configuration): each of their
// files that includes this header notes the package's folder, before main runs.
namespace kiv::detail {
[[maybe_unused]] static const bool packageResourceDirectoryNoted =
    (setPackageResourceDirectory(std::string(KIV_PACKAGE_RESOURCE_DIR)), true);
}  // namespace kiv::detail
#endif
