#pragma once
// The backend's network thread: one GLib main loop with a context of its own, on which libsoup's
// WebSocket and GStreamer's webrtcbin signalling run. Everything else in the process reaches it
// through invoke(); it reaches the kit only through ui::MainQueue::post.
//
// One loop serves every call of the process. It is shared: acquire() starts it on first use, and
// the thread is stopped and joined when the last holder lets go. Holders live on the main thread;
// work running on the loop never holds the loop itself (it would have to join itself).
#include <glib.h>

#include <functional>
#include <memory>
#include <thread>

namespace kiv::janus {

class NetLoop {
 public:
  static std::shared_ptr<NetLoop> acquire();
  ~NetLoop();
  NetLoop(const NetLoop&) = delete;
  NetLoop& operator=(const NetLoop&) = delete;

  // Thread-safe: runs `work` on the loop thread, in the order given (at once when called there).
  void invoke(std::function<void()> work);
  // Like invoke, but blocks the caller until `work` has run (never call it on the loop thread).
  void invokeAndWait(std::function<void()> work);
  GMainContext* context() const { return context_; }
  bool isLoopThread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  NetLoop();
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
};

// Runs `work` on `context` after `seconds` (a GLib timeout). Returns the source id for
// cancel(); call both on the loop thread.
guint scheduleOn(GMainContext* context, double seconds, std::function<bool()> work);
void cancelSource(GMainContext* context, guint id);

}  // namespace kiv::janus
