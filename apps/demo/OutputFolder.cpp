/*
 * Names the files of one output folder, clears out what an earlier run left and replaces files
 * whole. prepare() runs first: it makes the folders, and its probe goes through the same write()
 * that later stores the real bytes, so a read-only folder shows up early. encodePng() turns a
 * surface into bytes that write() can take. Failures travel as an optional string, where nullopt
 * means success.
 */
#include "apps/demo/OutputFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kiv::demo {
namespace {

namespace fs = std::filesystem;

// Temporary files of this class start with it, so that a later run can recognise and remove the
// ones a killed run left behind.
constexpr std::string_view kTemporaryPrefix = ".kiv-demo-";

std::string reason(int error) { return std::generic_category().message(error); }

// Cairo hands over the PNG in pieces, so each call appends to the string that encodePng() passed
// as the closure.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The folder matters as well as the name: frame-007.png counts as ours inside frames/ but is left
// alone in the root, and storyboard.png the other way round.
bool isOwnFile(const fs::path& file, bool framesFolder) {
  const std::string name = file.filename().string();
  if (name.starts_with(kTemporaryPrefix)) return true;
  if (framesFolder) return name.starts_with("frame-") && file.extension() == ".png";
  return name == "storyboard.png" || name == "sdk-log.txt";
}

}  // namespace

OutputFolder::OutputFolder(std::string root) : root_(std::move(root)) {}

std::string OutputFolder::framesDir() const { return (fs::path(root_) / "frames").string(); }

// Pads to at least three digits: 7 gives frame-007.png and 1000 gives frame-1000.png.
std::string OutputFolder::framePath(int number) const {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%03d.png", number);
  return (fs::path(framesDir()) / name).string();
}

std::string OutputFolder::storyboardPath() const { return (fs::path(root_) / "storyboard.png").string(); }

std::string OutputFolder::logPath() const { return (fs::path(root_) / "sdk-log.txt").string(); }

std::optional<std::string> OutputFolder::prepare() const {
  std::error_code ec;
  fs::create_directories(framesDir(), ec);
  if (ec) return "cannot create " + framesDir() + ": " + ec.message();
  for (const auto& [dir, frames] : {std::pair{fs::path(root_), false}, std::pair{fs::path(framesDir()), true}}) {
    // Whether a file can be made here at all, before anything is played.
    const fs::path probe = dir / (std::string(kTemporaryPrefix) + "probe");
    if (auto failed = write(probe.string(), "probe")) return "cannot write in " + dir.string() + ": " + *failed;
    fs::remove(probe, ec);
    std::vector<fs::path> stale;
    // Paths are collected before anything is deleted, because it is unspecified whether a
    // directory_iterator notices entries removed while it is walking.
    for (const auto& item : fs::directory_iterator(dir, ec))
      if (item.is_regular_file(ec) && isOwnFile(item.path(), frames)) stale.push_back(item.path());
    for (const auto& file : stale) {
      // remove() also returns false when the file is already gone; only a set error code counts as
      // a failure.
      if (!fs::remove(file, ec) && ec) return "cannot remove " + file.string() + " of an earlier run: " + ec.message();
    }
  }
  return std::nullopt;
}

std::optional<std::string> OutputFolder::write(const std::string& path, std::string_view bytes) {
  const fs::path target(path);
  std::string temporary =
      (target.parent_path() / (std::string(kTemporaryPrefix) + target.filename().string() + ".XXXXXX")).string();
  // mkstemp fills in the XXXXXX inside this string, so from here on it holds the real temporary
  // name.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return reason(errno);
  int error = 0;
  // write() may take fewer bytes than offered, so the loop continues from what is done; after
  // EINTR nothing has advanced and the same range is tried again.
  for (size_t done = 0; done < bytes.size() && !error;) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno != EINTR) error = errno;
    if (n > 0) done += static_cast<size_t>(n);
  }
  // Some file systems report a full disk only when the file is closed.
  if (::close(fd) != 0 && !error) error = errno;
  // mkstemp creates the file readable by its owner only, so the mode is widened before the rename
  // makes it visible.
  if (!error && ::chmod(temporary.c_str(), 0644) != 0) error = errno;
  if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temporary.c_str());
    return reason(error);
  }
  return std::nullopt;
}

std::optional<std::string> encodePng(const ui::render::Surface& surface) {
  if (!surface) return std::nullopt;
  std::string bytes;
  if (cairo_surface_write_to_png_stream(surface.get(), appendBytes, &bytes) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  return bytes;
}

}  // namespace kiv::demo
