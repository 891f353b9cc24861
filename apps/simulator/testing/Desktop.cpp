/*
 * Starts child processes, gives them a private X server to draw on, and turns a window's contents
 * into an image in memory. Each launch goes through one spawn helper, which wires descriptors 0 to
 * 2 and the environment; a ChildProcess then holds the pid until its status has been collected,
 * while run() handles a short command from launch to end by itself. VirtualDisplay::start must
 * succeed before any other display call, because the name it learns from the server is what
 * xdotool, xwd and the direct Xlib connections use to reach it. A capture flows from xwd's
 * standard output through run() into readXwd.
 */
#include "apps/simulator/testing/Desktop.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace kiv::simulator::testing {
namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }
void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// An exit code passes through unchanged, and death by a signal becomes 128 plus its number, as in
// a shell: SIGKILL (9) gives 137.
int decodeStatus(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

// A descriptor of at least 10, close-on-exec: never one of the numbers a child is given.
int highDescriptor(int fd) {
  // A negative descriptor passes through, so a failed duplication stays visible as a negative
  // value. Otherwise the original is closed and only the returned number may be used.
  if (fd < 0) return fd;
  const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return high;
}

struct Spawned {
  pid_t pid = -1;
  std::string error;
};

// posix_spawnp with the environment changes, the output files and, when `passFd` >= 0, that
// descriptor given to the child as `asFd`; `stdoutFd` >= 0 replaces the output file.
Spawned spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& out,
              const std::string& err, int passFd = -1, int asFd = -1, int stdoutFd = -1) {
  Spawned result;
  if (argv.empty()) {
    result.error = "no program";
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const char* outPath = out.empty() ? "/dev/null" : out.c_str();
  const char* errPath = err.empty() ? "/dev/null" : err.c_str();
  // The child performs these actions in the order they are added. Reading standard input gives end
  // of file at once, so a child cannot hang waiting for a terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (stdoutFd >= 0) {
    // The copy made by dup2 does not inherit close-on-exec, so descriptor 1 survives the exec
    // while the pipe's original number is closed by it.
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, outPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawn_file_actions_addopen(&actions, 2, errPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // This runs after 0, 1 and 2 have been reopened, so a passFd in that range would already have
  // been overwritten; callers pass a high number.
  if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, asFd);

  std::vector<char*> args;
  // The array only borrows the strings' storage, so argv must stay unchanged until the spawn call
  // returns. The same holds for `environment` and envp below.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::vector<std::string> environment = environmentWith(env);
  std::vector<char*> envp;
  for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  const int rc = posix_spawnp(&result.pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number instead of setting errno. The pid is unspecified after a
  // failure, so it is put back to -1, which callers test for.
  if (rc != 0) {
    result.pid = -1;
    result.error = argv[0] + " could not be started: " + std::strerror(rc);
  }
  return result;
}

// Splits PATH at the colons: for "/usr/bin:/bin" the first colon is at 8, so "/usr/bin" is tried,
// then the search resumes at 9 and "/bin" is the last entry. Empty entries are skipped.
bool inPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string dirs = path;
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

}  // namespace

// --- Processes ---

std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
  std::vector<std::string> out;
  auto key = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& change : changes) replaced = replaced || key(change) == key(entry);
    if (!replaced) out.push_back(entry);
  }
  // "NAME=" has its '=' at 4, and 5 is not below the size 5, so it is left out; since the loop
  // above already dropped the inherited entry, the variable disappears.
  for (const auto& change : changes)
    if (change.find('=') + 1 < change.size()) out.push_back(change);
  return out;
}

std::unique_ptr<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                                  const std::string& out, const std::string& err, std::string* error) {
  Spawned spawned = spawn(argv, env, out, err);
  if (spawned.pid < 0) {
    if (error) *error = spawned.error;
    return nullptr;
  }
  std::unique_ptr<ChildProcess> child(new ChildProcess);
  child->pid_ = spawned.pid;
  return child;
}

// Once a status is stored the pid has been given up and the system may reuse it, so no signal may
// be sent to it any more.
ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !status_) stop();
}

// Not a pure query: if the child has ended, this collects and stores its status.
bool ChildProcess::running() { return !wait(0).has_value(); }

// Polls every 10 ms, and at least once even for 0 seconds. waitpid hands out a child's status only
// once, so it is kept in status_ and later calls return that copy.
std::optional<int> ChildProcess::wait(double seconds) {
  if (status_) return status_;
  const auto start = Clock::now();
  for (;;) {
    int raw = 0;
    const pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      status_ = decodeStatus(raw);
      return status_;
    }
    if (done < 0) {
      status_ = -1;
      return status_;
    }
    if (since(start) >= seconds) return std::nullopt;
    pause(0.01);
  }
}

// A child that ends by SIGTERM's default action returns 143. With the default grace this can block
// for about 13 s: 3 after SIGTERM, then up to 10 after SIGKILL.
int ChildProcess::stop(double grace) {
  if (status_) return *status_;
  kill(pid_, SIGTERM);
  if (auto status = wait(grace)) return *status;
  kill(pid_, SIGKILL);
  return wait(10).value_or(-1);
}

