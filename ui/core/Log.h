#pragma once
// One logging facade for the toolkit and the kit. Quiet by default (level: warn, sink: stderr);
// tests capture lines with ScopedLogCapture; the demo may raise the level.
#include <spdlog/fmt/fmt.h>

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ui::log {

enum class Level { trace, debug, info, warn, error, off };

void setLevel(Level level);
Level level();
bool enabled(Level level);
void write(Level level, std::string_view message);

template <class... Args>
void debug(fmt::format_string<Args...> f, Args&&... args) {
  if (enabled(Level::debug)) write(Level::debug, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void info(fmt::format_string<Args...> f, Args&&... args) {
  if (enabled(Level::info)) write(Level::info, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void warn(fmt::format_string<Args...> f, Args&&... args) {
  if (enabled(Level::warn)) write(Level::warn, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void error(fmt::format_string<Args...> f, Args&&... args) {
  if (enabled(Level::error)) write(Level::error, fmt::format(f, std::forward<Args>(args)...));
}

struct Line {
  Level level;
  std::string text;
};

// While alive, every line at or above `level` is also kept in `lines()` (and the level is
// lowered to `level` if it was higher). Nested captures each see every line.
class ScopedLogCapture {
 public:
  explicit ScopedLogCapture(Level level = Level::trace);
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  std::vector<Line> lines() const;
  bool contains(std::string_view fragment) const;
  size_t count(std::string_view fragment) const;

 private:
  friend void write(Level, std::string_view);
  void add(Level level, std::string_view text);
  Level previous_;
  Level level_;
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace ui::log
