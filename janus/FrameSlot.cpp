/*
 * Hands decoded samples from a streaming thread to the main thread and wraps each delivered one as
 * a Cairo surface. put() swaps the sample under the mutex and posts a wake-up, deliver() takes it
 * out and builds the VideoFrame, and stop() ends deliveries. The mutex guards latest_ and posted_
 * only; onFrame_ has no lock and relies on deliver() and stop() sharing the main thread.
 */
#include "janus/FrameSlot.h"

#include <gst/video/video.h>

#include "ui/core/MainQueue.h"

namespace kiv::janus {

std::shared_ptr<VideoFrame> VideoFrame::fromSample(GstSample* sample) {
  GstBuffer* buffer = sample ? gst_sample_get_buffer(sample) : nullptr;
  GstCaps* caps = sample ? gst_sample_get_caps(sample) : nullptr;
  GstVideoInfo info;
  if (!buffer || !caps || !gst_video_info_from_caps(&info, caps)) return nullptr;
  const GstVideoFormat format = GST_VIDEO_INFO_FORMAT(&info);
  if (format != GST_VIDEO_FORMAT_BGRx && format != GST_VIDEO_FORMAT_BGRA) return nullptr;
  static std::atomic<std::uint64_t> made{0};
  auto frame = std::shared_ptr<VideoFrame>(new VideoFrame());
  // Numbers start at 1, which leaves 0 free to mean "no picture" in FrameView::contentVersion(). A
  // frame that fails below uses up its number.
  frame->number_ = made.fetch_add(1) + 1;
  frame->sample_ = gst_sample_ref(sample);
  // From here on an early return relies on the destructor, which undoes just the steps that were
  // completed.
  if (!gst_buffer_map(buffer, &frame->map_, GST_MAP_READ)) return nullptr;
  frame->mapped_ = true;
  frame->width_ = GST_VIDEO_INFO_WIDTH(&info);
  frame->height_ = GST_VIDEO_INFO_HEIGHT(&info);
  frame->stride_ = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
  // Keeps Cairo and pixel() inside the mapping: 320x180 at a stride of 1280 needs 230400 bytes.
  if (frame->map_.size < static_cast<gsize>(frame->stride_) * static_cast<gsize>(frame->height_)) return nullptr;
  // Cairo only reads it: the buffer is mapped for reading and never drawn into.
  frame->surface_ = cairo_image_surface_create_for_data(frame->map_.data, CAIRO_FORMAT_RGB24, frame->width_,
                                                        frame->height_, frame->stride_);
  if (cairo_surface_status(frame->surface_) != CAIRO_STATUS_SUCCESS) return nullptr;
  return frame;
}

VideoFrame::~VideoFrame() {
  // The order matters: the surface points into the mapped memory, and the buffer belongs to the
  // sample.
  if (surface_) cairo_surface_destroy(surface_);
  if (mapped_) gst_buffer_unmap(gst_sample_get_buffer(sample_), &map_);
  if (sample_) gst_sample_unref(sample_);
}

std::uint32_t VideoFrame::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const guint8* p = map_.data + static_cast<size_t>(y) * static_cast<size_t>(stride_) + static_cast<size_t>(x) * 4;
  // Bytes B=0x10, G=0x20, R=0x30 give 0x302010; the fourth byte is ignored.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16;
}

std::shared_ptr<FrameSlot> FrameSlot::create(std::function<void(std::shared_ptr<VideoFrame>)> onFrame) {
  auto slot = std::shared_ptr<FrameSlot>(new FrameSlot());
  slot->onFrame_ = std::move(onFrame);
  return slot;
}

void FrameSlot::put(GstSample* sample) {
  if (stopped_.load() || !sample) return;
  in_.fetch_add(1);
  GstSample* old = nullptr;
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    old = latest_;
    latest_ = gst_sample_ref(sample);
    // Three puts before the main thread wakes post one wake-up, count 3 in and 2 dropped, and
    // deliver the third.
    post = !posted_;
    posted_ = true;
  }
  if (old) {
    dropped_.fetch_add(1);
    gst_sample_unref(old);
  }
  if (post) ui::MainQueue::main().post([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->deliver();
  });
}

void FrameSlot::deliver() {
  GstSample* sample = nullptr;
  {
    std::lock_guard lock(mutex_);
    sample = std::exchange(latest_, nullptr);
    // Cleared under the same lock that empties the slot, so the next put() posts a new wake-up.
    posted_ = false;
  }
  if (!sample) return;
  // Built outside the lock, so mapping never holds up put(). The frame takes its own reference,
  // and the slot's is released next.
  auto frame = VideoFrame::fromSample(sample);
  gst_sample_unref(sample);
  if (frame && !stopped_.load() && onFrame_) onFrame_(std::move(frame));
}

void FrameSlot::stop() {
  stopped_.store(true);
  GstSample* sample = nullptr;
  {
    std::lock_guard lock(mutex_);
    sample = std::exchange(latest_, nullptr);
  }
  if (sample) gst_sample_unref(sample);
  onFrame_ = nullptr;
}

}  // namespace kiv::janus