RunResult run(const std::vector<std::string>& argv, const std::vector<std::string>& env, double timeout) {
  RunResult result;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return result;
  const int readEnd = fds[0];
  Spawned spawned = spawn(argv, env, {}, {}, -1, -1, fds[1]);
  // The parent's copy of the write end has to go, or the read below would never see end of file
  // after the child exits.
  close(fds[1]);
  if (spawned.pid < 0) {
    close(readEnd);
    return result;
  }
  const auto start = Clock::now();
  char buffer[65536];
  for (;;) {
    const double left = timeout - since(start);
    if (left <= 0) break;
    pollfd p{readEnd, POLLIN, 0};
    // The added millisecond keeps a remainder such as 0.0004 s from becoming a zero timeout that
    // spins. A timeout or an interrupted poll returns to the deadline check.
    if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    const ssize_t n = read(readEnd, buffer, sizeof buffer);
    if (n <= 0) break;
    result.out.append(buffer, static_cast<size_t>(n));
  }
  close(readEnd);
  int raw = 0;
  // End of file can come before the exit, so the child is still waited for, against the same
  // deadline as the reading. Past it the child is killed and status is -1, but the output gathered
  // so far is kept.
  while (since(start) < timeout) {
    if (waitpid(spawned.pid, &raw, WNOHANG) == spawned.pid) {
      result.status = decodeStatus(raw);
      return result;
    }
    pause(0.005);
  }
  kill(spawned.pid, SIGKILL);
  waitpid(spawned.pid, &raw, 0);
  result.status = -1;
  return result;
}

// --- The display ---

bool desktopToolsInstalled(std::string* missing) {
  std::string absent;
  for (const char* tool : {"Xvfb", "xdotool", "xwd"})
    if (!inPath(tool)) absent += (absent.empty() ? "" : ", ") + std::string(tool);
  if (missing) *missing = absent;
  return absent.empty();
}

std::unique_ptr<VirtualDisplay> VirtualDisplay::start(int width, int height, std::string* error, double timeout) {
  auto fail = [&](std::string why) -> std::unique_ptr<VirtualDisplay> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return fail("no pipe for Xvfb");
  // Both ends move to 10 or above so that neither can already be the child's descriptor 3.
  const int readEnd = highDescriptor(fds[0]);
  const int writeEnd = highDescriptor(fds[1]);
  constexpr int kChildFd = 3;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  Spawned spawned = spawn({"Xvfb", "-displayfd", std::to_string(kChildFd), "-screen", "0", screen, "-nolisten", "tcp",
                           "-noreset"},
                          {}, {}, {}, writeEnd, kChildFd);
  close(writeEnd);
  if (spawned.pid < 0) {
    close(readEnd);
    return fail(spawned.error);
  }
  // The server gets its owner before anything else can fail, so each failure return below destroys
  // `display` and thereby stops Xvfb.
  std::unique_ptr<VirtualDisplay> display(new VirtualDisplay);
  display->server_.reset(new ChildProcess);
  display->server_->pid_ = spawned.pid;

  // Xvfb writes the number it took once it accepts connections.
  std::string number;
  const auto begin = Clock::now();
  // The number may arrive in pieces, such as "1" and then "2\n"; the newline shows that it is
  // complete. If Xvfb exits early, end of file leaves the loop without using up the timeout.
  while (number.find('\n') == std::string::npos) {
    const double left = timeout - since(begin);
    pollfd p{readEnd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) break;
    char c[16];
    const ssize_t n = read(readEnd, c, sizeof c);
    if (n <= 0) break;
    number.append(c, static_cast<size_t>(n));
  }
  close(readEnd);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (number.empty()) return fail("Xvfb did not come up within " + std::to_string(int(timeout)) + " s");
  display->name_ = ":" + number;
  return display;
}

VirtualDisplay::~VirtualDisplay() {
  if (server_) server_->stop();
}

RunResult VirtualDisplay::xdotool(const std::vector<std::string>& args, double timeout) const {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, {displayVariable()}, timeout);
}

// Searches at least once, even with a timeout of 0, and one search may itself take 5 s, so the
// call can outlast `timeout`. xdotool reads the title as a regular expression. With several
// matches the first line of output wins.
std::optional<unsigned long> VirtualDisplay::findWindow(const std::string& title, double timeout) const {
  const auto begin = Clock::now();
  do {
    const RunResult found = xdotool({"search", "--onlyvisible", "--name", "^" + title}, 5);
    if (found.status == 0 && !found.out.empty()) return std::stoul(found.out.substr(0, found.out.find('\n')));
    pause(0.1);
  } while (since(begin) < timeout);
  return std::nullopt;
}

