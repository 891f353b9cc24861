/*
 * Sends log lines to stderr and to the live captures. The level in gLevel is tested by enabled()
 * before a message is formatted; write() then offers the line to each capture and decides whether
 * the sink gets it too. Captures register themselves in a shared list under gCapturesMutex and
 * lower gLevel while they live.
 */
#include "ui/core/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>

namespace ui::log {
namespace {

std::atomic<Level> gLevel{Level::warn};
std::mutex gCapturesMutex;
std::vector<ScopedLogCapture*>& captures() {
  static std::vector<ScopedLogCapture*> list;
  return list;
}

std::shared_ptr<spdlog::logger> logger() {
  static std::shared_ptr<spdlog::logger> instance = [] {
    auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    auto l = std::make_shared<spdlog::logger>("kiv", sink);
    l->set_pattern("[%l] %v");
    // Lets everything through, so filtering rests on gLevel and write() alone.
    l->set_level(spdlog::level::trace);
    return l;
  }();
  return instance;
}

spdlog::level::level_enum toSpd(Level level) {
  switch (level) {
    case Level::trace: return spdlog::level::trace;
    case Level::debug: return spdlog::level::debug;
    case Level::info: return spdlog::level::info;
    case Level::warn: return spdlog::level::warn;
    case Level::error: return spdlog::level::err;
    case Level::off: return spdlog::level::off;
  }
  return spdlog::level::off;
}

}  // namespace

void setLevel(Level level) { gLevel = level; }
Level level() { return gLevel; }
bool enabled(Level l) { return l != Level::off && static_cast<int>(l) >= static_cast<int>(gLevel.load()); }

void write(Level l, std::string_view message) {
  {
    // A capture's destructor takes this mutex too, so none can go away while add() runs on it. The
    // order is this mutex first, then the capture's own.
    std::lock_guard lock(gCapturesMutex);
    for (auto* c : captures()) c->add(l, message);
  }
  bool toSink = true;
  {
    std::lock_guard lock(gCapturesMutex);
    // A capture lowers the level to see everything; the sink keeps to the level set before it.
    if (!captures().empty()) {
      // With the level at warn and a trace capture alive, a debug line is captured but kept from
      // stderr.
      Level before = captures().front()->previous_;
      toSink = static_cast<int>(l) >= static_cast<int>(before) && before != Level::off;
    }
  }
  // The message is passed as an argument, so braces in it are not parsed as a format.
  if (toSink) logger()->log(toSpd(l), "{}", message);
}

ScopedLogCapture::ScopedLogCapture(Level l) : previous_(gLevel.load()), level_(l) {
  std::lock_guard lock(gCapturesMutex);
  // An earlier capture may already have lowered gLevel, so the level from before the first one is
  // copied. All live captures thus hold the same previous_.
  if (!captures().empty()) previous_ = captures().front()->previous_;
  captures().push_back(this);
  if (static_cast<int>(l) < static_cast<int>(gLevel.load())) gLevel = l;
}

ScopedLogCapture::~ScopedLogCapture() {
  std::lock_guard lock(gCapturesMutex);
  auto& list = captures();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // Only the last capture to go restores the level, which works in whatever order they are
  // destroyed.
  if (list.empty()) gLevel = previous_;
}

void ScopedLogCapture::add(Level l, std::string_view text) {
  // Needed because gLevel follows the most permissive capture: beside a trace capture, one at warn
  // must drop debug lines itself.
  if (static_cast<int>(l) < static_cast<int>(level_)) return;
  std::lock_guard lock(mutex_);
  lines_.push_back({l, std::string(text)});
}

std::vector<Line> ScopedLogCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

bool ScopedLogCapture::contains(std::string_view fragment) const { return count(fragment) > 0; }

// Counts matching lines, not occurrences: a line holding the fragment twice adds 1, and an empty
// fragment matches every line.
size_t ScopedLogCapture::count(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const Line& line) {
    return line.text.find(fragment) != std::string::npos;
  }));
}

}  // namespace ui::log
