#pragma once
// Decoded pictures on their way from a GStreamer streaming thread to the main thread.
//
// A FrameSlot holds only the latest picture: put() (any thread) replaces what is there and posts
// one wake-up to the main queue unless one is already on its way, so a slow main thread takes the
// newest picture and the ones it missed are dropped, never queued. A VideoFrame keeps the decoded
// GstBuffer by reference and mapped, and lends its memory to Cairo: no per-frame copy.
#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include <cairo.h>

namespace kiv::janus {

class VideoFrame {
 public:
  // Takes a reference to `sample`, whose caps must be raw video in BGRx or BGRA (Cairo's RGB24
  // on a little-endian machine). Null when it is not.
  static std::shared_ptr<VideoFrame> fromSample(GstSample* sample);
  ~VideoFrame();
  VideoFrame(const VideoFrame&) = delete;
  VideoFrame& operator=(const VideoFrame&) = delete;

  // Counts up across every frame made in the process: two frames never share one, whichever
  // stream they come from.
  std::uint64_t number() const { return number_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // A surface over the buffer's memory, valid while this frame lives.
  cairo_surface_t* surface() const { return surface_; }
  // The BGRx pixel at (x, y).
  std::uint32_t pixel(int x, int y) const;

 private:
  VideoFrame() = default;
  GstSample* sample_ = nullptr;
  GstMapInfo map_{};
  bool mapped_ = false;
  std::uint64_t number_ = 0;
  int width_ = 0, height_ = 0, stride_ = 0;
  cairo_surface_t* surface_ = nullptr;
};

class FrameSlot : public std::enable_shared_from_this<FrameSlot> {
 public:
  // `onFrame` runs on the main thread with the newest frame, after one or more put() calls.
  static std::shared_ptr<FrameSlot> create(std::function<void(std::shared_ptr<VideoFrame>)> onFrame);

  // Any thread. Takes its own reference to `sample`.
  void put(GstSample* sample);
  // Main thread: stops the deliveries (pending wake-ups find nothing to do).
  void stop();

  std::uint64_t framesIn() const { return in_.load(); }
  std::uint64_t framesDropped() const { return dropped_.load(); }

 private:
  FrameSlot() = default;
  void deliver();

  std::mutex mutex_;
  GstSample* latest_ = nullptr;
  bool posted_ = false;
  std::atomic<bool> stopped_{false};
  std::atomic<std::uint64_t> in_{0};
  std::atomic<std::uint64_t> dropped_{0};
  std::function<void(std::shared_ptr<VideoFrame>)> onFrame_;  // main thread only
};

}  // namespace kiv::janus
