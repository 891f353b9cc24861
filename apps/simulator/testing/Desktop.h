#pragma once
// Support for tests and benchmarks of kiv-simulator on a real (virtual) desktop: child processes
// that are always stopped, an Xvfb server on a display number of its own, real X input through
// xdotool, and the window's pixels through xwd.
//
// Everything here stops what it started in its destructor, also when a test fails half-way.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/render/Renderer.h"

namespace kiv::simulator::testing {

class ChildProcess {
 public:
  // Starts argv[0] (a path, or a name looked up in PATH) with this process's environment, the
  // NAME=value entries of `env` replacing or adding variables ("NAME=" with nothing after the
  // '=' removes one). Standard output and error go to the files named (empty: /dev/null).
  // Null, with `error` set, when it cannot be started.
  static std::unique_ptr<ChildProcess> start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                             const std::string& out, const std::string& err, std::string* error);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // Waits up to `seconds` for the process to end: its exit status (128 + the signal when a signal
  // ended it), or nullopt when it still runs.
  std::optional<int> wait(double seconds);
  // Sends SIGTERM, then SIGKILL after `grace` seconds; returns the status.
  int stop(double grace = 3);

 private:
  friend class VirtualDisplay;
  ChildProcess() = default;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

struct RunResult {
  int status = -1;  // -1: could not run, or killed at the timeout
  std::string out;  // standard output
};
// Runs a command to its end, killed after `timeout` seconds.
RunResult run(const std::vector<std::string>& argv, const std::vector<std::string>& env, double timeout);

// The environment with a variable replaced or added ("NAME=value") or removed ("NAME=").
std::vector<std::string> environmentWith(const std::vector<std::string>& changes);

class VirtualDisplay {
 public:
  // Starts Xvfb with one screen of width x height x 24 on a display number it picks itself
  // (-displayfd), listening on no TCP port. Null, with `error` set, when Xvfb is not installed
  // or does not come up within `timeout` seconds.
  static std::unique_ptr<VirtualDisplay> start(int width, int height, std::string* error, double timeout = 10);
  ~VirtualDisplay();  // stops the server by its pid

  const std::string& name() const { return name_; }  // ":N"
  // "DISPLAY=:N", for a child's environment.
  std::string displayVariable() const { return "DISPLAY=" + name_; }

  // xdotool on this display.
  RunResult xdotool(const std::vector<std::string>& args, double timeout = 10) const;
  // The visible window whose title starts with `title`, waiting up to `timeout` seconds for it.
  std::optional<unsigned long> findWindow(const std::string& title, double timeout) const;
  // The window's pixels now (xwd), opaque; empty when it cannot be read.
  ui::render::Surface capture(unsigned long window) const;
  // Asks the window to close, as a window manager does when its close button is pressed
  // (WM_DELETE_WINDOW).
  bool requestClose(unsigned long window) const;
  // Puts each keysym ("eacute") on a key of its own that had none, as a national keyboard has
  // its letters. xdotool then types such a letter by pressing that key; for a letter the keymap
  // lacks it maps one for the moment and maps it back, which a busy program may only see after
  // the key arrived. False when a keysym is unknown or no key is free.
  bool mapKeys(const std::vector<std::string>& keysyms) const;

 private:
  VirtualDisplay() = default;
  std::unique_ptr<ChildProcess> server_;
  std::string name_;
};

// Whether the programs these tests drive the desktop with are installed (Xvfb, xdotool, xwd).
bool desktopToolsInstalled(std::string* missing);

// An image in X Window Dump format (xwd's output: a 24- or 32-bit TrueColor ZPixmap) as an
// opaque surface; empty when it is not one.
ui::render::Surface readXwd(const std::string& bytes);

}  // namespace kiv::simulator::testing