ui::render::Surface VirtualDisplay::capture(unsigned long window) const {
  const RunResult dump = run({"xwd", "-silent", "-id", std::to_string(window)}, {displayVariable()}, 10);
  if (dump.status != 0) return {};
  return readXwd(dump.out);
}

bool VirtualDisplay::requestClose(unsigned long window) const {
  Display* x = XOpenDisplay(name_.c_str());
  if (!x) return false;
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  // Format 32 makes Xlib take the data from the `l` array, whose items are longs even where a long
  // has 64 bits.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  // A non-zero result means only that the request was sent, not that the window has closed.
  const Status sent = XSendEvent(x, window, False, NoEventMask, &event);
  XFlush(x);
  XCloseDisplay(x);
  return sent != 0;
}

bool VirtualDisplay::mapKeys(const std::vector<std::string>& keysyms) const {
  Display* x = XOpenDisplay(name_.c_str());
  if (!x) return false;
  int low = 0, high = 0, perCode = 0;
  XDisplayKeycodes(x, &low, &high);
  KeySym* map = XGetKeyboardMapping(x, static_cast<KeyCode>(low), high - low + 1, &perCode);
  bool ok = map != nullptr;
  size_t next = 0;
  // Going down from the highest keycode uses each free key at most once, although `map` is not
  // refreshed after a change. With low 8 and perCode 7, code 10 owns entries 14 to 20, and all
  // must be empty.
  for (int code = high; ok && code >= low && next < keysyms.size(); --code) {
    bool free = true;
    for (int i = 0; i < perCode; ++i) free = free && map[(code - low) * perCode + i] == NoSymbol;
    if (!free) continue;
    KeySym sym = XStringToKeysym(keysyms[next].c_str());
    // An unknown name ends the work, but keys mapped before it keep their new symbols.
    if (sym == NoSymbol) {
      ok = false;
      break;
    }
    // The symbol is the same with and without Shift.
    KeySym both[2] = {sym, sym};
    XChangeKeyboardMapping(x, code, 2, both, 1);
    ++next;
  }
  if (map) XFree(map);
  // Waits until the server has processed the changes, so that keys sent afterwards meet the new
  // mapping.
  XSync(x, False);
  XCloseDisplay(x);
  return ok && next == keysyms.size();
}

// --- X Window Dump ---

ui::render::Surface readXwd(const std::string& bytes) {
  // Header fields are read most significant byte first on any host: 00 00 01 2C gives 300. An
  // offset past the end reads as 0.
  auto card32 = [&](size_t offset) -> uint32_t {
    if (offset + 4 > bytes.size()) return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
  };
  if (bytes.size() < 100) return {};
  const uint32_t headerSize = card32(0);
  const uint32_t version = card32(4);
  const uint32_t format = card32(8);
  const uint32_t width = card32(16);
  const uint32_t height = card32(20);
  const uint32_t byteOrder = card32(28);
  const uint32_t bitsPerPixel = card32(44);
  const uint32_t bytesPerLine = card32(48);
  const uint32_t redMask = card32(56), greenMask = card32(60), blueMask = card32(64);
  const uint32_t colours = card32(76);
  constexpr uint32_t kZPixmap = 2;
  if (version != 7 || format != kZPixmap || bitsPerPixel != 32 || width == 0 || height == 0 || width > 16384 ||
      height > 16384)
    return {};
  // The pixels follow the header and a colour table of 12 bytes an entry: a header of 107 bytes
  // with 256 colours puts them at 3179.
  const size_t data = size_t(headerSize) + size_t(colours) * 12;
  // Rows may be padded beyond width * 4, so the loop below steps by bytesPerLine. The limit of
  // 16384 keeps width * 4 within 32 bits.
  if (data + size_t(bytesPerLine) * height > bytes.size() || bytesPerLine < width * 4) return {};
  // Counts the zero bits below the mask: 0x00FF0000 gives 16. An empty mask gives 0 instead of
  // looping for ever.
  auto shiftOf = [](uint32_t mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    return shift;
  };
  const int rs = shiftOf(redMask), gs = shiftOf(greenMask), bs = shiftOf(blueMask);
  auto surface = ui::render::Surface::create(static_cast<int>(width), static_cast<int>(height));
  if (!surface) return {};
  // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards, or it
  // may work from stale contents.
  cairo_surface_flush(surface.get());
  unsigned char* out = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (uint32_t y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(bytes.data() + data + size_t(y) * bytesPerLine);
    auto* target = reinterpret_cast<uint32_t*>(out + size_t(y) * stride);
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = row + x * 4;
      // Pixel words follow the dump's own byte order, unlike the header. With order 0 the bytes 33
      // 22 11 00 give 0x00112233, and with the usual masks the stored pixel is 0xFF112233.
      const uint32_t word = byteOrder == 0 ? (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24)
                                           : (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
      const uint32_t r = (word & redMask) >> rs, g = (word & greenMask) >> gs, b = (word & blueMask) >> bs;
      target[x] = 0xFF000000u | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

}  // namespace kiv::simulator::testing
