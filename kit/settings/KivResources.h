#pragma once
// The kit's images and the bundle folder that holds them.
//
// The kit's bundle is a folder named Kiv_UIKit_iOS.framework. The first time the kit needs it
// (KivSetting::getPath), the kit registers it with ui::Bundle as a loaded framework bundle, from
// the first of these that is set:
//   1. the directory given to setResourceDirectory();
//   2. the environment variable KIV_RESOURCE_DIR;
//   3. the build tree's resources/ folder, then the installed share/kiv folder (the first that
//      holds the bundle).
// A directory may name the bundle folder itself or the folder that contains it. A directory set
// by 1 or 2 is used alone: when it holds no bundle, nothing is registered and the kit's views
// are built without images. Registration happens once per setting; a test that clears the
// registered frameworks afterwards therefore sees "no bundle".
#include <memory>
#include <optional>
#include <string>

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
