#include "janus/NetLoop.h"

#include <gst/gst.h>
#include <openssl/crypto.h>

#include <condition_variable>
#include <mutex>

#include "janus/LoopHooks.h"

namespace kiv::janus {
namespace {

struct Work {
  std::function<void()> fn;
};

gboolean runWork(gpointer data) {
  static_cast<Work*>(data)->fn();
  return G_SOURCE_REMOVE;
}

void freeWork(gpointer data) { delete static_cast<Work*>(data); }

struct Timer {
  std::function<bool()> fn;
};

// The work's result decides: true keeps the timer repeating, false ends it.
gboolean runTimer(gpointer data) { return static_cast<Timer*>(data)->fn() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE; }

void freeTimer(gpointer data) { delete static_cast<Timer*>(data); }

std::mutex& sharedMutex() {
  static std::mutex m;
  return m;
}

// Weak, so that this record does not keep the thread running; after it expires, acquire builds a
// new loop.
std::weak_ptr<NetLoop>& shared() {
  static std::weak_ptr<NetLoop> loop;
  return loop;
}

}  // namespace

std::shared_ptr<NetLoop> NetLoop::acquire() {
  std::lock_guard lock(sharedMutex());
  if (auto loop = shared().lock()) return loop;
  auto loop = std::shared_ptr<NetLoop>(new NetLoop());
  shared() = loop;
  return loop;
}

NetLoop::NetLoop() {
  // GStreamer's DTLS (in webrtcbin) runs OpenSSL on its streaming threads. OpenSSL's own clean-up
  // at exit frees the per-thread state of threads GStreamer still keeps, which crashed a process
  // at exit now and then: it is told not to (the process's memory goes at exit anyway). This must
  // come before anything else initialises OpenSSL in the process, hence before GStreamer.
  static std::once_flag openssl;
  std::call_once(openssl, [] { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); });
  // GStreamer keeps its registry for the process; initialising twice is harmless.
  gst_init(nullptr, nullptr);
  context_ = g_main_context_new();
  loop_ = g_main_loop_new(context_, FALSE);
  std::mutex m;
  std::condition_variable cv;
  bool running = false;
  thread_ = std::thread([this, &m, &cv, &running] {
    g_main_context_push_thread_default(context_);
    {
      // Notified under the lock: the waiter may return and destroy the condition at once.
      std::lock_guard lock(m);
      running = true;
      cv.notify_one();
    }
    g_main_loop_run(loop_);
    // Whatever was handed in after the quit still runs (and frees its objects) here.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
  });
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return running; });
}

NetLoop::~NetLoop() {
  invoke([this] { g_main_loop_quit(loop_); });
  if (thread_.joinable()) thread_.join();
  hooks::releaseAll();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void NetLoop::invoke(std::function<void()> work) {
  g_main_context_invoke_full(context_, G_PRIORITY_DEFAULT, runWork, new Work{std::move(work)}, freeWork);
}

void NetLoop::invokeAndWait(std::function<void()> work) {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  invoke([&] {
    work();
    std::lock_guard lock(m);
    done = true;
    cv.notify_one();
  });
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return done; });
}

guint scheduleOn(GMainContext* context, double seconds, std::function<bool()> work) {
  // Fractions of a millisecond are cut off; 1.5 seconds becomes 1500.
  GSource* source = g_timeout_source_new(static_cast<guint>(seconds * 1000));
  g_source_set_callback(source, runTimer, new Timer{std::move(work)}, freeTimer);
  guint id = g_source_attach(source, context);
  // The context holds its own reference after the attach.
  g_source_unref(source);
  return id;
}

void cancelSource(GMainContext* context, guint id) {
  // GLib source ids start at 1, so 0 can stand for no timer.
  if (id == 0) return;
  if (GSource* source = g_main_context_find_source_by_id(context, id)) g_source_destroy(source);
}

}  // namespace kiv::janus
