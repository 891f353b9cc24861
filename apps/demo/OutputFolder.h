#pragma once
// kiv-demo's output folder: <out>/frames/frame-NNN.png, <out>/storyboard.png, <out>/sdk-log.txt.
// Each file is written under a temporary name in its own folder and renamed into place once it is
// whole, so a failed or interrupted write never leaves a truncated file under the real name; a
// failure comes back with the system's reason.
#include <optional>
#include <string>
#include <string_view>

#include "ui/render/Renderer.h"

namespace kiv::demo {

class OutputFolder {
 public:
  explicit OutputFolder(std::string root);

  const std::string& root() const { return root_; }
  std::string framesDir() const;
  std::string framePath(int number) const;  // frames/frame-NNN.png
  std::string storyboardPath() const;
  std::string logPath() const;

  // Creates the folder and its frames/ folder, checks that a file can be written in each, and
  // removes what an earlier run left there: the numbered frames, the storyboard, the SDK log and
  // temporary files of this class (nothing else). The reason when the folder cannot be used.
  std::optional<std::string> prepare() const;

  // Writes `bytes` to `path` (temporary name, then rename). The reason when it failed, in which
  // case nothing is left under either name.
  static std::optional<std::string> write(const std::string& path, std::string_view bytes);

 private:
  std::string root_;
};

// The surface as PNG bytes; none when the surface is empty or cannot be encoded.
std::optional<std::string> encodePng(const ui::render::Surface& surface);

}  // namespace kiv::demo
